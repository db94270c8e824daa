/*
 * Runs the costing desk: a function tree on the left and the module's windows as tabs on the
 * right. start() takes a login, creates the module component and logs it in; until that has worked
 * the entries stay disabled. runMenu() sends a chosen entry to the year opening, a report, a
 * component opener or the module, and addWindow() puts a window into a tab. logOff() closes the
 * tabs first and then releases module, business object and login, and a window that refuses to
 * close stops it. module_ points into component_, so the two are cleared together.
 */
#include "DeskWindow.h"

#include "suite/clsUniVch.h"

#include "DeskMenus.h"
#include "DeskOpeners.h"

#include "db/Connection.h"
#include "host/ComponentFactory.h"
#include "messages/MessageService.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportWindow.h"

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace desk {

namespace {

QString text(const QString &key) { return messages::MessageService::instance().GetText(key); }
const QString kFacade = QStringLiteral("Ledgerwick.clsProductFacade");

} // namespace

std::unique_ptr<QObject> createModuleComponent(const QString &className) {
    return host::ComponentFactory::instance().createLoaded(className);
}

// Gives the path only for an SQLite address whose file is absent. An empty result covers the rest:
// the file exists, the engine is another one, or the address cannot be parsed.
QString missingDatabaseFile(const QString &url) {
    try {
        const db::ConnectionInfo ci = db::ConnectionInfo::parse(url);
        if (ci.engine == db::Engine::SQLite && !QFileInfo::exists(ci.path)) return ci.path;
    } catch (const db::DbError &) {
        // a malformed address is refused by the connection with its own message
    }
    return {};
}

// Keeps one Qt translation installed at a time. The new one is loaded before the old one is
// removed, so a language without a translation file returns false and leaves the present texts as
// they were.
bool installQtTranslations(const QString &language) {
    static QTranslator *installed = nullptr;
    auto *t = new QTranslator(qApp);
    // Qt's translation files are named with an underscore: "zh-CN" looks for qtbase_zh_CN.
    const QString locale = QString(language).replace(QLatin1Char('-'), QLatin1Char('_'));
    if (!t->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

// Builds the frame in its logged-off state. buildMenu() has to run before updateMenu(), which
// walks the finished tree and, with no module yet, disables its entries.
DeskWindow::DeskWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("DeskMain"));
    setWindowTitle(text(QStringLiteral("Y6.Qv.Desk.Title")));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("treeMenu"));
    tree_->setHeaderHidden(true);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabFrame"));
    tabs_->setTabsClosable(true);
    tabs_->setDocumentMode(true);
    auto *split = new QSplitter(this);
    split->addWidget(tree_);
    split->addWidget(tabs_);
    // Gives the extra width to the tabs when the window grows; the tree keeps its own.
    split->setStretchFactor(1, 1);
    split->setSizes({240, 760});
    setCentralWidget(split);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblLoginInfo"));
    statusBar()->addPermanentWidget(status_, 1);

    auto *session = menuBar()->addMenu(text(QStringLiteral("Y6.Qv.Desk.MenuSession")));
    auto *logOffAct = session->addAction(text(QStringLiteral("Y6.Qv.Desk.LogOff")));
    logOffAct->setObjectName(QStringLiteral("actLogOff"));
    logOffAct->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    // The signal is sent only after a complete log-off. If a window refused to close, the login is
    // still in use.
    connect(logOffAct, &QAction::triggered, this, [this] {
        if (logOff()) emit loggedOff();
    });
    auto *closeTabAct = session->addAction(text(QStringLiteral("Y6.Qv.Desk.CloseWindow")));
    closeTabAct->setObjectName(QStringLiteral("actCloseWindow"));
    closeTabAct->setShortcut(QKeySequence::Close);
    connect(closeTabAct, &QAction::triggered, this, [this] { closeTab(tabs_->currentIndex()); });
    auto *quitAct = session->addAction(text(QStringLiteral("Y6.Qv.Desk.Quit")));
    quitAct->setObjectName(QStringLiteral("actQuit"));
    quitAct->setShortcut(QKeySequence::Quit);
    connect(quitAct, &QAction::triggered, this, &QWidget::close);

    // Windows of the module that no command of it opens: the digest field set-up and the find
    // dialog in each of its modes, whose confirmed properties are shown in a box.
    auto *forms = menuBar()->addMenu(text(QStringLiteral("Y6.Qv.Desk.MenuForms")));
    forms->setObjectName(QStringLiteral("menuForms"));
    // Opens one dialog modally and, for a dialog with a search mode, shows what was confirmed.
    // Nothing happens before the module is logged in. The handle owns the dialog, so its
    // properties can still be read after exec() returns.
    const auto openForm = [this](const QString &cls, const QString &mode) {
        if (!module_) return;
        auto &ms = messages::MessageService::instance();
        try {
            std::unique_ptr<QObject> made = host::ComponentFactory::instance().createOwned(cls);
            auto *dlg = qobject_cast<QDialog *>(made.get());
            if (!dlg) return;
            // The flags are passed along because setParent() without them clears the window flags,
            // and the dialog would become a plain child inside the frame.
            dlg->setParent(this, dlg->windowFlags());
            dlg->setAttribute(Qt::WA_DeleteOnClose, false);  // this handle releases it
            // The test is for null, not for empty: a null mode means a dialog without search type,
            // which gets no property here and no result box below.
            if (!mode.isNull()) dlg->setProperty("strSearchType", mode);
            dlg->exec();
            if (mode.isNull()) return;
            const bool ok = dlg->property("blnOk").toBool();
            const QString shown = ok ? ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Desk.Forms.Result"),
                                                          {mode, dlg->property("strVouType").toString(), dlg->property("strDepCode").toString(),
                                                           dlg->property("strWhCode").toString(), dlg->property("CUSTOMER").toString(),
                                                           dlg->property("VENDOR").toString()})
                                     : text(QStringLiteral("Y6.Qv.Desk.Forms.NotConfirmed"));
            ms.ShowBox(shown, messages::IconInfo, QString(), this);
        } catch (const std::exception &e) {
            ms.ShowBox(QString::fromUtf8(e.what()), messages::IconError, QString(), this);
        }
    };
    const QList<std::tuple<const char *, const char *, const char *, QString>> formActions = {
        {"actFormMemoset", "Y6.Qv.Desk.Forms.Memoset", "Ledgerwick.FrmMemoset2", QString()},
        {"actFormFindMakePz", "Y6.Qv.Desk.Forms.FindMakePz", "Ledgerwick.FrmPFind", QStringLiteral("MakePz")},
        {"actFormFindSelectPz", "Y6.Qv.Desk.Forms.FindSelectPz", "Ledgerwick.FrmPFind", QStringLiteral("SelectPz")},
        {"actFormFindOther", "Y6.Qv.Desk.Forms.FindOther", "Ledgerwick.FrmPFind", QStringLiteral("")}};
    for (const auto &[name, caption, cls, mode] : formActions) {
        QAction *act = forms->addAction(text(QString::fromLatin1(caption)));
        act->setObjectName(QString::fromLatin1(name));
        // Copies for the lambda to keep: structured bindings cannot be captured before C++20, and
        // the list itself is gone once the constructor returns.
        const QString c = QString::fromLatin1(cls), m = mode;
        connect(act, &QAction::triggered, this, [openForm, c, m] { openForm(c, m); });
    }

    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int i) { closeTab(i); });
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *it, int) { onItemActivated(it); });
    buildMenu();
    updateMenu();
    resize(1100, 720);
    // F1 in a module window that does not answer it itself
    qApp->installEventFilter(this);
}

// A destructor must not throw, so errors from the log-off are dropped. The log-off can also stop
// early at a window that refuses to close, which is why the connections are cut afterwards.
DeskWindow::~DeskWindow() {
    try {
        logOff();
    } catch (...) {
    }
    // windows still here (refused to close, or closed and not yet deleted) go with the frame;
    // their tabs are going anyway
    for (QWidget *w : tabs_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        disconnect(w, nullptr, tabs_, nullptr);
    // The pages sit in a stack inside the tab widget, not directly under it, so they are reached
    // through windows_. The pointer is null for a window already deleted. Without the cut, a dying
    // window would call into the tab widget during its own teardown.
    for (const QPointer<QWidget> &w : windows_)
        if (w) disconnect(w, nullptr, tabs_, nullptr);
}

// Fills the tree once: groups first, since each entry is hung under its group by key, then the
// module's functions, then the remaining reports. An entry carries its function id in UserRole,
// which updateMenu() and onItemActivated() read back.
void DeskWindow::buildMenu() {
    QHash<QString, QTreeWidgetItem *> groups;
    for (const QString &g : menuGroups()) {
        auto *gi = new QTreeWidgetItem(tree_, {text(g)});
        // Group rows are enabled but not selectable, and carry no id, so activating one starts
        // nothing.
        gi->setFlags(Qt::ItemIsEnabled);
        groups.insert(g, gi);
    }
    for (const MenuItem &m : moduleMenu()) {
        auto *it = new QTreeWidgetItem(groups.value(m.group), {text(m.captionKey)});
        it->setData(0, Qt::UserRole, m.id);
    }
    // reports of the catalogue that have no menu id of the module's
    QTreeWidgetItem *reportGroup = groups.value(QStringLiteral("Y6.Qv.Desk.Group.Reports"));
    // A report whose function id the module's menu already holds is passed over, so it does not
    // appear twice.
    for (const reports::ReportEntry &e : reports::ReportCatalog::instance().entries()) {
        bool listed = false;
        for (const MenuItem &m : moduleMenu()) listed = listed || m.id == e.functionId;
        if (listed || !reportGroup) continue;
        auto *it = new QTreeWidgetItem(reportGroup, {text(e.titleKey)});
        it->setData(0, Qt::UserRole, e.functionId);
    }
    tree_->expandAll();
}

// Sets each entry and the status line to the present login state. It runs after building, after
// start() and after logOff(), and must follow any change of module_ or login_.
void DeskWindow::updateMenu() {
    for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
        QTreeWidgetItem *gi = tree_->topLevelItem(g);
        for (int i = 0; i < gi->childCount(); ++i) {
            QTreeWidgetItem *it = gi->child(i);
            const QString id = it->data(0, Qt::UserRole).toString();
            // a report opens once the library of its provider is there
            const reports::ReportEntry *report = reports::ReportCatalog::instance().find(id);
            // The catalogue's answer counts only when its function id is exactly the one asked
            // for; otherwise the entry is treated as a plain menu function.
            if (report && report->functionId != id) report = nullptr;
            bool opens = report && host::ComponentFactory::instance().ensureLoaded(report->providerClass);
            // For an id without a report the menu item's own opensWindow decides; for a report
            // only the provider's library counts.
            for (const MenuItem &m : moduleMenu())
                if (m.id == id && !report) opens = opens || m.opensWindow;
            if (!opens) it->setToolTip(0, text(QStringLiteral("Y6.Qv.Desk.NotAvailable")));
            // until a command's window exists the item stays disabled
            const bool on = module_ && opens;
            // Empty flags make the entry grey and unselectable; onItemActivated() tests the same
            // enabled flag.
            it->setFlags(on ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::ItemFlags());
        }
    }
    // Shows the user's id where the login has no user name.
    if (login_) {
        status_->setText(messages::MessageService::instance().GetTextWithArgs(
            QStringLiteral("Y6.Qv.Desk.Status"),
            {login_->cAcc_Id(), login_->cIYear(), login_->cUserName().isEmpty() ? login_->cUserId() : login_->cUserName(),
             login_->ZkDbName(), login_->CurDate().toString(QStringLiteral("yyyy-MM-dd"))}));
    } else {
        status_->setText(text(QStringLiteral("Y6.Qv.Desk.NotLoggedIn")));
    }
}

// Binds the desk to a login. The business object with its command runner and the voucher opener
// are in place before the module logs in, so the module can use them from then on. On failure
// module and component are released and false is returned, but login_ stays, so the status line
// still shows it.
bool DeskWindow::start(std::shared_ptr<host::HostLogin> login) {
    auto &ms = messages::MessageService::instance();
    login_ = std::move(login);
    business_ = std::make_shared<host::HostBusiness>(login_, this);
    // a provider's command ("ID:…&&&CmdLine:…") runs the named function as its menu entry does,
    // with the entry's own checks; an id the menu does not hold is refused
    business_->setCommandRunner([this](const QString &id, const QString &, const QString &, const QString &) {
        const reports::ReportEntry *report = reports::ReportCatalog::instance().find(id);
        // The year opening is accepted by its id here because runMenu() handles it apart from menu
        // and catalogue.
        bool known = (report && report->functionId == id) || id == QLatin1String("QvYearOpen");
        for (const MenuItem &m : moduleMenu()) known = known || m.id == id;
        if (!known) return false;
        // true means that the id was known and handed on, not that a window opened; runMenu()
        // reports its own refusals to the user.
        runMenu(id);
        return true;
    });
    // the itemized reports open an itemized adjustment voucher by its code
    suite::clsUniVch::setProJustOpener([this](const QString &code) { return openItemizedAdjustment(login_, business_.get(), code); });
    QString why;
    try {
        component_ = createModuleComponent(kFacade);
        // The same object seen through its login interface; component_ owns it, module_ only
        // points to it.
        module_ = component_ ? dynamic_cast<host::ILoginable *>(component_.get()) : nullptr;
        if (module_) {
            // The business object has to be set before the login call, as it is what links the
            // module to this login.
            module_->setBusiness(business_);
            if (!module_->ILoginable_Login()) {
                // The login's own message is preferred; the general text stands in when it left
                // none.
                why = login_->LastError();
                if (why.isEmpty()) why = text(QStringLiteral("Y6.Qv.Desk.ModuleLoginFailed"));
                // Cleared before the component is released, or it would point to a deleted object.
                module_ = nullptr;
                component_.reset();
            }
        }
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        module_ = nullptr;
        component_.reset();
    }
    updateMenu();
    if (!why.isEmpty()) {
        ms.ShowBox(why, messages::IconWarning, {}, this);
        return false;
    }
    return true;
}

// Starts a function by its id, for the tree and for commands from providers alike. The year
// opening is tried first, then the catalogue, then the menu, so an id found in both opens as a
// report. Without a module it does nothing.
void DeskWindow::runMenu(const QString &menuId) {
    if (!module_) return;
    if (menuId == QLatin1String("QvYearOpen")) {
        openYearOpening();
        return;
    }
    // The second test matters because the catalogue may answer with an entry of another function
    // id.
    if (const reports::ReportEntry *e = reports::ReportCatalog::instance().find(menuId); e && e->functionId == menuId) {
        openReport(*e);
        return;
    }
    for (const MenuItem &m : moduleMenu()) {
        if (m.id != menuId) continue;
        const QString caption = text(m.captionKey);
        // a shell, or a function nothing serves yet (reached by a provider's command, not the menu)
        if (!m.built || (!m.opensWindow && m.component.isEmpty())) {
            auto &ms = messages::MessageService::instance();
            ms.ShowBox(ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Desk.NotBuilt"), {caption}), messages::IconInfo, caption, this);
            return;
        }
        // A named component takes precedence: the module is called only for items without one.
        if (!m.component.isEmpty()) {
            openComponent(m, caption);
            return;
        }
        try {
            module_->ILoginable_CallFunction(m.id, caption, m.id, commandLine(m, caption));
        } catch (const std::exception &e) {
            messages::MessageService::instance().ShowBox(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0),
                                                         messages::IconError, {}, this);
        }
        return;
    }
}

// An opener can end in three ways: a window, which becomes a tab; a reason, which is shown; or
// neither, when the component placed its window itself, as the itemized adjustment does, or has
// already told the user. An exception is turned into a reason.
void DeskWindow::openComponent(const MenuItem &m, const QString &caption) {
    auto &ms = messages::MessageService::instance();
    const ComponentOpener opener = openerFor(m.component);
    QString error;
    QWidget *window = nullptr;
    try {
        if (opener) window = opener({login_, m, caption, business_.get()}, error);
        else error = ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Desk.NoComponent"), {m.component});
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
    }
    if (window) addWindow(window, caption);
    else if (!error.isEmpty()) ms.ShowBox(error, messages::IconWarning, caption, this);  // "": the component told the user
}

// Puts a report into a tab after its filter is confirmed. The host object passes to the window,
// which is still without a parent at that point.
void DeskWindow::openReport(const reports::ReportEntry &entry) {
    // Set before the window exists, so that the frame is known by the time it starts.
    reports::ReportWindow::setFrame(this);
    auto host = std::make_unique<reports::ReportHost>(entry, login_);
    host->setBusiness(business_.get());
    auto *w = new reports::ReportWindow(std::move(host));
    // the window shows once its filter is confirmed
    if (!w->start(true)) {
        // Not yet in a tab and owned by nobody else, so it is deleted here when start() returns
        // false.
        delete w;
        return;
    }
    addWindow(w, w->windowTitle());
}

// Group rows are enabled too, but their empty id stops them below.
void DeskWindow::onItemActivated(QTreeWidgetItem *item) {
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
    const QString id = item->data(0, Qt::UserRole).toString();
    if (!id.isEmpty()) runMenu(id);
}

// Takes a window into the frame as the current tab. From here on the window is deleted when it
// closes, so callers must not keep a bare pointer to it.
void DeskWindow::addWindow(QWidget *window, const QString &caption) {
    if (!window) return;
    // A window already in the frame is only brought forward; a second pass would connect its
    // signals twice.
    if (tabs_->indexOf(window) >= 0) {
        bringToFront(window);
        return;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Removes the entries of windows deleted since, whose guarded pointers have turned null.
    windows_.removeAll(QPointer<QWidget>());
    windows_ << window;
    // a window that reports its help requests itself (its toolbar's Help, its own F1)
    if (window->metaObject()->indexOfSignal("helpRequested(int)") >= 0) {
        // Connected by name because the signal is only discovered at run time; the static type
        // here is a plain QWidget.
        connect(window, SIGNAL(helpRequested(int)), this, SLOT(onHelpRequested(int)));
    }
    // a window that closes itself leaves its tab
    connect(window, &QObject::destroyed, tabs_, [this, window] {
        // The window is being destroyed at this point, so its pointer serves for the lookup only
        // and nothing is called on it. After closeTab() the tab is already gone and the index is
        // -1.
        const int i = tabs_->indexOf(window);
        if (i >= 0) tabs_->removeTab(i);
    });
    const int i = tabs_->addTab(window, caption.isEmpty() ? window->windowTitle() : caption);
    tabs_->setCurrentIndex(i);
    window->show();
    window->setFocus();
}

QList<QWidget *> DeskWindow::frameWindows() const {
    QList<QWidget *> out;
    for (int i = 0; i < tabs_->count(); ++i) out << tabs_->widget(i);
    return out;
}

// A window that is not in a tab is left alone.
void DeskWindow::bringToFront(QWidget *window) {
    const int i = tabs_->indexOf(window);
    if (i < 0) return;
    tabs_->setCurrentIndex(i);
    window->setFocus();
}

// The window is known only as the sender, so this works as a slot for a signal; on a direct call
// there is no sender and nothing is shown.
void DeskWindow::onHelpRequested(int contextId) {
    if (auto *w = qobject_cast<QWidget *>(sender())) showHelp(w, contextId);
}

void DeskWindow::showHelp(QWidget *window, int contextId) {
    auto &ms = messages::MessageService::instance();
    const QString topic = window ? window->windowTitle() : QString();
    // Only a positive id is shown as a topic number; 0 or less gives the text without one.
    const QString body = contextId > 0
                             ? ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Desk.Help.Topic"), {topic, QString::number(contextId)})
                             : ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Desk.Help.TopicNoId"), {topic});
    ms.ShowBox(body, messages::IconInfo, text(QStringLiteral("Y6.Qv.Desk.Help.Title")), this);
}

// Installed on the application, so it sees the events of every object and lets all but a plain F1
// press through at once; Shift+F1, for example, passes. It climbs from the object to the tab page
// it belongs to, which also covers a dialog whose parent is a module window. Returning true keeps
// the key from being answered a second time.
bool DeskWindow::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_F1 ||
        static_cast<QKeyEvent *>(e)->modifiers() != Qt::NoModifier)
        return QMainWindow::eventFilter(watched, e);
    // The desk answers F1 for every module window, those with a Help button of their own too:
    // not all of them listen for the key, and each keeps its topic in HelpContextID.
    for (auto *w = qobject_cast<QWidget *>(watched); w; w = w->parentWidget()) {
        if (tabs_->indexOf(w) < 0) continue;
        // A window without this property gives an invalid value, which converts to 0 and so to the
        // help text without a number.
        showHelp(w, w->property("HelpContextID").toInt());
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

// Returns false only when the window refused to close. An index without a tab, such as -1 from an
// empty frame, counts as closed.
bool DeskWindow::closeTab(int index) {
    QWidget *w = tabs_->widget(index);
    if (!w) return true;
    if (!w->close()) return false;  // the window kept itself open (unsaved changes answered Cancel)
    // Looked up again because closing may have removed this tab or shifted the others, so the
    // index passed in may no longer fit. removeTab() does not delete the page; the close attribute
    // does that.
    const int i = tabs_->indexOf(w);
    if (i >= 0) tabs_->removeTab(i);
    return true;
}

// Ends the session from the outside in: windows, module, component, business object, login. Each
// step tests for null, so a second call, as from the destructor after closeEvent(), finds nothing
// left to do.
bool DeskWindow::logOff() {
    // Goes from the last tab to the first. If the second of three refuses, the third is already
    // closed, the first two stay, and the login is untouched.
    while (tabs_->count() > 0)
        if (!closeTab(tabs_->count() - 1)) return false;
    if (module_) module_->ILoginable_LogOff();
    module_ = nullptr;
    component_.reset();
    business_.reset();
    if (login_) login_->LogOff();
    login_.reset();
    updateMenu();
    return true;
}

// A refused log-off keeps the main window open, so unsaved work in a tab is not lost by closing
// the desk.
void DeskWindow::closeEvent(QCloseEvent *e) {
    if (logOff())
        e->accept();
    else
        e->ignore();
}

} // namespace desk

namespace desk {

// Runs the year opening through its own component, apart from the logged-in module. It relies on
// runMenu() having checked module_, since login_ is used here without a test.
void DeskWindow::openYearOpening() {
    auto &ms = messages::MessageService::instance();
    const QString id = QStringLiteral("QvYearOpen");
    const QString caption = text(QStringLiteral("Y6.Qv.Desk.Menu.") + id);
    try {
        login_->ResetTaskState();
        if (!login_->TaskExec(id, host::TaskMode::Ask)) {
            ms.ShowBox(login_->LastError(), messages::IconWarning, caption, this);
            // The refused request is cleared again, so it does not linger in the login for the
            // next function.
            login_->ResetTaskState();
            return;
        }
        std::unique_ptr<QObject> entry =
            host::ComponentFactory::instance().createLoaded(QStringLiteral("Yearhinge.clsInterface"), QStringLiteral("yearhingeui"));
        // Thrown rather than shown here, so that a missing class takes the same path to the
        // message box as other failures.
        if (!entry) throw std::runtime_error(messages::text("Y6.Qv.Host.NoClass", {QStringLiteral("Yearhinge.clsInterface")}).toStdString());
        // a run of its own: its own connection to the login's database
        auto conn = std::make_shared<db::Connection>(login_->ZkDbName(), login_->SysPassword());
        // The login goes over as a plain pointer and stays owned by the desk, while the connection
        // is shared. init has to come before ShowDlg, which takes no arguments of its own.
        QVariantList args{QVariant::fromValue<QObject *>(login_.get()), QVariant::fromValue(conn)};
        host::ComponentFactory::invoke(entry.get(), QStringLiteral("init"), args);
        host::ComponentFactory::invoke(entry.get(), QStringLiteral("ShowDlg"));
    } catch (const std::exception &e) {
        ms.ShowBox(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0), messages::IconError, caption, this);
    }
}

} // namespace desk
