/*
 * Drives one report from its filter to a finished result, and from there into drills. The filter
 * comes first, prepared on demand if the caller skipped it; run() then has the provider fill a
 * table under a new name, reads it into result_ and removes it. The dialog and setValue() both go
 * through the relay, so the report's callback hears of changes either way. The arguments object,
 * the provider and the filter outlive a run, which is what drills and refreshes build on. Failures
 * reported to the caller come back as false with the text in error_, and inRun_ keeps runs from
 * nesting.
 */
#include "reports/ReportHost.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "filter/FilterRefusal.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"

#include <QHash>
#include <QPointer>

namespace reports {

namespace {

QString hostText(const char *key, const QStringList &args = {}) {
    return messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args);
}

QString firstLine(const std::exception &e) { return QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0); }

// The host business object each deliverable's ClsBusiness holds, by library: a new login's
// business replaces the one of a login gone before it in this process.
QHash<QString, QPointer<QObject>> &initialisedLibraries() {
    // A QPointer turns null when its object is destroyed, so a business that is gone compares
    // unequal to a new one, even one at the same address.
    static QHash<QString, QPointer<QObject>> s;
    return s;
}

} // namespace

// The first lambda takes the column names and sizes the rows; it has to come before the second,
// because append() drops cells beyond the columns set by reset().
ReportResult readResult(db::Connection &conn, const QString &select) {
    ReportResult out;
    db::Statement st(conn, select);
    st.each({}, [&](const QStringList &names) {
        out.columns = names;
        out.rows.reset(names.size());
    }, [&](const QVector<QVariant> &row) { out.rows.append(row); });
    return out;
}

// Passes the dialog's calls on to the report's callback object, and after each change of a value
// asks it for the view class.
class ReportHost::CallbackRelay : public filter::ReportFilterCallback {
public:
    explicit CallbackRelay(ReportHost &host) : host_(host) {}
    QVariant CallBack_FilterInit(filter::FilterObject &f) override {
        return host_.callback_ ? host_.callback_->CallBack_FilterInit(f) : QVariant();
    }
    QVariant CallBack_FilterClick(filter::FilterObject &f, bool &cancel) override {
        // Without a callback the click counts as accepted: cancel stays as the caller set it.
        return host_.callback_ ? host_.callback_->CallBack_FilterClick(f, cancel) : QVariant(true);
    }
    void CallBack_ValueChange(const QString &key, filter::FilterObject &f) override {
        if (!host_.callback_) return;
        host_.callback_->CallBack_ValueChange(key, f);
        // The view goes in as a copy that the callback may change; takeView() then decides whether
        // the change counts.
        QVariant view = host_.view_;
        host_.callback_->CallBack_ReportViewChange(key, f, view);
        host_.takeView(view);
    }

private:
    ReportHost &host_;
};

ReportHost::ReportHost(const ReportEntry &entry, std::shared_ptr<host::HostLogin> session)
    : entry_(entry), session_(std::move(session)), relay_(std::make_unique<CallbackRelay>(*this)) {
    view_ = entry_.views.value(0, QString::fromLatin1(ViewOrdinary));
}

ReportHost::~ReportHost() {
    if (args_) args_->closeRunConnection();
}

bool ReportHost::fail(const QString &text) {
    error_ = text;
    return false;
}

// An empty answer from viewNamed() leaves the present view as it is, so a callback that puts
// nothing usable into the view does not blank it.
void ReportHost::takeView(const QVariant &view) {
    // kept in the entry's spelling, so that the window steps on from it to the next view
    const QString v = entry_.viewNamed(view.toString());
    if (!v.isEmpty()) view_ = v;
}

// An entry without a function id needs no right, only a session. A refusal shows the login's own
// reason when it gives one, else a general text with the function id.
bool ReportHost::checkRight() {
    if (!session_) return fail(hostText("Y6.Qv.Host.NotLoggedIn"));
    if (entry_.functionId.isEmpty()) return true;
    if (session_->TaskExec(entry_.functionId, host::TaskMode::Ask)) return true;
    const QString why = session_->LastError();
    return fail(why.isEmpty() ? hostText("Y6.Qv.Rpt.NoRight", {entry_.functionId}) : why);
}

bool ReportHost::prepareFilter() {
    error_.clear();
    if (!session_) return fail(hostText("Y6.Qv.Host.NotLoggedIn"));
    filterLogin_ = session_->copy();
    // Loaded into a local first: when the load fails, the filter in use stays.
    std::unique_ptr<filter::FilterObject> f = filter::FilterSrv::LoadFilter(filterLogin_, entry_.filterId);
    if (!f) return fail(hostText("Y6.Qv.Rpt.NoFilter", {entry_.filterId}));
    filter_ = std::move(f);
    return adoptFilter(filter_);
}

bool ReportHost::adoptFilter(std::shared_ptr<filter::FilterObject> filter) {
    if (!filter) return fail(hostText("Y6.Qv.Rpt.NoFilter", {entry_.filterId}));
    filter_ = std::move(filter);
    if (!filterLogin_) filterLogin_ = session_->copy();
    filter_->LoginObj = filterLogin_;
    if (!filter_->connection) filter_->connection = session_->connection();
    try {
        // Created once per host and reused for later filters, so state held by the callback object
        // carries over from one filter to the next.
        if (!entry_.callbackClass.isEmpty() && !callbackObject_) {
            callbackObject_ = host::ComponentFactory::instance().createLoaded(entry_.callbackClass);
            // A component that loads but lacks the callback interface is treated like a missing
            // one. It is dropped again, so the next call tries to create it anew.
            callback_ = callbackObject_ ? dynamic_cast<filter::ReportFilterCallback *>(callbackObject_.get()) : nullptr;
            if (!callback_) {
                callbackObject_.reset();
                return fail(hostText("Y6.Qv.Rpt.NoComponent", {entry_.callbackClass}));
            }
        }
        relay_->CallBack_FilterInit(*filter_);
        if (callback_) {
            QVariant view = view_;
            callback_->CallBack_ReportViewInit(*filter_, view);
            takeView(view);
        }
    } catch (const std::exception &e) {
        return fail(firstLine(e));
    }
    return true;
}

bool ReportHost::askFilter() {
    error_.clear();
    if (!filter_ && !prepareFilter()) return false;
    if (!filter::FilterSrv::hasPresenter()) return fail(hostText("Y6.Qv.Rpt.NoDialog"));
    try {
        return filter::FilterSrv::Show(*filter_, relay_.get());
    } catch (const std::exception &e) {
        return fail(firstLine(e));
    }
}

// The value is stored before it is checked, so a value refused here stays in the item. The
// callback hears of the change only after the check has passed.
bool ReportHost::setValue(const QString &key, const QString &value, const QString &value2) {
    error_.clear();
    if (!filter_ && !prepareFilter()) return false;
    filter::FilterItem *item = filter_->Item(key);
    if (!item) return fail(hostText("Y6.Qv.Rpt.UnknownKey", {key, entry_.cliName}));
    item->varValue = value;
    item->varValue2 = value2;
    const QString bad = item->invalidValueKey();
    if (!bad.isEmpty()) return fail(messages::MessageService::instance().GetTextWithArgs(bad, {item->caption(), value}));
    try {
        relay_->CallBack_ValueChange(item->Name(), *filter_);
    } catch (const std::exception &e) {
        return fail(firstLine(e));
    }
    return true;
}

bool ReportHost::confirm() {
    error_.clear();
    if (!filter_ && !prepareFilter()) return false;
    const auto [bad, key] = filter_->firstInvalid();
    if (bad) return fail(messages::MessageService::instance().GetTextWithArgs(key, {bad->caption(), bad->varValue}));
    bool cancel = false;
    // Takes away a refusal left from an earlier click, so that the one read after the callback
    // belongs to this click.
    filter::takeRefusal(*filter_);
    try {
        relay_->CallBack_FilterClick(*filter_, cancel);
    } catch (const std::exception &e) {
        return fail(firstLine(e));
    }
    const filter::Refusal refusal = filter::takeRefusal(*filter_);
    // The cancel flag alone decides; the callback's return value is not looked at. The refusal
    // supplies the text to show, with a general message when it has none.
    if (cancel) return fail(refusal.text.isEmpty() ? hostText("Y6.Qv.Rpt.FilterRefused") : refusal.text);
    return true;
}

void ReportHost::readDecimals() {
    try {
        options::OptionService o(session_->DatabaseHelper(), session_->cAcc_Id(), session_->iYear(), session_->CurDate());
        bool ok = false;
        const QStringList v = o.values(QStringLiteral("Vx"), {QStringLiteral("iStrsQuanDecDgt"), QStringLiteral("iStrsPriceDecDgt")});
        // ok is tested for each value separately: a missing or non-numeric option sets it to false
        // and leaves that figure's places as they were.
        const int q = v.value(0).toInt(&ok);
        if (ok) decimals_.quantity = q;
        const int p = v.value(1).toInt(&ok);
        if (ok) decimals_.price = p;
    } catch (const db::DbError &) {
        // without the options the figures keep two places
    }
}

// Creates the provider on first use and keeps it for the life of the host, so runs, refreshes and
// drills share its state. A class without the provider interface gives null, and the object is
// dropped so that a later call can try again.
ReportDataProvider *ReportHost::provider() {
    if (provider_) return provider_;
    auto &factory = host::ComponentFactory::instance();
    providerObject_ = factory.createLoaded(entry_.providerClass);
    provider_ = providerObject_ ? dynamic_cast<ReportDataProvider *>(providerObject_.get()) : nullptr;
    if (!provider_) {
        providerObject_.reset();
        return nullptr;
    }
    // the deliverable's holder of the host business object, once per business
    const QString lib = entry_.library();
    const QString business = lib + QStringLiteral(".ClsBusiness");
    auto held = initialisedLibraries().constFind(lib.toLower());
    // Init is due for a library not yet recorded, or when a business is set and differs from the
    // recorded one. With X recorded, a host set to Y makes it run again, while a host without a
    // business leaves X in place.
    const bool fresh = held == initialisedLibraries().cend() || (business_ && held.value() != business_);
    if (fresh && factory.isRegistered(business)) {
        std::unique_ptr<QObject> b = factory.createOwned(business);
        QVariantList a{QVariant::fromValue(business_)};
        host::ComponentFactory::invoke(b.get(), QStringLiteral("Init"), a);
        initialisedLibraries().insert(lib.toLower(), business_);
    }
    return provider_;
}

// Tells the first name run() will try, without looking whether it is taken. With seq_ at 4 and
// session number 7 that is tmprpt5_7; run() moves on to tmprpt6_7 if that table exists.
QString ReportHost::nextResultTable() const {
    return QStringLiteral("tmprpt%1_%2").arg(seq_ + 1).arg(session_ ? session_->sessionNumber() : 0);
}

bool ReportHost::run() {
    error_.clear();
    result_ = {};
    if (inRun_) return fail(hostText("Y6.Qv.Rpt.Busy"));
    if (!session_ || !session_->connection()) return fail(hostText("Y6.Qv.Host.NotLoggedIn"));
    if (!filter_ && !prepareFilter()) return false;
    {
        const auto [bad, key] = filter_->firstInvalid();
        if (bad) return fail(messages::MessageService::instance().GetTextWithArgs(key, {bad->caption(), bad->varValue}));
    }
    ReportDataProvider *p = nullptr;
    try {
        p = provider();
    } catch (const std::exception &e) {
        return fail(firstLine(e));
    }
    if (!p) return fail(hostText("Y6.Qv.Rpt.NoComponent", {entry_.providerClass}));
    readDecimals();
    db::Connection &conn = *session_->connection();
    QString table;
    do {
        ++seq_;
        table = QStringLiteral("tmprpt%1_%2").arg(seq_).arg(session_->sessionNumber());
    } while (db::tableExists(conn, table));
    // the same arguments object for every run: a drill that refreshes still holds it
    if (!args_) args_ = std::make_unique<ReportArgs>();
    args_->closeRunConnection();
    args_->DataSource = {};
    args_->Action.clear();
    args_->RelateData = {};
    args_->rawFilter = filter_;
    args_->Login = session_;
    args_->LangID = session_->LanguageRegion();
    args_->DataSource.SQL = table;
    args_->progressSink = [this](int percent, const QString &text) {
        if (onProgress) onProgress(percent, text);
    };
    // Reached through ReportArgs::Refresh(). The report runs again inside the provider's own call,
    // and onRefreshed hears the outcome before that call returns.
    args_->refresher = [this] {
        const bool ok = refresh();
        if (onRefreshed) onRefreshed(ok);
    };
    inRun_ = true;
    bool ok = false;
    try {
        p->GETSQL(*args_);
        // The provider reports success as empty text, so the single blank of a failure is enough
        // to make this false.
        ok = p->lastRunResult().isEmpty();
        if (!ok) error_ = hostText("Y6.Qv.Rpt.RunFailed");
    } catch (const std::exception &e) {
        error_ = hostText("Y6.Qv.Rpt.RunFailedWhy", {firstLine(e)});
    }
    // a failed run leaves its connection to the platform: closing it takes its work tables along
    if (!ok) args_->closeRunConnection();
    // a result table the session sees is read and dropped there, as every run of a provider that
    // writes one did; a temporary table of the run connection is read there: it changes no
    // schema, so no other SQLite connection reads the schema again after the run
    db::Connection &reader = ok && args_->runConnection() && !db::tableExists(conn, table) ? *args_->runConnection() : conn;
    if (ok) {
        try {
            QStringList order;
            const QStringList have = db::tableColumns(reader, table);
            // Order columns that the table lacks are left out instead of failing the SELECT: A, B,
            // C with B missing gives ORDER BY A, C.
            for (const QString &c : entry_.orderColumns)
                if (have.contains(c.toLower())) order << c;
            // Table and column names go into the SQL text as they are, since identifiers cannot be
            // bound as parameters, so they pass the identifier check first.
            db::requirePlainIdentifier(table);
            for (const QString &c : order) db::requirePlainIdentifier(c);
            result_ = readResult(reader, QStringLiteral("SELECT * FROM ") + table +
                                             (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "))));
            // the numbering the lines had from their identity column: their place in this order
            const int num = result_.columnIndex(entry_.rowNumberColumn);
            if (num >= 0)
                for (int r = 0; r < result_.rows.size(); ++r) result_.rows.set(r, num, r + 1);
        } catch (const std::exception &e) {
            ok = false;
            error_ = hostText("Y6.Qv.Rpt.RunFailedWhy", {firstLine(e)});
        }
    }
    // a temporary table of a run connection that goes to the pool next is dropped there with the
    // others: no statement of its own
    const bool dropsWithRelease = &reader == args_->runConnection() && args_->releaseDropsTemporaryTables();
    if (ok && !dropsWithRelease) {
        try {
            db::dropTableIfExists(reader, table);
        } catch (const std::exception &e) {
            // A table that cannot be dropped turns the run into a failed one, although its rows
            // were read; the result is emptied below.
            error_ = firstLine(e);
            ok = false;
        }
    }
    if (ok) {
        args_->releaseRunConnection();
    } else {
        args_->closeRunConnection();
        // An error of this clean-up is swallowed, so that error_ keeps the reason why the run
        // failed.
        try {
            // an ordinary table that a failed run or read left behind
            db::dropTableIfExists(conn, table);
        } catch (const std::exception &) {
        }
    }
    inRun_ = false;
    if (!ok) result_ = {};
    return ok;
}

bool ReportHost::refresh() {
    // A provider that calls Refresh() from within its own data run ends here instead of starting a
    // second run on the same arguments.
    if (inRun_) return fail(hostText("Y6.Qv.Rpt.Busy"));
    return run();
}

// The row counts result rows, not shown lines: subtotal lines shift the two apart, and a detail
// line carries its result row in sourceRow.
bool ReportHost::drill(const QString &action, int row) {
    error_.clear();
    if (!provider_ || !args_) return fail(hostText("Y6.Qv.Rpt.NothingShown"));
    if (row < 0 || row >= result_.rows.size()) return fail(hostText("Y6.Qv.Rpt.NoRow"));
    // Copied out before the provider runs, because a drill that calls Refresh() replaces result_
    // while Execute() is still on the stack. That run also empties Action and RelateData in the
    // shared arguments, so a drill has to read them before it refreshes.
    const QVariantList values = result_.rows[row].toVector();
    args_->Action = action;
    args_->RelateData = ReportRow(result_.columns, values);
    args_->notice = {};
    // Emptied here as well as in the arguments, so that a drill that throws or asks for nothing
    // does not show the message of the one before.
    notice_ = {};
    try {
        provider_->Execute(*args_);
        notice_ = args_->notice;
    } catch (const std::exception &e) {
        return fail(firstLine(e));
    }
    return true;
}

} // namespace reports
