// The desk's main window: the module's menu tree, a tabbed frame for the windows the module
// shows, and a status bar with the login.
#pragma once

#include "host/HostBusiness.h"
#include "ModuleFunctions.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;

namespace reports {
struct ReportEntry;
}

namespace desk {

class DeskWindow : public QMainWindow, public host::FrameHost {
    Q_OBJECT
public:
    explicit DeskWindow(QWidget *parent = nullptr);
    ~DeskWindow() override;

    // Takes the session, loads the module's entry class and logs it in. False (with the reason
    // shown) when the module refuses the login.
    bool start(std::shared_ptr<host::HostLogin> login);
    // Closes every module window (each releases its locks), logs the module and the session off.
    bool logOff();
    bool isLoggedIn() const { return static_cast<bool>(login_); }

    // FrameHost: a module window as a tab; closing the tab closes the window.
    void addWindow(QWidget *window, const QString &caption) override;
    QList<QWidget *> frameWindows() const override;
    void bringToFront(QWidget *window) override;

    // The help topic of a module window: its caption and help context (no help files ship).
    void showHelp(QWidget *window, int contextId);

    // Sends a menu command to the module, as a click in the tree does.
    void runMenu(const QString &menuId);
    // The year opening: its own component, given the login and a connection of its own.
    void openYearOpening();
    QTabWidget *frame() const { return tabs_; }

signals:
    void loggedOff();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private slots:
    void onHelpRequested(int contextId);

private:
    void buildMenu();
    void updateMenu();
    bool closeTab(int index);
    void onItemActivated(QTreeWidgetItem *item);
    // An id served outside the window component: its class's opener makes the window.
    void openComponent(const admin::MenuItem &m, const QString &caption);
    void openReport(const reports::ReportEntry &entry);

    QTreeWidget *tree_;
    QTabWidget *tabs_;
    QList<QPointer<QWidget>> windows_;  // every module window the frame took
    QLabel *status_;
    std::shared_ptr<host::HostLogin> login_;
    std::shared_ptr<host::HostBusiness> business_;
    std::unique_ptr<QObject> component_;
    host::ILoginable *module_ = nullptr;
};

// The module's entry class by its name; loads the module's library on first use.
std::unique_ptr<QObject> createModuleComponent(const QString &className);

// Qt's own texts (file and print dialogs, standard buttons) in the catalogue's language, from
// the Qt translations installed on the system. False when none is installed for the language.
bool installQtTranslations(const QString &language);

// The file of a sqlite: address that does not exist ("" for any other address). Opening it would
// create an empty database, so the desk refuses it.
QString missingDatabaseFile(const QString &url);

} // namespace desk
