/*
 * Opens a reference dialog for a kind of archive, writes the picked row into a control, and runs
 * the ledger's account reference. ShowRefByKind builds one SELECT from a row of kKinds or from a
 * special branch, and hands it with its bound values to the dialog; pickAndWrite copies the pick
 * back. Values join params in the order their ? marks enter the SQL, so a change to one needs the
 * same change to the other. Rights conditions come from GetRightWhere. RunLedgerPubRef replaces
 * the ledger's parameters as its last step.
 */
#include "common/modRef.h"

#include "common/ErrorBox.h"

#include "common/modRights.h"
#include "common/Session.h"
#include "db/Catalog.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"
#include "reference/LedgerRef.h"
#include "reference/ReferenceDialog.h"

#include <QObject>
#include <QVariant>

namespace ledgerwick {

namespace {

using db::escapeLike;
// Each condition built here needs one likeContains value in the parameters, at the matching
// position.
QString like(const QString &column) { return db::likeCondition(column); }

// One row describes one list. Its strings go into the SQL as they stand, so they must stay
// constants of the code and never carry user input; an empty string leaves the clause out.
struct Kind {
    const char *kind;
    const char *table;
    const char *code;        // searched, and left in the control
    const char *name;        // searched, and written first
    const char *classCol;    // filter column (contains), or ""
    const char *extra;       // fixed condition, or ""
    const char *rightKind;   // GetRightWhere kind, or ""
    const char *rightField;
    const char *classTree;
    const char *archive;
    const char *captionKey;
    const char *select;      // select list, "*" for all
};

// Kinds are compared exactly and the search stops at the first match, so a second row with the
// same kind would never be reached.
const Kind kKinds[] = {
    {"存货", "Inventory", "cInvCode", "cInvName", "Inventory.cInvCCode", "bService = 0 AND bInvType = 0", "存货", "inventory.iid ",
     "SELECT cInvCCode, cInvCName FROM InventoryClass ORDER BY cInvCCode", "Inventory", "", "*"},
    {"存货科目", "Code", "cCode", "cCode_Name", "", "", "", "", "", "Code", "", "*"},
    {"差异科目", "Code", "cCode", "cCode_Name", "", "", "", "", "", "Code", "", "*"},
    {"存货分类", "InventoryClass", "cInvCCode", "cInvCName", "", "", "", "", "", "InventoryClass", "", "*"},
    {"部门", "Department", "cDepCode", "cDepName", "", "", "部门", "cDepCode", "", "department", "", "*"},
    {"客户", "Customer", "cCusCode", "cCusAbbName", "cCCCode", "", "", "", "SELECT cCCCode, cCCName FROM CustomerClass ORDER BY cCCCode",
     "Customer", "", "*"},
    {"客户分类", "CustomerClass", "cCCCode", "cCCName", "", "", "", "", "", "CustomerClass", "", "*"},
    {"项目大类", "fitem", "cItem_Class", "cItem_Name", "", "", "", "", "", "fitem", "", "*"},
    {"供应商分类", "VendorClass", "cVCCode", "cVCName", "", "", "", "", "", "VendorClass", "", "*"},
    {"供应商", "Vendor", "cVenCode", "cVenAbbName", "cVCCode", "", "", "", "SELECT cVCCode, cVCName FROM VendorClass ORDER BY cVCCode",
     "Vendor", "", "*"},
    {"收发类别", "Rd_Style", "cRdCode", "cRdName", "", "bRdEnd = 1", "", "", "", "Rd_Style", "", "*"},
    {"仓库部门", "Department", "cDepCode", "cDepName", "", "", "部门", "A.cDepCode", "", "Department", "", "*"},
    {"所属部门", "Warehouse", "cWhCode", "cWhName", "", "bInCost = 1", "仓库", "cWhCode", "", "Warehouse", "", "*"},
};

// Replaces the whole text of the control. A missing row or column leaves the old text, while a
// null value clears it.
void write(QObject *control, const db::Recordset &row, const QString &column) {
    try {
        if (row.Eof() || !row.hasField(column)) return;
        const QVariant v = row.value(column);
        control->setProperty("text", v.isNull() ? QString() : v.toString());
    } catch (const std::exception &) {
        // a column that cannot be read is not written
    }
}

// Each write replaces the text, so the value of last is what stays; first remains only when last
// cannot be written. Without a pick the control keeps its text.
void pickAndWrite(QObject *control, reference::ReferenceDialog &dlg, const QString &first, const QString &last) {
    dlg.show();
    const auto picked = dlg.result();
    if (!picked) return;
    write(control, *picked, first);
    write(control, *picked, last);
}

void showError(const QString &text) { messages::MessageService::instance().ShowBox(text, messages::IconError); }

} // namespace

// Builds the statement, shows the dialog and leaves the pick in the control. The search text is
// read from the control before the dialog opens, so the present content narrows the list.
QString ShowRefByKind(QObject *control, const QString &kind, const QString &filter) {
    if (!control) return {};
    auto &ms = messages::MessageService::instance();
    auto text = [control] { return control->property("text").toString(); };
    try {
        db::Connection &c = session().db();
        reference::ReferenceDialog dlg;
        QString sql, classTree, caption, archive, first, last;
        db::Params params;
        for (const Kind &k : kKinds) {
            if (kind != QString::fromUtf8(k.kind)) continue;
            const QString code = QString::fromUtf8(k.code), name = QString::fromUtf8(k.name);
            // The parentheses keep the two searches together; without them the AND clauses added
            // below would bind to the name search alone. Passing all the arguments to one arg call
            // fills the markers in a single pass, so inserted text is not scanned again.
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE (%3 OR %4)")
                      .arg(QString::fromUtf8(k.select), QString::fromUtf8(k.table), like(code), like(name));
            // Two values, one for the code search and one for the name search.
            params << likeContains(text()) << likeContains(text());
            if (*k.classCol) {
                sql += QStringLiteral(" AND ") + like(QString::fromUtf8(k.classCol));
                params << likeContains(filter);
            }
            if (*k.extra) sql += QStringLiteral(" AND ") + QString::fromUtf8(k.extra);
            // the chart of accounts holds every year: the login year's accounts only
            if (QString::fromUtf8(k.table) == QStringLiteral("Code")) {
                sql += QStringLiteral(" AND iYear = ?");
                params << session().loginYear();
            }
            if (*k.rightKind) {
                // The field is also left in the session, where it stays after the dialog closes.
                session().strRightField = QString::fromUtf8(k.rightField);
                // False asks for the read right. An empty condition means no restriction, so
                // nothing is appended.
                const SqlCondition cond = GetRightWhere(session().strRightField, QString::fromUtf8(k.rightKind), false);
                if (!cond.isEmpty()) {
                    sql += QStringLiteral(" and ") + cond.sql;
                    // For 存货 with granted ids 3 and 5 the values are now text, text, filter, 3, 5,
                    // in the order of the marks in the SQL.
                    params += cond.values;
                }
            }
            // The sort has to come after the last condition.
            sql += QStringLiteral(" ORDER BY ") + code;
            classTree = QString::fromUtf8(k.classTree);
            archive = QString::fromUtf8(k.archive);
            first = name;
            last = code;
            break;
        }
        // An empty sql shows that no row of kKinds matched. Here filter names the item class: 存货核算
        // lists the inventories, another name is looked up in fitem to find its own table.
        if (sql.isEmpty() && kind == QStringLiteral("项目编码")) {
            QString t = QStringLiteral("inventory"), cc = QStringLiteral("cinvcode"), nc = QStringLiteral("cinvname");
            if (filter != QStringLiteral("存货核算")) {
                const db::Recordset fi =
                    c.query(QStringLiteral("SELECT cTable FROM fitem WHERE cItem_Name = ? ORDER BY cItem_Class"), {filter});
                if (fi.isEmpty()) {
                    showError(ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.NoItemClass"), {filter}));
                    return {};
                }
                // From here on t is a table name read from the database. It cannot be bound as a
                // value, so it is checked before it enters the SQL.
                t = fi.text(QStringLiteral("cTable")).trimmed();
                cc = QStringLiteral("citemcode");
                nc = QStringLiteral("citemname");
                // the table name comes from stored data: only a table that exists with item columns
                if (!db::isPlainIdentifier(t) || !db::tableExists(c, t) || !db::columnExists(c, t, cc) || !db::columnExists(c, t, nc)) {
                    showError(ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Svc.BadItemTable"), {filter, t}));
                    return {};
                }
            }
            sql = QStringLiteral("SELECT %1.%2, %1.%3 FROM %1 WHERE (%4 OR %5) ORDER BY %2").arg(t, cc, nc, like(cc), like(nc));
            params << likeContains(text()) << likeContains(text());
            caption = ms.GetText(QStringLiteral("Y6.Qv.Kovin.00034"));
            first = nc;
            last = cc;
        } else if (sql.isEmpty() && (kind == QStringLiteral("规格型号") || kind == QStringLiteral("计量单位"))) {
            const bool spec = kind == QStringLiteral("规格型号");
            // The left join keeps inventories whose unit code has no row in ComputationUnit.
            sql = spec ? QStringLiteral("SELECT inventory.cinvname, inventory.cInvStd, inventory.cinvcode FROM Inventory")
                       : QStringLiteral("SELECT inventory.cinvname, ComputationUnit.cComUnitName, inventory.cinvcode FROM Inventory "
                                        "LEFT JOIN ComputationUnit ON inventory.cComunitCode = ComputationUnit.cComunitCode");
            sql += QStringLiteral(" WHERE ") + like(QStringLiteral("cInvStd")) + QStringLiteral(" ORDER BY cInvCode");
            params << likeContains(text());
            caption = ms.GetText(spec ? QStringLiteral("Y6.Qv.Kovin.00043") : QStringLiteral("Y6.Qv.Kovin.00045"));
            first = spec ? QStringLiteral("cInvStd") : QStringLiteral("cComUnitName");
            last = QStringLiteral("cinvname");
        }
        if (sql.isEmpty()) return {};  // a kind outside the table shows nothing

        int opt = 1;
        // When setup returns false the control keeps its text and no message is shown here.
        if (!dlg.setup(c, 0, classTree, sql, caption, archive, 0, 1, opt, 1, params)) return {};
        dlg.setColumns(last, first);
        pickAndWrite(control, dlg, first, last);
    } catch (const db::DbError &e) {
        // Database errors end in a message box; other exceptions pass on to the caller.
        showError(ErrorText(e));
    }
    return {};
}

// Throws Refusal when the session has no ledger. The new parameters are filled apart from the
// current ones, so an exception on the way leaves the ledger with its old set.
void RunLedgerPubRef() {
    Session &s = session();
    reference::LedgerRefHolder *ledger = s.gLedgerPub.get();
    if (!ledger) throw Refusal("Y6.Qv.Err.NoLedger");
    auto fresh = std::make_shared<reference::LedgerRefParam>();
    reference::LedgerRefRunner runner;
    // The runner gets its login and ledger before Prepare is called.
    runner.setLogin(s.db(), s.loginYear());
    runner.setLedgerPub(ledger);
    runner.Prepare();
    const auto current = ledger->RefParam();
    // Without current parameters the search starts from an empty text and is not limited to leaf
    // accounts.
    fresh->setProperty("Viewpara1", current ? current->Viewpara1() : QString());
    fresh->setLeafOnly(current && current->LeafOnly());
    // The flag is set back to 0 before each later call, so no step starts with a value left by the
    // one before.
    int flag = 0;
    runner.SetRefParam(fresh, flag);
    flag = 0;
    runner.ShowRef(QVariant(), flag);
    flag = 0;
    runner.GetRefResult(fresh, flag);
    ledger->setRefParam(fresh);
}

} // namespace ledgerwick
