/*
 * Defines the layout of the voucher interface table: a fixed column list plus the code-remark
 * fields read from autosetfieldinf. The name list and the DDL text are both derived from the one
 * fixed list, so they keep the same order. For remark fields, each definition row passes through a
 * name check, a type mapping and a conversion of its default, and one bad row raises DbError and
 * ends the whole read.
 */
#include "ledger/VoucherInterface.h"

#include <QDate>
#include <QDateTime>

namespace ledger {

const QVector<InterfaceColumn> &interfaceColumns() {
    // Built on the first call and shared afterwards, so callers may keep the reference. clsPZ
    // names many of these columns in its SQL, so a rename here has to be made there too. The
    // amounts md, mc, md_f and mc_f keep two decimals, while nfrat, nd_s and nc_s keep ten.
    static const QVector<InterfaceColumn> cols = {
        {"coutaccset", "VARCHAR(20)"},  {"ioutyear", "INTEGER"},         {"coutsysname", "VARCHAR(10)"},
        {"coutsysver", "VARCHAR(10)"},  {"ioutperiod", "INTEGER"},       {"coutsign", "VARCHAR(20)"},
        {"InID", "INTEGER"},            {"coutno_id", "VARCHAR(40)"},    {"coutbillsign", "VARCHAR(10)"},
        {"coutid", "VARCHAR(60)"},      {"doutdate", "TIMESTAMP"},     {"idoc", "INTEGER"},
        {"cbill", "VARCHAR(60)"},       {"cdigest", "VARCHAR(255)"},     {"cCode", "VARCHAR(40)"},
        {"md", "NUMERIC(34,2)"},        {"mc", "NUMERIC(34,2)"},         {"md_f", "NUMERIC(34,2)"},
        {"mc_f", "NUMERIC(34,2)"},      {"cexch_name", "VARCHAR(20)"},   {"nfrat", "NUMERIC(34,10)"},
        {"cDept_ID", "VARCHAR(30)"},    {"cPerson_ID", "VARCHAR(30)"},   {"cname", "VARCHAR(60)"},
        {"cCus_ID", "VARCHAR(30)"},     {"cSup_ID", "VARCHAR(30)"},      {"cItem_ID", "VARCHAR(60)"},
        {"citem_class", "VARCHAR(20)"}, {"nd_s", "NUMERIC(34,10)"},      {"nc_s", "NUMERIC(34,10)"},
        {"bvouchedit", "SMALLINT"},     {"bvouchaddordele", "SMALLINT"}, {"bvouchmoneyhold", "SMALLINT"},
        {"bvalueedit", "SMALLINT"},     {"bcodeedit", "SMALLINT"},       {"csign", "VARCHAR(20)"},
        {"ccodecontrol", "VARCHAR(60)"}, {"bpcsedit", "SMALLINT"},       {"bdeptedit", "SMALLINT"},
        {"bitemedit", "SMALLINT"},      {"bcussupinput", "SMALLINT"},    {"doutbilldate", "DATE"},
        {"iBG_ControlResult", "SMALLINT"},
        {"cDefine1", "VARCHAR(120)"},   {"cDefine2", "VARCHAR(120)"},    {"cDefine3", "VARCHAR(120)"},
        {"cDefine4", "VARCHAR(120)"},   {"cDefine5", "VARCHAR(120)"},    {"cDefine6", "VARCHAR(120)"},
        {"cDefine7", "VARCHAR(120)"},   {"cDefine8", "VARCHAR(120)"},    {"cDefine9", "VARCHAR(120)"},
        {"cDefine10", "VARCHAR(120)"},  {"cDefine11", "VARCHAR(120)"},   {"cDefine12", "VARCHAR(120)"},
        {"cDefine13", "VARCHAR(120)"},  {"cDefine14", "VARCHAR(120)"},   {"cDefine15", "VARCHAR(120)"},
        {"cDefine16", "VARCHAR(120)"},
    };
    return cols;
}

QStringList interfaceColumnNames() {
    QStringList names;
    for (const auto &c : interfaceColumns()) names << QString::fromLatin1(c.name);
    return names;
}

// Gives "coutaccset VARCHAR(20), ioutyear INTEGER, ..." with no trailing comma; LedgerPub puts ",
// " before each remark column it appends.
QString interfaceColumnsDdl() {
    QStringList parts;
    for (const auto &c : interfaceColumns())
        parts << QString::fromLatin1(c.name) + QLatin1Char(' ') + QString::fromLatin1(c.type);
    return parts.join(QStringLiteral(", "));
}

QString remarkFieldType(const QString &fieldType, const QString &length, const QString &decimals) {
    if (fieldType == QStringLiteral("数字")) {
        bool okP = false, okS = false;
        const int p = length.trimmed().toInt(&okP), s = decimals.trimmed().toInt(&okS);
        // Length "18" with decimals "2" gives NUMERIC(18,2). Length "2" with decimals "5" fails s
        // <= p, and an empty length fails to parse; both fall to the wide NUMERIC(38,10) below.
        if (okP && okS && p > 0 && p <= 38 && s >= 0 && s <= p)
            return QStringLiteral(" NUMERIC(%1,%2)").arg(p).arg(s);
        return QStringLiteral(" NUMERIC(38,10)");
    }
    if (fieldType == QStringLiteral("日期")) return QStringLiteral(" TIMESTAMP");
    if (fieldType == QStringLiteral("逻辑")) return QStringLiteral(" SMALLINT");
    return QStringLiteral(" VARCHAR(255)");
}

// Turns the stored default into a value fit for binding to the field's column. NULL stays NULL,
// but an empty text is refused for number, logic and date fields.
static QVariant typedDefault(const RemarkField &f, const QVariant &raw) {
    if (raw.isNull()) return QVariant();
    const QString t = raw.toString().trimmed();
    // Throws every time, so no branch runs on past a call to it.
    const auto refuse = [&] {
        throw db::DbError(db::DbError::Kind::Usage,
                          QStringLiteral("remark field %1: default \"%2\" is no %3").arg(f.name, t, f.fieldType));
    };
    if (f.fieldType == QStringLiteral("数字")) {
        bool ok = false;
        // The parsed double is only a test and is dropped, which keeps binary rounding out of the
        // value.
        t.toDouble(&ok);
        if (!ok) refuse();
        return t;  // the decimal text, converted by the engine into the column's scale
    }
    if (f.fieldType == QStringLiteral("逻辑")) {
        if (t == QStringLiteral("1") || t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return 1;
        if (t == QStringLiteral("0") || t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) return 0;
        refuse();
    }
    if (f.fieldType == QStringLiteral("日期")) {
        // Only the date part counts: "2024-03-05 08:30:00" becomes 2024-03-05 at midnight.
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (!d.isValid()) refuse();
        return db::dateTimeText(QDateTime(d, QTime(0, 0)));
    }
    // Other types keep the raw text, outer blanks included.
    return raw.toString();
}

QVector<RemarkField> remarkFields(db::Connection &conn) {
    QVector<RemarkField> out;
    // A NULL isDefined counts as '0', so such rows are taken too. The order by intID becomes the
    // order of the columns in the interface table.
    const auto rows = conn.query(QStringLiteral(
                                     "SELECT cFieldeName, cFieldType, CFieldLen, cFieldDecLen, cFieldDefault, cArchiveName "
                                     "FROM autosetfieldinf WHERE upper(cTableCode) = 'CODEREMARK' "
                                     "AND COALESCE(isDefined, '0') = '0' ORDER BY intID"))
                          .rows();
    for (const auto &r : rows) {
        RemarkField f;
        f.name = r.value(0).toString().trimmed();
        // LedgerPub pastes this name unquoted into its CREATE TABLE, so anything but a plain
        // identifier must stop here.
        if (!db::isPlainIdentifier(f.name))
            throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("remark field \"%1\" is no plain column name").arg(f.name));
        f.fieldType = r.value(1).toString();
        // The trim removes the leading blank of remarkFieldType, as the DDL puts its own between
        // name and type.
        f.sqlType = remarkFieldType(f.fieldType, r.value(2).toString(), r.value(3).toString()).trimmed();
        // Needs name and fieldType set already: the type picks the conversion and both go into the
        // error text.
        f.defaultValue = typedDefault(f, r.value(4));
        f.archive = r.value(5).toString().trimmed();
        out << f;
    }
    return out;
}

} // namespace ledger
