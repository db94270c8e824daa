/*
 * Reconciles one month of the costing ledger against the general ledger's vouchers for three kinds
 * of detail, and answers drills on its rows. Lines of both sides go into one work table and meet
 * through the voucher mark cOutNo; merging totals each mark, flags the lines and adds 'sum' rows
 * with a reason, and the result table is filled last. A drill on a sum row stores its voucher key
 * in a parameter table and refreshes; the next run reads the key, lists that voucher's lines as
 * well, and drops the table. Other drills open the document or the voucher.
 */
#include "reconcile/clsDetail.h"

#include "db/Catalog.h"
#include "db/DatabaseHelper.h"
#include "db/DbError.h"
#include "db/SqlHelpers.h"
#include "db/WorkTable.h"
#include "host/HostError.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"
#include "reconcile/ModInputData.h"
#include "reconcile/ModRpt.h"
#include "suite/ViewerOpeners.h"

#include <QMap>

namespace quillrun {

namespace {

// The two judge types the code tells apart; any other text judges amounts and quantities together.
// The values are compared literally with the filter's judge type, so they must stay the same as
// what the filter delivers.
const QString kAmounts = QStringLiteral("核对金额");
const QString kQuantities = QStringLiteral("核对数量");

// The voucher key: period, sign, number padded to ten digits ("5记0000000012").
QString voucherKey(const QString &d) {
    // Ten zeros are put before the number, and the caller keeps the last ten characters: 12
    // becomes '000000000012', twelve long, and substr from position 12 - 9 = 3 gives '0000000012'.
    const QString padded = QStringLiteral("'0000000000' || CAST(%1.iNo_Id AS VARCHAR(10))").arg(d);
    // Both arguments go into one arg() call, so text inside the padded expression is not searched
    // for placeholders again. A missing voucher makes the whole key NULL, since || with NULL
    // yields NULL.
    return QStringLiteral("CAST(%1.iPeriod AS VARCHAR(2)) || %1.cSign || substr(%2, length(%2) - 9)").arg(d, padded);
}

// The general ledger's module of a voucher line: its outside system, else the ledger itself;
// none when there is no voucher line (a vanished voucher is not the ledger's own).
QString subsysJoin(const QString &d) {
    return QStringLiteral(" LEFT JOIN Oq_SubSys ss ON %1.iNo_Id IS NOT NULL AND ss.cSub_ID = CASE COALESCE(%1.cOutSysName, '') WHEN '' THEN 'Dz' "
                          "ELSE %1.cOutSysName END")
        .arg(d);
}

// Splits a text with one placeholder {0} into the parts before and after it.
QPair<QString, QString> around(const QString &text) {
    // A text without the placeholder comes back whole as the first part with an empty second part,
    // so a value set between them lands at the end. The 3 is the length of "{0}".
    const qsizetype at = text.indexOf(QStringLiteral("{0}"));
    if (at < 0) return {text, QString()};
    return {text.left(at), text.mid(at + 3)};
}

// Each kind has its own base name, so expanding a voucher in one detail does not expand it in
// another.
QString paramBase(clsDetail::Kind k) {
    switch (k) {
    case clsDetail::Kind::Shipped: return QStringLiteral("Qv_OutDetailParam");
    case clsDetail::Kind::Estimate: return QStringLiteral("Qv_EstDetailParam");
    default: return QStringLiteral("Qv_OptDetailParam");
    }
}

const char *captionKey(clsDetail::Kind k) {
    switch (k) {
    case clsDetail::Kind::Shipped: return "Y6.Qv.Y671.00248";
    case clsDetail::Kind::Estimate: return "Y6.Qv.Y671.00244";
    default: return "Y6.Qv.Y671.00239";
    }
}

// The document-type list of a voucher, cut as each detail cuts it.
QString cutTypeList(clsDetail::Kind k, QString joined) {
    // The list arrives with a closing ';', which the cuts below rely on; an empty list has no last
    // character to drop and leaves here.
    if (joined.isEmpty()) return {};
    if (k == clsDetail::Kind::Shipped) {
        // The last character goes whether or not the list was cut: "A;B;" gives "A;B", while a
        // list of 250 characters is first cut to 200 and ends up with 199.
        joined = joined.left(200);
        return joined.left(joined.size() - 1);
    }
    // Here the last character is dropped only when the list fits. With the limit of 30, a list of
    // 30 gives 29 characters without its ';', and one of 31 gives its first 30, which also loses
    // just the ';'.
    const int limit = k == clsDetail::Kind::Stock ? 30 : 200;
    return joined.size() > limit ? joined.left(limit) : joined.left(joined.size() - 1);
}

} // namespace

clsDetail::clsDetail(Kind kind) : kind_(kind) { initSession(); }

// Stock and Shipped share a base name although their columns differ, so the table must be created
// anew by CreateDetailTables in each run before lines are added.
QString clsDetail::workTable() const {
    return workTableName(kind_ == Kind::Estimate ? QStringLiteral("Qv_EstDetailBase") : QStringLiteral("Qv_OptDetailBase"));
}
QString clsDetail::balanceTable() const { return workTableName(QStringLiteral("Qv_Tmp_Banlance")); }

// The drill writes this table and the next run reads and drops it, so both must derive the name
// here from the same kind and login. The name is spliced into SQL text, where it cannot be bound,
// hence the identifier check.
QString clsDetail::paramTable(Kind kind, const host::HostLogin &login) {
    const QString name = paramBase(kind) + callerSuffix(login);
    db::requirePlainIdentifier(name);
    return name;
}

// Builds the command line for the credit adjustment document, with the number between two tabs. An
// empty result means the number cannot be carried, and documentDrill then opens nothing.
QString clsDetail::creditAdjustCommand(const QString &number) {
    // the number is a field of the command line: its separators would change the command
    if (number.contains(QStringLiteral("&&&")) || number.contains(QLatin1Char('\t')) || number.contains(QLatin1Char('\n'))) return {};
    return QStringLiteral("ID:Qv0214&&&Name:发出商品贷方调整单&&&SubSysID:Qv&&&AuthID:Qv1007&&&CmdLine:\t") + number +
           QStringLiteral("\tV_Qv_CreditDifVouchList");
}

// ---- the data run ----------------------------------------------------------------------------

QString clsDetail::MoveDataDetail() {
    // Success returns an empty string. A failure returns a single space, so the caller can tell
    // the two apart, and leaves the first line of the error in failure_, which is why it is
    // cleared first.
    failure_.clear();
    try {
        UseConnection use(runConnection(), runArgs().Login);
        // one transaction: its tables and statements commit once, not one by one
        db::Transaction tx(conn());
        // The parameters come first because year, month, accounts and drill value shape every
        // later step. The order below is fixed too: both sides must be in the work table before
        // MergeAnlysis totals them, and the flags and sum rows must exist before the result is
        // written.
        ReadDrillParameters(runFilter());
        const QString w = workTable();
        CreateDetailTables(orvan_tmpTable());
        progress(20);
        AddLedgerLines(w);
        progress(40);
        AddVoucherLines(w);
        progress(60);
        MergeAnlysis(w);
        progress(80);
        WriteDetailResult(w, orvan_tmpTable());
        // the drill value applies to this one run: consumed once the run has succeeded
        const QString param = paramTable(kind_, *runArgs().Login);
        // The drop comes before the commit, so the spent drill value and the finished result are
        // committed together.
        if (db::tableExists(conn(), param)) conn().execute(QStringLiteral("DROP TABLE ") + param);
        tx.commit();
        progress(100);
        return {};
    } catch (const std::exception &e) {
        failure_ = firstLine(e);
        return QStringLiteral(" ");
    }
}

void clsDetail::ReadDrillParameters(filter::FilterObject &f) {
    // Names are compared in lower case. An item that is not delivered leaves its member as it was.
    readItems(f, [this](const QString &name, const QString &value) {
        if (name == QLatin1String("imonth")) {
            // The year is read from the first four characters and the month from the last two, so
            // "2024.05" gives 2024 and 5. The text itself is kept for the result's iMonth column.
            const QString m = monthOrLogins(value, runArgs().Login.get());
            monthText = m;
            year = m.left(4).toInt();
            month = m.right(2).toInt();
        } else if (name == QLatin1String("ccode")) {
            // An estimate takes a list of accounts, the other kinds one account. Dropping the
            // empty entries makes a blank filter an empty list, which later steps test with
            // isEmpty() or read as an empty text through value(0).
            accounts = kind_ == Kind::Estimate ? CodeListOf(value) : QStringList{value.trimmed()};
            accounts.removeAll(QString());
        } else if (name == QLatin1String("cjudgetype")) {
            judgeType = value.trimmed().isEmpty() ? kAmounts : value.trimmed();
        } else if (name == QLatin1String("chidebanlance")) {
            // The two switches lean opposite ways on unexpected text: anything but "0" hides
            // balanced rows, while only "1" brings in unposted vouchers.
            hideBalanced = value.trimmed() != QLatin1String("0");
        } else if (name == QLatin1String("bdisunaccount")) {
            includeUnposted = value.trimmed() == QLatin1String("1");
        }
    });
    // toInt gives 0 for text that is no number, so an unreadable month ends here too, before any
    // table is created.
    if (year <= 0 || month < 1 || month > 12) throw host::HostError(messages::text("Y6.Qv.Recon.NoMonth"));
    // Cleared first so that a value from an earlier run of the same object cannot expand a
    // voucher. Without the table the value stays empty and the result holds sum rows.
    drillValue.clear();
    const QString param = paramTable(kind_, *runArgs().Login);
    if (db::tableExists(conn(), param))
        drillValue = conn().scalar(QStringLiteral("SELECT Value FROM ") + param + QStringLiteral(" LIMIT 1")).toString();
}

namespace {

// The single definition of the columns, used for the work table, the result table and the column
// list of the final copy, so a column added here reaches all three. With notNull, the four key
// columns of the result refuse NULL.
QString detailColumnsDdl(clsDetail::Kind k, int q, bool notNull) {
    const QString nn = notNull ? QStringLiteral(" NOT NULL") : QString();
    const QString money = QStringLiteral(" NUMERIC(34,2)"), qty = QStringLiteral(" NUMERIC(34,%1)").arg(q);
    QStringList c{QStringLiteral("ID VARCHAR(50)")};
    // Shipped has no AutoID; the inserts and the document drill leave it out for that kind as
    // well.
    if (k != clsDetail::Kind::Shipped) c << QStringLiteral("AutoID INTEGER");
    c << QStringLiteral("cVouTypeSrc VARCHAR(4)") + nn << QStringLiteral("iMonth VARCHAR(7)") << QStringLiteral("cCode VARCHAR(40)")
      << QStringLiteral("cCode_Name VARCHAR(255)") << QStringLiteral("cOutNo VARCHAR(50)") << QStringLiteral("cOrder VARCHAR(20)") + nn
      << QStringLiteral("cJudge VARCHAR(20)") << QStringLiteral("bHideBanlance VARCHAR(1)") << QStringLiteral("bDisUnAccount VARCHAR(1)")
      << QStringLiteral("dVouDate VARCHAR(12)") << QStringLiteral("dKeepDate VARCHAR(12)") << QStringLiteral("cVouType VARCHAR(200)")
      << QStringLiteral("cVouCode VARCHAR(200)") + nn << QStringLiteral("cWhCode VARCHAR(40)") << QStringLiteral("cWhName VARCHAR(255)")
      << QStringLiteral("cInvCode VARCHAR(60)") + nn << QStringLiteral("cInvName VARCHAR(255)") << QStringLiteral("cInvStd VARCHAR(255)")
      << QStringLiteral("cRdCode VARCHAR(20)") << QStringLiteral("cDigest VARCHAR(255)");
    // An estimate keeps the voucher's account apart from the costing line's account, so a line
    // from the vouchers fills cDzCode and leaves cCode NULL.
    if (k == clsDetail::Kind::Estimate) c << QStringLiteral("cDzCode VARCHAR(40)") << QStringLiteral("cDzCode_Name VARCHAR(255)");
    // Builds the names from side, moment and measure, such as "QvDebitMoney" and "DzQmQuantity".
    // The SQL elsewhere spells these names out, so the parts cannot change here alone.
    auto figures = [&](const char *side, std::initializer_list<const char *> whens) {
        for (const char *when : whens) {
            c << QString::fromLatin1(side) + QString::fromLatin1(when) + QStringLiteral("Money") + money;
            c << QString::fromLatin1(side) + QString::fromLatin1(when) + QStringLiteral("Quantity") + qty;
        }
    };
    figures("Qv", {"Qc", "Debit", "Credit", "Qm"});
    c << QStringLiteral("cSign VARCHAR(10)") << QStringLiteral("iNo INTEGER") << QStringLiteral("dBillDate VARCHAR(12)")
      << QStringLiteral("cBook VARCHAR(60)") << QStringLiteral("cSource VARCHAR(60)");
    figures("Dz", {"Qc", "Debit", "Credit", "Qm"});
    figures("DIF", {"Qc", "Debit", "Credit", "Qm"});
    c << QStringLiteral("bBanlanceMoney SMALLINT") << QStringLiteral("bBanlanceQuantity SMALLINT") << QStringLiteral("bBanlance SMALLINT")
      << QStringLiteral("cReason VARCHAR(200)");
    return c.join(QStringLiteral(", "));
}

QStringList columnNames(const QString &ddl) {
    QStringList out;
    // The split needs comma and space together. A type such as NUMERIC(34,2) therefore must be
    // written without a space after its comma, or it would be torn into two columns. From "ID
    // VARCHAR(50)" the part before the first space, "ID", is kept.
    for (const QString &c : ddl.split(QStringLiteral(", "))) out << c.section(QLatin1Char(' '), 0, 0);
    return out;
}

} // namespace

void clsDetail::CreateDetailTables(const QString &result) {
    // Must be set before the definitions are built, since the number of decimals is part of the
    // quantity column types.
    q_ = quantityDecimals();
    db::requirePlainIdentifier(result);
    // Nullable here, because a line from one side leaves the other side's columns empty: a voucher
    // line has no document number or inventory code. WriteDetailResult turns these NULLs into
    // empty text for the strict result table.
    db::createTemporaryTable(conn(), workTable(), detailColumnsDdl(kind_, q_, false));
    // the display order is the host's ORDER BY over the four not-null columns
    conn().execute(QStringLiteral("CREATE TABLE ") + result + QStringLiteral(" (") + detailColumnsDdl(kind_, q_, true) + QLatin1Char(')'));
}

void clsDetail::AddLedgerLines(const QString &w) {
    db::Connection &c = conn();
    const QString locale = QString::number(db::localeIdOf(state().login ? state().login->LanguageRegion() : QString()));
    // Empty when no account was chosen, and then the Stock and Shipped selects below add no
    // account condition. Estimates do not use it.
    const QString account = accounts.value(0);
    // The order must match the select list below, because values are assigned by position. ID
    // receives s.iPzID, and cOutNo receives s.cPZID, the mark that links a line to its voucher.
    const QString cols = QStringLiteral(
        "(ID, %1cVouTypeSrc, dVouDate, dKeepDate, cVouType, cVouCode, cCode, cCode_Name, cOutNo, cWhCode, cWhName, cInvCode, cInvName, "
        "cInvStd, cRdCode, cDigest, iMonth, QvQcMoney, QvQcQuantity, QvDebitMoney, QvDebitQuantity, QvCreditMoney, QvCreditQuantity)")
                             .arg(kind_ == Kind::Shipped ? QString() : QStringLiteral("AutoID, "));
    // one select of lines: source type, the account column, the figures, the table and its conditions
    auto select = [&](const QString &srcType, const QString &mappedType, const QString &accountCol, const QString &nameCol,
                      const QString &figures, const QString &from, const QString &where, db::Params before, const db::Params &after) {
        // All branches share this select list; callers vary the type, the account, the four
        // figures, the source and the conditions. The two zeros before the figures fill the
        // opening columns. The joins are LEFT joins, so a line without warehouse, inventory item
        // or type name is still kept.
        const QString sql =
            QStringLiteral(" SELECT CAST(s.iPzID AS VARCHAR(50)), ") +
            (kind_ == Kind::Shipped ? QString() : QStringLiteral("s.AutoID, ")) + srcType +
            QStringLiteral(", substr(CAST(s.dVouDate AS TEXT), 1, 10), substr(CAST(s.dKeepDate AS TEXT), 1, 10), en.EnumName, s.cVouCode, ") +
            accountCol + QStringLiteral(", ") + nameCol +
            QStringLiteral(", s.cPZID, wh.cWhCode, wh.cWhName, inv.cInvCode, inv.cInvName, inv.cInvStd, s.cRdCode, s.cPZdigest, "
                           "CAST(s.iMonth AS VARCHAR(7)), 0, 0, ") +
            figures + QStringLiteral(" FROM ") + from +
            QStringLiteral(" LEFT JOIN Warehouse wh ON wh.cWhCode = s.cWhCode LEFT JOIN Inventory inv ON inv.cInvCode = s.cInvCode "
                           "LEFT JOIN VouchType vt ON vt.cVouchType = ") +
            mappedType +
            QStringLiteral(" LEFT JOIN Vx_Enum en ON en.EnumCode = vt.cVouchName AND en.LocaleId = ? AND en.EnumType = 'Qv.VchType' WHERE ") +
            where;
        // The values must follow the placeholders through the text: first those in the type,
        // figures and source, then the locale in the last join, then those in the conditions. A
        // placeholder added to a fragment needs its value in the matching list.
        return QPair<QString, db::Params>{sql, before << locale << after};
    };
    auto insert = [&](const QString &srcType, const QString &mappedType, const QString &accountCol, const QString &nameCol,
                      const QString &figures, const QString &from, const QString &where, const db::Params &before, const db::Params &after) {
        const auto [sql, values] = select(srcType, mappedType, accountCol, nameCol, figures, from, where, before, after);
        c.execute(QStringLiteral("INSERT INTO ") + w + QLatin1Char(' ') + cols + sql, values);
    };
    if (kind_ == Kind::Stock) {
        // A line of type '01' with this business type is stored as '25', so the document drill
        // later opens it with that type.
        const QString src = QStringLiteral("CASE WHEN s.cVouType = '01' AND s.cBusType = ? THEN '25' ELSE s.cVouType END");
        // The type name is looked up under the two-digit type, so '3201' finds the name of '32'
        // and '2501' that of '25', while the stored source type stays unshortened.
        const QString mapped = QStringLiteral("CASE WHEN s.cVouType IN ('3201', '2501') THEN substr(s.cVouType, 1, 2) ELSE s.cVouType END");
        struct Side {
            const char *column, *figures;
        };
        // both account columns in one insert
        QStringList sides;
        db::Params values;
        // A ledger row with both accounts yields two lines, one for each account. The second
        // carries the cost differences with quantity 0, so the row's quantity is counted once, on
        // the inventory account.
        for (const Side &side : {Side{"cInvHead", "COALESCE(s.iAInPrice, 0), COALESCE(s.iAInQuantity, 0), COALESCE(s.iAOutPrice, 0), "
                                                  "COALESCE(s.iAOutQuantity, 0)"},
                                 Side{"cDifHead", "COALESCE(s.iDebitDifCost, 0), 0, COALESCE(s.iCreditDifCost, 0), 0"}}) {
            const QString col = QStringLiteral("s.") + QString::fromLatin1(side.column);
            QString where = QStringLiteral("s.cPZID IS NOT NULL AND ") + col +
                            QStringLiteral(" IS NOT NULL AND s.cVouType <> '33' AND s.iMonth = ? AND s.iYear = ?");
            db::Params after{month, year};
            if (!account.isEmpty()) {
                where += QStringLiteral(" AND ") + col + QStringLiteral(" = ?");
                after << account;
            }
            // The type expression's business type and the Code join's year come before the locale;
            // month, year and the optional account follow it. Each side's values are appended in
            // step with its SQL, since the joined statement is bound as one list.
            const auto [sql, sideValues] = select(src, mapped, col, QStringLiteral("Code.cCode_Name"), QString::fromLatin1(side.figures),
                                                  QStringLiteral("Qv_Subsidiary s LEFT JOIN Code ON Code.cCode = ") + col +
                                                      QStringLiteral(" AND Code.iYear = ?"),
                                                  where, {QStringLiteral("直运采购"), year}, after);
            sides << sql;
            values += sideValues;
        }
        c.execute(QStringLiteral("INSERT INTO ") + w + QLatin1Char(' ') + cols + sides.join(QStringLiteral(" UNION ALL")), values);
        return;
    }
    const QString mapped = QStringLiteral("CASE WHEN s.cVouType = '3201' THEN '32' ELSE s.cVouType END");
    if (kind_ == Kind::Shipped) {
        // Shipped goods are read from their own ledger, Qv_EnSubsidiary, on the account cOutHead;
        // a line that has no voucher mark yet is left out.
        QString where = QStringLiteral("s.cPZID IS NOT NULL AND s.cOutHead IS NOT NULL AND s.iMonth = ? AND s.iYear = ?");
        db::Params after{month, year};
        if (!account.isEmpty()) {
            where += QStringLiteral(" AND s.cOutHead = ?");
            after << account;
        }
        insert(QStringLiteral("s.cVouType"), mapped, QStringLiteral("s.cOutHead"), QStringLiteral("Code.cCode_Name"),
               QStringLiteral("COALESCE(s.iAInPrice, 0), COALESCE(s.iAInQuantity, 0), COALESCE(s.iAOutPrice, 0), COALESCE(s.iAOutQuantity, 0)"),
               QStringLiteral("Qv_EnSubsidiary s LEFT JOIN Code ON Code.cCode = s.cOutHead AND Code.iYear = ?"), where, {year}, after);
        // The select named these lines after type '32'; here they get their own fixed name. It
        // must run before MergeAnlysis collects the type names of each mark.
        c.execute(QStringLiteral("UPDATE ") + w + QStringLiteral(" SET cVouType = ? WHERE cVouTypeSrc = '3201'"), {QStringLiteral("销售出库单")});
        return;
    }
    // estimates: the month's vouchered estimates on their counter account, whatever the accounts asked
    insert(QStringLiteral("s.cVouType"), mapped, QStringLiteral("s.cOppHead"), QStringLiteral("Code.cCode_Name"),
           QStringLiteral("0, 0, CASE WHEN COALESCE(s.cBusType, '') = ? THEN COALESCE(s.iProcessFee, 0) ELSE COALESCE(s.iAInPrice, 0) + "
                          "COALESCE(s.iDebitDifCost, 0) - COALESCE(s.iCreditDifCost, 0) END, COALESCE(s.iAInQuantity, 0)"),
           QStringLiteral("Qv_Subsidiary s LEFT JOIN Code ON Code.cCode = s.cOppHead AND Code.iYear = ?"),
           QStringLiteral("s.cPZID IS NOT NULL AND s.cVouType IN ('01', '70', '24', '30') AND s.bFlag = 1 AND s.iMonth = ? AND s.iYear = ?"),
           {QStringLiteral("委外加工"), year}, {month, year});
    // AddVoucherLines tests the same setting and then reads the vouchers' credits alone, so the
    // two must change together. A settlement of 40 adds a line with credit -40 and the quantity
    // negated, under the settlement's own voucher mark.
    if (GetAccInfo(QStringLiteral("Qv"), QStringLiteral("cEstimate")).trimmed() != QStringLiteral("单到补差")) return;
    // settlements of the month reduce the credit of the estimate they cleared
    insert(QStringLiteral("s.cVouType"), mapped, QStringLiteral("e.cOppHead"), QStringLiteral("Code.cCode_Name"),
           QStringLiteral("0, 0, -ps.iSVPrice, -ps.iSVQuantity"),
           QStringLiteral("Qv_Subsidiary s LEFT JOIN PurSettleVouchs ps ON ps.ID = s.psvsid "
                          "LEFT JOIN Qv_Subsidiary e ON ps.iRdsID = e.ID AND e.cVouType IN ('01', '70', '33') "
                          "AND COALESCE(e.cSrcVouType, ps.cUpSoType) = ps.cUpSoType AND e.iYear = ? "
                          "LEFT JOIN Code ON Code.cCode = s.cOppHead AND Code.iYear = ?"),
           QStringLiteral("s.cPZID IS NOT NULL AND s.cVouType = '20' AND s.cBusType = ? AND s.bFlag = 2 AND s.iMonth = ? AND s.iYear = ?"),
           {year, year}, {QStringLiteral("暂估报销"), month, year});
}

// Adds the general ledger's side, one line for each voucher, account and mark with its entries
// summed. cVouTypeSrc stays NULL on these lines, and that is how MergeAnlysis tells them from the
// costing lines.
void clsDetail::AddVoucherLines(const QString &w) {
    const bool estimate = kind_ == Kind::Estimate;
    // In this mode the estimate's costing lines carry no debit, so the voucher debits are written
    // as 0 too; otherwise each debit would show up as a difference.
    const bool creditOnly = estimate && GetAccInfo(QStringLiteral("Qv"), QStringLiteral("cEstimate")).trimmed() == QStringLiteral("单到补差");
    QString sql = QStringLiteral("INSERT INTO ") + w + QStringLiteral(" (cOrder, dBillDate, cSign, iNo, ") +
                  (estimate ? QStringLiteral("cDzCode, cDzCode_Name") : QStringLiteral("cCode, cCode_Name")) +
                  QStringLiteral(", cBook, cSource, cOutNo, iMonth, DzQcMoney, DzQcQuantity, DzDebitMoney, DzDebitQuantity, DzCreditMoney, "
                                 "DzCreditQuantity) SELECT ") +
                  voucherKey(QStringLiteral("d")) +
                  QStringLiteral(", substr(CAST(d.dBill_Date AS TEXT), 1, 10), d.cSign, d.iNo_Id, Code.cCode, Code.cCode_Name, d.cBook, "
                                 "ss.cSub_Name, d.cOutNo_Id, CAST(d.iPeriod AS VARCHAR(7)), 0, 0, ") +
                  (creditOnly ? QStringLiteral("0, 0, ") : QStringLiteral("SUM(d.md), SUM(d.nd_s), ")) +
                  QStringLiteral("SUM(d.mc), SUM(d.nc_s) FROM dz_AccVouch d LEFT JOIN Code ON Code.cCode = d.cCode AND Code.iYear = ?") +
                  subsysJoin(QStringLiteral("d")) + QStringLiteral(" WHERE d.iPeriod = ? AND d.iYear = ? AND COALESCE(d.iFlag, 0) <> 1");
    // The first year belongs to the Code join, which stands before the conditions in the text;
    // month and year of the voucher follow. Values for the conditions added below are appended in
    // the same order as their text.
    db::Params values{year, month, year};
    // Unposted vouchers are left out unless the filter asks for them; a NULL iBook counts as
    // unposted.
    if (!includeUnposted) sql += QStringLiteral(" AND COALESCE(d.iBook, 0) = 1");
    if (!estimate) {
        // an empty account matches no line
        sql += QStringLiteral(" AND d.cCode = ?");
        values << accounts.value(0);
    } else if (accounts.isEmpty()) {
        // no account chosen: the year's estimate accounts, as the estimate summary takes them
        sql += QStringLiteral(" AND d.cCode IN (SELECT ccode FROM Qv_V_EstimateCode WHERE iyear = ?)");
        values << year;
    } else {
        const filter::SqlFragment in = codeCondition(QStringLiteral("d.cCode"), accounts);
        sql += QStringLiteral(" AND ") + in.sql;
        values += in.values;
    }
    // The grouping repeats the selected columns that are not summed, so two entries of one voucher
    // on the same account and mark become one line, while different marks stay apart.
    sql += QStringLiteral(" GROUP BY d.iPeriod, d.cSign, d.dBill_Date, d.iNo_Id, Code.cCode, Code.cCode_Name, d.cBook, ss.cSub_Name, d.cOutNo_Id");
    conn().execute(sql, values);
}

// Totals the work table by mark, derives the flags and reasons, and adds the sum rows to the same
// table. The steps depend on each other: totals before type names and flags, the flags before sum
// rows, and the sum rows before reasons.
void clsDetail::MergeAnlysis(const QString &sTable) {
    db::Connection &c = conn();
    const QString w = sTable;
    db::requirePlainIdentifier(w);
    // A negative value means the decimals have not been read yet, which is the case when
    // CreateDetailTables has not run on this object.
    if (q_ < 0) q_ = quantityDecimals();
    const bool estimate = kind_ == Kind::Estimate;
    const QString t = balanceTable();
    // In an estimate, costing lines hold their account in cCode and voucher lines in cDzCode.
    // Taking whichever is filled puts both sides of an account into one group.
    const QString lineCode = estimate ? QStringLiteral("COALESCE(cCode, cDzCode)") : QStringLiteral("cCode");
    // Quantity differences are rounded to 8 places for Stock and 2 for the others. Where
    // quantities carry three decimals, a difference of 0.004 stays a difference for Stock but
    // becomes 0.00, and so balanced, for Shipped and Estimate.
    const int difQ = kind_ == Kind::Stock ? 8 : 2;
    db::createTemporaryTable(c, t,
                             QStringLiteral("cOutNo VARCHAR(50), cCode VARCHAR(40), cVouType VARCHAR(200), QvDebitMoney NUMERIC(34,2), "
                                            "QvCreditMoney NUMERIC(34,2), QvDebitQuantity NUMERIC(34,%1), QvCreditQuantity NUMERIC(34,%1), "
                                            "DzDebitMoney NUMERIC(34,2), DzCreditMoney NUMERIC(34,2), DzDebitQuantity NUMERIC(34,%1), "
                                            "DzCreditQuantity NUMERIC(34,%1), DIFDebitMoney NUMERIC(34,2), DIFCreditMoney NUMERIC(34,2), "
                                            "DIFDebitQuantity NUMERIC(34,%2), DIFCreditQuantity NUMERIC(34,%2)")
                                 .arg(q_)
                                 .arg(difQ));
    // key repair: lines whose voucher line carried no key take their mark's voucher. Only an
    // expanded voucher shows such lines (by that key); without one the result holds sum rows only
    if (!drillValue.isEmpty())
        c.execute(QStringLiteral("UPDATE ") + w + QStringLiteral(" SET cOrder = (SELECT ") + voucherKey(QStringLiteral("d")) +
                  QStringLiteral(" FROM dz_AccVouch d WHERE d.cOutNo_Id = ") + w +
                  QStringLiteral(".cOutNo ORDER BY d.iYear, d.iPeriod, d.cSign, d.iNo_Id, d.inid LIMIT 1) WHERE cOrder IS NULL AND cOutNo IS NOT NULL"));
    // COALESCE works inside the sum because a line fills just one side. A costing line of 100 and
    // a voucher line of 100 give (100 - 0) + (0 - 100) = 0; without it both terms would be NULL
    // and the difference lost. Rounding removes small residues that floating-point sums leave,
    // which the <> 0 tests would take for a difference.
    auto dif = [](const char *what, int places) {
        return QStringLiteral("round(SUM(COALESCE(Qv%1, 0) - COALESCE(Dz%1, 0)), %2)").arg(QString::fromLatin1(what)).arg(places);
    };
    // One row for each mark and account, so a voucher touching two accounts has two rows. Lines
    // without a mark are left out here and get their sum rows directly from the work table. The
    // type list starts empty and is filled below.
    c.execute(QStringLiteral("INSERT INTO ") + t +
              QStringLiteral(" SELECT cOutNo, ") + lineCode +
              QStringLiteral(", '', SUM(QvDebitMoney), SUM(QvCreditMoney), SUM(QvDebitQuantity), SUM(QvCreditQuantity), SUM(DzDebitMoney), "
                             "SUM(DzCreditMoney), SUM(DzDebitQuantity), SUM(DzCreditQuantity), ") +
              dif("DebitMoney", 2) + QStringLiteral(", ") + dif("CreditMoney", 2) + QStringLiteral(", ") + dif("DebitQuantity", difQ) +
              QStringLiteral(", ") + dif("CreditQuantity", difQ) + QStringLiteral(" FROM ") + w +
              QStringLiteral(" WHERE cOutNo IS NOT NULL GROUP BY cOutNo, ") + lineCode);
    // the lines' look-ups by mark below: SQLite would read the whole table for each line
    db::createTemporaryIndex(c, t + QStringLiteral("_mark"), t, {QStringLiteral("cOutNo")});

    // the document-type names of each mark's lines, joined in one ordered pass and cut as the detail cuts them
    {
        // The condition on cVouTypeSrc keeps costing lines only: voucher lines have NULL there,
        // which is read as 'sum' and excluded. A mark known only from vouchers therefore keeps its
        // empty type list.
        const db::Recordset rs = c.query(QStringLiteral("SELECT DISTINCT cOutNo, cVouType FROM ") + w +
                                         QStringLiteral(" WHERE COALESCE(cVouTypeSrc, 'sum') <> 'sum' AND cOutNo IS NOT NULL "
                                                        "AND cVouType IS NOT NULL AND cOutNo IN (SELECT cOutNo FROM ") + t + QStringLiteral(")"));
        // sorted here, not by the engine's collation, so both engines join the same list
        QMap<QString, QStringList> lists;
        for (const auto &row : rs.rows()) lists[row.value(0).toString()] << row.value(1).toString();
        // written straight into the grouped figures, a batch of marks a statement
        QStringList marks;
        db::Params values;
        // Writes the collected pairs with one UPDATE joined to a VALUES list, whose columns both
        // SQLite and PostgreSQL name column1 and column2. A mark with several account rows gets
        // the same list on each of them.
        auto flush = [&] {
            // A VALUES list without rows is not valid SQL, and the last call below may find
            // nothing left.
            if (marks.isEmpty()) return;
            c.execute(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET cVouType = v.column2 FROM (VALUES ") + marks.join(QStringLiteral(", ")) +
                          QStringLiteral(") v WHERE ") + t + QStringLiteral(".cOutNo = v.column1"),
                      values);
            marks.clear();
            values.clear();
        };
        for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
            marks << QStringLiteral("(CAST(? AS VARCHAR(50)), CAST(? AS VARCHAR(200)))");
            QStringList names = it.value();
            names.sort();
            // The closing ';' is what cutTypeList expects: the names "A" and "B" go in as "A;B;"
            // and come back as "A;B".
            values << it.key() << cutTypeList(kind_, names.join(QLatin1Char(';')) + QLatin1Char(';'));
            // A full batch binds 400 values, two for each mark, which keeps the number of
            // parameters in a statement bounded.
            if (marks.size() == 200) flush();
        }
        // Writes the last batch, which is usually short of 200 marks.
        flush();
    }

    // balance flags of the lines: from their mark's figures (and their account's, for estimates),
    // one pass over the grouped figures; a flag is 0 where any of them differs
    const QString money = QStringLiteral("b.DIFDebitMoney <> 0 OR b.DIFCreditMoney <> 0");
    const QString quantity = QStringLiteral("b.DIFDebitQuantity <> 0 OR b.DIFCreditQuantity <> 0");
    // MIN turns "one row differs" into 0 for the whole group: if a mark's two account rows give 1
    // and 0, its lines get 0.
    auto flag = [](const QString &cond) { return QStringLiteral("MIN(CASE WHEN ") + cond + QStringLiteral(" THEN 0 ELSE 1 END)"); };
    // An estimate's lines are judged by mark and account; for the other kinds a difference on one
    // account marks all lines of the voucher as unbalanced.
    const QString keys = estimate ? QStringLiteral("b.cOutNo, b.cCode") : QStringLiteral("b.cOutNo");
    c.execute(QStringLiteral("UPDATE ") + w + QStringLiteral(" SET bBanlanceMoney = f.m, bBanlanceQuantity = f.q, bBanlance = f.a FROM (SELECT ") +
              keys + QStringLiteral(", ") + flag(money) + QStringLiteral(" AS m, ") + flag(quantity) + QStringLiteral(" AS q, ") +
              flag(money + QStringLiteral(" OR ") + quantity) + QStringLiteral(" AS a FROM ") + t + QStringLiteral(" b GROUP BY ") + keys +
              QStringLiteral(") f WHERE f.cOutNo = ") + w + QStringLiteral(".cOutNo") +
              (estimate ? QStringLiteral(" AND f.cCode = COALESCE(") + w + QStringLiteral(".cCode, ") + w + QStringLiteral(".cDzCode)") : QString()));
    // A line without a mark has no counterpart to compare with and no row in the grouped figures,
    // so it is set to unbalanced here rather than left NULL, which the hide-balanced filter would
    // drop.
    c.execute(QStringLiteral("UPDATE ") + w + QStringLiteral(" SET bBanlanceMoney = 0, bBanlanceQuantity = 0, bBanlance = 0 WHERE cOutNo IS NULL"));

    // sum rows: A lines with mark "0", B every other mark with its voucher, C voucher lines without a mark
    const QString cols = QStringLiteral(
        "(ID, cVouCode, cOrder, iMonth, cVouTypeSrc, cVouType, iNo, cCode, cCode_Name, %1cBook, cSource, cSign, cOutNo, QvQcMoney, "
        "QvQcQuantity, QvDebitMoney, QvCreditMoney, QvDebitQuantity, QvCreditQuantity, DzQcMoney, DzQcQuantity, DzDebitMoney, DzCreditMoney, "
        "DzDebitQuantity, DzCreditQuantity, DIFDebitMoney, DIFCreditMoney, DIFDebitQuantity, DIFCreditQuantity, bBanlanceMoney, "
        "bBanlanceQuantity, bBanlance)")
                             .arg(estimate ? QStringLiteral("cDzCode, cDzCode_Name, ") : QString());
    const QString tFigures = QStringLiteral(
        "T.QvDebitMoney, T.QvCreditMoney, T.QvDebitQuantity, T.QvCreditQuantity");
    const QString tLedger = QStringLiteral("T.DzDebitMoney, T.DzCreditMoney, T.DzDebitQuantity, T.DzCreditQuantity");
    // A sum row takes its flags from its own row of the grouped figures, that is one mark and one
    // account. It can be balanced while the lines of the same mark are flagged 0 because of
    // another account.
    const QString tFlags = QStringLiteral(
        "T.DIFDebitMoney, T.DIFCreditMoney, T.DIFDebitQuantity, T.DIFCreditQuantity, "
        "CASE WHEN T.DIFDebitMoney = 0 AND T.DIFCreditMoney = 0 THEN 1 ELSE 0 END, "
        "CASE WHEN T.DIFDebitQuantity = 0 AND T.DIFCreditQuantity = 0 THEN 1 ELSE 0 END, "
        "CASE WHEN T.DIFDebitMoney = 0 AND T.DIFCreditMoney = 0 AND T.DIFDebitQuantity = 0 AND T.DIFCreditQuantity = 0 THEN 1 ELSE 0 END");
    // The insert below reuses some columns. ID holds the current drill value, which documentDrill
    // compares with cOrder to tell expanded from collapsed; cVouCode holds the type list.
    // DzQcMoney holds no opening amount but a state: 9 for mark '0', and the voucher's iBook for a
    // mark with a voucher. The reasons read that state back, so it must keep these meanings.
    const QString sumText = keyText("Y6.Qv.DORVEL.00184");
    // the three kinds in one insert (the voucher lines read are none of its sum rows)
    c.execute(QStringLiteral("INSERT INTO ") + w + QLatin1Char(' ') + cols + QStringLiteral(" SELECT CAST(? AS VARCHAR(50)), T.cVouType, '0', '0', 'sum', CAST(? AS VARCHAR(200)), 0, Code.cCode, Code.cCode_Name, ") +
                  (estimate ? QStringLiteral("'', '', ") : QString()) + QStringLiteral("NULL, '', '', '0', 0, 0, ") + tFigures +
                  QStringLiteral(", 9, 0, 0, 0, 0, 0, ") + tFlags + QStringLiteral(" FROM ") + t +
                  QStringLiteral(" T LEFT JOIN Code ON Code.cCode = T.cCode AND Code.iYear = ? WHERE T.cOutNo = '0'") +
                  QStringLiteral(" UNION ALL SELECT DISTINCT CAST(? AS VARCHAR(50)), T.cVouType, ") + voucherKey(QStringLiteral("d")) +
                  QStringLiteral(", CAST(d.iPeriod AS VARCHAR(7)), 'sum', CAST(? AS VARCHAR(200)), d.iNo_Id, Code.cCode, Code.cCode_Name, ") +
                  (estimate ? QStringLiteral("Code.cCode, Code.cCode_Name, ") : QString()) +
                  QStringLiteral("d.cBook, ss.cSub_Name, d.cSign, d.cOutNo_Id, 0, 0, ") + tFigures + QStringLiteral(", d.iBook, 0, ") + tLedger +
                  QStringLiteral(", ") + tFlags + QStringLiteral(" FROM ") + t +
                  QStringLiteral(" T LEFT JOIN dz_AccVouch d ON d.cOutNo_Id = T.cOutNo") + subsysJoin(QStringLiteral("d")) +
                  QStringLiteral(" LEFT JOIN Code ON Code.cCode = T.cCode AND Code.iYear = ? WHERE T.cOutNo <> '0'") +
                  // only voucher lines: a sum row of a vanished voucher (no mark either) is not taken again
                  QStringLiteral(" UNION ALL SELECT DISTINCT CAST(? AS VARCHAR(50)), cVouType, cOrder, CAST(? AS VARCHAR(7)), 'sum', CAST(? AS VARCHAR(200)), iNo, ") +
                  (estimate ? QStringLiteral("NULL, NULL, cDzCode, cDzCode_Name, ") : QStringLiteral("cCode, cCode_Name, ")) +
                  QStringLiteral("cBook, cSource, cSign, cOutNo, 0, 0, 0, 0, 0, 0, 0, 0, DzDebitMoney, DzCreditMoney, DzDebitQuantity, "
                                 "DzCreditQuantity, -COALESCE(DzDebitMoney, 0), -COALESCE(DzCreditMoney, 0), -COALESCE(DzDebitQuantity, 0), "
                                 "-COALESCE(DzCreditQuantity, 0), "
                                 "CASE WHEN COALESCE(DzDebitMoney, 0) = 0 AND COALESCE(DzCreditMoney, 0) = 0 THEN 1 ELSE 0 END, "
                                 "CASE WHEN COALESCE(DzDebitQuantity, 0) = 0 AND COALESCE(DzCreditQuantity, 0) = 0 THEN 1 ELSE 0 END, "
                                 "CASE WHEN COALESCE(DzDebitMoney, 0) = 0 AND COALESCE(DzCreditMoney, 0) = 0 AND "
                                 "COALESCE(DzDebitQuantity, 0) = 0 AND COALESCE(DzCreditQuantity, 0) = 0 THEN 1 ELSE 0 END FROM ") +
                  w + QStringLiteral(" WHERE cOutNo IS NULL AND COALESCE(cVouTypeSrc, '') <> 'sum'"),
              {drillValue, sumText, year, drillValue, sumText, year, drillValue, QString::number(month), sumText});

    // reasons: the first that matches an unbalanced sum row, in one statement
    const QString judge = judgeType == kAmounts      ? QStringLiteral(" AND bBanlanceMoney = 0")
                          : judgeType == kQuantities ? QStringLiteral(" AND bBanlanceQuantity = 0")
                                                     : QStringLiteral(" AND bBanlance = 0");
    // Each branch adds one WHEN here, and its position is its priority, because CASE stops at the
    // first match. Moving a call below changes which reason a row gets.
    QStringList whens;
    db::Params values;
    // The values of the condition go in before those of the result, as the placeholders stand in
    // the text.
    auto when = [&](const QString &cond, const db::Params &condValues, const QString &then, const db::Params &thenValues) {
        whens << QStringLiteral(" WHEN ") + cond + QStringLiteral(" THEN ") + then;
        values += condValues;
        values += thenValues;
    };
    // The cast gives the bound text a definite type, which the engine cannot derive from a bare
    // parameter in a CASE result or a concatenation.
    const QString text = QStringLiteral("CAST(? AS VARCHAR(200))");
    // Adds a reason with a fixed text. A condition that yields NULL counts as not met: the sum row
    // of a vanished voucher has NULL source, month and number, so it passes reasons 1 to 4 and is
    // decided by those of its kind or by the closing text.
    auto plain = [&](const QString &cond, const db::Params &condValues, const char *key) { when(cond, condValues, text, {keyText(key)}); };
    // 5 first: the sum rows of lines with mark "0" are told by it, never by reasons 1 to 4
    plain(QStringLiteral("COALESCE(DzQcMoney, 0) = 9"), {}, "Y6.Qv.Y671.00273");
    // 1: made by another module
    when(QStringLiteral("cSource <> ?"), {keyText("Y6.Qv.Y671.00277")}, QStringLiteral("COALESCE(cSource, '') || ") + text,
         {keyText("Y6.Qv.Y671.00274")});
    // 2, 3: the voucher is of another month, or its mark has costing lines of another month
    plain(QStringLiteral("CAST(iMonth AS INTEGER) <> ?"), {month}, "Y6.Qv.Y671.00241");
    const QString ledger = kind_ == Kind::Shipped ? QStringLiteral("Qv_EnSubsidiary") : QStringLiteral("Qv_Subsidiary");
    // the costing ledger is looked up by mark (its index), not read whole
    plain(kind_ == Kind::Shipped ? QStringLiteral("CAST(iMonth AS INTEGER) = ? AND cOutNo IN (SELECT cPZID FROM ") + ledger +
                                       QStringLiteral(" WHERE iMonth <> ? AND cPZID IS NOT NULL)")
                                 : QStringLiteral("CAST(iMonth AS INTEGER) = ? AND EXISTS (SELECT 1 FROM Qv_Subsidiary s WHERE s.cPZID = ") + w +
                                       QStringLiteral(".cOutNo AND s.iMonth <> ?)"),
          {month, month}, "Y6.Qv.Y671.00241");
    // 4: an existing voucher not posted, with its number
    if (!includeUnposted) {
        // The text is split because the number comes from the row and is put in by SQL: the part
        // before, iNo, the part after.
        const auto [before, after] = around(keyText("Y6.Qv.Y671.00242"));
        when(QStringLiteral("COALESCE(DzQcMoney, 0) = 0 AND iNo IS NOT NULL"), {},
             text + QStringLiteral(" || COALESCE(CAST(iNo AS VARCHAR(20)), '') || ") + text, {before, after});
    }
    // Shared by the three kinds but called at a different place in each, since an earlier reason
    // wins. It adds nothing when only amounts are judged.
    auto quantityReasons = [&] {
        if (judgeType == kAmounts) return;
        // the account keeps no quantities
        const auto [before, after] = around(keyText("Y6.Qv.Y671.00278"));
        // arg() fills the lowest placeholder first: the table name takes %1 here and %2 stays
        // open, so each use below can choose the column, cMeasure for the test and cCode_Name for
        // the message.
        const QString code = QStringLiteral("(SELECT %2 FROM Code WHERE Code.cCode = %1.cCode AND Code.iYear = ?)").arg(w);
        // Applies when the amounts agree but the account has no cMeasure. The year is bound twice,
        // once in the condition and once between the two text parts, because the lookup stands in
        // both.
        when(QStringLiteral("bBanlanceMoney = 1 AND ") + code.arg(QStringLiteral("cMeasure")) + QStringLiteral(" IS NULL"), {year},
             text + QStringLiteral(" || '[' || COALESCE(") + code.arg(QStringLiteral("cCode_Name")) + QStringLiteral(", '') || ']' || ") + text,
             {before, year, after});
        // Reached when the amounts agree and the account does have a cMeasure, so the difference
        // lies in the quantity alone.
        plain(QStringLiteral("bBanlanceMoney = 1"), {}, "Y6.Qv.Y671.00280");
    };
    // For Stock the quantity reasons outrank the counter-account reason; for Shipped and Estimate
    // the account reasons come first.
    switch (kind_) {
    case Kind::Stock:
        quantityReasons();
        // a probe per row through the counter-account index, not a read of the whole ledger
        plain(QStringLiteral("EXISTS (SELECT 1 FROM Qv_Subsidiary o WHERE o.cOppHead = ") + w + QStringLiteral(".cCode)"), {}, "Y6.Qv.Y671.00272");
        break;
    case Kind::Shipped:
        plain(QStringLiteral("cCode IN (SELECT cInvHead FROM Qv_Subsidiary WHERE iYear = ? AND cInvHead IS NOT NULL "
                             "AND cVouType NOT IN ('5', '6', '05', '06'))"),
              {year}, "Y6.Qv.Y671.00282");
        plain(QStringLiteral("cCode IN (SELECT cOppHead FROM Qv_EnSubsidiary WHERE iYear = ? AND cOppHead IS NOT NULL)"), {year},
              "Y6.Qv.Y671.00272");
        quantityReasons();
        break;
    case Kind::Estimate:
        plain(QStringLiteral("cCode IN (SELECT cInvHead FROM Qv_Subsidiary WHERE cInvHead IS NOT NULL)"), {}, "Y6.Qv.Y671.00272");
        plain(QStringLiteral("cCode IN (SELECT cDifHead FROM Qv_Subsidiary WHERE cDifHead IS NOT NULL)"), {}, "Y6.Qv.Y671.00272");
        quantityReasons();
        break;
    }
    // The ELSE text is the last placeholder of the statement, so its value must be added after
    // those of all the reasons.
    values << keyText("Y6.Qv.Y671.00281");
    // Balanced sum rows, as the judge type sees them, fail the judge condition and keep a NULL
    // reason, as do all single lines.
    c.execute(QStringLiteral("UPDATE ") + w + QStringLiteral(" SET cReason = CASE") + whens.join(QString()) + QStringLiteral(" ELSE ") + text +
                  QStringLiteral(" END WHERE cVouTypeSrc = 'sum' AND cReason IS NULL") + judge,
              values);
}

// Copies the sum rows and the lines of the expanded voucher into the result table. It takes the
// column list from the shared definition, so both tables match by name and order.
void clsDetail::WriteDetailResult(const QString &w, const QString &result) {
    const QStringList all = columnNames(detailColumnsDdl(kind_, q_, false));
    QStringList cols, exprs;
    for (const QString &c : all) {
        // The two filter switches are not copied and stay NULL in the result.
        if (c == QLatin1String("bHideBanlance") || c == QLatin1String("bDisUnAccount")) continue;
        cols << c;
        // These are the columns the result table declares NOT NULL, so the two lists must be kept
        // in step; a NULL from a line of one side would otherwise make the insert fail.
        if (c == QLatin1String("cOrder") || c == QLatin1String("cVouTypeSrc") || c == QLatin1String("cVouCode") || c == QLatin1String("cInvCode"))
            exprs << QStringLiteral("COALESCE(") + c + QStringLiteral(", '')");
        else if (c == QLatin1String("iMonth") || c == QLatin1String("cJudge"))
            exprs << QStringLiteral("CAST(? AS VARCHAR(20))");
        else
            exprs << c;
    }
    // An ordinary line passes when its key equals the drill value. Lines of the costing side have
    // a key only after MergeAnlysis repaired it, which it does when a drill value is set.
    QString sql = QStringLiteral("INSERT INTO ") + result + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                  exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + w + QStringLiteral(" WHERE (cOrder = ? OR cVouTypeSrc = 'sum')");
    if (hideBalanced) {
        // The condition starts with something false so that each part can be added with OR.
        // Judging amounts gives "(1 = 2 OR bBanlanceMoney = 0)", and judging both keeps a row that
        // differs in either. Lines of the expanded voucher are filtered by their flags as well.
        sql += QStringLiteral(" AND (1 = 2");
        if (judgeType != kQuantities) sql += QStringLiteral(" OR bBanlanceMoney = 0");
        if (judgeType != kAmounts) sql += QStringLiteral(" OR bBanlanceQuantity = 0");
        sql += QLatin1Char(')');
    }
    // The month and judge placeholders stand in the select list in column order, iMonth before
    // cJudge, and the drill value follows in the condition.
    conn().execute(sql, {monthText, judgeType, drillValue});
}

// ---- the drill -------------------------------------------------------------------------------

void clsDetail::Execute(reports::ReportArgs &e) {
    try {
        // The drill works on a connection opened from this local object with the caller's login.
        // The caller's own arguments supply the clicked row and receive the refresh or the notice.
        reports::ReportArgs own;
        own.Login = e.Login;
        db::Connection &c = own.openRunConnection();
        UseConnection use(c, e.Login);
        // The action "Vouch", in any letter case, goes to the document or the expanding of a sum
        // row; every other action goes to the accounting voucher.
        if (e.Action.compare(QLatin1String("Vouch"), Qt::CaseInsensitive) == 0) documentDrill(e, c);
        else voucherDrill(e, c);
    } catch (const std::exception &) {
        // a drill ends silently on any error
    }
}

void clsDetail::documentDrill(reports::ReportArgs &e, db::Connection &own) {
    const QString type = e.RelateData.GetData(QStringLiteral("cVouTypeSrc")).trimmed();
    const QString number = e.RelateData.GetData(QStringLiteral("cVouCode"));
    const QString id = e.RelateData.GetData(QStringLiteral("ID")).trimmed();
    // The Shipped detail has no AutoID column, so none is asked of its row.
    const QString autoId = kind_ == Kind::Shipped ? QString() : e.RelateData.GetData(QStringLiteral("AutoID")).trimmed();
    const QString order = e.RelateData.GetData(QStringLiteral("cOrder")).trimmed();
    const bool isSum = type.compare(QLatin1String("sum"), Qt::CaseInsensitive) == 0;
    if (isSum) {
        // A sum row whose voucher no longer exists has an empty key and cannot be expanded.
        if (order.isEmpty()) return;
        // the expanded voucher collapses; any other expands
        const QString value = order.compare(id, Qt::CaseInsensitive) == 0 ? QString() : order;
        const QString param = paramTable(kind_, *e.Login);
        // The old value is replaced in one transaction, so a failure midway does not leave the
        // table dropped or without its row. Collapsing stores an empty value rather than removing
        // the table.
        own.BeginTrans();
        try {
            if (db::tableExists(own, param)) own.execute(QStringLiteral("DROP TABLE ") + param);
            own.execute(QStringLiteral("CREATE TABLE ") + param + QStringLiteral(" (Value VARCHAR(200))"));
            own.execute(QStringLiteral("INSERT INTO ") + param + QStringLiteral(" (Value) VALUES (?)"), {value});
            own.CommitTrans();
        } catch (...) {
            // The rollback is issued only while a transaction is still open. The error then goes
            // on to Execute, where the drill ends.
            if (own.inTransaction()) own.RollbackTrans();
            throw;
        }
        // Comes after the commit, because the run it starts has to find the new value when
        // ReadDrillParameters looks for it.
        e.Refresh();
        return;
    }
    if (type.isEmpty() || number.trimmed().isEmpty()) return;
    if (kind_ == Kind::Shipped) {
        // Documents of types 65 and 66 are found by their number and the others by ID, so the
        // matching field must be filled.
        const bool byNumber = type == QLatin1String("65") || type == QLatin1String("66");
        if ((byNumber ? number.trimmed() : id).isEmpty()) return;
        if (type == QLatin1String("66")) {
            const QString cmd = creditAdjustCommand(number.trimmed());
            // Without a business object there is nothing to take the command, and an empty command
            // means the number was refused.
            if (cmd.isEmpty() || !state().business) return;
            // The method is called by name at run time, so renaming RunCommand or changing its one
            // QString argument would not be noticed by the compiler.
            QMetaObject::invokeMethod(state().business.data(), "RunCommand", Q_ARG(QString, cmd));
            return;
        }
    } else if (autoId.isEmpty() || (kind_ == Kind::Estimate && id.isEmpty())) {
        return;
    }
    const std::shared_ptr<suite::ViewerOpeners> viewers = suite::ViewerOpeners::installed();
    if (!viewers) return;
    const QString edition = GetAccInfo(QStringLiteral("Vx"), QStringLiteral("cSysVersion"));
    // The deleter does nothing: the handle only lends the connection, and releasing it must not
    // delete an object that is owned elsewhere.
    const db::ConnectionPtr handle(&own, [](db::Connection *) {});
    if (type == QLatin1String("22")) {
        viewers->ShowCostJustVouch(handle, number.trimmed(), nullptr, edition, true);
    } else if (type == QLatin1String("35")) {
        viewers->ShowDifVouchs(handle, edition != QStringLiteral("工业"), GetAccInfo(QStringLiteral("Qv"), QStringLiteral("cValueStyle")), number);
    } else if (kind_ != Kind::Shipped && (type == QLatin1String("20") || type == QLatin1String("21"))) {
        // The flag after the key tells which kind of key is passed: false goes with a document
        // number, true with an internal ID. Types 20 and 21 are opened by number.
        viewers->ShowVoucher(handle, edition, type, number, false, e.Login);
    } else if (kind_ != Kind::Shipped && (type == QLatin1String("24") || type == QLatin1String("30"))) {
        // For these types the line's AutoID is the key instead of the ID used for ordinary
        // documents in the last branch.
        viewers->ShowVoucher(handle, edition, type, autoId, true, e.Login);
    } else if (kind_ == Kind::Shipped && type == QLatin1String("65")) {
        viewers->ShowVoucher(handle, edition, type, number, false, e.Login);
    } else if (!id.isEmpty()) {
        viewers->ShowVoucher(handle, edition, type, id, true, e.Login);
    }
}

void clsDetail::voucherDrill(reports::ReportArgs &e, db::Connection &own) {
    const QString mark = e.RelateData.GetData(QStringLiteral("cOutNo"));
    // A row without a voucher mark has no voucher to open, so the user gets a notice under the
    // caption of this detail.
    if (mark.trimmed().isEmpty()) {
        e.notice = {keyText("Y6.Qv.DORVEL.02787"), 64, keyText(captionKey(kind_))};
        return;
    }
    // the voucher's year: its costing lines outside the opening decide, else the login's
    QVariant year;
    // Stock and Estimate ask their own ledger first and fall back to Qv_EnSubsidiary; Shipped goes
    // straight to the latter. If lines of several years carry the mark, the earliest year is
    // taken.
    if (kind_ != Kind::Shipped)
        year = own.scalar(QStringLiteral("SELECT iYear FROM Qv_Subsidiary WHERE cPZID = ? AND iMonth <> 0 ORDER BY iYear LIMIT 1"), {mark});
    if (year.isNull())
        year = own.scalar(QStringLiteral("SELECT iYear FROM Qv_EnSubsidiary WHERE cPZID = ? AND iMonth <> 0 ORDER BY iYear LIMIT 1"), {mark});
    const int y = year.isNull() ? e.Login->iYear() : year.toInt();
    // The voucher component wants a shared pointer, so the borrowed connection is wrapped with an
    // empty deleter and stays with its owner.
    auto helper = std::make_shared<db::DatabaseHelper>(std::shared_ptr<db::Connection>(&own, [](db::Connection *) {}));
    auto pub = std::make_shared<ledger::LedgerPub>();
    pub->setOLogIn(e.Login);
    // Initialised with the voucher's year found above, which may differ from the login's year; the
    // same year is passed again when the voucher is opened.
    pub->InitPubs2(QStringLiteral("Qv"), nullptr, helper, e.Login->cAcc_Id(), y, e.Login->cUserName(), e.Login->CurDate(), {});
    ledger::clsPZ pz;
    std::shared_ptr<host::HostLogin> login = e.Login;
    pz.setGzLogin(login);
    pz.setGzSys(pub);
    bool done = false;
    // a voucher the purchasing module made opens through its own branch
    if (mark.trimmed().left(2).toUpper() == QLatin1String("MZ"))
        pz.StartUpPz(QStringLiteral("Mz"), QStringLiteral("Mz0101"), 3, QStringLiteral("CN"),
                     {QStringLiteral("Mz"), QVariant(), QStringLiteral("Mz"), mark, y}, done);
    else
        pz.StartUpPz(QStringLiteral("Qv"), QStringLiteral("*QvCXPZ"), 3, QStringLiteral("CN"),
                     {QStringLiteral("Qv"), QVariant(), QStringLiteral("存货核算"), mark, y}, done);
}

} // namespace quillrun
