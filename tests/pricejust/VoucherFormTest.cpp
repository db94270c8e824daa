// The voucher form on the price-adjustment service, as a clerk uses it: the toolbar's keys, the
// boxes at either end, the template list, preview and output.
#include "ScriptedAnswers.h"
#include "TallowFixture.h"
#include "ZipEntry.h"

#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "reports/GridPrintService.h"
#include "voucherform/VoucherFormHost.h"
#include "voucherform/ctlVoucher.h"

#include <QComboBox>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tallowtest;
using messages::ScriptedResponder;

namespace {

class VoucherForm : public Harness {
protected:
    void SetUp() override {
        Harness::SetUp();
        form = std::make_unique<voucherform::VoucherFormHost>(std::move(service), login, conn, QStringLiteral("22"));
        QString error;
        ASSERT_TRUE(form->Open(error)) << error.toStdString();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->voucher()->grid()->setFocus();
    }
    // A key pressed in the lines, the form active again after a box or a dialog.
    void press(QKeyCombination key) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->voucher()->grid()->setFocus();
        QTest::keyClick(form->voucher()->grid(), key.key(), key.keyboardModifiers());
    }
    QString code() const { return form->voucher()->headerText(QStringLiteral("cCode")); }

    std::unique_ptr<voucherform::VoucherFormHost> form;
};

TEST_F(VoucherForm, OpensOnTheLastVoucherAndWalksByKeys) {
    EXPECT_EQ(form->windowTitle(), msg("Y6.Qv.DORVEL.08474"));
    EXPECT_EQ(code(), "0000000005");
    EXPECT_EQ(form->voucher()->rowCount(), 2);
    EXPECT_EQ(form->voucher()->grid()->TextMatrix(1, 3), "钢板");
    ScriptedResponder answers;
    press(Qt::Key_PageDown);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.08606"));
    EXPECT_EQ(code(), "0000000005");
    press(Qt::Key_PageUp);
    EXPECT_EQ(code(), "O'Neil 50%_a");
    press(Qt::CTRL | Qt::Key_Home);
    EXPECT_EQ(code(), "0000000001");
    press(Qt::Key_PageUp);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.08602"));
    EXPECT_EQ(code(), "0000000001");
    press(Qt::CTRL | Qt::Key_End);
    EXPECT_EQ(code(), "0000000005");
    EXPECT_EQ(answers.shown().size(), 2);
}

TEST_F(VoucherForm, TheTemplateListSwitchesTheLayout) {
    QComboBox *list = form->templates();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(form->templateId(), 5101);
    EXPECT_EQ(form->voucher()->grid()->Cols(), 11);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(form->templateId(), 5103);
    EXPECT_EQ(form->voucher()->grid()->Cols(), 3);
    EXPECT_EQ(form->voucher()->grid()->TextMatrix(2, 2), "10");  // the second line's adjustment
    EXPECT_EQ(code(), "0000000005");
}

TEST_F(VoucherForm, PreviewAndOutputShowTheVoucherByThePrintTemplate) {
    int previews = 0;
    QObject::connect(form.get(), &voucherform::VoucherFormHost::previewShown, [&](QWidget *dlg) {
        ++previews;
        QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog *>(dlg)->reject(); });
    });
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    EXPECT_EQ(previews, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.xlsx"));
    reports::GridPrintService::setFileChooser([&](const QString &) { return path; });
    ScriptedResponder answers;
    press(Qt::CTRL | Qt::Key_E);
    EXPECT_TRUE(answers.shown().isEmpty()) << answers.lastText().toStdString();
    reports::GridPrintService::setFileChooser({});
    const QString strings = QString::fromUtf8(testzip::zipEntry(path, "xl/sharedStrings.xml"));
    for (const char *shown : {"价格调整单", "0000000005", "钢板", "毛巾", "计划价库", "调整金额"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(strings.contains(QStringLiteral("规格型号"))) << "the entry template's column";
}

} // namespace
