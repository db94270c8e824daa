/*
 * Builds the counter-account analysis of one inventory account and month, and handles the drill
 * out of its rows. A run reads the filter into members, creates a temporary result table and fills
 * it with a single INSERT that finds the vouchers, sides their lines and adds the totals. The
 * drill works on a connection of its own, classifies the clicked account and then starts the
 * payables query, opens a summary report or leaves a notice. ClassifyCounterAccount takes its year
 * from sYear, so that member must be set before the call. A failed run keeps its message in
 * failure_, while a failed drill leaves none.
 */
#include "reconcile/clsOpp.h"

#include "db/DbError.h"
#include "db/WorkTable.h"
#include "filter/FilterDefinitions.h"
#include "host/ComponentFactory.h"
#include "host/HostError.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "reconcile/ModInputData.h"
#include "reconcile/ModRpt.h"

#include <pugixml.hpp>

#include <sstream>

namespace quillrun {

namespace {

// "-1" counts as true beside "1" and "true"; other text, the empty one included, is false.
bool truth(const QString &text) {
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("-1");
}

} // namespace

clsOpp::clsOpp() { initSession(); }

void clsOpp::ReadOppFilter(filter::FilterObject &f) {
    readItems(f, [this](const QString &name, const QString &raw) {
        const QString value = raw.trimmed();
        if (name == QLatin1String("imonth")) {
            // "2024.03" is split into sYear "2024" and iPeriodNo 3. An empty item falls back on
            // the login's month.
            sPeriod = monthOrLogins(value, runArgs().Login.get());
            sYear = sPeriod.left(4);
            iPeriodNo = sPeriod.right(2).toInt();
        } else if (name == QLatin1String("cinvhead")) {
            sInvHead = value;
        }
    });
    // An empty year would become 0 in the query and search a year without vouchers, so the run
    // stops with a message instead.
    if (sYear.isEmpty()) throw host::HostError(messages::text("Y6.Qv.Recon.NoMonth"));
}

QString clsOpp::MoveDataDetail() {
    failure_.clear();
    try {
        // conn() serves the connection that UseConnection made current, so the guard has to come
        // before it.
        UseConnection use(runConnection(), runArgs().Login);
        db::Connection &c = conn();
        db::Transaction tx(c);
        ReadOppFilter(runFilter());
        const int q = quantityDecimals();
        const QString ddl = QStringLiteral(
                                "iDirect INTEGER, iSum INTEGER, iMonth VARCHAR(7), cCode VARCHAR(40), cCode_Name VARCHAR(255), "
                                "iDebitMoney NUMERIC(34,2), iDebitQuantity NUMERIC(34,%1), iCreditMoney NUMERIC(34,2), iCreditQuantity NUMERIC(34,%1)")
                                .arg(q);
        const QString result = orvan_tmpTable();
        // The name is pasted into the SQL text, where a bound value cannot stand for a table, so
        // it must be a plain identifier.
        db::requirePlainIdentifier(result);
        // a table of the run connection, which the host reads: the database's schema stays as it was
        c.execute(QStringLiteral("CREATE TEMPORARY TABLE ") + result + QStringLiteral(" (") + ddl + QLatin1Char(')'));
        // Bound twice below: once to find the vouchers in dz_AccVouch and once to take the account
        // names of the same year from Code.
        const int year = sYear.toInt();
        // every line of the month's costing vouchers on the account, in one pass over their marks:
        // a voucher that only credits the account sides its debit lines against it. Each line is
        // taken at the result's decimals, then summed per side and account, with each side's total
        const QString money = QStringLiteral("NUMERIC(34,2)"), quantity = QStringLiteral("NUMERIC(34,%1)").arg(q);
        c.execute(QStringLiteral("INSERT INTO ") + result +
                      QStringLiteral(" (iMonth, iDirect, iSum, cCode, cCode_Name, iDebitMoney, iDebitQuantity, iCreditMoney, iCreditQuantity) "
                                     "WITH m AS (SELECT cOutNo_Id, SUM(COALESCE(md, 0)) AS md, SUM(COALESCE(mc, 0)) AS mc FROM dz_AccVouch "
                                     "WHERE cOutSysName = 'Qv' AND COALESCE(iFlag, 0) <> 1 AND cCode = ? AND iYear = ? AND iPeriod = ? "
                                     "GROUP BY cOutNo_Id), "
                                     "l AS (SELECT CASE WHEN m.md <> 0 OR m.mc = 0 THEN CASE WHEN d.md <> 0 THEN 0 ELSE 1 END "
                                     "ELSE CASE WHEN d.md <> 0 THEN 1 ELSE 0 END END AS iDirect, Code.cCode, Code.cCode_Name, "
                                     "CAST(d.md AS %1) AS md, CAST(d.nd_s AS %2) AS nd, CAST(d.mc AS %1) AS mc, CAST(d.nc_s AS %2) AS nc "
                                     "FROM m JOIN dz_AccVouch d ON d.cOutNo_Id = m.cOutNo_Id JOIN Code ON Code.cCode = d.cCode AND Code.iYear = ?) "
                                     "SELECT CAST(? AS VARCHAR(7)), iDirect, 0, cCode, cCode_Name, SUM(md), SUM(nd), SUM(mc), SUM(nc) FROM l "
                                     "GROUP BY iDirect, cCode, cCode_Name "
                                     "UNION ALL SELECT CAST(? AS VARCHAR(7)), iDirect, 1, CAST(? AS VARCHAR(40)), '', SUM(md), SUM(nd), SUM(mc), SUM(nc) "
                                     "FROM l GROUP BY iDirect")
                          .arg(money, quantity),
                  {sInvHead, year, iPeriodNo, year, sPeriod, sPeriod, keyText("Y6.Qv.DORVEL.00184")});
        // Reached once the table is both created and filled; an error in either step skips the
        // commit and goes to the handler.
        tx.commit();
        progress(100);
        return {};
    } catch (const std::exception &e) {
        // The single space returned next marks the failure, as success returns an empty text; the
        // message itself is read through lastFailure().
        failure_ = firstLine(e);
        return QStringLiteral(" ");
    }
}

// The tests run in a fixed order and the first match wins: an account found in both subsidiary
// tables is "Est" when estimates are allowed and "Out" when they are not. A current connection is
// needed as well as sYear.
QString clsOpp::ClassifyCounterAccount(const QString &account, bool estimateAllowed) {
    db::Connection &c = conn();
    const int year = sYear.toInt();
    const QString other =
        c.scalar(QStringLiteral("SELECT COALESCE(cOther, '') FROM Code WHERE cCode = ? AND iYear = ?"), {account, year}).toString().trimmed();
    // The account's mark alone is not enough: without a dJqStartDate value the account goes on to
    // the next tests. An account with no row in Code for the year reads as having no mark.
    if (other.compare(QLatin1String("Jq"), Qt::CaseInsensitive) == 0 && !GetAccInfo(QStringLiteral("Jq"), QStringLiteral("dJqStartDate")).trimmed().isEmpty())
        return QStringLiteral("Jq");
    // The query selects the very column it compares with the account, so a value that is not null
    // proves that a row exists.
    if (estimateAllowed &&
        !c.scalar(QStringLiteral("SELECT cOppHead FROM Qv_Subsidiary WHERE cVouType IN ('01', '33', '24', '30') AND bFlag = 1 AND cOppHead = ? "
                                 "AND iYear = ? LIMIT 1"),
                  {account, year})
             .isNull())
        return QStringLiteral("Est");
    if (!c.scalar(QStringLiteral("SELECT cOutHead FROM Qv_EnSubsidiary WHERE cOutHead = ? AND iYear = ? LIMIT 1"), {account, year}).isNull())
        return QStringLiteral("Out");
    return {};
}

QString clsOpp::payablesQueryXml(const QString &account, const QString &begin, const QString &end) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    // Setting the values as attributes leaves the escaping to pugixml, so an ampersand or a quote
    // in an account cannot break the XML.
    auto set = [&](const char *name, const QString &value) { root.append_attribute(name).set_value(value.toUtf8().constData()); };
    set("style", QStringLiteral("1"));
    set("ccode", account);
    set("cexch_name", QStringLiteral("人民币"));
    set("startdate", begin);
    set("enddate", end);
    set("bnobal", QStringLiteral("0"));
    set("binc", QStringLiteral("0"));
    std::ostringstream out;
    // The flags give one line of text without an XML declaration and with attributes in single
    // quotes. The bytes are written as UTF-8 because fromStdString reads them as UTF-8.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_attribute_single_quote, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

void clsOpp::Execute(reports::ReportArgs &e) {
    try {
        // `own` gives the drill a connection apart from the run's, and it is declared before the
        // guard so that it outlives it.
        reports::ReportArgs own;
        own.Login = e.Login;
        UseConnection use(own.openRunConnection(), e.Login);
        const QString account = e.RelateData.GetData(QStringLiteral("cCode")).trimmed();
        const QString period = e.RelateData.GetData(QStringLiteral("iMonth")).trimmed();
        // A row without an account or a month opens nothing and shows no notice.
        if (account.isEmpty() || period.isEmpty()) return;
        // an option without a row reads as False
        const bool estimateAllowed = !truth(GetAccInfo(QStringLiteral("Kj"), QStringLiteral("bRLOrST"))) &&
                                     GetAccInfo(QStringLiteral("Qv"), QStringLiteral("cEstimate")).trimmed() != QStringLiteral("单到补差") &&
                                     GetAccInfo(QStringLiteral("Vx"), QStringLiteral("cSysVersion")).trimmed() != QStringLiteral("商业");
        // Set ahead of the classification, which reads it; this replaces the year that a run of
        // the same object may have left.
        sYear = QString::number(e.Login->iYear());
        if (e.Action.compare(QLatin1String("Link"), Qt::CaseInsensitive) != 0) {
            openReport({}, {}, e.Login, {});
            return;
        }
        const QString kind = ClassifyCounterAccount(account, estimateAllowed);
        if (kind == QLatin1String("Jq")) {
            QDate begin, end;
            // Just a well-formed month can be cut into year and period number: "2024.03" looks up
            // year 2024, iId 3. With a malformed month or no period row both dates stay null, and
            // the query below is still started with them.
            if (filter::isMonthText(period)) {
                const db::Recordset rs = conn().query(QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_Id = ? AND iYear = ? AND iId = ?"),
                                                      {e.Login->cAcc_Id(), period.left(4).toInt(), period.right(2).toInt()});
                if (!rs.rows().isEmpty()) {
                    begin = rs.rows().first().value(0).toDate();
                    end = rs.rows().first().value(1).toDate();
                }
            }
            std::unique_ptr<QObject> query = host::ComponentFactory::instance().createOwned(QStringLiteral("ZkJqCompare.clsQuery"));
            if (!query) return;
            // The property is set before the call so that the component already has it when its
            // query method runs.
            query->setProperty("Business", QVariant::fromValue<QObject *>(state().business.data()));
            const QString xml = payablesQueryXml(account, db::dateText(begin), db::dateText(end));
            QMetaObject::invokeMethod(query.get(), "query", Q_ARG(QObject *, e.Login.get()), Q_ARG(QString, xml));
            // Ownership passes from the unique_ptr to Qt: the component outlives this method and
            // is deleted once control is back in the event loop.
            query.release()->deleteLater();
            return;
        }
        // The summary opens with balanced accounts shown and unposted vouchers left out; "0" for
        // both hide and unposted is read that way by clsSummary::ReadFilter.
        const QList<QPair<QString, QString>> items{{QStringLiteral("cCode"), account},
                                                   {QStringLiteral("iMonth"), period},
                                                   {QStringLiteral("cJudgeType"), QStringLiteral("核对金额")},
                                                   {QStringLiteral("bDisUnAccount"), QStringLiteral("0")},
                                                   {QStringLiteral("cHideBanlance"), QStringLiteral("0")}};
        if (kind == QLatin1String("Est")) {
            openReport(QStringLiteral("Qv[__]3b6b9e46-24da-4b10-9364-0eb539ac9397"), QString::fromLatin1(filter::ReconEstimateId), e.Login, items);
        } else if (kind == QLatin1String("Out")) {
            openReport(QStringLiteral("Qv[__]7c80f64c-dc7e-4bbf-a56c-e8ad550a82a9"), QString::fromLatin1(filter::ReconShippedId), e.Login, items);
        } else {
            // No report fits the account. The text depends on whether the estimate test was part
            // of the search.
            e.notice = {keyText(estimateAllowed ? "Y6.Qv.Y671.00246" : "Y6.Qv.Y671.00295"), 64, keyText("Y6.Qv.Y671.00245")};
        }
    } catch (const std::exception &) {
        // the drill ends silently on any error
    }
}

} // namespace quillrun
