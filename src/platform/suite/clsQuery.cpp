/*
 * Shows the voucher lines of one account between two dates in a read-only grid. The request
 * arrives as XML whose root element carries the account code and the dates; query() reads it, runs
 * the SELECT through the login's connection and fills a new window. The class is registered by
 * name at program start so that the component factory can create it.
 */
#include "suite/clsQuery.h"

#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <pugixml.hpp>

namespace suite {

PayablesQueryWindow::PayablesQueryWindow(QWidget *parent) : QDialog(parent), grid_(new QTableWidget(this)) {
    setObjectName(QStringLiteral("PayablesQueryWindow"));
    // query() creates the window without a parent and keeps no pointer to it, so closing must also
    // delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    grid_->setObjectName(QStringLiteral("lines"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
}

bool clsQuery::query(QObject *loginObject, const QString &xml) {
    auto *login = qobject_cast<host::HostLogin *>(loginObject);
    if (!login) return false;
    pugi::xml_document doc;
    if (!doc.load_string(xml.toUtf8().constData())) return false;
    const pugi::xml_node root = doc.child("root");
    const QString code = QString::fromUtf8(root.attribute("ccode").value());
    const QString begin = QString::fromUtf8(root.attribute("startdate").value());
    const QString end = QString::fromUtf8(root.attribute("enddate").value());
    // pugixml returns empty text for a missing element or attribute, so a document without root or
    // ccode ends here too.
    if (code.isEmpty()) return false;
    // Both dates are inclusive. COALESCE keeps lines whose iFlag is NULL, which a bare comparison
    // would drop.
    const db::Recordset rs = login->DbObject().Connection().query(
        QStringLiteral("SELECT iPeriod, cSign, iNo_Id, dBill_Date, cDigest, md, mc FROM dz_AccVouch "
                       "WHERE cCode = ? AND dBill_Date >= ? AND dBill_Date <= ? AND COALESCE(iFlag, 0) <> 1 "
                       "ORDER BY dBill_Date, iPeriod, cSign, iNo_Id, inid"),
        {code, begin, end});
    auto *w = new PayablesQueryWindow;
    w->setWindowTitle(messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Jq.QueryTitle"), {code, begin, end}));
    QTableWidget *g = w->grid();
    g->setColumnCount(static_cast<int>(rs.fieldNames().size()));
    g->setHorizontalHeaderLabels(rs.fieldNames());
    g->setRowCount(static_cast<int>(rs.rows().size()));
    for (int r = 0; r < rs.rows().size(); ++r)
        for (int c = 0; c < rs.rows()[r].size(); ++c) g->setItem(r, c, new QTableWidgetItem(rs.rows()[r][c].toString()));
    // show() does not block, so true means the window was opened, not that the user has finished
    // with it.
    w->show();
    return true;
}

namespace {
// The constant exists for its initialiser, which registers the class before main() uses the
// factory.
const bool queryRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("ZkJqCompare.clsQuery"), [] { return new clsQuery; });
    return true;
}();
} // namespace

} // namespace suite
