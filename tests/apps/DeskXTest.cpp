// One user's path through the desk under a real X server (platform xcb, run by xvfb-run), with
// real key and mouse events on real windows and real modal boxes. A crash fails the test program.
#include "FigureCheck.h"
#include "TestDb.h"
#include "TestToolbar.h"
#include "ZipEntry.h"

#include "DeskWindow.h"
#include "InitDb.h"
#include "LoginDialog.h"

#include "controls/DocListGrid.h"
#include "controls/FileDialog.h"
#include "controls/PzVoucherWindow.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "filter/FilterDialog.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/VouchList.h"
#include "controls/Toolbar.h"
#include "messages/MessageService.h"
#include "reports/GridPrintService.h"
#include "reports/ReportWindow.h"
#include "voucherform/ctlVoucher.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QToolTip>
#include <QHelpEvent>
#include <QHeaderView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

#include <zip.h>

namespace {

const QString kPassword = QStringLiteral("x-desk-pw");

QString text(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// Answers modal windows as a person does: each queued answer runs on the next modal window that
// comes up, from that window's own event loop.
class Modals : public QObject {
public:
    using Answer = std::function<void(QWidget *)>;
    Modals() {
        timer_.setInterval(40);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    Modals &then(Answer a) {
        answers_.push_back(std::move(a));
        return *this;
    }
    int pending() const { return static_cast<int>(answers_.size()); }
    // Drops the answers no window came for (a tab that closed without asking).
    void forgetPending() { answers_.clear(); }
    // Modal windows that came up with no answer queued (closed with Escape after a while).
    const QStringList &unexpected() const { return unexpected_; }
    const QStringList &boxTexts() const { return texts_; }
    QString lastBox() const { return texts_.isEmpty() ? QString() : texts_.last(); }

    // Clicks the box's default button with the mouse.
    static void clickDefault(QWidget *m) {
        auto *box = qobject_cast<QMessageBox *>(m);
        ASSERT_TRUE(box) << "expected a message box, got " << m->metaObject()->className();
        QAbstractButton *b = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void pressEnter(QWidget *m) { QTest::keyClick(m, Qt::Key_Return); }
    static void pressEscape(QWidget *m) { QTest::keyClick(m, Qt::Key_Escape); }
    // Clicks the answer button of a box (answerN, N the box's answer code).
    static Answer clickAnswer(int answer) {
        return [answer](QWidget *m) {
            auto *b = m->findChild<QPushButton *>(QStringLiteral("answer%1").arg(answer));
            if (b) QTest::mouseClick(b, Qt::LeftButton);
            else QTest::keyClick(m, Qt::Key_Escape);
        };
    }

private:
    void poll() {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || !m->isVisible()) {
            waited_ = 0;
            return;
        }
        if (m == last_) {
            // answered but still up: closed after a while so that the test fails instead of hanging
            if (++waited_ < 125) return;
            waited_ = 0;
            unexpected_ << QStringLiteral("still open after its answer: ") + QString::fromLatin1(m->metaObject()->className());
            last_ = nullptr;
            QTest::keyClick(m, Qt::Key_Escape);
            return;
        }
        if (answers_.empty()) {
            // a box nobody expected: noted, then closed so that the test goes on instead of hanging
            if (++waited_ < 50) return;
            waited_ = 0;
            last_ = m;
            auto *box = qobject_cast<QMessageBox *>(m);
            unexpected_ << (box ? box->text() : QString::fromLatin1(m->metaObject()->className()));
            QTest::keyClick(m, Qt::Key_Escape);
            return;
        }
        if (!QTest::qWaitForWindowExposed(m, 2000)) return;
        last_ = m;
        m->installEventFilter(this);  // hidden, it is answered: shown again (kept between uses), a new question
        if (auto *box = qobject_cast<QMessageBox *>(m)) texts_ << box->text();
        Answer a = std::move(answers_.front());
        answers_.pop_front();
        a(m);
    }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (o == last_ && e->type() == QEvent::Hide) last_ = nullptr;
        return false;
    }
    QTimer timer_;
    std::deque<Answer> answers_;
    QPointer<QWidget> last_;
    QStringList texts_;
    QStringList unexpected_;
    int waited_ = 0;
};

class DeskX : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a real X server: runs under xvfb-run with QT_QPA_PLATFORM=xcb";
        d = testdb::initialised(true, QDate::currentDate().year(), kPassword);
    }
    void TearDown() override {
        if (w) {
            for (int i = 0; i < 6; ++i) modals.then(Modals::clickAnswer(messages::AnswerNo));
            w->logOff();
            w.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Types the password and clicks OK, then starts the desk on that login.
    void logIn(const QDate &date = {}, int year = 0) {
        desk::LoginDialog dlg(d.url);
        if (year) dlg.findChild<QSpinBox *>(QStringLiteral("spnYear"))->setValue(year);
        if (date.isValid()) dlg.findChild<QDateEdit *>(QStringLiteral("dtLoginDate"))->setDate(date);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();  // no window manager under Xvfb: the window asks for the focus itself
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto *pw = dlg.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
        QTest::mouseClick(pw, Qt::LeftButton);
        QTest::keyClicks(pw, kPassword);
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        ASSERT_EQ(dlg.result(), QDialog::Accepted) << modals.lastBox().toStdString();
        w = std::make_unique<desk::DeskWindow>();
        ASSERT_TRUE(w->start(dlg.login()));
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        tabs = w->findChild<QTabWidget *>(QStringLiteral("tabFrame"));
    }
    // Waits until every queued answer has found its window and no modal window is up.
    void settle() { QTest::qWaitFor([this] { return modals.pending() == 0 && !QApplication::activeModalWidget(); }, 5000); }
    // Clicks the menu entry and presses Enter on it.
    void choose(const char *id) {
        auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("treeMenu"));
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() != QLatin1String(id)) continue;
            tree->scrollToItem(*it);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(*it).center());
            QTest::keyClick(tree, Qt::Key_Return);
            settle();
            return;
        }
        FAIL() << "no menu entry " << id;
    }
    QWidget *current() const { return tabs->currentWidget(); }
    // A key of the desk's menu, pressed where the focus is once the desk is the active window
    // again (a closed box gives the activation back only with a window manager).
    void pressShortcut(Qt::Key key, Qt::KeyboardModifiers mods) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        // no window is active after a dialog hid: the activation's focus reaches a widget first
        QTest::qWaitFor([] { return QGuiApplication::focusWindow() && QApplication::focusWidget(); }, 2000);
        QCoreApplication::processEvents();
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(to, key, mods);
    }
    // Ctrl+W closes the current tab, answering No if it asks about unsaved changes.
    void closeTab() {
        const int before = tabs->count();
        modals.then(Modals::clickAnswer(messages::AnswerNo));
        pressShortcut(Qt::Key_W, Qt::ControlModifier);
        QTest::qWaitFor([&] { return tabs->count() < before && !QApplication::activeModalWidget(); }, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void clickTool(QWidget *window, const char *key) {
        auto *b = window->findChild<QToolButton *>(QString::fromLatin1(key));
        ASSERT_TRUE(b) << key;
        ASSERT_TRUE(b->isEnabled()) << key;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    }
    static QToolButton *visibleTool(QWidget *in, const char *key) {
        for (QToolButton *b : in->findChildren<QToolButton *>(QString::fromLatin1(key)))
            if (b->isVisible()) return b;
        return nullptr;
    }
    // Clicks the button; one the toolbar has no room for is chosen from its overflow.
    // The price adjustment window from the menu, with its code box and body grid.
    void openPriceAdjustment(QWidget *&form, QLineEdit *&code, controls::SuperGrid *&grid) {
        choose("Qv0310");
        ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
        form = current();
        code = form->findChild<QLineEdit *>(QStringLiteral("cCode"));
        grid = form->findChild<controls::SuperGrid *>(QStringLiteral("VoucherBody"));
        ASSERT_TRUE(code && grid);
    }
    // A key typed into a grid of the desk, as a person does: the desk active, the grid clicked.
    void keyIntoGrid(controls::SuperGrid *grid, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(grid, k, mods);
        settle();
    }
    void clickVisible(QWidget *in, const char *key) {
        if (QToolButton *b = visibleTool(in, key); b && b->isEnabled()) {
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
            return;
        }
        QAction *a = testui::toolbarButton(in, key);
        ASSERT_TRUE(a && a->isEnabled()) << key;
        a->trigger();
    }
    // The openings of the first warehouse posted from the opening window, which then closes: the
    // workbench opens only on a posted year.
    // The opening window from the menu with the first warehouse chosen by keyboard.
    void openFirstWarehouse(QPointer<QWidget> &opening, controls::SuperGrid *&grid) {
        choose("Qv010201");
        ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
        opening = current();
        auto *wh = opening->findChild<QComboBox *>(QStringLiteral("cboWh"));
        ASSERT_TRUE(wh);
        wh->setFocus();
        QTest::keyClick(wh, Qt::Key_Down);
        grid = opening->findChild<controls::SuperGrid *>(QStringLiteral("Grid"));
        ASSERT_TRUE(grid);
        ASSERT_GT(grid->Rows(), 2);
    }
    void postOpenings() {
        QPointer<QWidget> opening;
        controls::SuperGrid *grid = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFirstWarehouse(opening, grid));
        modals.then(Modals::clickDefault);
        clickVisible(current(), "Keep");
        settle();
        ASSERT_EQ(modals.lastBox(), text("Y6.Qv.Kovin.00733"));
        closeTab();
        ASSERT_EQ(tabs->count(), 0);
        modals.forgetPending();  // the posted window closed without asking
    }
    // The workbench from the menu, Select with the condition dialog taken as it comes and every
    // document ticked and confirmed; `onList` sees the document list first.
    void selectEveryDocument(QPointer<QWidget> &bench, const std::function<void(QWidget *)> &onList = {}) {
        choose("Qv0401");
        ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString() << " | " << modals.unexpected().join(QLatin1Char('\n')).toStdString();
        bench = current();
        modals
            .then([](QWidget *m) {  // the conditions: none, the whole year
                auto *ok = m->findChild<QPushButton *>(QStringLiteral("btnOK"));
                ASSERT_TRUE(ok) << m->metaObject()->className();
                QTest::mouseClick(ok, Qt::LeftButton);
            })
            .then([onList](QWidget *m) {  // the document list: tick all, OK
                if (onList) onList(m);
                QToolButton *all = visibleTool(m, "ButSelAll");
                ASSERT_TRUE(all) << m->metaObject()->className();
                QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
                QCoreApplication::processEvents();
                QToolButton *ok = visibleTool(m, "Ok");
                ASSERT_TRUE(ok);
                QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(4, ok->height() / 2));
            });
        clickVisible(bench, "Select");
        ASSERT_TRUE(QTest::qWaitFor([&] { return modals.pending() == 0; }, 20000)) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    }
    // Moves to the cell, Enter opens its editor, the text is typed, Tab commits and moves on.
    void typeInto(controls::VouchList *grid, int row, const char *key, const QString &t) {
        grid->setRow(row);
        grid->setCol(grid->GetColIndex(QString::fromLatin1(key)));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QWidget *ed = grid->editorWidget();
        ASSERT_TRUE(ed) << "no editor on " << key;
        auto *line = qobject_cast<QLineEdit *>(ed) ? qobject_cast<QLineEdit *>(ed) : ed->findChild<QLineEdit *>();
        ASSERT_TRUE(line);
        line->selectAll();
        QTest::keyClicks(line, t);
        QTest::keyClick(line, Qt::Key_Tab);
        settle();
    }

    testdb::Database d;
    Modals modals;
    // A second desk opens the price-adjustment voucher shown, types the first line's price after
    // and saves; this desk is the current one again afterwards.
    void changeOnSecondDesk(const QString &number, const QString &price);
    // A clerk logged in on day sends xml to the import class cls (as the integration does); its
    // reply in reply.
    void importByXml(const QString &cls, const QString &xml, const QDate &day, QString &reply);

    std::unique_ptr<desk::DeskWindow> w;
    QTabWidget *tabs = nullptr;
};

} // namespace

TEST_F(DeskX, OneUsersPathWithRealKeysAndMouse) {
    ASSERT_NO_FATAL_FAILURE(logIn());

    // the windows that are not built say so, and open no tab
    for (const char *id : {"Qv0401"}) {
        modals.then(Modals::clickDefault);
        choose(id);
        EXPECT_EQ(modals.pending(), 0) << id;
        EXPECT_EQ(tabs->count(), 0) << id;
    }
    // the difference command answers from its component
    modals.then(Modals::pressEnter);
    choose("Qv010202");
    EXPECT_EQ(modals.pending(), 0);

    // inventory accounts: add a row, type a class and an account, save, preview, export, close
    choose("Qv010301");
    ASSERT_EQ(tabs->count(), 1);
    QPointer<QWidget> head = current();
    ASSERT_EQ(head->objectName(), QStringLiteral("frmHead"));
    auto *grid = head->findChild<controls::VouchList *>(QStringLiteral("Grid"));
    ASSERT_TRUE(grid);
    const int rowsBefore = grid->Rows();
    clickTool(head, "Add");
    ASSERT_EQ(grid->Rows(), rowsBefore + 1);
    const int row = grid->Row();
    typeInto(grid, row, "cInvCCode", QStringLiteral("09"));
    typeInto(grid, row, "cInvHead", QStringLiteral("141101"));
    EXPECT_EQ(grid->TextMatrix(row, grid->GetColIndex(QStringLiteral("cInvCCode"))), QStringLiteral("09"));
    EXPECT_EQ(grid->TextMatrix(row, grid->GetColIndex(QStringLiteral("cInvHead"))), QStringLiteral("141101"));
    clickTool(head, "Save");
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_HeadSet"), QStringLiteral("cInvCCode = '09'")), 1);

    // opening it again brings the same tab to the front
    choose("Qv010301");
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(current(), head.data());

    // preview: the dialog comes up and is closed with Escape
    modals.then(Modals::pressEscape);
    auto *bar = head->findChild<controls::PlainToolbar *>(QStringLiteral("Toolbar1"));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->clickMenu(QStringLiteral("Print"), QStringLiteral("tlbmenupreviewv11")));
    EXPECT_EQ(modals.pending(), 0);

    // export: the file dialog gets a path typed into it
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("accounts.xlsx"));
    modals.then([&](QWidget *m) {
        auto *name = m->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) name = m->findChild<QLineEdit *>();
        ASSERT_TRUE(name) << m->metaObject()->className();
        name->selectAll();
        QTest::keyClicks(name, path);
        // The button, not Return: Return may go to the name completer's popup. The popup comes
        // up whenever the file model has read the folder, and while it is up it takes the first
        // click outside it for itself, so it is closed first and the click repeated if need be.
        auto *buttons = m->findChild<QDialogButtonBox *>();
        QAbstractButton *save = nullptr;
        if (buttons) {
            for (QAbstractButton *b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) save = b;
        }
        QPointer<QWidget> dialog(m);
        for (int attempt = 0; attempt < 5 && dialog && dialog->isVisible(); ++attempt) {
            QTest::qWaitFor([&] {
                if (!dialog || !dialog->isVisible()) return true;
                const QCompleter *c = name->completer();
                return c && c->popup() && c->popup()->isVisible();
            }, 1000);
            if (!dialog || !dialog->isVisible()) break;
            QCompleter *completer = name->completer();
            if (completer && completer->popup() && completer->popup()->isVisible())
                QTest::keyClick(completer->popup(), Qt::Key_Escape);
            if (save) QTest::mouseClick(save, Qt::LeftButton);
            else QTest::keyClick(name, Qt::Key_Return);
        }
    });
    clickTool(head, "OutPut");
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(QFile::exists(path));

    // help names the topic
    modals.then(Modals::clickDefault);
    QTest::keyClick(grid, Qt::Key_F1);
    EXPECT_EQ(modals.pending(), 0);

    // counter accounts beside it, then both closed with Ctrl+W
    choose("Qv010302");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(current()->objectName(), QStringLiteral("frmOppAccSetup"));
    modals.then(Modals::clickDefault);
    QTest::keyClick(current(), Qt::Key_F1);
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(modals.lastBox().contains(QStringLiteral("21000220")));
    for (int i = 0; i < 2; ++i) closeTab();
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_task")), 0);

    // log off with its key
    pressShortcut(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(w->isLoggedIn());
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_Session")), 0);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// The paths that crashed the desk under X: a refusal box answered while a cell editor is open, and
// pick lists opened from a cell.
TEST_F(DeskX, RefusalBoxesAndPickListsFromCells) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    choose("Qv010301");
    ASSERT_EQ(tabs->count(), 1);
    QPointer<QWidget> head = current();
    auto *grid = head->findChild<controls::VouchList *>(QStringLiteral("Grid"));
    clickTool(head, "Add");
    const int row = grid->Row();
    typeInto(grid, row, "cInvCCode", QStringLiteral("01"));

    // an account that does not exist: the box is answered by Enter, then by the mouse
    for (const Modals::Answer &answer : {Modals::Answer(Modals::pressEnter), Modals::Answer(Modals::clickDefault)}) {
        modals.then(answer);
        typeInto(grid, row, "cInvHead", QStringLiteral("999999"));
        settle();
        ASSERT_TRUE(head);
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_EQ(modals.lastBox(), text("Y6.Qv.DORVEL.01722"));
        // without a window manager the desk window need not be active again: ask the window
        // which of its widgets holds its focus
        QWidget *focus = grid->window()->focusWidget();
        EXPECT_TRUE(focus == grid || grid->isAncestorOf(focus));
    }

    // the cell's button, a filter and Enter
    grid->setRow(row);
    grid->setCol(grid->GetColIndex(QStringLiteral("cInvHead")));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("GridEditor"));
    ASSERT_TRUE(editor);
    auto *button = editor->findChild<QToolButton *>();
    ASSERT_TRUE(button);
    modals.then([](QWidget *m) {
        auto *search = m->findChild<QLineEdit *>(QStringLiteral("txtSearch"));
        if (search) QTest::keyClicks(search, QStringLiteral("1411"));
        QTest::keyClick(m, Qt::Key_Return);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ASSERT_TRUE(head);
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(grid->TextMatrix(row, grid->GetColIndex(QStringLiteral("cInvHead"))).startsWith(QStringLiteral("1411")));

    // F2 then a pick, F2 then Escape
    for (const Modals::Answer &answer : {Modals::Answer(Modals::pressEnter), Modals::Answer(Modals::pressEscape)}) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        modals.then(answer);
        QWidget *focus = grid->window()->focusWidget();
        QTest::keyClick(focus ? focus : grid, Qt::Key_F2);
        settle();
        ASSERT_TRUE(head);
        EXPECT_EQ(modals.pending(), 0);
    }

    // the counter-account window: an unknown counter account typed into its cell
    choose("Qv010302");
    QPointer<QWidget> opp = current();
    auto *oppGrid = opp->findChild<controls::VouchList *>(QStringLiteral("Grid"));
    clickTool(opp, "Add");
    modals.then(Modals::pressEnter);
    typeInto(oppGrid, oppGrid->Row(), "cOppHead", QStringLiteral("999999"));
    settle();
    ASSERT_TRUE(opp);
    EXPECT_EQ(modals.pending(), 0);
}

// The opening balances of the demo from the desk's menu: a warehouse chosen with the keyboard, a
// row added with the mouse and typed in, stored when the cursor leaves it, then the year posted.
TEST_F(DeskX, OpeningRowsTypedStoredAndPosted) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    choose("Qv010201");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
    QPointer<QWidget> opening = current();
    ASSERT_EQ(opening->objectName(), QStringLiteral("frmInitInput"));
    auto *wh = opening->findChild<QComboBox *>(QStringLiteral("cboWh"));
    ASSERT_TRUE(wh);
    wh->setFocus();
    QTest::keyClick(wh, Qt::Key_Down);
    ASSERT_EQ(wh->currentIndex(), 0);
    auto *grid = opening->findChild<controls::SuperGrid *>(QStringLiteral("Grid"));
    ASSERT_GT(grid->Rows(), 2);
    const QString inv = grid->TextMatrix(1, 1);  // column 1: the inventory code
    const QString whCode = wh->currentText().section(QLatin1Char(' '), 0, 0);

    clickTool(opening, "Add");
    const int row = grid->Row();
    ASSERT_EQ(grid->TextMatrix(row, 1), QString());
    // Enter opens the cell's editor, Enter commits it: inventory, quantity (33), amount (35)
    for (const auto &[col, t] : {std::pair<int, QString>{1, inv}, {33, QStringLiteral("3")}, {35, QStringLiteral("36")}}) {
        grid->setRow(row);
        grid->setCol(col);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QLineEdit *ed = grid->editorWidget();
        ASSERT_TRUE(ed) << "no editor on column " << col;
        ed->selectAll();
        QTest::keyClicks(ed, t);
        QTest::keyClick(ed, Qt::Key_Return);
        settle();
    }
    EXPECT_EQ(grid->TextMatrix(row, 1), inv);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Up);  // leaving the row stores it
    QTest::qWaitFor([&] { return !grid->TextMatrix(row, 88).isEmpty(); }, 5000);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(grid->TextMatrix(row, 88).isEmpty());  // column 88: the stored row's id
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"),
                            QStringLiteral("cVouType = '34' AND cWhCode = ? AND cInvCode = ? AND iAInQuantity = 3 AND iAInPrice = 36"),
                            {whCode, inv}),
              1);

    // posted with the mouse, the box answered by its default button
    modals.then(Modals::clickDefault);
    clickTool(opening, "Keep");
    settle();
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Kovin.00733"));
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouType = '34' AND cAccounter IS NULL")), 0);
    EXPECT_TRUE(grid->Locked());

    closeTab();
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_task")), 0);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// The voucher workbench from the menu: Select with the condition dialog taken as it comes, every
// document ticked and confirmed, the two lines no set-up names given their accounts by keyboard,
// one voucher per document saved from the voucher window.
TEST_F(DeskX, VouchersOfEveryDemoDocument) {
    // in the costing period: the workbench works in the login's period, and the demo year is open
    ASSERT_NO_FATAL_FAILURE(logIn(QDate(QDate::currentDate().year(), 12, 31)));
    ASSERT_NO_FATAL_FAILURE(postOpenings());
    QPointer<QWidget> bench;
    ASSERT_NO_FATAL_FAILURE(selectEveryDocument(bench));

    auto *grid = bench->findChild<controls::SuperGrid *>(QStringLiteral("supList"));
    ASSERT_TRUE(grid);
    ASSERT_GT(grid->Rows(), 20);
    const int colCode = 7, colCodeName = 8, colType = 6;
    QList<int> open;
    for (int r = 1; r < grid->Rows() - 1; ++r)
        if (grid->TextMatrix(r, colCode).isEmpty()) open << r;
    ASSERT_EQ(open.size(), 2);
    for (int r : open) {
        const bool discount = grid->TextMatrix(r, colType) == QStringLiteral("折扣");
        grid->setRow(r);
        grid->setCol(colCode);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        auto *ed = qobject_cast<QLineEdit *>(grid->editorWidget());
        ASSERT_TRUE(ed) << "no editor on row " << r;
        ed->selectAll();
        QTest::keyClicks(ed, discount ? QStringLiteral("660301") : QStringLiteral("6401"));
        QTest::keyClick(ed, Qt::Key_Return);
        QTest::qWaitFor([&] { return !grid->TextMatrix(r, colCodeName).isEmpty(); }, 5000);
        EXPECT_FALSE(grid->TextMatrix(r, colCodeName).isEmpty()) << r << " " << modals.lastBox().toStdString();
    }

    QToolButton *one = visibleTool(bench, "OneToOne");
    ASSERT_TRUE(one && one->isEnabled());
    // first the box that names the ticked documents no voucher holds (the adjustment without split
    // and the openings' rows that move nothing); they stay in the list
    modals.then(Modals::clickDefault);
    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(4, one->height() / 2));
    QTest::qWaitFor([&] { return modals.pending() == 0; }, 5000);
    ASSERT_EQ(modals.pending(), 0) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(modals.lastBox().contains(QStringLiteral("TZ-0001"))) << modals.lastBox().toStdString();
    controls::PzVoucherWindow *vw = nullptr;
    QTest::qWaitFor([&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<controls::PzVoucherWindow *>(t); p && p->isVisible()) vw = p;
        return vw != nullptr;
    }, 5000);
    ASSERT_TRUE(vw) << modals.lastBox().toStdString();
    const int vouchers = vw->table()->rowCount();
    EXPECT_GE(vouchers, 17);  // one per document that moves an amount
    // the lines saved now, not the demo's own ledger vouchers
    const QVariant before = d.conn->scalar(QStringLiteral("SELECT COALESCE(MAX(i_id), 0) FROM dz_AccVouch"));
    QTest::mouseClick(vw->saveAllButton(), Qt::LeftButton);
    const auto saved = [&] {
        return d.conn->scalar(QStringLiteral("SELECT COUNT(DISTINCT iNo_Id) FROM dz_AccVouch WHERE i_id > ?"), {before}).toInt();
    };
    QTest::qWaitFor([&] { return saved() == vouchers; }, 5000);
    EXPECT_EQ(saved(), vouchers);
    for (const auto &r : d.conn->query(QStringLiteral("SELECT iNo_Id, SUM(COALESCE(md, 0)) - SUM(COALESCE(mc, 0)) FROM dz_AccVouch "
                                                      "WHERE i_id > ? GROUP BY iNo_Id"),
                                       {before}).rows())
        EXPECT_NEAR(r.value(1).toDouble(), 0.0, 0.001) << r.value(0).toInt();
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouCode = 'RK-USD' AND cPZID IS NOT NULL")), 1);
    QPointer<QWidget> gone(vw);
    QTest::mouseClick(vw->closeButton(), Qt::LeftButton);
    QTest::qWaitFor([&] { return !gone || !gone->isVisible(); }, 2000);
    ASSERT_TRUE(!gone || !gone->isVisible());
    // back in the workbench by a click on its grid, then Ctrl+W
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // the documents no voucher holds keep their lines: the close asks before they are dropped
    modals.then(Modals::clickAnswer(messages::AnswerOk));
    closeTab();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Close.DropWork"));
    EXPECT_EQ(tabs->count(), 0) << modals.lastBox().toStdString();
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// ---- figures read whole on screen ---------------------------------------------------------------

namespace {

// The desk on demo data whose amounts and quantities run to hundreds of millions.
class DeskXFigures : public DeskX {
protected:
    void SetUp() override {
        DeskX::SetUp();
        if (IsSkipped()) return;
        d.conn->execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAInPrice = iAInPrice * 100000 + 0.45 WHERE iAInPrice IS NOT NULL"));
        d.conn->execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAOutPrice = iAOutPrice * 100000 + 0.45 WHERE iAOutPrice IS NOT NULL"));
        d.conn->execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAInQuantity = iAInQuantity + 437.71234 WHERE cVouType = '34'"));
    }
    // The grid's figures in view read whole, page by page down to its last row.
    void expectWholeDown(QTableView *grid, const char *what) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid->window()));
        EXPECT_GT(testfig::shownFigures(*grid), 0) << what;
        for (int page = 0; page < 50; ++page) {
            EXPECT_EQ(testfig::cutFiguresSettled(*grid).join(QLatin1Char('\n')), QString()) << what;
            const int last = grid->rowAt(grid->viewport()->height() - 1);
            if (last < 0 || last >= grid->model()->rowCount() - 1) break;
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + grid->verticalScrollBar()->pageStep());
        }
        grid->scrollToTop();
    }
};

} // namespace

// The opening grid, its summary and the summary's workbook: every amount, quantity and date whole
// on screen, a larger amount typed in widens its column, the workbook holds numbers.
TEST_F(DeskXFigures, OpeningGridAndSummaryShowEveryFigureWhole) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    QPointer<QWidget> opening;
    controls::SuperGrid *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFirstWarehouse(opening, grid));
    expectWholeDown(grid, "opening grid");

    // the summary of every grade down to the items
    modals.then([](QWidget *m) {
        auto *to = m->findChild<QComboBox *>(QStringLiteral("cboGradeTo"));
        ASSERT_TRUE(to) << m->metaObject()->className();
        to->setCurrentIndex(to->count() - 1);
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("cmdDisplay")), Qt::LeftButton);
    });
    clickVisible(opening, "Sum");
    QPointer<QWidget> summary;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *x : QApplication::allWidgets())
                if (x->objectName() == QLatin1String("FrmQcSumInfo") && x->isVisible()) summary = x;
            return summary != nullptr;
        },
        10000))
        << modals.lastBox().toStdString();
    EXPECT_EQ(modals.pending(), 0);
    auto *sumGrid = summary->findChild<controls::SuperGrid *>(QStringLiteral("Grid"));
    ASSERT_TRUE(sumGrid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sumGrid->isVisible(); }));
    expectWholeDown(sumGrid, "summary");

    // the export: the save dialog gets a path typed into it, the button pressed
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("summary.xlsx"));
    modals.then([&](QWidget *m) {
        auto *name = m->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name) << m->metaObject()->className();
        name->selectAll();
        QTest::keyClicks(name, path);
        QAbstractButton *save = nullptr;
        if (auto *buttons = m->findChild<QDialogButtonBox *>())
            save = buttons->button(QDialogButtonBox::Save) ? buttons->button(QDialogButtonBox::Save) : buttons->button(QDialogButtonBox::Open);
        QPointer<QWidget> dialog(m);
        // a completer popup takes the first click for itself: closed first, the click repeated
        for (int attempt = 0; attempt < 5 && dialog && dialog->isVisible(); ++attempt) {
            if (QCompleter *cp = name->completer(); cp && cp->popup() && cp->popup()->isVisible()) QTest::keyClick(cp->popup(), Qt::Key_Escape);
            if (save) QTest::mouseClick(save, Qt::LeftButton);
            else QTest::keyClick(name, Qt::Key_Return);
            static_cast<void>(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 300));
        }
    });
    clickVisible(summary, "OutPut");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000)) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(modals.pending(), 0);
    const QByteArray sheet = testzip::zipEntry(path, "xl/worksheets/sheet1.xml");
    // the first class row's amount (10) as a number
    int row = 1;
    while (row < sumGrid->Rows() && sumGrid->TextMatrix(row, 10).isEmpty()) ++row;
    ASSERT_LT(row, sumGrid->Rows());
    const double amount = sumGrid->TextMatrix(row, 10).remove(QLatin1Char(',')).toDouble();
    EXPECT_GT(amount, 1e6);
    EXPECT_TRUE(sheet.contains("><v>" + QByteArray::number(amount, 'g', 16) + "</v>")) << sheet.left(3000).toStdString();

    // back in the opening grid: a larger amount typed into a row's amount (35)
    tabs->setCurrentWidget(opening);
    grid->setRow(1);
    grid->setCol(35);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    QLineEdit *ed = grid->editorWidget();
    ASSERT_TRUE(ed);
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("987654321098.25"));
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->TextMatrix(1, 35).remove(QLatin1Char(',')).startsWith(QStringLiteral("987654321098.25")); }))
        << grid->TextMatrix(1, 35).toStdString() << " | " << modals.lastBox().toStdString();
    EXPECT_EQ(testfig::cutFiguresSettled(*grid).join(QLatin1Char('\n')), QString());

    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// The voucher workbench: its document list and its voucher lines show every amount and date whole.
TEST_F(DeskXFigures, WorkbenchListAndLinesShowEveryFigureWhole) {
    ASSERT_NO_FATAL_FAILURE(logIn(QDate(QDate::currentDate().year(), 12, 31)));
    ASSERT_NO_FATAL_FAILURE(postOpenings());
    QPointer<QWidget> bench;
    QStringList listCut;
    int listFigures = 0;
    ASSERT_NO_FATAL_FAILURE(selectEveryDocument(bench, [&](QWidget *m) {
        auto *list = m->findChild<controls::DocListGrid *>();
        ASSERT_TRUE(list) << m->metaObject()->className();
        listCut = testfig::cutFiguresSettled(*list);
        listFigures = testfig::shownFigures(*list);
    }));
    EXPECT_EQ(listCut.join(QLatin1Char('\n')), QString());
    EXPECT_GT(listFigures, 0);
    auto *grid = bench->findChild<controls::SuperGrid *>(QStringLiteral("supList"));
    ASSERT_TRUE(grid);
    ASSERT_GT(grid->Rows(), 20);
    expectWholeDown(grid, "voucher lines");
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    modals.then(Modals::clickAnswer(messages::AnswerNo));
    closeTab();
}

// Escape as a clerk presses it: in a cell's editor it ends the edit and the window stays; outside
// any editor the opening window with a row not yet written, and the workbench with its lines, ask
// before anything is lost, and Cancel keeps the window with its work.
TEST_F(DeskX, EscapeEndsTheEditAndAsksBeforeWorkIsLost) {
    ASSERT_NO_FATAL_FAILURE(logIn(QDate(QDate::currentDate().year(), 12, 31)));
    // what a close would have left to the event loop: queued events and the window's deletion
    auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Enter opens the cell's editor, the text is typed, Escape gives it up: the cell keeps its
    // text and the window stays without a question.
    auto escapeInEditor = [&](controls::SuperGrid *g, const QPointer<QWidget> &window, int row, int col, const QString &t) {
        g->setRow(row);
        g->setCol(col);
        g->setFocus();
        const QString before = g->TextMatrix(row, col);
        QTest::keyClick(g, Qt::Key_Return);
        QTRY_VERIFY(g->editorWidget());
        QTest::keyClicks(g->editorWidget(), t);
        QTest::keyClick(g->editorWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!g->editorWidget());
        settle();
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(g->TextMatrix(row, col), before);
        EXPECT_EQ(tabs->count(), 1);
    };
    // Escape outside any editor: the window asks; Cancel keeps it, the answer `go` closes it.
    auto escapeOutside = [&](controls::SuperGrid *g, const QPointer<QWidget> &window, const char *question, int go) {
        const int rows = g->Rows();
        modals.then(Modals::clickAnswer(messages::AnswerCancel));
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Escape);
        QTRY_COMPARE(modals.pending(), 0);
        EXPECT_EQ(modals.lastBox(), text(question));
        settle();
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(g->Rows(), rows);
        modals.then(Modals::clickAnswer(go));
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Escape);
        QTRY_COMPARE(tabs->count(), 0);
    };

    QPointer<QWidget> opening;
    controls::SuperGrid *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFirstWarehouse(opening, grid));
    const QString inv = grid->TextMatrix(1, 1);
    auto storedNines = [&] {
        return testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"),
                             QStringLiteral("cVouType = '34' AND cInvCode = ? AND iAInQuantity = 9"), {inv});
    };
    // a quantity typed and taken (Enter): the row waits to be written until the cursor leaves it
    grid->setRow(1);
    grid->setCol(33);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    QLineEdit *ed = grid->editorWidget();
    ASSERT_TRUE(ed);
    ed->selectAll();
    QTest::keyClicks(ed, QStringLiteral("9"));
    QTest::keyClick(ed, Qt::Key_Return);
    QTRY_VERIFY(!grid->editorWidget());
    ASSERT_NO_FATAL_FAILURE(escapeInEditor(grid, opening, 1, grid->Col(), QStringLiteral("5")));
    EXPECT_TRUE(modals.boxTexts().isEmpty()) << modals.lastBox().toStdString();
    ASSERT_NO_FATAL_FAILURE(escapeOutside(grid, opening, "Y6.Qv.Close.SaveWork", messages::AnswerNo));
    EXPECT_EQ(storedNines(), 0);  // dropped, as answered

    // the workbench on a posted year, its lines built from every demo document
    ASSERT_NO_FATAL_FAILURE(postOpenings());
    QPointer<QWidget> bench;
    ASSERT_NO_FATAL_FAILURE(selectEveryDocument(bench));
    auto *lines = bench->findChild<controls::SuperGrid *>(QStringLiteral("supList"));
    ASSERT_TRUE(lines);
    ASSERT_GT(lines->Rows(), 2);
    ASSERT_NO_FATAL_FAILURE(escapeInEditor(lines, bench, 1, 7, QStringLiteral("6401")));  // column 7: the account
    ASSERT_NO_FATAL_FAILURE(escapeOutside(lines, bench, "Y6.Qv.Close.DropWork", messages::AnswerOk));
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}


namespace {

// A new user's first session on the demo: what the desk proposes, the messages, the tooltips of
// greyed commands and the shown texts lead the way.
class DeskXFirstRun : public DeskX {
protected:
    // The shown button of a key; a toolbar built again shows its new buttons once laid out.
    static QToolButton *shownTool(QWidget *in, const char *key) {
        QToolButton *shown = nullptr;
        QTest::qWaitFor([&] {
            for (QToolButton *b : in->findChildren<QToolButton *>(QString::fromLatin1(key)))
                if (b->isVisible()) shown = b;
            return shown != nullptr;
        }, 2000);
        return shown;
    }
    // The tooltip that comes up when the pointer rests on the widget.
    static QString tipOf(QWidget *widget) {
        QToolTip::hideText();
        const QPoint at(widget->width() / 2, widget->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000)) return {};
        return QToolTip::text();
    }
    QString menuCaption(const char *id) const { return text((QByteArrayLiteral("Y6.Qv.Desk.Menu.") + id).constData()); }
};

} // namespace

// The login proposes a date inside the demo's open period, in a calendar that speaks Chinese; the
// workbench, refused until the openings are posted, names the window that posts them; there the
// greyed undo says why, F1 shows the whole help text, the posting opens the workbench; a selected
// document's lines show their sides in words, the greyed generation says why, and the voucher
// window opens over the desk.
TEST_F(DeskXFirstRun, NewUserPostsTheOpeningsAndSavesAVoucherGuidedByTheMessages) {
    const int year = QDate::currentDate().year();
    const QDate today = QDate::currentDate();
    {
        desk::LoginDialog dlg(d.url);
        auto *date = dlg.findChild<QDateEdit *>(QStringLiteral("dtLoginDate"));
        ASSERT_TRUE(date);
        // the demo's costing month is December, and its ledgers' last posting is on the 30th
        const QDate expected = today.month() == 12 ? std::max(today, QDate(year, 12, 30)) : QDate(year, 12, 31);
        EXPECT_EQ(date->text(), expected.toString(QStringLiteral("yyyy-MM-dd")));
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        QCalendarWidget *cal = date->calendarWidget();
        auto *month = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_TRUE(month);
        EXPECT_EQ(month->text(), chinese.standaloneMonthName(cal->monthShown()));
        EXPECT_EQ(cal->locale().dayName(1, QLocale::ShortFormat), chinese.dayName(1, QLocale::ShortFormat));
    }
    ASSERT_NO_FATAL_FAILURE(logIn());

    // the workbench first: the refusal names the window that posts the openings
    modals.then(Modals::clickDefault);
    choose("Qv0401");
    ASSERT_EQ(modals.pending(), 0);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Front.OpeningNotPosted"));
    EXPECT_TRUE(modals.lastBox().contains(menuCaption("Qv010201"))) << modals.lastBox().toStdString();

    choose("Qv010201");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
    QPointer<QWidget> opening = current();
    QToolButton *undo = shownTool(opening, "recover");
    ASSERT_TRUE(undo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(tipOf(undo), text("Y6.Qv.Opening.Undo.Why.NotPosted"));

    // F1 where the focus is: the help box with both its lines
    auto *grid = opening->findChild<controls::SuperGrid *>(QStringLiteral("Grid"));
    ASSERT_TRUE(grid);
    modals.then(Modals::clickDefault);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F1);
    ASSERT_EQ(modals.pending(), 0);
    EXPECT_EQ(modals.lastBox(), messages::MessageService::instance().GetTextWithArgs(
                                    QStringLiteral("Y6.Qv.Desk.Help.Topic"), {opening->windowTitle(), QStringLiteral("21000240")}));
    EXPECT_TRUE(modals.lastBox().endsWith(QStringLiteral("\n此版本未附带帮助文件。"))) << modals.lastBox().toStdString();

    // the posting, by the button the message names
    auto *wh = opening->findChild<QComboBox *>(QStringLiteral("cboWh"));
    wh->setFocus();
    QTest::keyClick(wh, Qt::Key_Down);
    QToolButton *post = shownTool(opening, "Keep");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->text(), text("Y6.Qv.Ctl.Tlb.Keep"));
    EXPECT_TRUE(text("Y6.Qv.Front.OpeningNotPosted").contains(post->text()));
    modals.then(Modals::clickDefault);
    QTest::mouseClick(post, Qt::LeftButton, {}, QPoint(4, post->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.pending() == 0; }, 5000));
    ASSERT_EQ(modals.lastBox(), text("Y6.Qv.Kovin.00733"));
    // the demo year holds costed documents after the openings: no undo, and it says so
    undo = shownTool(opening, "recover");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(tipOf(undo), text("Y6.Qv.Opening.Undo.LaterBusiness"));
    closeTab();
    ASSERT_EQ(tabs->count(), 0);
    modals.forgetPending();

    choose("Qv0401");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
    QPointer<QWidget> bench = current();
    QToolButton *one = shownTool(bench, "OneToOne");
    ASSERT_TRUE(one);
    EXPECT_FALSE(one->isEnabled());
    EXPECT_EQ(tipOf(one), text("Y6.Qv.Pz.Why.NoLines"));

    QStringList pickTitles;
    modals
        .then([&](QWidget *m) {  // the conditions: a look at the document types, then OK
            auto *dlg = qobject_cast<filter::FilterDialog *>(m);
            ASSERT_TRUE(dlg) << m->metaObject()->className();
            QPushButton *pick = nullptr;
            for (QPushButton *b : dlg->findChildren<QPushButton *>())
                if (b->objectName().compare(QStringLiteral("btn:qv_subsidiary.cvoutype"), Qt::CaseInsensitive) == 0) pick = b;
            ASSERT_TRUE(pick);
            // from the dialog's own loop: the list is a modal window of its own to be answered
            QTimer::singleShot(0, pick, [pick] { QTest::mouseClick(pick, Qt::LeftButton); });
        })
        .then([&](QWidget *m) {  // the type list: its column titles as shown
            auto *list = m->findChild<QTableWidget *>();
            if (list)
                for (int c = 0; c < list->columnCount(); ++c)
                    if (!list->isColumnHidden(c)) pickTitles << list->horizontalHeaderItem(c)->text();
            QTest::keyClick(m, Qt::Key_Escape);
        })
        .then([](QWidget *m) { QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton); })
        .then([&](QWidget *m) {  // the document list: one purchase receipt ticked by a click, OK
            auto *list = m->findChild<controls::DocListGrid *>(QStringLiteral("Supp"));
            ASSERT_TRUE(list) << m->metaObject()->className();
            int row = -1;
            for (int r = 1; r < list->Rows() && row < 0; ++r)
                if (list->TextMatrix(r, 4) == QLatin1String("RK-0001")) row = r;  // column 4: the document code
            ASSERT_GT(row, 0);
            list->scrollTo(list->model()->index(row - 1, 4));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row - 1, 4)).center());
            QTest::qWait(20);
            QToolButton *ok = shownTool(m, "Ok");
            ASSERT_TRUE(ok);
            QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(4, ok->height() / 2));
        });
    QToolButton *select = shownTool(bench, "Select");
    ASSERT_TRUE(select);
    QTest::mouseClick(select, Qt::LeftButton, {}, QPoint(select->width() / 2, select->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.pending() == 0; }, 10000)) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pickTitles, (QStringList{text("Y6.Qv.Ref.Col.cvouchtype"), text("Y6.Qv.Ref.Col.cvouchname")}));

    auto *lines = bench->findChild<controls::SuperGrid *>(QStringLiteral("supList"));
    ASSERT_TRUE(lines);
    ASSERT_GT(lines->Rows(), 2);
    QStringList sides;
    for (int r = 1; r < lines->Rows() - 1; ++r) sides << lines->TextMatrix(r, 16);  // column 16: the side
    sides.removeDuplicates();
    sides.sort();
    EXPECT_EQ(sides, (QStringList{QStringLiteral("借"), QStringLiteral("贷")}));
    ASSERT_TRUE(one->isEnabled());
    EXPECT_NE(tipOf(one), text("Y6.Qv.Pz.Why.NoLines"));

    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(4, one->height() / 2));
    controls::PzVoucherWindow *vw = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<controls::PzVoucherWindow *>(t); p && p->isVisible()) vw = p;
        return vw != nullptr;
    }, 5000)) << modals.lastBox().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vw));
    // over the desk, not in a corner of the screen
    const QPoint off = vw->frameGeometry().center() - w->frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 40) << off.x() << "," << off.y();
    // while it is open the workbench does not generate again, and says why
    EXPECT_FALSE(one->isEnabled());
    EXPECT_EQ(tipOf(one), text("Y6.Qv.Pz.Why.VoucherOpen"));

    ASSERT_EQ(vw->table()->rowCount(), 1);
    // the lines saved now, not the demo's own ledger vouchers
    const QVariant before = d.conn->scalar(QStringLiteral("SELECT COALESCE(MAX(i_id), 0) FROM dz_AccVouch"));
    QTest::mouseClick(vw->saveAllButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return d.conn->scalar(QStringLiteral("SELECT COUNT(DISTINCT iNo_Id) FROM dz_AccVouch WHERE i_id > ?"), {before}).toInt() == 1; },
        5000));
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouCode = 'RK-0001' AND cPZID IS NOT NULL")),
              testdb::count(*d.conn, QStringLiteral("Qv_Subsidiary"), QStringLiteral("cVouCode = 'RK-0001'")));
    QPointer<QWidget> gone(vw);
    QTest::mouseClick(vw->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gone || !gone->isVisible(); }, 5000));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    closeTab();
    EXPECT_EQ(tabs->count(), 0) << modals.lastBox().toStdString();
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// A function another session holds: the refusal names it as the menu does, in a whole sentence.
TEST_F(DeskXFirstRun, LockRefusalNamesTheFunction) {
    const int year = QDate::currentDate().year();
    host::HostLogin other;
    ASSERT_TRUE(other.Login(QStringLiteral("001"), QString::number(year), QStringLiteral("demo"), kPassword, QDate(year, 1, 31), d.url))
        << other.LastError().toStdString();
    ASSERT_TRUE(other.TaskExec(QStringLiteral("ASM310101"), host::TaskMode::Register)) << other.LastError().toStdString();
    ASSERT_NO_FATAL_FAILURE(logIn());
    modals.then(Modals::clickDefault);
    choose("Qv010201");
    ASSERT_EQ(modals.pending(), 0);
    EXPECT_EQ(tabs->count(), 0);
    const QString box = modals.lastBox();
    EXPECT_TRUE(box.contains(QStringLiteral("“") + menuCaption("Qv010201") + QStringLiteral("”"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("ASM310101"))) << box.toStdString();
    EXPECT_TRUE(box.endsWith(QStringLiteral("。"))) << box.toStdString();
}

namespace {

// The price adjustment from the menu, walked to both ends of the demo vouchers by keys, the boxes
// there answered with the mouse, another template chosen from the list by keys.
TEST_F(DeskX, PriceAdjustmentVouchersWalkedByKeys) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    QWidget *form = nullptr;
    QLineEdit *code = nullptr;
    controls::SuperGrid *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPriceAdjustment(form, code, grid));
    EXPECT_EQ(code->text(), QStringLiteral("0000000002"));
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = {}) { keyIntoGrid(grid, k, mods); };
    modals.then(Modals::clickDefault);
    key(Qt::Key_PageDown);
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.DORVEL.08606"));
    key(Qt::Key_PageUp);
    EXPECT_EQ(code->text(), QStringLiteral("0000000001"));
    key(Qt::Key_PageUp);
    EXPECT_EQ(code->text(), QStringLiteral("BL-JG22")) << "the demo's posted adjustment comes first";
    modals.then(Modals::clickDefault);
    key(Qt::Key_PageUp);
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.DORVEL.08602"));
    EXPECT_EQ(code->text(), QStringLiteral("BL-JG22"));
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(code->text(), QStringLiteral("0000000002"));
    auto *list = form->findChild<QComboBox *>(QStringLiteral("Templates"));
    ASSERT_TRUE(list);
    QTest::mouseClick(list, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cols() == 3; }, 3000)) << grid->Cols();
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// A demo price adjustment refreshed against stock, saved and posted with the window's keys, then
// refused for a change; the voucher workbench's document selection opens the demo's posted
// BL-JG22 from its type-22 row as the voucher itself.
TEST_F(DeskX, PriceAdjustmentPostedThenOpenedFromTheDocumentSelection) {
    ASSERT_NO_FATAL_FAILURE(logIn(QDate(QDate::currentDate().year(), 12, 31)));
    ASSERT_NO_FATAL_FAILURE(postOpenings());  // the workbench needs them
    QWidget *form = nullptr;
    QLineEdit *code = nullptr;
    controls::SuperGrid *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPriceAdjustment(form, code, grid));
    ASSERT_EQ(code->text(), QStringLiteral("0000000002"));
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = {}) { keyIntoGrid(grid, k, mods); };
    key(Qt::Key_F5);
    key(Qt::Key_S, Qt::ControlModifier);
    key(Qt::Key_F9);
    ASSERT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    db::Connection &c = *d.conn;
    const int lines = testdb::count(c, "CostJustVouchs", "ID = (SELECT ID FROM CostJustVouch WHERE cCode = '0000000002')");
    EXPECT_GT(lines, 0);
    EXPECT_EQ(testdb::count(c, "Qv_Subsidiary", "cVouType = '22' AND cVouCode = '0000000002'"), lines);
    EXPECT_FALSE(c.scalar(QStringLiteral("SELECT cAccounter FROM CostJustVouch WHERE cCode = '0000000002'")).toString().isEmpty());
    modals.then(Modals::clickDefault);
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.DORVEL.08018"));
    closeTab();
    modals.forgetPending();  // the voucher window closed without asking

    QStringList opened;
    QPointer<QWidget> bench;
    ASSERT_NO_FATAL_FAILURE(selectEveryDocument(bench, [&](QWidget *m) {
        auto *list = m->findChild<controls::DocListGrid *>();
        ASSERT_TRUE(list);
        for (const QString doc : {QStringLiteral("BL-JG22")}) {
            int row = 1;
            while (row < list->Rows() && list->TextMatrix(row, 4) != doc) ++row;
            ASSERT_LT(row, list->Rows()) << doc.toStdString();
            list->setRow(row);
            QToolButton *vouch = visibleTool(m, "Vouch");
            ASSERT_TRUE(vouch);
            QTest::mouseClick(vouch, Qt::LeftButton, {}, QPoint(4, vouch->height() / 2));
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() != QLatin1String("DocumentViewer") || !top->isVisible()) continue;
                auto *head = top->findChild<QTableWidget *>(QStringLiteral("gridHead"));
                if (head && head->rowCount() > 0 && head->item(0, 1)) opened << head->item(0, 1)->text();
                top->close();
            }
        }
    }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("BL-JG22")});
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// The itemized adjustment voucher from the Daily group: it opens empty, and its toolbar, clicked
// with the mouse, walks the demo's two vouchers with their cost-item splits.
TEST_F(DeskX, ItemizedAdjustmentVouchersWalkedByTheToolbar) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    choose("QvFX001001");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
    QWidget *form = current();
    ASSERT_EQ(form->objectName(), QStringLiteral("FrmProjAdjust"));
    auto *head = form->findChild<QWidget *>(QStringLiteral("ctlVoucher1"));
    // the card makes its editors anew when it takes a voucher's template: read the one shown
    auto code = [&] {
        for (QLineEdit *e : head->findChildren<QLineEdit *>(QStringLiteral("cjvcode")))
            if (e->isVisible()) return e->text();
        return QStringLiteral("(none shown)");
    };
    EXPECT_EQ(code(), QString());
    auto press = [&](const char *key) {
        clickVisible(form, key);
        settle();
    };
    press("tlbFirst");
    EXPECT_EQ(code(), QStringLiteral("FXTZ0001"));
    press("tlbNext");
    EXPECT_EQ(code(), QStringLiteral("FXTZ0002"));
    press("tlbPer");
    EXPECT_EQ(code(), QStringLiteral("FXTZ0001"));
    press("tlbEnd");
    EXPECT_EQ(code(), QStringLiteral("FXTZ0002"));
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// A new itemized adjustment typed from the keyboard: the head warehouse by its code, a line whose inventory
// code fills its name, a split whose cost item fills its row and whose amount becomes the line's,
// then the save and its box; the card shows the new voucher's code.
TEST_F(DeskX, ItemizedAdjustmentVoucherTypedAndSaved) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    choose("QvFX001001");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
    QWidget *form = current();
    auto *lines = form->findChild<voucherform::ctlVoucher *>(QStringLiteral("ctlVoucher1"));
    auto *splits = form->findChild<voucherform::ctlVoucher *>(QStringLiteral("ctlVoucher2"));
    ASSERT_TRUE(lines && splits);
    auto headEdit = [&](const char *key) -> QLineEdit * {
        for (QLineEdit *e : lines->findChildren<QLineEdit *>(QString::fromLatin1(key)))
            if (e->isVisible()) return e;
        return nullptr;
    };
    auto type = [&](voucherform::ctlVoucher *card, int row, const char *key, const QString &t) {
        controls::SuperGrid *grid = card->grid();
        grid->setRow(row);
        grid->setCol(card->columnOf(QString::fromLatin1(key)));
        grid->setFocus();
        QTest::keyClicks(grid, t.left(1));
        auto *ed = qobject_cast<QLineEdit *>(grid->editorWidget());
        ASSERT_TRUE(ed) << key;
        QTest::keyClicks(ed, t.mid(1));
        QTest::keyClick(ed, Qt::Key_Return);
        settle();
    };
    clickVisible(form, "tlbAdd");
    settle();
    QLineEdit *warehouse = headEdit("cwhname");
    ASSERT_TRUE(warehouse && !warehouse->isReadOnly());
    QTest::mouseClick(warehouse, Qt::LeftButton);
    QTest::keyClicks(warehouse, QStringLiteral("01"));
    ASSERT_NO_FATAL_FAILURE(type(lines, 1, "cinvcode", QStringLiteral("0101001")));
    ASSERT_EQ(lines->rowCount(), 1) << modals.lastBox().toStdString();
    EXPECT_EQ(warehouse->text(), QStringLiteral("原料仓")) << "the code typed is shown as the name";
    EXPECT_EQ(lines->bodyText(1, QStringLiteral("cinvname")), QStringLiteral("热轧钢板"));
    EXPECT_EQ(lines->bodyText(1, QStringLiteral("cdefine22")), QStringLiteral("一等品")) << "the demo's custom relation fills the grade";
    ASSERT_NO_FATAL_FAILURE(type(splits, 1, "cfxcode", QStringLiteral("FX01")));
    ASSERT_EQ(splits->rowCount(), 1) << modals.lastBox().toStdString();
    EXPECT_EQ(splits->bodyText(1, QStringLiteral("cfxname")), QStringLiteral("材料费"));
    ASSERT_NO_FATAL_FAILURE(type(splits, 1, "iprice", QStringLiteral("120")));
    EXPECT_EQ(lines->bodyText(1, QStringLiteral("ijvprice")), QStringLiteral("120"));
    modals.then(Modals::clickDefault);
    clickVisible(form, "tlbSave");
    settle();
    EXPECT_EQ(modals.lastBox(), messages::text("Y6.Qv.DORVEL.01080"));
    EXPECT_EQ(lines->VoucherState(), 0);
    ASSERT_TRUE(headEdit("cjvcode"));
    EXPECT_EQ(headEdit("cjvcode")->text(), QStringLiteral("FXTZ0003"));
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// Answers a report's filter dialog: each value typed into its key's editor, then OK.
Modals::Answer typeFilter(const QList<std::pair<QString, QString>> &values) {
    return [values](QWidget *m) {
        auto *dlg = qobject_cast<filter::FilterDialog *>(m);
        ASSERT_TRUE(dlg) << m->metaObject()->className();
        for (const auto &[key, value] : values) {
            QLineEdit *edit = dlg->valueEdit(key);
            ASSERT_TRUE(edit) << key.toStdString();
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClicks(edit, value);
        }
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    };
}

// Opens the grid's context menu by its key and picks the entry `downs` Down presses away.
void pickFromContextMenu(QWidget *grid, int downs) {
    QTest::keyClick(grid, Qt::Key_Menu);
    QWidget *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }));
    for (int i = 0; i < downs; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
}

// A top-level window shown by a drill, waited for by its name; null if none came.
QWidget *shownTopLevel(const char *name) {
    QWidget *found = nullptr;
    QTest::qWaitFor([&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String(name) && t->isVisible()) found = t;
        return found != nullptr;
    });
    return found;
}

// The rows of a drill window's "lines" table; -1 without one.
int linesShown(QWidget *window) {
    auto *lines = window->findChild<QTableWidget *>(QStringLiteral("lines"));
    return lines ? lines->rowCount() : -1;
}

// The first row of a report whose column holds the text; -1 if none does.
int reportRow(reports::ReportWindow *w, const char *column, const QString &value) {
    const int k = w->table().columnOf(QString::fromLatin1(column));
    for (int r = 0; r < w->grid()->rowCount(); ++r)
        if (w->grid()->item(r, k) && w->grid()->item(r, k)->text() == value) return r;
    return -1;
}

QString reportCell(reports::ReportWindow *w, int row, const char *column) {
    QTableWidgetItem *item = w->grid()->item(row, w->table().columnOf(QString::fromLatin1(column)));
    return item ? item->text() : QString();
}

// The stock-account reconciliation from the Reports group: the month typed into the filter
// dialog, one line per account of the demo's first month with the difference account off by
// 5.00. Enter on the materials account opens its detail: the month's voucher balanced, Enter on
// its sum row shows its lines and Enter again hides them, the context menu opens the ledger
// voucher; the difference account's detail tells the general ledger's own voucher by its reason.
// The context menu's "Link" opens the counter-account analysis of the materials account, whose
// payables account opens the payables query of its ledger-voucher lines.
TEST_F(DeskX, StockReconciliationFromTheReportsGroup) {
    logIn();
    const QString month = QStringLiteral("%1.01").arg(QDate::currentDate().year());
    modals.then(typeFilter({{QStringLiteral("iMonth"), month}, {QStringLiteral("cHideBanlance"), QStringLiteral("0")}}));
    choose("Qv0221");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
    auto *report = qobject_cast<reports::ReportWindow *>(current());
    ASSERT_TRUE(report);
    QTableWidget *g = report->grid();
    const int code = report->table().columnOf(QStringLiteral("cCode"));
    const int dif = report->table().columnOf(QStringLiteral("DIFDebitMoney"));
    QStringList lines;
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, code) && !g->item(r, code)->text().isEmpty()) lines << g->item(r, code)->text() + "=" + g->item(r, dif)->text();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("140301=0.00"), QStringLiteral("140401=-5.00")}));

    const auto openDetail = [&](int line) -> reports::ReportWindow * {
        report->activateWindow();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(line, code)).center());
        QTest::keyClick(g, Qt::Key_Return);
        settle();
        auto *w = qobject_cast<reports::ReportWindow *>(current());
        return w && w != report && w->host().entry().cliName == QStringLiteral("recon-stock-detail") ? w : nullptr;
    };

    // Enter on 140301 opens its detail in a tab of its own: one sum row for January's voucher,
    // balanced in amount and quantity
    reports::ReportWindow *detail = openDetail(0);
    ASSERT_TRUE(detail) << modals.lastBox().toStdString();
    ASSERT_EQ(tabs->count(), 2);
    QTableWidget *dg = detail->grid();
    const QString voucher = QStringLiteral("1记0000000001");
    const int sumRow = reportRow(detail, "cOrder", voucher);
    ASSERT_GE(sumRow, 0);
    EXPECT_EQ(reportCell(detail, sumRow, "cOutNo"), QStringLiteral("记-0001"));
    EXPECT_EQ(reportCell(detail, sumRow, "bBanlanceMoney"), QStringLiteral("1"));
    EXPECT_EQ(reportCell(detail, sumRow, "bBanlanceQuantity"), QStringLiteral("1"));
    const int sums = dg->rowCount();
    dg->setFocus();
    dg->setCurrentCell(sumRow, 0);
    QTest::keyClick(dg, Qt::Key_Return);
    settle();
    EXPECT_GT(dg->rowCount(), sums);
    EXPECT_GE(reportRow(detail, "cVouCode", QStringLiteral("RK-PZ")), 0);
    // the sum row follows its lines: Enter on it hides them
    int expandedSum = -1;
    for (int r = 0; r < dg->rowCount(); ++r)
        if (reportCell(detail, r, "cOrder") == voucher) expandedSum = r;
    ASSERT_GE(expandedSum, 0);
    dg->setCurrentCell(expandedSum, 0);
    QTest::keyClick(dg, Qt::Key_Return);
    settle();
    EXPECT_EQ(dg->rowCount(), sums);
    // the context menu's ledger-voucher drill shows the voucher's four lines, read-only
    dg->setFocus();
    dg->setCurrentCell(reportRow(detail, "cOrder", voucher), 0);
    ASSERT_NO_FATAL_FAILURE(pickFromContextMenu(dg, 2));
    QWidget *pz = shownTopLevel("PzViewWindow");
    ASSERT_TRUE(pz) << modals.lastBox().toStdString();
    EXPECT_EQ(linesShown(pz), 4);
    pz->close();
    closeTab();
    modals.forgetPending();

    // "Link" on 140301: the counter accounts of its month by side, payables and estimate credited
    report->activateWindow();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(0, code)).center());
    ASSERT_NO_FATAL_FAILURE(pickFromContextMenu(g, 2));
    settle();
    auto *counter = qobject_cast<reports::ReportWindow *>(current());
    ASSERT_TRUE(counter && counter->host().entry().cliName == QStringLiteral("recon-counter")) << modals.lastBox().toStdString();
    QStringList credited;
    for (int r = 0; r < counter->grid()->rowCount(); ++r)
        if (reportCell(counter, r, "iDirect") == QStringLiteral("1") && !reportCell(counter, r, "cCode").isEmpty())
            credited << reportCell(counter, r, "cCode") + "=" + reportCell(counter, r, "iCreditMoney");
    EXPECT_EQ(credited, (QStringList{QStringLiteral("220201=126.00"), QStringLiteral("220202=49.00"), QStringLiteral("合计=175.00")}));
    // Enter on the payables account: the query lists its January lines, the ledger's own 5.00 too
    QTableWidget *cg = counter->grid();
    cg->setFocus();
    cg->setCurrentCell(reportRow(counter, "cCode", QStringLiteral("220201")), 0);
    QTest::keyClick(cg, Qt::Key_Return);
    QWidget *payables = shownTopLevel("PayablesQueryWindow");
    ASSERT_TRUE(payables) << modals.lastBox().toStdString();
    EXPECT_EQ(linesShown(payables), 2);
    payables->close();
    closeTab();
    modals.forgetPending();

    // 140401: the ledger's own voucher of 5.00 has no costing rows, and says so
    detail = openDetail(1);
    ASSERT_TRUE(detail) << modals.lastBox().toStdString();
    const int own = reportRow(detail, "cOrder", QStringLiteral("1记0000000002"));
    ASSERT_GE(own, 0);
    EXPECT_EQ(reportCell(detail, own, "bBanlanceMoney"), QStringLiteral("0"));
    EXPECT_EQ(reportCell(detail, own, "cReason"), QStringLiteral("总账") + text("Y6.Qv.Y671.00274"));
    closeTab();
    modals.forgetPending();
    closeTab();
    modals.forgetPending();
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// The goods-shipped reconciliation of July: the consignment account's detail shows the demo's
// vouchered credit adjustment; Enter on its sum row shows the adjustment, and Enter on the
// adjustment hands its command line to the desk, which says that function is not built.
TEST_F(DeskX, GoodsShippedCreditAdjustmentHandedToTheDesk) {
    logIn();
    modals.then(typeFilter({{QStringLiteral("iMonth"), QStringLiteral("%1.07").arg(QDate::currentDate().year())},
                            {QStringLiteral("cHideBanlance"), QStringLiteral("0")}}));
    choose("Qv0223");
    auto *summary = qobject_cast<reports::ReportWindow *>(current());
    ASSERT_TRUE(summary) << modals.lastBox().toStdString();
    const int line = reportRow(summary, "cCode", QStringLiteral("140602"));
    ASSERT_GE(line, 0);
    QTableWidget *g = summary->grid();
    g->setFocus();
    g->setCurrentCell(line, 0);
    QTest::keyClick(g, Qt::Key_Return);
    settle();
    auto *detail = qobject_cast<reports::ReportWindow *>(current());
    ASSERT_TRUE(detail && detail != summary) << modals.lastBox().toStdString();
    EXPECT_EQ(detail->host().entry().cliName, QStringLiteral("recon-shipped-detail"));
    QTableWidget *dg = detail->grid();
    const int sum = reportRow(detail, "cOrder", QStringLiteral("7记0000000001"));
    ASSERT_GE(sum, 0);
    dg->setFocus();
    dg->setCurrentCell(sum, 0);
    QTest::keyClick(dg, Qt::Key_Return);
    settle();
    const int adjustment = reportRow(detail, "cVouCode", QStringLiteral("TZ-0701"));
    ASSERT_GE(adjustment, 0);
    const int boxes = modals.boxTexts().size();
    modals.then(Modals::clickDefault);
    dg->setCurrentCell(adjustment, 0);
    QTest::keyClick(dg, Qt::Key_Return);
    settle();
    ASSERT_EQ(modals.boxTexts().size(), boxes + 1);
    EXPECT_EQ(modals.lastBox(), messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Desk.NotBuilt"),
                                                                                    {text("Y6.Qv.Desk.Menu.Qv0214")}));
    closeTab();
    modals.forgetPending();
    closeTab();
    modals.forgetPending();
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

// A one-sheet workbook of inline-string titles and numbers, with a styles part of its own.
void writeWorkbook(const QString &path, const QList<QVariantList> &rows, const QByteArray &styles) {
    QByteArray data;
    for (int r = 0; r < rows.size(); ++r) {
        const QByteArray n = QByteArray::number(r + 1);
        data += "<row r=\"" + n + "\">";
        for (int k = 0; k < rows[r].size(); ++k) {
            const QByteArray ref = QByteArray(1, char('A' + k)) + n;
            const QVariant &v = rows[r][k];
            data += v.typeId() == QMetaType::QString
                        ? "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + v.toString().toUtf8() + "</t></is></c>"
                        : "<c r=\"" + ref + "\"><v>" + v.toString().toUtf8() + "</v></c>";
        }
        data += "</row>";
    }
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::map<QString, QByteArray> parts = {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                                "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/styles.xml", styles},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + data + "</sheetData></worksheet>"}};
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    for (const auto &[name, bytes] : parts)
        ASSERT_GE(zip_file_add(z, name.toUtf8().constData(), zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0),
                               ZIP_FL_ENC_UTF_8),
                  0);
    ASSERT_EQ(zip_close(z), 0);
}

} // namespace

// The goods-shipped openings: F3 lists the demo's opening at standard cost, the account typed
// into its cell is kept after a new filter, preview, export, find and the column set answer;
// "InputData" imports the workbook chosen in the file dialog (one row passes, one names no
// opening) and writes each outcome into the file, its other parts kept; "Sum" shows the
// conditions, then the summary with class and item rows, F3 brings the conditions back as they
// were, and closing the summary lets the window close; consignment beside.
TEST_F(DeskX, GoodsShippedOpeningsFilteredEditedPrintedImportedAndSummed) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    choose("Qv010203");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
    QPointer<QWidget> win = current();
    ASSERT_EQ(win->objectName(), QStringLiteral("FrmQcFcsp"));
    auto *grid = win->findChild<controls::VouchList *>(QStringLiteral("VouchList1"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Rows(), 1);
    auto filterOk = [](QWidget *m) {
        auto *ok = m->findChild<QPushButton *>(QStringLiteral("cmdDisplay"));
        auto *box = qobject_cast<QMessageBox *>(m);
        ASSERT_TRUE(ok) << m->metaObject()->className() << " " << (box ? box->text().toStdString() : std::string());
        QTest::mouseClick(ok, Qt::LeftButton);
    };
    modals.then(filterOk);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F3);
    settle();
    // the fixed list shows only openings with a split: the demo's FH0002, not FH0001
    ASSERT_EQ(grid->Rows(), 2) << modals.lastBox().toStdString();
    EXPECT_EQ(grid->TextMatrix(1, grid->GetColIndex(QStringLiteral("cVouCode"))), QStringLiteral("FH0002"));
    EXPECT_EQ(grid->TextMatrix(1, grid->GetColIndex(QStringLiteral("iAOutPrice"))), QStringLiteral("156000.00"));
    typeInto(grid, 1, "cOutHead", QStringLiteral("140601"));
    EXPECT_EQ(grid->TextMatrix(1, grid->GetColIndex(QStringLiteral("cCode_name"))), QStringLiteral("分期收款发出商品"));
    EXPECT_EQ(d.conn->scalar(QStringLiteral("SELECT cOutHead FROM Qv_EnSubsidiary WHERE cVouCode = 'FH0002' AND iMonth = 0")).toString(),
              QStringLiteral("140601"));
    // a new filter from the toolbar lists the account as stored
    modals.then(filterOk);
    clickTool(win, "Seek");
    settle();
    EXPECT_EQ(modals.pending(), 0);
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->TextMatrix(1, grid->GetColIndex(QStringLiteral("cOutHead"))), QStringLiteral("140601"));

    // preview: the dialog comes up and is closed with Escape
    modals.then(Modals::pressEscape);
    auto *bar0 = win->findChild<controls::PlainToolbar *>(QStringLiteral("Toolbar1"));
    ASSERT_TRUE(bar0);
    ASSERT_TRUE(bar0->clickMenu(QStringLiteral("Print"), QStringLiteral("tlbmenupreviewv11")));
    settle();
    EXPECT_EQ(modals.pending(), 0);

    // export to a workbook, find, the column set (cancelled)
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fcsp.xlsx"));
    reports::GridPrintService::setFileChooser([&](const QString &) { return file; });
    clickTool(win, "OutPut");
    settle();
    reports::GridPrintService::setFileChooser({});
    EXPECT_TRUE(QFile::exists(file));
    clickTool(win, "Find");
    QPointer<QDialog> bar = grid->window()->findChild<QDialog *>(QStringLiteral("VouchListFind"));
    ASSERT_TRUE(bar);
    bar->close();
    modals.then(Modals::pressEscape);
    clickTool(win, "Format");
    settle();

    // the variances from a workbook
    d.conn->execute(QStringLiteral("INSERT INTO bw_CO_EnSubsidiary (iQvSubID, iPeriod, fInvPriceDif) SELECT AutoID, iYear * 100, 9 "
                                   "FROM Qv_EnSubsidiary WHERE cVouCode = 'FH0002' AND iMonth = 0"));
    const qint64 id = d.conn->scalar(QStringLiteral("SELECT AutoID FROM Qv_EnSubsidiary WHERE cVouCode = 'FH0002' AND iMonth = 0")).toLongLong();
    const QString book = dir.filePath(QStringLiteral("variances.xlsx"));
    const QByteArray styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs count=\"1\"><xf numFmtId=\"4\"/>"
                              "</cellXfs></styleSheet>";
    ASSERT_NO_FATAL_FAILURE(writeWorkbook(book,
                                          {{QStringLiteral("AUTOID"), QStringLiteral("仓库编码"), QStringLiteral("存货编码"), QStringLiteral("材料价差")},
                                           {id, QStringLiteral("05"), QStringLiteral("0201003"), 12.5},
                                           {id + 100000, QStringLiteral("05"), QStringLiteral("0201003"), 1}},
                                          styles));
    controls::FileDialog::setChooser([&](const QString &) { return book; });
    modals.then(Modals::clickDefault);  // the outcome
    clickVisible(win, "InputData");
    settle();
    controls::FileDialog::setChooser({});
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Y671.00224"));
    EXPECT_DOUBLE_EQ(d.conn->scalar(QStringLiteral("SELECT fInvPriceDif FROM bw_CO_EnSubsidiary WHERE iQvSubID = ?"), {id}).toDouble(), 12.5);
    const QString sheet = QString::fromUtf8(testzip::zipEntry(book, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("导入成功"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("AutoID在存货期初中不存在。"))) << sheet.toStdString();
    EXPECT_EQ(testzip::zipEntry(book, "xl/styles.xml"), styles);

    // the summary of every grade down to the items
    modals.then([](QWidget *m) {
        auto *to = m->findChild<QComboBox *>(QStringLiteral("cboGradeTo"));
        ASSERT_TRUE(to) << m->metaObject()->className();
        to->setCurrentIndex(to->count() - 1);
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("cmdDisplay")), Qt::LeftButton);
    });
    clickVisible(win, "Sum");
    QPointer<QWidget> summary;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *x : QApplication::allWidgets())
                if (x->inherits("ledgerwick::frmQCOutSumInfo") && x->isVisible()) summary = x;
            return summary != nullptr;
        },
        10000))
        << modals.lastBox().toStdString() << " | " << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    auto *sumGrid = summary->findChild<controls::SuperGrid *>(QStringLiteral("Grid"));
    ASSERT_TRUE(sumGrid);
    // "grade class item ... amount" per row: a class row of each grade and the demo's FH0003
    QStringList rows;
    for (int r = 1; r < sumGrid->Rows(); ++r)
        rows << QStringList{sumGrid->TextMatrix(r, 1), sumGrid->TextMatrix(r, 2), sumGrid->TextMatrix(r, 4), sumGrid->TextMatrix(r, sumGrid->Cols() - 1)}.join(' ');
    const auto has = [&](const QString &start) {
        return std::any_of(rows.begin(), rows.end(), [&](const QString &r) { return r.startsWith(start); });
    };
    EXPECT_TRUE(has(QStringLiteral("1 02 "))) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(has(QStringLiteral("2 0202 "))) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows.filter(QStringLiteral(" 0202 0202001 1,000.00")).size() == 1) << rows.join(QLatin1Char('\n')).toStdString();

    // F3: the conditions as they were, left with Escape; the figures stay
    modals.then([](QWidget *m) {
        auto *to = m->findChild<QComboBox *>(QStringLiteral("cboGradeTo"));
        ASSERT_TRUE(to) << m->metaObject()->className();
        EXPECT_EQ(to->currentIndex(), to->count() - 1);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    sumGrid->setFocus();
    QTest::keyClick(sumGrid, Qt::Key_F3);
    settle();
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_EQ(sumGrid->Rows(), rows.size() + 1);

    // the summary closes and lets the window close
    if (tabs->currentWidget() != win) closeTab();
    else summary->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !summary; }, 5000));
    modals.forgetPending();  // the summary closed without asking
    tabs->setCurrentWidget(win);

    choose("Qv010204");
    EXPECT_EQ(tabs->count(), 2);
    auto *consignment = current()->findChild<controls::VouchList *>(QStringLiteral("VouchList1"));
    ASSERT_TRUE(consignment);
    modals.then(filterOk);
    consignment->setFocus();
    QTest::keyClick(consignment, Qt::Key_F3);
    settle();
    ASSERT_EQ(consignment->Rows(), 2) << modals.lastBox().toStdString();
    EXPECT_EQ(consignment->TextMatrix(1, consignment->GetColIndex(QStringLiteral("cVouCode"))), QStringLiteral("WT0001"));
    // Ctrl+W right after the filter closes the consignment tab
    closeTab();
    EXPECT_EQ(tabs->count(), 1);
    closeTab();
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// The itemized receipt/issue/balance summary from the Reports group under a real X server: the
// dialog typed into by keys, the figures, the view switched and the report run again by keys.
namespace {

TEST_F(DeskX, ItemizedSummaryFromTheReportsGroup) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    modals.then([](QWidget *m) {
        ASSERT_EQ(m->objectName(), QStringLiteral("FilterDialog")) << m->metaObject()->className();
        auto *modal = m->findChild<QLineEdit *>(QStringLiteral("txt:cModal"));
        ASSERT_TRUE(modal);
        QTest::mouseClick(modal, Qt::LeftButton);
        modal->selectAll();
        QTest::keyClicks(modal, QStringLiteral("1"));
        QTest::keyClick(modal, Qt::Key_Tab);
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    choose("QvFX0201");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString() << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    auto *g = current()->findChild<QTableWidget *>();
    ASSERT_TRUE(g);
    ASSERT_GT(g->rowCount(), 2);
    QStringList heads;
    for (int c = 0; c < g->columnCount(); ++c) heads << g->horizontalHeaderItem(c)->text();
    EXPECT_TRUE(heads.join(QLatin1Char('|')).contains(QStringLiteral("材料费"))) << heads.join(QLatin1Char('|')).toStdString();
    // Ctrl+T: the ordinary view, a line per figure; F5 runs the report again
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(g, Qt::Key_T, Qt::ControlModifier);
    const int lines = g->rowCount();
    EXPECT_GT(lines, 5);
    QTest::keyClick(g, Qt::Key_F5);
    settle();
    EXPECT_EQ(g->rowCount(), lines);
    closeTab();
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

} // namespace
// The itemized detail ledger and transaction list from the Reports group under a real X server:
// the filter typed into by keys, a receipt's line per cost item, Enter on it showing the
// document, and the list of the year's lines with its own document opened the same way.
namespace {

TEST_F(DeskX, ItemizedLedgerAndTransactionsFromTheReportsGroup) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    auto answerFilter = [](std::vector<std::pair<QString, QString>> typed) {
        return [typed](QWidget *m) {
            auto *dlg = qobject_cast<filter::FilterDialog *>(m);
            ASSERT_TRUE(dlg) << m->metaObject()->className();
            for (const auto &[key, value] : typed) {
                QLineEdit *edit = dlg->valueEdit(key);
                ASSERT_TRUE(edit) << key.toStdString();
                QTest::mouseClick(edit, Qt::LeftButton);
                edit->selectAll();
                QTest::keyClicks(edit, value);
                QTest::keyClick(edit, Qt::Key_Tab);
            }
            QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        };
    };
    // Enter on the first line of the document shows it; the viewer is closed again
    auto openDocument = [&](reports::ReportWindow *report, const QString &code) {
        QTableWidget *g = report->grid();
        const int col = report->table().columnOf(QStringLiteral("cVouCode"));
        int row = -1;
        for (int r = 0; r < g->rowCount() && row < 0; ++r)
            if (g->item(r, col) && g->item(r, col)->text() == code) row = r;
        ASSERT_GE(row, 0) << code.toStdString();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        g->scrollToItem(g->item(row, col));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, col)).center());
        QTest::keyClick(g, Qt::Key_Return);
        QWidget *viewer = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->objectName() == QLatin1String("DocumentViewer") && t->isVisible()) viewer = t;
            return viewer != nullptr;
        })) << modals.lastBox().toStdString();
        auto *head = viewer->findChild<QTableWidget *>(QStringLiteral("gridHead"));
        ASSERT_TRUE(head);
        EXPECT_GT(head->rowCount(), 0);
        viewer->close();
    };

    modals.then(answerFilter({{QStringLiteral("cWhCode"), QStringLiteral("01")}, {QStringLiteral("cInvCode"), QStringLiteral("0101001")}}));
    choose("QvFX0203");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString() << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    auto *ledger = qobject_cast<reports::ReportWindow *>(current());
    ASSERT_TRUE(ledger);
    {
        QTableWidget *g = ledger->grid();
        const int code = ledger->table().columnOf(QStringLiteral("cVouCode")), item = ledger->table().columnOf(QStringLiteral("cFXName"));
        QStringList items;
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, code) && g->item(r, code)->text() == QLatin1String("RK-PEND")) items << g->item(r, item)->text();
        // the demo splits each receipt into its three cost items
        EXPECT_EQ(items, (QStringList{QStringLiteral("材料费"), QStringLiteral("人工费"), QStringLiteral("制造费")}));
    }
    ASSERT_NO_FATAL_FAILURE(openDocument(ledger, QStringLiteral("RK-PEND")));
    closeTab();
    ASSERT_EQ(tabs->count(), 0);
    modals.forgetPending();  // the report closed without asking

    modals.then(answerFilter({}));
    choose("QvFX0204");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString() << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    auto *list = qobject_cast<reports::ReportWindow *>(current());
    ASSERT_TRUE(list);
    EXPECT_GT(list->grid()->rowCount(), 3);
    ASSERT_NO_FATAL_FAILURE(openDocument(list, QStringLiteral("RK-0001")));
    closeTab();
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

} // namespace
// The year after the demo year opened from the desk's year-end group once the demo year's
// openings are posted: the dialog's progress is painted while the run goes on, the state turns
// to opened, and a confirmed cancel takes the new year's rows away again.
TEST_F(DeskX, NextYearOpenedWithItsProgressAndCancelled) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(postOpenings());
    w->logOff();
    w.reset();
    const int next = QDate::currentDate().year() + 1;
    ASSERT_NO_FATAL_FAILURE(logIn(QDate(next, 1, 2), next));
    const auto newRows = [&] { return testdb::count(*d.conn, "Qv_Subsidiary", QStringLiteral("iYear = %1").arg(next)); };
    const auto stateText = [](QWidget *m) { return m->findChild<controls::StatusBar *>(QStringLiteral("Status"))->PanelText(2); };
    // a button clicked from the dialog's own loop, so that the boxes its run shows get answered
    const auto clickLater = [](QWidget *m, const char *name) {
        QPointer<QPushButton> b = m->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    };

    QList<int> painted;  // the bar's values as the run paints them
    struct PaintLog : QObject {
        QList<int> *log;
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Paint) log->append(static_cast<QProgressBar *>(o)->value());
            return false;
        }
    } paintLog;
    paintLog.log = &painted;
    QString opened, cancelled;
    modals
        .then([&](QWidget *m) {  // the dialog: Open
            ASSERT_EQ(m->objectName(), QStringLiteral("frmOpenAcc"));
            m->findChild<QProgressBar *>(QStringLiteral("pbar"))->installEventFilter(&paintLog);
            clickLater(m, "cmdOpen");
        })
        .then(Modals::clickDefault)  // 开账成功
        .then([&](QWidget *m) {  // the dialog again: its state, then Cancel
            ASSERT_EQ(m->objectName(), QStringLiteral("frmOpenAcc"));
            opened = stateText(m);
            EXPECT_GT(newRows(), 0);
            // the carries of the demo's goods shipped, direct shipments and account set-up
            const QString y = QString::number(next);
            EXPECT_EQ(testdb::count(*d.conn, "Qv_EnSubsidiary", "iMonth = 0 AND InID IN (9101, 9103) AND iYear = " + y), 2);
            EXPECT_EQ(testdb::count(*d.conn, "Qv_Subsidiary", "ID IN (9111, 9112, 9121) AND iYear = " + y), 3);
            EXPECT_EQ(testdb::count(*d.conn, "Qv_OtherAcountSet", "iYear = " + y), 1);
            clickLater(m, "cmdCancelAcc");
        })
        .then(Modals::clickAnswer(messages::AnswerYes))  // the confirmation
        .then(Modals::clickDefault)                      // 取消开账成功
        .then([&](QWidget *m) {
            cancelled = stateText(m);
            QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("cmdExit")), Qt::LeftButton);
        });
    const qsizetype before = modals.boxTexts().size();  // the posting's own box
    choose("QvYearOpen");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.pending() == 0 && !QApplication::activeModalWidget(); }, 60000))
        << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    const QStringList boxes = modals.boxTexts().mid(before);
    ASSERT_EQ(boxes.size(), 3) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes.at(0), text("Y6.Qv.YearOpen.OpenOk"));
    EXPECT_TRUE(boxes.at(1).startsWith(text("Y6.Qv.YearOpen.CancelConfirm").left(4))) << boxes.at(1).toStdString();
    EXPECT_EQ(boxes.at(2), text("Y6.Qv.YearOpen.CancelOk"));
    EXPECT_TRUE(painted.contains(60) && painted.contains(100)) << painted.size();
    EXPECT_TRUE(opened.contains(text("Y6.Qv.YearOpen.State.Open"))) << opened.toStdString();
    EXPECT_TRUE(cancelled.contains(text("Y6.Qv.YearOpen.State.Closed"))) << cancelled.toStdString();
    EXPECT_EQ(newRows(), 0);
    EXPECT_EQ(testdb::count(*d.conn, "Qv_EnSubsidiary", QStringLiteral("iYear = %1").arg(next)), 0);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// The desk's own menu of the windows no command opens: the digest set-up shows the demo's fields
// of purchase receipts, and the find dialog confirmed by Enter hands its conditions back.
namespace {
TEST_F(DeskX, DigestSetUpAndFindDialogFromTheFormsMenu) {
    logIn();
    const auto trigger = [&](const char *name) {
        auto *act = w->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(act) << name;
        act->trigger();
        settle();
    };
    QStringList chosen;
    modals.then([&](QWidget *m) {
        auto *g = m->findChild<controls::SuperGrid *>(QStringLiteral("SuperGrid2"));
        ASSERT_TRUE(g) << m->metaObject()->className();
        for (int r = 1; r < g->Rows(); ++r) chosen << g->TextMatrix(r, 1).trimmed();
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    trigger("actFormMemoset");
    EXPECT_EQ(chosen.size(), 4);
    EXPECT_TRUE(chosen.value(3).endsWith(QStringLiteral("[Zk1]"))) << chosen.join('|').toStdString();

    modals.then([&](QWidget *m) {
        auto *ok = m->findChild<QPushButton *>(QStringLiteral("CmdEnter"));
        ASSERT_TRUE(ok) << m->metaObject()->className();
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
    });
    modals.then(Modals::clickDefault);
    trigger("actFormFindMakePz");
    EXPECT_TRUE(modals.lastBox().contains(QStringLiteral("cVouType= N'01' and bFlag=1"))) << modals.lastBox().toStdString();

    // the digest: the first field removed, the type left by a key and OK; reopened in that order
    const QStringList before = chosen;
    modals.then([&](QWidget *m) {
        m->findChild<controls::SuperGrid *>(QStringLiteral("SuperGrid2"))->setRow(1);
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("CmdDelete")), Qt::LeftButton);
        auto *types = m->findChild<controls::SuperGrid *>(QStringLiteral("SuperGrid1"));
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("CmdEnter")), Qt::LeftButton);
    });
    trigger("actFormMemoset");
    chosen.clear();
    modals.then([&](QWidget *m) {
        auto *g = m->findChild<controls::SuperGrid *>(QStringLiteral("SuperGrid2"));
        for (int r = 1; r < g->Rows(); ++r) chosen << g->TextMatrix(r, 1).trimmed();
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    trigger("actFormMemoset");
    EXPECT_EQ(chosen, before.mid(1));

    // the months layout
    QStringList entries;
    modals.then([&](QWidget *m) {
        auto *l = m->findChild<QListWidget *>(QStringLiteral("ListM"));
        for (int i = 0; l && i < l->count(); ++i) entries << l->item(i)->text();
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    modals.then(Modals::clickDefault);
    trigger("actFormFindSelectPz");
    ASSERT_FALSE(entries.isEmpty());
    for (const QString &e : entries) EXPECT_TRUE(e.at(0).isDigit()) << e.toStdString();  // months, not document types

    // another session's workbench Select holds the receipts: OK says so and the window stays
    d.conn->execute(QStringLiteral("DELETE FROM Qv_PzMutex"));
    for (auto [type, value] : {std::pair{"cvoutype", "01"}, {"cbustype", "*"}, {"cwhcode", "*"}})
        testdb::insert(*d.conn, "Qv_PzMutex", {{"cComputerName", "PC29"}, {"cPersonName", "other"}, {"iMutexGroup", 0}, {"cMutexType", type},
                                               {"cMutexValue", value}, {"bMutexResule", 1}, {"cStation", "PC2"}});
    bool stayed = false;
    modals.then([&](QWidget *m) {
        // pressed after this answer returns: the refusal box is a question of its own
        QTimer::singleShot(0, m, [m] {
            auto *ok = m->findChild<QPushButton *>(QStringLiteral("CmdEnter"));
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Return);
        });
    });
    modals.then(Modals::clickDefault);
    modals.then([&](QWidget *m) {
        stayed = m->findChild<QWidget *>(QStringLiteral("ListM")) && m->isVisible();
        QTest::mouseClick(m->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    modals.then(Modals::clickDefault);
    trigger("actFormFindOther");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(modals.boxTexts().contains(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.APP.0506211705"))));
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}
} // namespace

// The demo's costing calendar: its months up to November closed, December current, so that
// vouchers dated after the ledgers' last posting can be entered, imported and posted.
namespace {
// The price adjustment card of a desk's window and a key pressed in its lines, as a clerk does.
struct PriceCard {
    QWidget *top = nullptr;
    voucherform::ctlVoucher *card = nullptr;
    void press(Qt::Key k, Qt::KeyboardModifiers mods = {}) const {
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        card->grid()->setFocus();
        QTest::keyClick(card->grid(), k, mods);
    }
    // Return opens the cell's editor, the text is typed, Return commits.
    void type(int row, const char *key, const QString &t) const {
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        controls::SuperGrid *g = card->grid();
        g->setRow(row);
        g->setCol(card->columnOf(QString::fromLatin1(key)));
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Return);
        auto *ed = qobject_cast<QLineEdit *>(g->editorWidget());
        ASSERT_TRUE(ed) << key;
        ed->selectAll();
        QTest::keyClicks(ed, t);
        QTest::keyClick(ed, Qt::Key_Return);
    }
    QStringList column(const char *key) const {
        QStringList out;
        for (int r = 1; r <= card->rowCount(); ++r) out << card->bodyText(r, QString::fromLatin1(key));
        return out;
    }
};

void DeskX::importByXml(const QString &cls, const QString &xml, const QDate &day, QString &reply) {
    host::HostLogin clerk;
    ASSERT_TRUE(clerk.Login(QStringLiteral("001"), QString::number(day.year()), QStringLiteral("demo"), kPassword, day, d.url))
        << clerk.LastError().toStdString();
    auto import = host::ComponentFactory::instance().createLoaded(QStringLiteral("Bridgewell.") + cls);
    ASSERT_TRUE(import);
    QVariantList args {xml, QVariant::fromValue<QObject *>(&clerk)};
    reply = host::ComponentFactory::invoke(import.get(), QStringLiteral("Transact"), args).toString();
}

void DeskX::changeOnSecondDesk(const QString &number, const QString &price) {
    std::unique_ptr<desk::DeskWindow> first = std::move(w);
    QTabWidget *firstTabs = tabs;
    ASSERT_NO_FATAL_FAILURE(logIn());
    QWidget *form = nullptr;
    QLineEdit *code = nullptr;
    controls::SuperGrid *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPriceAdjustment(form, code, grid));
    PriceCard two {form, form->findChild<voucherform::ctlVoucher *>()};
    ASSERT_EQ(two.card->headerText(QStringLiteral("cCode")), number);
    two.press(Qt::Key_M, Qt::ControlModifier);
    settle();
    ASSERT_NO_FATAL_FAILURE(two.type(1, "iCJVACost", price));
    two.press(Qt::Key_S, Qt::ControlModifier);
    settle();
    ASSERT_EQ(two.card->VoucherState(), 0) << modals.lastBox().toStdString();
    w->logOff();
    w = std::move(first);
    tabs = firstTabs;
}

// With the openings posted from the desk, an adjustment posted by the XML import (as the
// integration sends it) is shown posted and refuses a change; a new one is added with its proposed number, an item typed into a line gives its
// stocked warehouses' lines, a second line of it is refused, prices after are typed, checked and
// saved. A second desk then changes and saves it, so the first desk's own change is refused;
// cancel drops it and delete asks and deletes.
TEST_F(DeskX, PriceAdjustmentImportedEnteredAndGuardedAgainstASecondDesk) {
    const int year = QDate::currentDate().year();
    const QDate day = desk::proposedLoginDate(std::shared_ptr<db::Connection>(d.conn.get(), [](db::Connection *) {}), QStringLiteral("001"),
                                              year, QDate::currentDate());
    ASSERT_EQ(day.month(), 12);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(postOpenings());  // the import refuses a year without them
    {
        const QString xml = QStringLiteral("<zkinterface roottag=\"r\" docid=\"d1\" proc=\"add\"><r><header><ID>X1</ID><dCJVDate>%1</dCJVDate>"
                                           "<cMaker>demo</cMaker><cAccounter>demo</cAccounter><cMemo>imported</cMemo></header><body><entry>"
                                           "<cInvCode>0301001</cInvCode><iCJVACost>46</iCJVACost></entry></body></r></zkinterface>")
                                .arg(day.toString(QStringLiteral("yyyy-MM-dd")));
        QString reply;
        ASSERT_NO_FATAL_FAILURE(importByXml(QStringLiteral("ClsPriceJustVou"), xml, day, reply));
        ASSERT_TRUE(reply.contains(QStringLiteral("succeed=\"0\""))) << reply.toStdString();
    }
    db::Connection &c = *d.conn;
    ASSERT_EQ(testdb::count(c, "CostJustVouch", "cCode = '0000000003' AND cAccounter IS NOT NULL"), 1) << "imported and posted";

    QWidget *form = nullptr;
    QLineEdit *code = nullptr;
    controls::SuperGrid *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPriceAdjustment(form, code, grid));
    PriceCard one {form, form->findChild<voucherform::ctlVoucher *>()};
    ASSERT_TRUE(one.card);
    EXPECT_EQ(one.card->headerText(QStringLiteral("cCode")), QStringLiteral("0000000003"));
    modals.then(Modals::clickDefault);
    one.press(Qt::Key_M, Qt::ControlModifier);
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.DORVEL.08018"));

    one.press(Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_EQ(one.card->VoucherState(), 2) << modals.lastBox().toStdString();
    EXPECT_EQ(one.card->headerText(QStringLiteral("cCode")), QStringLiteral("0000000004"));
    ASSERT_NO_FATAL_FAILURE(one.type(1, "cInvCode", QStringLiteral("0102003")));
    settle();
    const int lines = one.card->rowCount();
    ASSERT_GE(lines, 1) << modals.lastBox().toStdString();
    EXPECT_EQ(one.column("cInvCode"), QStringList(lines, QStringLiteral("0102003")));
    EXPECT_TRUE(one.column("cUnitCode").contains(QStringLiteral("06"))) << one.column("cUnitCode").join(' ').toStdString();
    one.press(Qt::Key_I, Qt::ControlModifier);
    modals.then(Modals::clickDefault);
    ASSERT_NO_FATAL_FAILURE(one.type(lines + 1, "cInvCode", QStringLiteral("0102003")));
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Y671.0082"));
    one.card->grid()->setRow(lines + 1);
    one.press(Qt::Key_Delete, Qt::ControlModifier);
    settle();
    for (int r = 1; r <= lines; ++r) ASSERT_NO_FATAL_FAILURE(one.type(r, "iCJVACost", QStringLiteral("13")));
    modals.then(Modals::clickDefault);
    one.press(Qt::Key_K, Qt::ControlModifier);
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.VoucherForm.CheckPassed"));
    one.press(Qt::Key_S, Qt::ControlModifier);
    settle();
    ASSERT_EQ(one.card->VoucherState(), 0) << modals.lastBox().toStdString();
    EXPECT_FALSE(one.card->headerText(QStringLiteral("cSysBarCode")).isEmpty());
    EXPECT_EQ(testdb::count(c, "CostJustVouchs", "ID = (SELECT ID FROM CostJustVouch WHERE cCode = '0000000004')"), lines);
    one.press(Qt::Key_M, Qt::ControlModifier);
    settle();
    ASSERT_EQ(one.card->VoucherState(), 1) << modals.lastBox().toStdString();
    ASSERT_NO_FATAL_FAILURE(one.type(1, "iCJVACost", QStringLiteral("14")));

    // a second desk changes and saves the same voucher meanwhile
    ASSERT_NO_FATAL_FAILURE(changeOnSecondDesk(QStringLiteral("0000000004"), QStringLiteral("15")));

    modals.then(Modals::clickDefault);
    one.press(Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Y671.00194"));
    EXPECT_EQ(one.card->VoucherState(), 1);
    one.press(Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(one.card->VoucherState(), 0);
    EXPECT_NE(one.card->bodyText(1, QStringLiteral("iCJVACost")).toDouble(), 14.0) << "the unsaved change dropped";
    modals.then(Modals::clickAnswer(messages::AnswerYes));
    one.press(Qt::Key_D, Qt::ControlModifier);
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.VoucherForm.ConfirmDelete"));
    EXPECT_EQ(testdb::count(c, "CostJustVouch", "cCode = '0000000004'"), 0);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// A new voucher filled by the batch dialog, by rate and then by a fixed price, is saved; after a
// receipt in the price-valued warehouse a refresh replaces its lines from stock. Posting is
// refused once a second desk has changed the voucher; read again under standard costing,
// refreshed and saved, it posts one issue-side type-22 row and one split row a line, then modify
// and delete are refused, and a new voucher for the item shows the new price as its price before.
TEST_F(DeskX, PriceAdjustmentBatchFilledRefreshedAndPosted) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    QWidget *form = nullptr;
    QLineEdit *code = nullptr;
    controls::SuperGrid *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPriceAdjustment(form, code, grid));
    PriceCard card {form, form->findChild<voucherform::ctlVoucher *>()};
    ASSERT_TRUE(card.card);
    // the batch dialog answered by keys: the style chosen by Down, the inputs typed, Return
    auto batch = [&](int styleDowns, const std::vector<std::pair<const char *, QString>> &typed) {
        modals.then([styleDowns, typed](QWidget *m) {
            ASSERT_EQ(m->objectName(), QStringLiteral("BatchFill"));
            QWidget *last = m->findChild<QComboBox *>(QStringLiteral("Style"));
            last->setFocus();
            for (int i = 0; i < styleDowns; ++i) QTest::keyClick(last, Qt::Key_Down);
            for (const auto &[name, t] : typed) {
                auto *e = m->findChild<QLineEdit *>(QString::fromLatin1(name));
                ASSERT_TRUE(e) << name;
                e->setFocus();
                QTest::keyClicks(e, t);
                last = e;
            }
            QTest::keyClick(last, Qt::Key_Return);
        });
        card.press(Qt::Key_B, Qt::ControlModifier);
        settle();
    };
    db::Connection &c = *d.conn;
    auto rows = [&](const QString &sql) {
        QStringList out;
        for (const auto &r : c.query(sql).rows()) {
            QStringList f;
            for (int i = 0; i < r.size(); ++i) f << (i < 2 ? r[i].toString() : QString::number(r[i].toDouble()));
            out << f.join(QLatin1Char(' '));
        }
        return out;
    };
    auto shown = [&] {
        QStringList out;
        for (int r = 1; r <= card.card->rowCount(); ++r)
            out << QStringList{card.card->bodyText(r, QStringLiteral("cInvCode")), card.card->bodyText(r, QStringLiteral("cUnitCode")),
                               QString::number(card.card->bodyText(r, QStringLiteral("iNum")).toDouble()),
                               QString::number(card.card->bodyText(r, QStringLiteral("iCJVACost")).toDouble())}
                       .join(QLatin1Char(' '));
        out.sort();
        return out;
    };
    const QString stock = QStringLiteral(
        "SELECT cInvCode, cWhCode, SUM(COALESCE(iAInQuantity, 0) - COALESCE(iAOutQuantity, 0)), %1 FROM Qv_Subsidiary WHERE cInvCode = '%2' "
        "AND cVouType <> '33' AND cWhCode IN ('06', '07') GROUP BY cInvCode, cWhCode ORDER BY cWhCode");

    card.press(Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_EQ(card.card->VoucherState(), 2) << modals.lastBox().toStdString();
    const QString number = card.card->headerText(QStringLiteral("cCode"));
    // by rate: the planned price 12.5 times 1.1
    batch(2, {{"Rate", QStringLiteral("1.1")}, {"CodeFrom", QStringLiteral("0102003")}, {"CodeTo", QStringLiteral("0102003")}});
    EXPECT_EQ(shown(), rows(stock.arg(QStringLiteral("13.75"), QStringLiteral("0102003")))) << modals.lastBox().toStdString();
    // by a fixed price: its lines replace the rate's
    batch(3, {{"Price", QStringLiteral("46")}, {"CodeFrom", QStringLiteral("0301001")}, {"CodeTo", QStringLiteral("0301001")}});
    const QStringList fixed = rows(stock.arg(QStringLiteral("46"), QStringLiteral("0301001")));
    ASSERT_FALSE(fixed.isEmpty());
    EXPECT_EQ(shown(), fixed) << modals.lastBox().toStdString();
    card.press(Qt::Key_S, Qt::ControlModifier);
    settle();
    ASSERT_EQ(card.card->VoucherState(), 0) << modals.lastBox().toStdString();
    const QString saved = QStringLiteral("SELECT L.cInvCode, L.cUnitCode, L.iNum, L.iCJVACost FROM CostJustVouchs L JOIN CostJustVouch H ON H.ID = L.ID "
                                         "WHERE H.cCode = '%1' ORDER BY L.cUnitCode").arg(number);
    EXPECT_EQ(rows(saved), fixed);

    // a receipt of the item in both price-valued warehouses, then a refresh and a save
    const int year = QDate::currentDate().year();
    for (const char *wh : {"06", "07"})
        testdb::insert(c, "Qv_Subsidiary", {{"cWhCode", wh}, {"cInvCode", "0301001"}, {"iYear", year}, {"iMonth", 12}, {"cVouType", "01"},
                                            {"bRdFlag", 1}, {"iAInQuantity", 7}, {"iAInPrice", 315}, {"dVouDate", QStringLiteral("%1-12-30").arg(year)}});
    const QStringList refreshed = rows(stock.arg(QStringLiteral("46"), QStringLiteral("0301001")));
    ASSERT_NE(refreshed, fixed);
    card.press(Qt::Key_F5);
    settle();
    ASSERT_EQ(card.card->VoucherState(), 1) << modals.lastBox().toStdString();
    EXPECT_EQ(shown(), refreshed);
    card.press(Qt::Key_S, Qt::ControlModifier);
    settle();
    ASSERT_EQ(card.card->VoucherState(), 0) << modals.lastBox().toStdString();
    EXPECT_EQ(rows(saved), refreshed);

    // a second desk changes the first line's price after and saves: this desk's posting, still
    // holding the version it read, is refused and posts nothing
    const auto posted = [&] {
        return testdb::count(c, "Qv_Subsidiary", QStringLiteral("cVouType = '22' AND cVouCode = ?"), {number});
    };
    ASSERT_NO_FATAL_FAILURE(changeOnSecondDesk(number, QStringLiteral("47")));
    modals.then(Modals::clickDefault);
    card.press(Qt::Key_F9);
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Y671.00194"));
    EXPECT_EQ(posted(), 0);
    EXPECT_TRUE(card.card->headerText(QStringLiteral("cAccounter")).isEmpty());

    // standard costing on (the difference taken on the issue side): the voucher read again,
    // refreshed from the stock before the login month, saved and posted
    c.execute(QStringLiteral("UPDATE AccInformation SET cValue = '1' WHERE cSysID = 'Kj' AND cName = 'bRLOrST'"));
    c.execute(QStringLiteral("UPDATE AccInformation SET cValue = '0' WHERE cSysID = 'Kj' AND cName = 'iCyFtMethod'"));
    card.press(Qt::Key_End, Qt::ControlModifier);
    settle();
    ASSERT_EQ(card.card->headerText(QStringLiteral("cCode")), number);
    card.press(Qt::Key_F5);
    settle();
    ASSERT_EQ(card.card->VoucherState(), 1) << modals.lastBox().toStdString();
    // the price after of each item is the highest of its lines: the other desk's 47
    const QStringList before = rows(QString(stock).replace(QStringLiteral("cVouType <> '33'"), QStringLiteral("cVouType <> '33' AND iMonth < 12"))
                                        .arg(QStringLiteral("47"), QStringLiteral("0301001")));
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(shown(), before) << modals.lastBox().toStdString();
    card.press(Qt::Key_S, Qt::ControlModifier);
    settle();
    ASSERT_EQ(card.card->VoucherState(), 0) << modals.lastBox().toStdString();

    // posted: one ledger row a line on the issue side with its split row, the head marked; no
    // change and no delete
    card.press(Qt::Key_F9);
    settle();
    EXPECT_EQ(posted(), before.size()) << modals.lastBox().toStdString();
    EXPECT_EQ(testdb::count(c, "Qv_Subsidiary", QStringLiteral("cVouType = '22' AND cVouCode = ? AND bRdFlag = 0 AND iAOutPrice IS NOT NULL"),
                            {number}),
              before.size());
    EXPECT_EQ(testdb::count(c, "Qv_Subsidiary_STSub",
                            QStringLiteral("iQvSubID IN (SELECT AutoID FROM Qv_Subsidiary WHERE cVouType = '22' AND cVouCode = ?)"), {number}),
              before.size());
    EXPECT_FALSE(card.card->headerText(QStringLiteral("cAccounter")).isEmpty());
    for (Qt::Key k : {Qt::Key_M, Qt::Key_D}) {
        modals.then(Modals::clickDefault);
        card.press(k, Qt::ControlModifier);
        settle();
        EXPECT_EQ(modals.lastBox(), text("Y6.Qv.DORVEL.08018"));
        EXPECT_EQ(card.card->VoucherState(), 0);
    }
    EXPECT_EQ(rows(saved), before);

    // the next voucher of the item starts from the posted price
    card.press(Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_EQ(card.card->VoucherState(), 2) << modals.lastBox().toStdString();
    ASSERT_NO_FATAL_FAILURE(card.type(1, "cInvCode", QStringLiteral("0301001")));
    settle();
    ASSERT_GE(card.card->rowCount(), 1) << modals.lastBox().toStdString();
    for (int r = 1; r <= card.card->rowCount(); ++r) EXPECT_EQ(card.card->bodyText(r, QStringLiteral("iCJVBCost")).toDouble(), 47.0);
    card.press(Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

// The demo's itemized adjustment FXTZ0001 posted from the toolbar in the costing month: its lines
// reach the ledger and the voucher is marked, so the button goes off.
TEST_F(DeskX, ItemizedAdjustmentPostedFromTheToolbar) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    choose("QvFX001001");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString();
    QWidget *form = current();
    clickVisible(form, "tlbFirst");
    settle();
    db::Connection &c = *d.conn;
    ASSERT_EQ(testdb::count(c, "JustInVouchs", "cJVCode = 'FXTZ0001' AND cbAccounter IS NULL"), 2);
    modals.then(Modals::clickDefault);
    clickVisible(form, "tlbAccount");
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Y670.0412"));
    EXPECT_EQ(testdb::count(c, "JustInVouchs", "cJVCode = 'FXTZ0001' AND cbAccounter IS NOT NULL"), 2);
    EXPECT_EQ(testdb::count(c, "Qv_Subsidiary", "cVouCode = 'FXTZ0001' AND iMonth = 12"), 2);
    QAction *post = testui::toolbarButton(form, "tlbAccount");
    EXPECT_TRUE(!post || !post->isEnabled());
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}
} // namespace
// The itemized opening from the Opening group under a real X server, logged in in its start
// month: the filter confirmed, the demo's posting cancelled, a detail amount typed into the
// lower grid's editor (Enter) refusing the posting and typed back (Tab), the posting then stopped
// by the inventory without a cost-item map, all rows split again with the question answered by keyboard, the problems
// of the one unmapped inventory listed in the error report (closed with Escape), and the window
// closed with Ctrl+W.
namespace {

// Opens the menu of a toolbar button by its arrow and picks the entry by keys (Down, Enter).
void chooseFromButtonMenu(QWidget *window, const char *button, const char *entry) {
    QToolButton *b = nullptr;
    for (QToolButton *t : window->findChildren<QToolButton *>(QString::fromLatin1(button)))
        if (t->isVisible()) b = t;
    QAction *action = testui::toolbarButton(window, button);
    ASSERT_TRUE(b ? b->isEnabled() : action && action->isEnabled() && action->menu()) << button;
    bool picked = false;
    const QString want = QString::fromLatin1(entry);
    // the menu runs its own loop: its keys are pressed from a timer once it is up
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        for (int i = 0; i < menu->actions().size() && !(menu->activeAction() && menu->activeAction()->objectName() == want); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        picked = menu->activeAction() && menu->activeAction()->objectName() == want;
        QTest::keyClick(menu, picked ? Qt::Key_Return : Qt::Key_Escape);
    });
    poll.start();
    // a button the toolbar has no room for: its menu from the toolbar's overflow
    if (b) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 4, b->height() / 2));
    else action->menu()->popup(window->mapToGlobal(QPoint(window->width() - 40, 30)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poll.isActive(); }, 5000));
    ASSERT_TRUE(picked) << entry;
}

// Tab until the box's answer button has the focus, then Space.
Modals::Answer answerByKeys(int answer) {
    return [answer](QWidget *m) {
        auto *want = m->findChild<QPushButton *>(QStringLiteral("answer%1").arg(answer));
        ASSERT_TRUE(want);
        // under load the box may be shown before it has the keyboard
        QTest::qWaitFor([m] { return QApplication::focusWidget() && m->isAncestorOf(QApplication::focusWidget()); }, 3000);
        for (int i = 0; i < 6 && QApplication::focusWidget() != want; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), want);
        QTest::keyClick(want, Qt::Key_Space);
    };
}

TEST_F(DeskX, ItemizedOpeningPostedCancelledAndSplitWithItsErrorReport) {
    const int year = QDate::currentDate().year();
    db::Connection &c = *d.conn;
    // the demo's itemized opening is posted, and a posting is cancelled only while no itemized
    // business follows it: the lines of the demo's April transfer and May receipt and its June
    // adjustments are taken away
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_Item WHERE iYear = ? AND iMonth >= 4"), {year});
    c.execute(QStringLiteral("DELETE FROM JustInVouchs WHERE ID IN (SELECT ID FROM JustInVouch WHERE cBusType = '分项调整')"));
    c.execute(QStringLiteral("DELETE FROM JustInVouch WHERE cBusType = '分项调整'"));
    // the itemized opening is posted in its start month, April on the demo
    ASSERT_NO_FATAL_FAILURE(logIn(QDate(year, 4, 30)));
    // the demo costs by warehouse: the warehouse is offered, the department not; the login's year
    QString shownYear;
    bool warehouseOn = false, departmentOn = true;
    modals.then([&](QWidget *m) {
        auto *dlg = qobject_cast<filter::FilterDialog *>(m);
        ASSERT_TRUE(dlg) << m->metaObject()->className();
        ASSERT_TRUE(dlg->valueEdit(QStringLiteral("iYear")) && dlg->valueEdit(QStringLiteral("cWhCode")) && dlg->valueEdit(QStringLiteral("cDepCode")));
        shownYear = dlg->valueEdit(QStringLiteral("iYear"))->text();
        warehouseOn = dlg->valueEdit(QStringLiteral("cWhCode"))->isEnabled();
        departmentOn = dlg->valueEdit(QStringLiteral("cDepCode"))->isEnabled();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    choose("QvFX000101");
    ASSERT_EQ(tabs->count(), 1) << modals.lastBox().toStdString() << modals.unexpected().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shownYear, QString::number(year));
    EXPECT_TRUE(warehouseOn);
    EXPECT_FALSE(departmentOn);
    QWidget *form = current();
    ASSERT_EQ(form->objectName(), QStringLiteral("FrmKovin"));
    auto *up = form->findChild<controls::VouchList *>(QStringLiteral("VouchList1"));
    auto *items = form->findChild<controls::VouchList *>(QStringLiteral("VouchList2"));
    auto *details = form->findChild<controls::VouchList *>(QStringLiteral("VouchList3"));
    ASSERT_TRUE(up && items && details);
    const int rows = testdb::count(c, "Qv_Subsidiary_QC", QStringLiteral("iYear = %1 AND cVouType = '34'").arg(year));
    ASSERT_GT(rows, 1);
    EXPECT_EQ(up->Rows() - 1, std::min(rows, 30));
    ASSERT_EQ(items->Rows() - 1, 3);  // material, labour, overhead
    ASSERT_EQ(details->Rows() - 1, 1);
    const auto posted = [&] {
        return testdb::count(c, "AccInformation_Year", QStringLiteral("cSysID = 'Qv' AND cName = 'IsFxAccount' AND cValue = '1' AND iYear = %1").arg(year));
    };
    // posted: only the cancel is offered, the amounts are locked
    ASSERT_EQ(posted(), 1);
    EXPECT_FALSE(testui::toolbarButton(form, "Account")->isEnabled());
    EXPECT_FALSE(testui::toolbarButton(form, "CostSpit")->isEnabled());
    EXPECT_TRUE(details->ReadOnly());
    modals.then(Modals::pressEnter);
    clickVisible(form, "UnAccount");
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Kovin.00739"));
    EXPECT_EQ(posted(), 0);
    EXPECT_FALSE(details->ReadOnly());

    // a detail amount typed into the lower grid's editor (Enter opens it, Enter commits): the
    // row no longer adds up and the posting is refused; the old amount typed back (Tab commits)
    const auto typeAmount = [&](int row, const QString &t, Qt::Key commit) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        details->setFocus();
        details->setRow(row);
        details->setCol(details->GetColIndex(QStringLiteral("iPrice")));
        QTest::keyClick(details, Qt::Key_Return);
        QLineEdit *ed = details->editorWidget();
        ASSERT_TRUE(ed) << "no editor on the amount";
        ed->selectAll();
        QTest::keyClicks(ed, t);
        QTest::keyClick(ed, commit);
        settle();
    };
    const auto amount = [](controls::VouchList *g, int r, const char *key) {
        return QLocale::c().toDouble(g->TextMatrix(r, g->GetColIndex(QString::fromLatin1(key))).remove(QLatin1Char(',')));
    };
    const double material = amount(details, 1, "iPrice");
    ASSERT_NO_FATAL_FAILURE(typeAmount(1, QString::number(material + 1, 'f', 2), Qt::Key_Return));
    EXPECT_DOUBLE_EQ(amount(details, 1, "iPrice"), material + 1);
    modals.then(Modals::pressEnter);
    clickVisible(form, "Account");
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Y671.00201"));
    EXPECT_EQ(posted(), 0);
    ASSERT_GE(up->Rows(), 2);
    up->setRow(1);
    settle();
    ASSERT_NO_FATAL_FAILURE(typeAmount(1, QString::number(material, 'f', 2), Qt::Key_Tab));
    EXPECT_DOUBLE_EQ(amount(details, 1, "iPrice"), material);
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();

    // the amounts add up again: the posting now stops at the inventory without a cost-item map
    modals.then(Modals::pressEnter);
    clickVisible(form, "Account");
    settle();
    EXPECT_EQ(modals.lastBox(), text("Y6.Qv.Y671.00357"));
    EXPECT_EQ(posted(), 0);

    // every row split again from the maps: the question answered Yes by keys; the unmapped
    // inventory is reported, and the check report lists it
    const QString unmapped =
        c.scalar(QStringLiteral("SELECT MAX(cInvCode) FROM Qv_Subsidiary_QC WHERE iYear = ? AND cVouType = '34'"), {year}).toString();
    const qsizetype before = modals.boxTexts().size();
    modals.then(answerByKeys(messages::AnswerYes)).then(Modals::pressEnter).then(Modals::pressEnter);
    ASSERT_NO_FATAL_FAILURE(chooseFromButtonMenu(form, "CostSpit", "costspitall"));
    settle();
    const QStringList boxes = modals.boxTexts().mid(before);
    ASSERT_EQ(boxes.size(), 3) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes.at(0), text("Y6.Qv.Y671.00204"));
    EXPECT_EQ(boxes.at(1), text("Y6.Qv.Y671.00357"));
    EXPECT_EQ(boxes.at(2), text("Y6.Qv.Y671.00238"));
    EXPECT_GE(testdb::count(c, "kj_tmpresult", "cFuncID = 'Qv_FXQC'"), 1);

    ASSERT_NO_FATAL_FAILURE(chooseFromButtonMenu(form, "CostSpit", "checkreport"));
    QWidget *report = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String("ErrReportWindow") && t->isVisible()) report = t;
        return report != nullptr;
    }));
    auto *list = report->findChild<QTableWidget *>(QStringLiteral("lstErrors"));
    ASSERT_TRUE(list);
    ASSERT_GE(list->rowCount(), 1);
    QStringList messagesShown;
    for (int r = 0; r < list->rowCount(); ++r)
        for (int col = 0; col < list->columnCount(); ++col)
            if (list->item(r, col)) messagesShown << list->item(r, col)->text();
    EXPECT_TRUE(messagesShown.join(QLatin1Char('|')).contains(unmapped)) << messagesShown.join(QLatin1Char('|')).toStdString();
    report->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(report));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : report, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !report->isVisible(); }, 2000));

    closeTab();
    EXPECT_EQ(tabs->count(), 0);
    modals.forgetPending();  // the window closed without asking
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}

} // namespace

// Inventory accounts sent by the XML import (as `costing import --kind inventory-accounts` sends
// them) are added, edited or refused one by one, and the inventory-account window then shows
// what was stored.
TEST_F(DeskX, InventoryAccountsImportedThenShownInTheirWindow) {
    const int year = QDate::currentDate().year();
    const QDate day = desk::proposedLoginDate(std::shared_ptr<db::Connection>(d.conn.get(), [](db::Connection *) {}), QStringLiteral("001"),
                                              year, QDate::currentDate());
    ASSERT_NO_FATAL_FAILURE(logIn());
    {
        const QString xml = QStringLiteral("<zkinterface roottag=\"r\" docid=\"d1\" proc=\"edit\">"
                                           "<r><cWhCode>06</cWhCode><cInvHead>140301</cInvHead></r>"
                                           "<r><cInvCCode>0101</cInvCCode><cInvHead>140302</cInvHead></r>"
                                           "<r><cWhCode>06</cWhCode><cInvHead>1403</cInvHead></r></zkinterface>");
        QString reply;
        ASSERT_NO_FATAL_FAILURE(importByXml(QStringLiteral("ClsInvSubject"), xml, day, reply));
        EXPECT_EQ(reply.count(QStringLiteral("succeed=\"0\"")), 2) << reply.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("存货科目编码不合法。"))) << reply.toStdString();
    }
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = '06' AND cInvHead = '140301'")), 1);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Qv_HeadSet"), QStringLiteral("cInvCCode = '0101' AND iYear = ?"), {year}), 1) << "edited, not added";

    choose("Qv010301");
    ASSERT_EQ(tabs->count(), 1);
    QWidget *head = current();
    auto *grid = head->findChild<controls::VouchList *>(QStringLiteral("Grid"));
    ASSERT_TRUE(grid);
    const int cls = grid->GetColIndex(QStringLiteral("cInvCCode"));
    const int wh = grid->GetColIndex(QStringLiteral("cWhCode"));
    const int acc = grid->GetColIndex(QStringLiteral("cInvHead"));
    ASSERT_GE(cls, 0);
    ASSERT_GE(wh, 0);
    ASSERT_GE(acc, 0);
    QString edited, added;
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->TextMatrix(r, cls) == QStringLiteral("0101")) edited = grid->TextMatrix(r, acc);
        if (grid->TextMatrix(r, wh) == QStringLiteral("06")) added = grid->TextMatrix(r, acc);
    }
    EXPECT_EQ(edited, QStringLiteral("140302")) << "the edited class row";
    EXPECT_EQ(added, QStringLiteral("140301")) << "the added warehouse row, not the refused edit";
    EXPECT_TRUE(modals.unexpected().isEmpty()) << modals.unexpected().join(QLatin1Char('\n')).toStdString();
}
