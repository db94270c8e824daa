// Stands in for the general ledger's voucher maker (GzPz.clsPZ): it reads the interface rows
// that its ledger object names into vouchers, one per external id (coutno_id), and really stores
// a voucher in dz_AccVouch when the user saves it. Each save is one transaction on the session
// connection; the Save event runs inside it, and only a handler that leaves IsSuccess True lets
// it commit. Its window lives in the UI library and is shown through the presenter it installs.
#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace host {
class HostLogin;
}

namespace ledger {

class LedgerPub;

// The saved voucher handed to the Save event: its current row carries coutno_id, iNo_id,
// doutbilldate, csign, cDigest and iPeriod; ActiveConnection is the connection it is saved on.
// The event runs before the voucher is numbered (iNo_id is NULL then): writes that need the
// number go into whenNumbered, which the component runs with it just before the commit.
struct CurrentVouch {
    db::Recordset fields;
    db::ConnectionPtr ActiveConnection;
    std::vector<std::function<void(qint64 number)>> whenNumbered;
};

class clsPZ : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Finished READ Finished)
public:
    struct Voucher {
        QString outNoId;   // coutno_id
        QString sign;      // csign
        QString digest;    // cdigest of its first entry
        QString billDate;  // doutbilldate, yyyy-MM-dd
        int year = 0;
        int period = 0;
        int entries = 0;
        double debit = 0;   // rounded to two places
        double credit = 0;
        bool saved = false;
        qint64 number = 0;  // iNo_Id once saved
    };

    explicit clsPZ(QObject *parent = nullptr) : QObject(parent) {}

    // The login and the ledger object are kept and handed back as given.
    void setGzLogin(std::shared_ptr<host::HostLogin> &login) { login_ = login; }
    std::shared_ptr<host::HostLogin> gzLogin() const { return login_; }
    void setGzSys(std::shared_ptr<LedgerPub> &pub) { pub_ = pub; }
    std::shared_ptr<LedgerPub> gzSys() const { return pub_; }

    // Mode 0 reads the interface table of the ledger object into vouchers and, with a presenter
    // installed, shows them; Finished is True at once when there is nothing to show. Mode 3 reads
    // the ledger voucher lines of a mark and year (more: module text, omitted, module text, mark,
    // year) and shows them read-only through the installed viewer. Other modes raise
    // DbError(ComponentRefused). done is set when the call has finished its work.
    void StartUpPz(const QString &module, const QString &funcId, int mode, const QString &lang,
                   const QVariantList &more, bool &done);
    bool Finished() const { return finished_; }

    const QVector<Voucher> &vouchers() const { return vouchers_; }
    int pendingCount() const;
    QString module() const { return module_; }

    // Saves one voucher in one transaction. False with the reason in *why when it was refused or
    // failed; then nothing of it is stored. A voucher already saved answers True. A save that
    // meets a deadlock or a serialization failure is rolled back and tried again whole, a few
    // times, before it fails with that error.
    bool SaveVoucher(int index, QString *why = nullptr);
    // Saves every unsaved voucher in order; progress(done, total) is told after each one and may
    // answer False to stop. Returns how many were saved; the reasons of the others in *whys.
    int SaveAll(const std::function<bool(int, int)> &progress = {}, QStringList *whys = nullptr);
    // How many saves met a deadlock or serialization failure and were tried again.
    int retries() const { return retries_; }
    // Ends the component: Unload is raised once (a handler may keep it open with Cancel).
    // Returns whether it is closed.
    bool Close();
    bool isClosed() const { return unloaded_; }

    // How the UI shows the component (installed by the UI library); none on a server.
    using Presenter = std::function<void(clsPZ &)>;
    static void setPresenter(Presenter p);

    // Mode 3: the mark and year asked for and the voucher lines found (none when no voucher).
    QString viewedMark() const { return viewMark_; }
    int viewedYear() const { return viewYear_; }
    const db::Recordset &viewedLines() const { return viewLines_; }
    using Viewer = std::function<void(clsPZ &)>;
    static void setViewer(Viewer v);

    // The name of the numbering lock row that every save writes as its last step before the
    // commit.
    static QString saveLockName() { return QStringLiteral("ledger.voucher.save"); }

signals:
    void Save(ledger::CurrentVouch &rstCurrentVouch, bool &IsSuccess);
    void Unload(int &Cancel);
    void changed();

private:
    db::Connection &connection() const;
    void load(const QString &table);
    void saveOne(Voucher &v);
    bool saveAt(int index, QString *why);

    std::shared_ptr<host::HostLogin> login_;
    std::shared_ptr<LedgerPub> pub_;
    QString module_;
    QString table_;
    QVector<Voucher> vouchers_;
    bool finished_ = false;
    // this component's last committed save: the lock row's count then, and the voucher's number
    struct LastSave {
        qint64 count = 0;
        int year = 0, period = 0;
        QString sign;
        qint64 number = 0;
    } last_;
    bool unloaded_ = false;
    int retries_ = 0;
    QString viewMark_;
    int viewYear_ = 0;
    db::Recordset viewLines_;
};

} // namespace ledger
