#include "vouchers/BillListDigests.h"

#include "common/Session.h"
#include "db/Catalog.h"
#include "suite/DigestSet.h"
#include "vouchers/ModPz.h"

#include <QSet>

#include <functional>
#include <optional>

namespace ledgerwick::frmp {

namespace {

enum class Road { Document, Provision, Business };

// One digest statement under construction: the element pieces in order, their values, and the
// joins they need.
struct Digest {
    QStringList parts;
    db::Params values;
    bool sub = false, wh = false, rd = false, cus = false, per = false, ven = false;
    bool dec = false, decLine = false;
};

const QSet<QString> &subTextNames() {
    static const QSet<QString> s = {"centrustordercode", "cproordercode", "cpurordercode", "cdefine1", "cdefine2", "cdefine3",
                                    "cdefine8",          "cdefine9",      "cdefine10",     "cdefine11", "cdefine12", "cdefine13",
                                    "cdefine14"};
    return s;
}
const QSet<QString> &dateNames() {
    static const QSet<QString> s = {"dveridate", "cdefine4", "cdefine6"};
    return s;
}
const QSet<QString> &numberNames() {
    static const QSet<QString> s = {"cdefine5", "cdefine7", "cdefine15", "cdefine16"};
    return s;
}

QString sepMark() { return QStringLiteral("CAST(? AS VARCHAR(60))"); }

// The element's text followed by the separator, nothing at all when the text is empty.
void textPiece(Digest &d, const QString &expr, const QString &sep) {
    d.parts << QStringLiteral("CASE WHEN COALESCE(rtrim(%1), '') = '' THEN '' ELSE rtrim(%1) || %2 END").arg(expr, sepMark());
    d.values << sep;
}
// A date as yyyy.mm.dd, whatever type the column has on the engine.
void datePiece(Digest &d, const QString &expr, const QString &sep) {
    const QString t = QStringLiteral("CAST(%1 AS VARCHAR(30))").arg(expr);
    d.parts << QStringLiteral("CASE WHEN COALESCE(%1, '') = '' THEN '' ELSE replace(substr(%1, 1, 10), '-', '.') || %2 END")
                   .arg(t, sepMark());
    d.values << sep;
}
void numberPiece(Digest &d, const QString &expr, const QString &sep) {
    const QString t = QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(expr);
    d.parts << QStringLiteral("CASE WHEN COALESCE(%1, '') = '' THEN '' ELSE substr(%1, 1, 12) || %2 END").arg(t, sepMark());
    d.values << sep;
}
// The business road: the separator follows even an empty text.
void plainPiece(Digest &d, const QString &expr, const QString &sep) {
    d.parts << QStringLiteral("COALESCE(rtrim(%1), '') || %2").arg(expr, sepMark());
    d.values << sep;
}

// A fixed text of the kind for the session's locale: the trimmed text and the separator, or
// nothing without a definition.
void fixedPiece(db::Connection &c, Digest &d, const QString &kind, const QString &field, const QString &sep) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT COALESCE(cFieldValue, '') FROM Vx_VouchersDigestDefine "
                                                    "WHERE cMakeType = ? AND cSubID = 'Qv' AND lower(cField) = ? AND LocaleId = ? "
                                                    "ORDER BY AutoID"),
                                     {kind, field, modpz::LocaleId()});
    if (rs.isEmpty()) return;
    d.parts << QStringLiteral("CAST(? AS VARCHAR(255)) || %1").arg(sepMark());
    d.values << rs.at(0, 0).toString().trimmed() << sep;
}

// The name as the list table spells it, or empty.
QString listColumn(const QString &lower) {
    for (const QString &col : BillListColumns())
        if (col.toLower() == lower) return col;
    return {};
}

// Columns of a table, lower case, read once per fill.
class Columns {
public:
    explicit Columns(db::Connection &c) : c_(c) {}
    bool has(const QString &table, const QString &lowerColumn) {
        auto it = cache_.find(table);
        if (it == cache_.end()) {
            const QStringList cols = db::tableColumns(c_, table);
            it = cache_.insert(table, QSet<QString>(cols.begin(), cols.end()));
        }
        return it->contains(lowerColumn);
    }

private:
    db::Connection &c_;
    QHash<QString, QSet<QString>> cache_;
};

// Appends the piece of one element; the name is never written as given, only as a name this
// code or the table definitions know.
void elementPiece(db::Connection &c, Columns &cols, Digest &d, Road road, const QString &L, const QString &kind,
                  const QString &field, const QString &sep) {
    const QString f = field.trimmed().toLower();
    if (f.isEmpty() || !db::isPlainIdentifier(f)) return;
    static const QRegularExpression fixedName(QStringLiteral("^cdigsetdefine[1-5]$"));
    if (fixedName.match(f).hasMatch()) {
        fixedPiece(c, d, kind, f, sep);
        return;
    }
    const QString list = L + QLatin1Char('.');
    if (f == QLatin1String("dvoudate") || f == QLatin1String("ddate")) {
        datePiece(d, list + QStringLiteral("dVouDate"), sep);
        return;
    }
    if (road == Road::Provision) {
        // the provision document's own head, else its first line
        auto decColumn = [&]() -> QString {
            if (cols.has(QStringLiteral("qv_decready"), f)) {
                d.dec = true;
                return QStringLiteral("QvDec.") + f;
            }
            if (cols.has(QStringLiteral("qv_decreadys"), f)) {
                d.decLine = true;
                return QStringLiteral("QvDecs.") + f;
            }
            return {};
        };
        if (f == QLatin1String("cvouchname")) return textPiece(d, list + QStringLiteral("cVouchName"), sep);
        if (f == QLatin1String("cdepname")) return textPiece(d, list + QStringLiteral("cAccDepName"), sep);
        const QString col = decColumn();
        if (col.isEmpty()) return;
        if (dateNames().contains(f)) datePiece(d, col, sep);
        else if (numberNames().contains(f)) numberPiece(d, col, sep);
        else textPiece(d, col, sep);
        return;
    }
    const bool business = road == Road::Business;
    auto subColumn = [&]() -> QString {
        if (!cols.has(QStringLiteral("qv_subsidiary"), f)) return {};
        d.sub = true;
        return QStringLiteral("QvSub.") + f;
    };
    const bool subText = subTextNames().contains(f) && !(business && f == QLatin1String("cproordercode"));
    if (subText || dateNames().contains(f) || numberNames().contains(f)) {
        const QString col = subColumn();
        if (col.isEmpty()) return;  // not a ledger column here: left out
        if (subText) textPiece(d, col, sep);
        else if (dateNames().contains(f)) datePiece(d, col, sep);
        else numberPiece(d, col, sep);
        return;
    }
    auto put = [&](const QString &expr) { business ? plainPiece(d, expr, sep) : textPiece(d, expr, sep); };
    if (f == QLatin1String("cvouchname")) return put(list + QStringLiteral("cVouchName"));
    if (f == QLatin1String("cwhname")) {
        d.wh = true;
        return put(QStringLiteral("Warehouse.cWhName"));
    }
    if (f == QLatin1String("crdname")) {
        d.rd = true;
        return put(QStringLiteral("Rd_Style.cRdName"));
    }
    if (!business) {
        if (f == QLatin1String("ccusname")) {
            d.sub = d.cus = true;
            return textPiece(d, QStringLiteral("Customer.cCusName"), sep);
        }
        if (f == QLatin1String("cdepname")) return textPiece(d, list + QStringLiteral("cAccDepName"), sep);
        if (f == QLatin1String("cpersonname")) {
            d.sub = d.per = true;
            return textPiece(d, QStringLiteral("Person.cPersonName"), sep);
        }
        if (f == QLatin1String("cvenname")) {
            d.sub = d.ven = true;
            return textPiece(d, QStringLiteral("Vendor.cVenName"), sep);
        }
    }
    const QString col = listColumn(f);
    if (!col.isEmpty()) put(list + col);
}

// The joins the pieces need, read from the list row L of the statement. The ledger row is the
// document's own: same type and code, its first line (the reversal types name their line).
QString joinsOf(const Digest &d, const QString &L, Road road) {
    QString j;
    if (d.sub) {
        if (road == Road::Business)
            j += QStringLiteral("LEFT JOIN Qv_Subsidiary QvSub ON QvSub.AutoID = (SELECT MIN(q.AutoID) FROM Qv_Subsidiary q "
                                "WHERE q.cVouCode = %1.cVouCode AND q.cVouType = %1.cVouType AND q.ID = %1.id)\n")
                     .arg(L);
        else
            j += QStringLiteral("LEFT JOIN Qv_Subsidiary QvSub ON QvSub.AutoID = (SELECT MIN(q.AutoID) FROM Qv_Subsidiary q "
                                "WHERE q.cVouCode = %1.cVouCode AND q.cVouType = %1.cVouType AND "
                                "(CASE WHEN %1.cVouType IN ('24', '30') THEN q.AutoID ELSE q.iPZID END = %1.MainID "
                                "OR (%1.MainID IS NULL AND q.iPZID IS NULL)))\n")
                     .arg(L);
    }
    if (d.wh) j += QStringLiteral("LEFT JOIN Warehouse ON Warehouse.cWhCode = %1.cWhcode\n").arg(L);
    if (d.rd) j += QStringLiteral("LEFT JOIN Rd_Style ON Rd_Style.cRdCode = %1.cRdCode\n").arg(L);
    if (d.cus) j += QStringLiteral("LEFT JOIN Customer ON Customer.cCusCode = QvSub.cCusCode\n");
    if (d.per) j += QStringLiteral("LEFT JOIN Person ON Person.cPersonCode = QvSub.cPersonCode\n");
    if (d.ven) j += QStringLiteral("LEFT JOIN Vendor ON Vendor.cVenCode = QvSub.cVenCode\n");
    if (d.dec) j += QStringLiteral("LEFT JOIN Qv_DecReady QvDec ON QvDec.ID = %1.MainID\n").arg(L);
    if (d.decLine)
        j += QStringLiteral("LEFT JOIN Qv_DecReadys QvDecs ON QvDecs.AutoID = (SELECT MIN(s.AutoID) FROM Qv_DecReadys s "
                            "WHERE s.ID = %1.MainID)\n")
                 .arg(L);
    return j;
}

// One road's digest of a list row: a value read from the row's joins, and its values; none when
// the set-up names nothing known (the type name then stands in).
struct Composed {
    QString value;
    db::Params values;
};

std::optional<Composed> composeDigest(db::Connection &c, Columns &cols, Road road, const QString &L, const QString &kind,
                                      const QString &fallback, const QString &sep) {
    Digest d;
    const db::Recordset set = suite::ReadDigestSet(c, QStringLiteral("Qv"), kind);
    if (set.isEmpty()) {
        d.parts << fallback;
        if (road == Road::Business) {
            d.parts.last() += QStringLiteral(" || ") + sepMark();
            d.values << sep;
        }
    } else {
        for (const auto &row : set.rows()) elementPiece(c, cols, d, road, L, kind, row.value(0).toString(), sep);
        if (d.parts.isEmpty()) return std::nullopt;
    }
    return Composed{QStringLiteral("(SELECT substr(%1, 1, 60) FROM (SELECT 1 AS one) o\n%2)")
                        .arg(d.parts.join(QStringLiteral("\n  || ")), joinsOf(d, L, road)),
                    d.values};
}

void writeDigest(db::Connection &c, const QString &L, const Composed &digest, const QString &filter, const QVariant &filterValue) {
    db::Params values = digest.values;
    values << filterValue;
    c.execute(QStringLiteral("UPDATE %1 SET cDigest = %2\nWHERE %3").arg(L, digest.value, filter), values);
}

// Composes and runs one digest statement over the rows that `filter` (with its one value) picks.
bool runDigest(db::Connection &c, Columns &cols, Road road, const QString &L, const QString &kind, const QString &fallback,
               const QString &filter, const QVariant &filterValue, const QString &sep) {
    const std::optional<Composed> digest = composeDigest(c, cols, road, L, kind, fallback, sep);
    if (!digest) return false;
    writeDigest(c, L, *digest, filter, filterValue);
    return true;
}

QString checkedTable(const QString &listTable) {
    db::requirePlainIdentifier(listTable);
    return listTable;
}

} // namespace

QString DigestKind(const QString &docType) {
    const QString two = docType.left(2);
    if (two == QLatin1String("27")) return QStringLiteral("26");
    if (two == QLatin1String("06")) return QStringLiteral("05");
    if (two == QLatin1String("04")) return QStringLiteral("25");
    return two;
}

QString BusinessDigestKind(const QString &prefix) {
    static const QHash<QString, QString> kinds = {{QStringLiteral("调拨"), QStringLiteral("12")},
                                                  {QStringLiteral("组装"), QStringLiteral("13")},
                                                  {QStringLiteral("拆卸"), QStringLiteral("14")},
                                                  {QStringLiteral("转换"), QStringLiteral("15")}};
    return kinds.value(prefix);
}

QString DigestSeparator() {
    const QString s = session().option(QStringLiteral("Dz"), QStringLiteral("cSepChar"));
    return s.isEmpty() ? QStringLiteral("_") : s;
}

const QStringList &BillListColumns() {
    static const QStringList cols = {
        "AutoID",   "bSel",       "dKeepDate",   "dVouDate", "cVouchName",  "cVouCode",     "cWhName",
        "cRdName",  "cAccounter", "cVouType",    "cWhcode",  "cRdCode",     "cAccDepName",  "cAccDepCode",
        "cDepCode", "cBusCode",   "MainID",      "id",       "cBusTypeDis", "cSrcVouType",  "cWhValueStyle",
        "cWhValueStyleDis", "cSource", "iSrcID", "iRdsID",   "cBusType",    "psvsid",       "cMemo",
        "cDigest"};
    return cols;
}

namespace {

// A list type's digest: provision documents by their own road, the others by their document
// type's set-up.
std::optional<Composed> composeListType(db::Connection &c, Columns &cols, const QString &L, const QString &type, const QString &separator) {
    if (type == QLatin1String("47"))
        return composeDigest(c, cols, Road::Provision, L, type, L + QStringLiteral(".cVouchName"), separator);
    return composeDigest(c, cols, Road::Document, L, DigestKind(type), L + QStringLiteral(".cMemo"), separator);
}

// Runs a step of one list type: a document type that fails keeps its empty digests and the
// others go on; a provision type's failure ends the fill.
void stepOfType(db::Connection &c, const QString &type, const std::function<void()> &step) {
    if (type == QLatin1String("47")) step();
    else c.tryInSavepoint(step);
}

QString byType(const QString &L) { return L + QStringLiteral(".cVouType = ?"); }

} // namespace

bool DigestByDocumentType(db::Connection &c, const QString &listTable, const QString &docType, const QString &separator) {
    const QString L = checkedTable(listTable);
    Columns cols(c);
    bool done = false;
    // a failing type keeps its empty digests; the others go on
    c.tryInSavepoint([&] {
        done = runDigest(c, cols, Road::Document, L, DigestKind(docType), L + QStringLiteral(".cMemo"), byType(L), docType, separator);
    });
    return done;
}

void DigestProvisionDocuments(db::Connection &c, const QString &listTable, const QString &separator) {
    const QString L = checkedTable(listTable);
    Columns cols(c);
    runDigest(c, cols, Road::Provision, L, QStringLiteral("47"), L + QStringLiteral(".cVouchName"), byType(L), QStringLiteral("47"), separator);
}

void DigestByBusinessType(db::Connection &c, const QString &listTable, const QString &prefix, const QString &separator) {
    const QString L = checkedTable(listTable);
    const QString kind = BusinessDigestKind(prefix);
    if (kind.isEmpty()) return;
    Columns cols(c);
    runDigest(c, cols, Road::Business, L, kind, L + QStringLiteral(".cMemo"),
              QStringLiteral("substr(COALESCE(%1.cBusType, ''), 1, 2) = ?").arg(L), prefix, separator);
}

void FillEmptyDigests(db::Connection &c, const QString &listTable) {
    const QString L = checkedTable(listTable);
    c.execute(QStringLiteral("UPDATE %1 SET cDigest = substr(cVouchName, 1, 60) WHERE COALESCE(cDigest, '') = ''").arg(L));
}

void FillListDigests(db::Connection &c, const QString &listTable, const QString &separator) {
    const QString L = checkedTable(listTable);
    const db::Recordset types = c.query(QStringLiteral("SELECT DISTINCT cVouType FROM %1 ORDER BY cVouType").arg(L));
    Columns cols(c);  // the ledger's columns, read for the first type that needs them
    // Each type's digest composed first, then all written in one pass over the list. A type whose
    // set-up cannot be read keeps its empty digests, as its own statement would have; when the one
    // pass fails, each type is written by its own statement, so that a failing type still keeps
    // its empty digests and the others go on.
    struct Typed {
        QString type;
        Composed digest;
    };
    QList<Typed> composed;
    for (const auto &row : types.rows()) {
        const QString type = row.value(0).toString();
        std::optional<Composed> digest;
        stepOfType(c, type, [&] { digest = composeListType(c, cols, L, type, separator); });
        if (digest) composed.append({type, std::move(*digest)});
    }
    if (!composed.isEmpty()) {
        QStringList cases;
        db::Params values, typeValues;
        for (const Typed &t : composed) {
            cases << QStringLiteral("WHEN ? THEN %1").arg(t.digest.value);
            values << t.type;
            values += t.digest.values;
            typeValues << t.type;
        }
        values += typeValues;
        const QString once = QStringLiteral("UPDATE %1 SET cDigest = CASE %1.cVouType\n%2 END\nWHERE %1.cVouType IN (%3)")
                                 .arg(L, cases.join(QLatin1Char('\n')), QStringList(composed.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        if (!c.tryExecute(once, values))
            for (const Typed &t : composed) stepOfType(c, t.type, [&] { writeDigest(c, L, t.digest, byType(L), t.type); });
    }
    FillEmptyDigests(c, L);
}

} // namespace ledgerwick::frmp
