/*
 * Connects a host to the year opening: init stores the login and connection in the module state,
 * which the later calls work from. Both entries take the years from the login before starting.
 */
#include "yearopen/clsInterface.h"

#include "host/HostLogin.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearRuns.h"
#include "yearopen/frmOpenAcc.h"

#include <QApplication>

namespace yearhinge {

void clsInterface::init(QObject *Y6Login, const QVariant &oConnection) {
    init(qobject_cast<host::HostLogin *>(Y6Login), oConnection.value<db::ConnectionPtr>());
}

void clsInterface::init(host::HostLogin *login, db::ConnectionPtr connection) { initState(login, std::move(connection)); }

bool clsInterface::bOpenForJust(QString &strErr) {
    try {
        setYears(yearhinge::login().iYear());
    } catch (const std::exception &e) {
        // Only the first line of the exception's message reaches the caller.
        strErr = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        return false;
    }
    return OpenForJustOnly(strErr);
}

void clsInterface::ShowDlg() {
    // Must precede the dialog, whose constructor already shows the new year from the state.
    if (state().mLogin) setYears(state().mLogin->iYear());
    frmOpenAcc dlg(QApplication::activeWindow());
    dlg.exec();
}

} // namespace yearhinge
