// The ledger-voucher component's read-only view of one voucher (its mode 3): the lines of the
// mark and year asked for, or a line saying no voucher carries that mark.
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The initializer runs when this code is loaded and registers the viewer as a side effect; the
// comma expression then gives the constant its value, true.
const bool viewerInstalled = (ledger::clsPZ::setViewer([](ledger::clsPZ &pz) {
                                  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
                                  // Widgets may only be made in the application's own thread, so a
                                  // console program or a worker thread gets no window and the
                                  // request ends quietly.
                                  if (!app || QThread::currentThread() != app->thread()) return;
                                  const auto &ms = messages::MessageService::instance();
                                  auto *w = new QDialog;
                                  // The dialog has no parent to delete it, so closing it must free
                                  // it.
                                  w->setAttribute(Qt::WA_DeleteOnClose);
                                  w->setObjectName(QStringLiteral("PzViewWindow"));
                                  w->setWindowTitle(ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Pz.ViewTitle"),
                                                                       {pz.viewedMark(), QString::number(pz.viewedYear())}));
                                  auto *layout = new QVBoxLayout(w);
                                  // The lines are only borrowed from the component. Every value is
                                  // copied into the table as text below, so the open dialog needs
                                  // neither the recordset nor the component.
                                  const db::Recordset &rs = pz.viewedLines();
                                  // With no lines the label comes first and the grid still
                                  // follows, showing its headings and no rows.
                                  if (rs.rows().isEmpty()) {
                                      auto *none = new QLabel(ms.GetText(QStringLiteral("Y6.Qv.Pz.ViewNone")), w);
                                      none->setObjectName(QStringLiteral("none"));
                                      layout->addWidget(none);
                                  }
                                  // Columns follow the recordset's field names, so the view adapts
                                  // to whatever fields the component read.
                                  auto *grid = new QTableWidget(static_cast<int>(rs.rows().size()), static_cast<int>(rs.fieldNames().size()), w);
                                  grid->setObjectName(QStringLiteral("lines"));
                                  grid->setHorizontalHeaderLabels(rs.fieldNames());
                                  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
                                  for (int r = 0; r < rs.rows().size(); ++r)
                                      for (int c = 0; c < rs.rows()[r].size(); ++c)
                                          grid->setItem(r, c, new QTableWidgetItem(rs.rows()[r][c].toString()));
                                  grid->horizontalHeader()->setStretchLastSection(true);
                                  layout->addWidget(grid);
                                  // Returns at once; the dialog stays open on its own after the
                                  // viewer has ended.
                                  w->show();
                              }),
                              true);

} // namespace
