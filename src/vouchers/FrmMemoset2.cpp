/*
 * Lets the user choose, for each document type, the fields that make up a digest and their order.
 * SuperGrid1 lists the types, CtlSelList1 the fields on offer and SuperGrid2 the chosen ones,
 * below a header in row 0. Entering another type runs typeChanged, which saves the choice under
 * the type being left and loads that of the new one. CmdEnter_Click saves the type still current,
 * so until one of the two happens a choice lives in SuperGrid2 alone. previousRow_ tells which
 * type SuperGrid2 belongs to, and filling_ keeps row events out while the type list is built.
 */
#include "vouchers/FrmMemoset2.h"

#include "common/ErrorBox.h"
#include "common/ErrorText.h"
#include "common/Session.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/ZkLists.h"
#include "host/ComponentFactory.h"
#include "messages/MessageService.h"
#include "suite/BusinessComponents.h"
#include "vouchers/VoucherFind.h"

#include <QApplication>
#include <QKeyEvent>

namespace ledgerwick {

namespace {
using messages::ms;
using messages::text;

// Divides the given measures by 15 in whole numbers to get pixels: a width of 2370 becomes 158,
// and 800 becomes 53.
template <class W>
W *msPlace(QWidget *parent, W *w, const char *name, int left, int top, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left / 15, top / 15, width / 15, height / 15);
    Q_UNUSED(parent);
    return w;
}
} // namespace

FrmMemoset2::FrmMemoset2(QWidget *parent) : ComponentForm(QStringLiteral("FrmMemoset2"), parent) {
    setModal(true);
    setFixedSize(8370 / 15, 6645 / 15);
    SuperGrid1 = msPlace(this, new controls::SuperGrid(this), "SuperGrid1", 0, 285, 2370, 5715);
    Label1 = msPlace(this, new controls::ZkLabel(this), "Label1", 2505, 0, 1650, 345);
    CtlSelList1 = msPlace(this, new controls::ZkListView(this), "CtlSelList1", 2550, 285, 2205, 5745);
    CmdAdd = msPlace(this, new controls::ZkCommandButton(this), "CmdAdd", 4875, 1425, 800, 300);
    CmdDelete = msPlace(this, new controls::ZkCommandButton(this), "CmdDelete", 4875, 2220, 800, 300);
    CmdSelAll = msPlace(this, new controls::ZkCommandButton(this), "CmdSelAll", 4875, 3030, 800, 300);
    CmdDelAll = msPlace(this, new controls::ZkCommandButton(this), "CmdDelAll", 4875, 3735, 800, 300);
    SuperGrid2 = msPlace(this, new controls::SuperGrid(this), "SuperGrid2", 5745, 315, 2490, 5730);
    CmdEnter = msPlace(this, new controls::ZkCommandButton(this), "CmdEnter", 4680, 6150, 1125, 300);
    cmdCancel = msPlace(this, new controls::ZkCommandButton(this), "cmdCancel", 5880, 6150, 1125, 300);
    CmdHelp = msPlace(this, new controls::ZkCommandButton(this), "CmdHelp", 7080, 6150, 1125, 300);
    Label1->setText(QString::fromUtf8("摘要内容"));
    CmdAdd->setText(QString::fromUtf8("增加"));
    CmdDelete->setText(QString::fromUtf8("删除"));
    CmdSelAll->setText(QString::fromUtf8("全选"));
    CmdDelAll->setText(QString::fromUtf8("全消"));
    CmdEnter->setText(QString::fromUtf8("确定"));
    cmdCancel->setText(QString::fromUtf8("取消"));
    CmdHelp->setText(QString::fromUtf8("帮助"));
    for (controls::SuperGrid *g : {SuperGrid1, SuperGrid2}) {
        g->setLocked(true);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    CmdEnter->setDefault(true);
    ConnectCommand(this, CmdAdd, &QPushButton::clicked, &FrmMemoset2::CmdAdd_Click);
    ConnectCommand(this, CmdDelete, &QPushButton::clicked, &FrmMemoset2::CmdDelete_Click);
    ConnectCommand(this, CmdSelAll, &QPushButton::clicked, &FrmMemoset2::CmdSelAll_Click);
    ConnectCommand(this, CmdDelAll, &QPushButton::clicked, &FrmMemoset2::cutChosen);
    connect(CmdEnter, &QPushButton::clicked, this, &FrmMemoset2::CmdEnter_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    // Help goes the way of the F1 key: the form is sent the key press a user would make.
    connect(CmdHelp, &QPushButton::clicked, this, [this] {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(this, &f1);
    });
    // Errors are caught here because an exception must not pass out of a Qt slot.
    connect(SuperGrid1, &controls::SuperGrid::EnterRow, this, [this](int row) {
        if (filling_) return;
        try {
            typeChanged(row);
        } catch (const std::exception &e) {
            ShowErrorBox(e, this);
        }
    });
}

void FrmMemoset2::Form_Load() {
    ms().ApplyFormResource(this, QStringLiteral("Y6.Qv.dorvel.FrmMemoset2"));
    SetCaption(text("Y6.Qv.dorvel.FrmMemoset2"));
    FillDocTypes();
    if (ms().language() == QLatin1String("en-US")) {
        SuperGrid1->setRow(SuperGrid1->Rows() - 2);
        SuperGrid1->setRow(SuperGrid1->Rows() - 1);
    }
}

void FrmMemoset2::FillDocTypes() {
    setProperty("HelpContextID", 14040100);
    Session &s = session();
    const bool commercial = s.option(QStringLiteral("Vx"), QStringLiteral("cSysVersion")) == QString::fromUtf8("商业");
    const bool assmble = s.gAccountVO && s.gAccountVO->Assmble;
    const bool trans = s.gAccountVO && s.gAccountVO->Trans;
    const QList<vfind::DocTypeRow> types = vfind::DigestDocTypes(commercial, assmble, trans);
    // Row changes made while the list is built must not reach typeChanged, which would save
    // SuperGrid2 under a type the user never left.
    filling_ = true;
    SuperGrid1->setCols(2);
    SuperGrid1->setRows(1 + int(types.size()));
    SuperGrid1->setColWidth(0, 10);
    SuperGrid1->setColWidth(1, 2000);
    SuperGrid1->setTextMatrix(0, 0, QString());
    SuperGrid1->setTextMatrix(0, 1, text("Y6.Qv.DORVEL.00161"));
    for (int i = 0; i < types.size(); ++i) {
        SuperGrid1->setTextMatrix(i + 1, 0, types[i].code);
        SuperGrid1->setTextMatrix(i + 1, 1, types[i].caption);
    }
    SuperGrid1->setRow(1);
    filling_ = false;
    // Row 1 counts as the type on show, while the load below asks for 01. The two agree as long as
    // DigestDocTypes puts 01 first; otherwise the fields of 01 would be saved under another type.
    previousRow_ = 1;
    CtlSelList1->Clear();
    SuperGrid2->setCols(3);
    SuperGrid2->setRows(1);
    SuperGrid2->setColWidth(0, 500);
    SuperGrid2->setColWidth(1, 2500);
    SuperGrid2->setColWidth(2, 0);
    SuperGrid2->setTextMatrix(0, 1, text("Y6.Qv.DORVEL.00898"));
    FillFieldList();
    LoadDigestFields(QStringLiteral("01"));
}

// The offer is the captions of the fixed keys, followed by the items HeadUserItems reads from the
// database on each call.
void FrmMemoset2::fillOffered(const QStringList &keys) {
    CtlSelList1->Clear();
    for (const QString &k : keys) CtlSelList1->AddItem(ms().GetText(k));
    for (const vfind::UserItem &item : vfind::HeadUserItems(session().db())) CtlSelList1->AddItem(vfind::UserItemText(item));
}

void FrmMemoset2::FillFieldList() { fillOffered(vfind::OfferedKeys(QStringLiteral("01"))); }
void FrmMemoset2::FillReserveFieldList() { fillOffered(vfind::OfferedKeys(QStringLiteral("47"))); }

bool FrmMemoset2::IsFieldChosen(const QString &caption) const {
    for (int r = 1; r < SuperGrid2->Rows(); ++r)
        if (SuperGrid2->TextMatrix(r, 1) == caption) return true;
    return false;
}

// The row order is the order of the fields in the digest, and SaveDigestFields passes on exactly
// this list.
QStringList FrmMemoset2::chosen() const {
    QStringList out;
    for (int r = 1; r < SuperGrid2->Rows(); ++r) out << SuperGrid2->TextMatrix(r, 1);
    return out;
}

// Rows() counts the header, so it is also the index of the new row: with two fields chosen it is
// 3, and the new caption goes to row 3 with the number 3.
void FrmMemoset2::addChosen(const QString &caption) {
    const int r = SuperGrid2->Rows();
    SuperGrid2->setRows(r + 1);
    SuperGrid2->setRow(r);
    SuperGrid2->setTextMatrix(r, 0, QString::number(r));
    SuperGrid2->setTextMatrix(r, 1, caption);
}

void FrmMemoset2::cutChosen() { SuperGrid2->setRows(1); }

void FrmMemoset2::CmdAdd_Click() {
    const QString caption = CtlSelList1->SelectedText();
    if (caption.isEmpty() || IsFieldChosen(caption)) return;
    addChosen(caption);
}

void FrmMemoset2::CmdDelete_Click() {
    const int row = SuperGrid2->Row();
    if (row < 1 || row >= SuperGrid2->Rows()) return;
    // The list is rebuilt rather than one row cut, so that the numbers in column 0 stay without
    // gaps. Row r holds entry r - 1. Deleting row 2 of four leaves the cursor on row 2; deleting
    // row 4 moves it to row 3; deleting the last one left puts it on the header.
    const QStringList rest = [&] {
        QStringList l = chosen();
        l.removeAt(row - 1);
        return l;
    }();
    cutChosen();
    for (const QString &c : rest) addChosen(c);
    SuperGrid2->setRow(std::min(row, SuperGrid2->Rows() - 1));
}

// Replaces the choice with the whole offer in its order. Clearing first keeps fields already
// chosen from appearing twice; ItemText counts from 1.
void FrmMemoset2::CmdSelAll_Click() {
    cutChosen();
    for (int i = 1; i <= CtlSelList1->Count(); ++i) addChosen(CtlSelList1->ItemText(i));
}

void FrmMemoset2::typeChanged(int row) {
    if (row < 1 || row >= SuperGrid1->Rows() || row == previousRow_) return;
    const QString code = SuperGrid1->TextMatrix(row, 0);
    if (code == QLatin1String("47")) FillReserveFieldList();
    else FillFieldList();
    // The save reads SuperGrid2, so it has to come before cutChosen, and it needs previousRow_
    // still pointing at the type being left. Changing the offered list above does not touch the
    // chosen rows.
    SaveDigestFields(SuperGrid1->TextMatrix(previousRow_, 0));
    cutChosen();
    LoadDigestFields(code);
    previousRow_ = row;
}

void FrmMemoset2::SaveDigestFields(const QString &code) {
    // The error ends here, so a failed save does not stop typeChanged from going on to the new
    // type.
    try {
        vfind::SaveDigestFields(session().db(), code, chosen(), ms().language());
    } catch (const std::exception &e) {
        // the type keeps its stored rows; the reason follows the message
        ms().ShowBox(text("Y6.Qv.DORVEL.02895") + QStringLiteral("\r\n") + ErrorText(e), messages::IconInfo, text("Y6.Qv.DORVEL.00070"),
                     this);
    }
}

void FrmMemoset2::LoadDigestFields(const QString &code) {
    const QStringList captions = vfind::LoadDigestFields(session().db(), code);
    cutChosen();
    // A type with no stored fields leaves SuperGrid2 with just its header, and its offered list is
    // filled again.
    if (captions.isEmpty()) {
        if (code == QLatin1String("47")) FillReserveFieldList();
        else FillFieldList();
        return;
    }
    for (const QString &c : captions) addChosen(c);
}

void FrmMemoset2::CmdEnter_Click() {
    // Both buttons stay off while the save runs and are switched on again on either way out.
    CmdEnter->setEnabled(false);
    cmdCancel->setEnabled(false);
    try {
        const QString code = SuperGrid1->TextMatrix(SuperGrid1->Row(), 0);
        // The header row has an empty code, so nothing is saved when the cursor stands there.
        if (code.size() > 1) SaveDigestFields(code);
        CmdEnter->setEnabled(true);
        cmdCancel->setEnabled(true);
        close();
    } catch (const std::exception &e) {
        CmdEnter->setEnabled(true);
        cmdCancel->setEnabled(true);
        ms().ShowBox(QStringLiteral("FrmMemoSet:CmdEnter_Click\r\n") + ErrorText(e), messages::IconError, QString(), this);
    }
}

} // namespace ledgerwick
