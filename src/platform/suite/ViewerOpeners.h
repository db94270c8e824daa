// Stands in for the way a report provider reaches the suite's document viewer without linking
// widgets: the engine holds an opener that the UI library installs at load (the document viewer
// behind it), so the command line and server runs still work and simply open nothing.
#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QString>

#include <memory>

namespace host {
class HostLogin;
}

namespace suite {

class ViewerOpeners {
public:
    virtual ~ViewerOpeners() = default;
    // A document of a type by its head id (byId) or its code; True when shown.
    virtual bool ShowVoucher(db::ConnectionPtr conn, const QString &edition, const QString &typeCode, const QString &key, bool byId,
                             std::shared_ptr<host::HostLogin> login) = 0;
    virtual bool ShowDifVouchs(db::ConnectionPtr conn, bool notIndustrial, const QString &valueStyle, const QString &code) = 0;
    virtual bool ShowCostJustVouch(db::ConnectionPtr conn, const QString &code, QObject *business, const QString &edition,
                                   bool readOnly) = 0;

    // The installed openers; none on a server (then nothing opens).
    static void install(std::shared_ptr<ViewerOpeners> openers);
    static std::shared_ptr<ViewerOpeners> installed();

    // The itemized adjustment of a document number in its own window, through the host's
    // business object; False where nothing opens it.
    virtual bool ShowProJust(const QString &code, QObject *business) {
        (void)code;
        (void)business;
        return false;
    }
};

} // namespace suite
