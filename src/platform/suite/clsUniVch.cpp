/*
 * Shows one document read-only in a window that does not block the caller. The public calls turn
 * their arguments into a head statement, a line statement and bound values, either through
 * showDocument, which picks table and key column from the type, or with statements of their own.
 * show runs the head statement first, because the line statement is bound to a value of the head's
 * first row, and opens a DocumentViewer on the result. During static initialization an adapter
 * holding one clsUniVch is installed as the ViewerOpeners.
 */
#include "suite/clsUniVch.h"

#include "messages/MessageService.h"
#include "suite/ViewerOpeners.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace suite {

namespace {

// The opener lives in a function-local static, so it exists from the first call on, even when that
// call comes from another static initializer. The setter and ShowProJust share it across all
// clsUniVch objects.
clsUniVch::ProJustOpener &proJustSlot() {
    static clsUniVch::ProJustOpener o;
    return o;
}

void fill(QTableWidget *grid, const db::Recordset &rs) {
    grid->setColumnCount(static_cast<int>(rs.fieldNames().size()));
    grid->setHorizontalHeaderLabels(rs.fieldNames());
    grid->setRowCount(static_cast<int>(rs.rows().size()));
    for (int r = 0; r < rs.rows().size(); ++r)
        for (int c = 0; c < rs.rows()[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rs.rows()[r][c].toString());
            // Leaving out Qt::ItemIsEditable keeps each cell read-only while its text can still be
            // selected.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            grid->setItem(r, c, item);
        }
}

// The stock documents with record tables of their own.
QString stockTable(const QString &typeCode) {
    // The match is exact, so the caller trims first: "01" gives RdRecord01, while "24" gives an
    // empty string, which showDocument takes as the sign to read the ledger rows instead.
    static const QStringList stock{"01", "08", "09", "10", "11", "32", "34"};
    return stock.contains(typeCode) ? QStringLiteral("RdRecord") + typeCode : QString();
}

} // namespace

DocumentViewer::DocumentViewer(const QString &title, const db::Recordset &head, const db::Recordset &lines, QWidget *parent)
    : QDialog(parent), head_(new QTableWidget(this)), lines_(new QTableWidget(this)) {
    setObjectName(QStringLiteral("DocumentViewer"));
    // Closing deletes the window, so clsUniVch holds it in a QPointer, which turns null by itself.
    // Whoever uses lastViewer must expect null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    head_->setObjectName(QStringLiteral("gridHead"));
    lines_->setObjectName(QStringLiteral("gridLines"));
    fill(head_, head);
    fill(lines_, lines);
    head_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(head_, 1);
    layout->addWidget(lines_, 3);
}

// Replaces the opener for the whole process; an empty function makes ShowProJust return false
// again.
void clsUniVch::setProJustOpener(ProJustOpener opener) { proJustSlot() = std::move(opener); }

void clsUniVch::Init(db::ConnectionPtr &conn, const QString &edition, std::shared_ptr<host::HostLogin> &) {
    // This connection is only the fallback for calls that are handed a null one.
    conn_ = conn;
    edition_ = edition;
}

// Returns true once the window is open. A database error or an empty head is told in a box and
// gives false, and no window is made.
bool clsUniVch::show(db::Connection &c, const QString &title, const QString &headSql, const QString &lineSql,
                     const db::Params &params, const QString &typeCode, const QString &key) {
    auto &m = messages::MessageService::instance();
    db::Recordset head, lines;
    try {
        head = c.query(headSql, params);
        // The head statement must deliver the line table's key as its first column, since that
        // value of the first row is bound to the line statement. An empty head skips the second
        // query.
        if (!head.rows().isEmpty() && !lineSql.isEmpty()) lines = c.query(lineSql, {head.rows().first().value(0)});
    } catch (const db::DbError &e) {
        // Only the first line of the error text goes into the box.
        m.ShowBox(m.GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"), {e.text().section(QLatin1Char('\n'), 0, 0)}),
                  messages::IconError);
        return false;
    }
    if (head.rows().isEmpty()) {
        m.ShowBox(m.GetTextWithArgs(QStringLiteral("Y6.Qv.Flt.UniVch.NotFound"), {key, typeCode}), messages::IconInfo);
        return false;
    }
    // Without a line statement the rows found serve both grids, which is how ledger documents are
    // shown.
    if (lineSql.isEmpty()) lines = head;
    // show() returns at once, so the window outlives this call. A later call points viewer_ at the
    // new window and leaves the earlier one open until the user closes it.
    viewer_ = new DocumentViewer(title, head, lines, QApplication::activeWindow());
    viewer_->show();
    return true;
}

bool clsUniVch::showDocument(db::ConnectionPtr &conn, const QString &typeCode, const QVariant &key, bool byId) {
    db::ConnectionPtr c = conn ? conn : conn_;
    // With neither a passed nor a kept connection the answer is false without a box.
    if (!c) return false;
    const QString type = typeCode.trimmed();
    const QString shown = key.toString();
    const QString title = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Flt.UniVch.Title"));
    const QString table = stockTable(type);
    if (!table.isEmpty()) {
        // the type is one of the fixed list stockTable knows: its lines table is named from it
        const QString where = byId ? QStringLiteral("ID = ?") : QStringLiteral("cCode = ?");
        return show(*c, title, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where),
                    QStringLiteral("SELECT * FROM RdRecords%1 WHERE ID = ? ORDER BY AutoID").arg(type), {key}, typeCode, shown);
    }
    const bool lineDocument = type == QLatin1String("24") || type == QLatin1String("30");
    // Type 24 with id 15 reads the single ledger row with AutoID 15, type 21 with id 15 reads the
    // rows whose iPZID is 15, and a code is compared with cVouCode for either.
    const QString where = !byId ? QStringLiteral("cVouCode = ?") : lineDocument ? QStringLiteral("AutoID = ?") : QStringLiteral("iPZID = ?");
    return show(*c, title, QStringLiteral("SELECT * FROM Qv_Subsidiary WHERE cVouType = ? AND %1 ORDER BY AutoID").arg(where), {},
                db::Params{type, key}, typeCode, shown);
}

bool clsUniVch::ShowVoucherById(db::ConnectionPtr &conn, const QString &, const QString &typeCode, qint64 id,
                                std::shared_ptr<host::HostLogin> &) {
    return showDocument(conn, typeCode, QVariant(id), true);
}

bool clsUniVch::ShowVoucherByCode(db::ConnectionPtr &conn, const QString &, const QString &typeCode, const QString &code,
                                  std::shared_ptr<host::HostLogin> &) {
    // The code stays text, so leading zeros count: "0012" is not turned into 12.
    return showDocument(conn, typeCode, QVariant(code.trimmed()), false);
}

bool clsUniVch::ShowDifVouchs(db::ConnectionPtr &conn, bool, const QString &, const QString &code) {
    return showDocument(conn, QStringLiteral("35"), QVariant(code.trimmed()), false);
}

bool clsUniVch::ShowCostJustVouch(db::ConnectionPtr &conn, const QString &code, QObject *, const QString &, bool) {
    // the price-adjustment voucher of that number itself, head and lines
    db::ConnectionPtr c = conn ? conn : conn_;
    if (!c) return false;
    // ID must stay the first column of the head statement, because show binds it to the line
    // statement. The type 22 is used only in the not-found message.
    return show(*c, messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Flt.UniVch.Title")),
                QStringLiteral("SELECT ID, cCode, dCJVDate, cMemo, cMaker, cAccounter, dAccountDate FROM CostJustVouch WHERE cCode = ?"),
                QStringLiteral("SELECT cUnitCode, cWhName, cInvCode, cInvName, cInvStd, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, "
                               "cFree8, cFree9, cFree10, iNum, iCJVBCost, iCJVACost, iCJVBPrice, iCJVAPrice, iCJVPrice "
                               "FROM V_Qv_CostJustVouchB WHERE ID = ? ORDER BY AutoID"),
                {code.trimmed()}, QStringLiteral("22"), code.trimmed());
}

bool clsUniVch::ShowISSUEJustVouch(db::ConnectionPtr &conn, const QString &code, QObject *, const QString &, bool) {
    // Type 21 is not in stockTable's list, so this shows ledger rows.
    return showDocument(conn, QStringLiteral("21"), QVariant(code.trimmed()), false);
}

bool clsUniVch::ShowProJust(const QString &code, QObject *) {
    const auto &o = proJustSlot();
    return o ? o(code) : false;
}

// The viewer behind the engine's openers wherever the UI library is loaded.
namespace {
// Adapts the opener interface to one clsUniVch. Init is not called on that object, so a null
// connection makes the voucher calls return false.
class UniVchOpeners : public ViewerOpeners {
public:
    bool ShowVoucher(db::ConnectionPtr conn, const QString &edition, const QString &typeCode, const QString &key, bool byId,
                     std::shared_ptr<host::HostLogin> login) override {
        bool ok = false;
        const qint64 id = key.trimmed().toLongLong(&ok);
        // An id must be a whole number: "12a" fails the conversion and gives false without a
        // query. The conversion result is ignored for a code.
        if (byId) return ok && viewer_.ShowVoucherById(conn, edition, typeCode, id, login);
        return viewer_.ShowVoucherByCode(conn, edition, typeCode, key, login);
    }
    bool ShowDifVouchs(db::ConnectionPtr conn, bool notIndustrial, const QString &valueStyle, const QString &code) override {
        return viewer_.ShowDifVouchs(conn, notIndustrial, valueStyle, code);
    }
    bool ShowCostJustVouch(db::ConnectionPtr conn, const QString &code, QObject *business, const QString &edition,
                           bool readOnly) override {
        return viewer_.ShowCostJustVouch(conn, code, business, edition, readOnly);
    }
    bool ShowProJust(const QString &code, QObject *business) override { return viewer_.ShowProJust(code, business); }

private:
    clsUniVch viewer_;
};
// The constant exists only so that its initializer runs the installation at load time; the comma
// expression supplies its value.
const bool uniVchOpenersInstalled = (ViewerOpeners::install(std::make_shared<UniVchOpeners>()), true);
} // namespace

} // namespace suite
