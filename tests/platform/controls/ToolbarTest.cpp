/*
 * Checks two toolbars that work as a pair. InitToolbar fills the plain one with the buttons of a
 * named definition, and the wrapper offers the same keys as QActions on a real bar. A press on the
 * wrapper comes out as its Click signal, and the size button's new value is written back to the
 * plain button. Enabled and visible states go the other way, and the test reads them after
 * RefreshState. The last test covers captions, which title a window and can be searched for by
 * text.
 */
#include "TestDb.h"

#include "controls/SmallControls.h"
#include "controls/Toolbar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;

TEST(Toolbars, WrapperBuildsThePlainToolbarAndForwardsClicksByKey) {
    QWidget window;
    auto *plain = new PlainToolbar(&window);
    auto *wrapper = new ZkToolbar(&window);
    auto d = testdb::fresh();
    std::shared_ptr<db::Connection> conn(d.connect());
    auto *connBefore = conn.get();
    std::shared_ptr<QObject> login = std::make_shared<QObject>();
    auto *loginBefore = login.get();
    QVariantMap dict;

    // Only the definition id differs between these two calls, so an unknown id alone makes
    // InitToolbar return false.
    EXPECT_FALSE(wrapper->InitToolbar(plain, conn, login, QStringLiteral("NoSuchBar"), QStringLiteral("Qv"), dict));
    ASSERT_TRUE(wrapper->InitToolbar(plain, conn, login, QStringLiteral("Qv_InvAccount_Wj"), QStringLiteral("Qv"), dict));
    EXPECT_EQ(conn.get(), connBefore);
    EXPECT_EQ(login.get(), loginBefore);
    for (const char *k : {"Add", "Delete", "Save", "Find", "Print", "OutPut", "column", "Help", "Exit", "tlbSize"})
        EXPECT_NE(plain->Button(QString::fromLatin1(k)), nullptr) << k;
    EXPECT_EQ(plain->Button(QStringLiteral("add")), nullptr);  // keys compare with case
    // Menu keys are found in any case, unlike button keys: the action triggered further down is
    // named in lower case.
    ASSERT_NE(plain->Button(QStringLiteral("Print"))->Menu(QStringLiteral("TLBMENUPREVIEWV11")), nullptr);
    // A second call on the same pair replaces the buttons instead of adding to them, so Save is
    // gone.
    ASSERT_TRUE(wrapper->InitToolbar(plain, conn, login, QStringLiteral("Qv_ContraAccount_Wj"), QStringLiteral("Qv"), dict));
    EXPECT_EQ(plain->Button(QStringLiteral("Save")), nullptr);
    EXPECT_EQ(plain->Count(), 9);

    auto business = std::make_shared<int>(7);
    wrapper->setBusiness(business);
    EXPECT_EQ(wrapper->Business(), business);

    QStringList clicks;
    // kind is 0 for a button and 1 for a menu entry. A button leaves the menu key empty, so Add is
    // recorded as "0:Add:".
    QObject::connect(wrapper, &ZkToolbar::Click, [&](int kind, const QString &b, const QString &m) {
        clicks << QStringLiteral("%1:%2:%3").arg(kind).arg(b, m);
    });
    // Connected before the wrapper is pressed, yet the final list holds only the two direct calls
    // on the plain toolbar: wrapper presses do not raise these signals.
    QStringList plainClicks;
    QObject::connect(plain, &PlainToolbar::ButtonClick, [&](ToolButton *b) { plainClicks << b->Key(); });
    QObject::connect(plain, &PlainToolbar::ButtonMenuClick, [&](ButtonMenu *m) { plainClicks << m->Key(); });

    window.show();
    QAction *add = wrapper->bar()->findChild<QAction *>(QStringLiteral("Add"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(wrapper->bar()->widgetForAction(add), Qt::LeftButton);
    QAction *size = wrapper->bar()->findChild<QAction *>(QStringLiteral("tlbSize"));
    size->trigger();
    EXPECT_EQ(plain->Button(QStringLiteral("tlbSize"))->Value(), 1);  // the window reads the plain button
    QAction *print = wrapper->bar()->findChild<QAction *>(QStringLiteral("Print"));
    print->menu()->findChild<QAction *>(QStringLiteral("tlbmenupreviewv11"))->trigger();
    EXPECT_EQ(clicks, (QStringList{"0:Add:", "0:tlbSize:", "1:Print:tlbmenupreviewv11"}));

    // State set on the plain toolbar shows in the wrapper.
    plain->Button(QStringLiteral("Delete"))->setEnabled(false);
    plain->Button(QStringLiteral("Exit"))->setVisible(false);
    wrapper->RefreshState();
    EXPECT_FALSE(wrapper->bar()->findChild<QAction *>(QStringLiteral("Delete"))->isEnabled());
    EXPECT_FALSE(wrapper->bar()->findChild<QAction *>(QStringLiteral("Exit"))->isVisible());

    EXPECT_TRUE(plain->clickButton(QStringLiteral("Add")));
    // Delete was disabled above, so the click is refused and adds nothing to plainClicks.
    EXPECT_FALSE(plain->clickButton(QStringLiteral("Delete")));
    EXPECT_TRUE(plain->clickMenu(QStringLiteral("Print"), QStringLiteral("tlbmenuprintv11")));
    EXPECT_EQ(plainClicks, (QStringList{"Add", "tlbmenuprintv11"}));
}

TEST(Toolbars, EveryDefinitionBuildsWithCatalogueCaptions) {
    const QStringList ids = {"Qv_InvAccount_Wj", "Qv_ContraAccount_Wj", "Qv_BeginBalance_Wj", "Qv_VoucherChoose_Wj",
                             "Qv_GeneratVoucher_Wj", "Qv_InstallReceive_Wj", "Qv_CollecteInstal_Wj",
                             "Qv_InstallReceiveSum_Wj", "Qv_CollecteInstalSum_Wj", "Qv_SummaryBegin_Wj",
                             "Qv_ProjectAdjust", "Qv_ProjectBeginning"};
    PlainToolbar plain;
    ZkToolbar wrapper;
    // Both pointers stay empty, so every definition has to build without a connection or a login.
    std::shared_ptr<db::Connection> conn;
    std::shared_ptr<QObject> login;
    QVariantMap dict;
    for (const QString &id : ids) {
        ASSERT_TRUE(wrapper.InitToolbar(&plain, conn, login, id, QStringLiteral("Qv"), dict)) << id.toStdString();
        for (ToolButton *b : plain.Buttons()) {
            // Only the prefix is tested; an empty caption passes.
            EXPECT_FALSE(b->Caption().startsWith(QStringLiteral("Y6."))) << b->Key().toStdString();
            for (ButtonMenu *m : b->ButtonMenus()) EXPECT_FALSE(m->Text().startsWith(QStringLiteral("Y6."))) << m->Key().toStdString();
        }
        if (id == QLatin1String("Qv_ProjectAdjust")) {
            // the copy commands hang under tlbCopy; the line and size buttons are hidden
            ASSERT_NE(plain.Button(QStringLiteral("tlbCopy")), nullptr);
            EXPECT_NE(plain.Button(QStringLiteral("tlbCopy"))->Menu(QStringLiteral("tlbAddCopyAll")), nullptr);
            EXPECT_EQ(plain.Button(QStringLiteral("tlbAdd"))->Menu(QStringLiteral("tlbAddCopyH")), nullptr);
            // Hidden is not the same as absent: these buttons are still found by key, while a
            // button missing from the definition gives nullptr.
            for (const char *hidden : {"tlbAddLine", "tlbAddLine2", "tlbSize"})
                EXPECT_FALSE(plain.Button(QString::fromLatin1(hidden))->Visible()) << hidden;
        }
        if (id == QLatin1String("Qv_SummaryBegin_Wj")) {
            ASSERT_NE(plain.Button(QStringLiteral("Save")), nullptr);
            EXPECT_FALSE(plain.Button(QStringLiteral("Save"))->Visible());
        }
    }
    // The bar still holds the last id of the list, Qv_ProjectBeginning, so these checks depend on
    // that id staying last.
    ASSERT_NE(plain.Button(QStringLiteral("CostSpit")), nullptr);
    EXPECT_NE(plain.Button(QStringLiteral("CostSpit"))->Menu(QStringLiteral("checkreport")), nullptr);
}

TEST(Toolbars, CaptionManagerTitlesItsWindow) {
    QWidget w;
    ZkFrmCaption cap(&w);
    cap.setCaption(QStringLiteral("存货科目"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("存货科目"));
    // The search returns the caption object itself, or nullptr when no caption has that text.
    EXPECT_EQ(ZkFrmCaption::find(QStringLiteral("存货科目")), &cap);
    EXPECT_EQ(ZkFrmCaption::find(QStringLiteral("生成凭证")), nullptr);
}
