/*
 * Runs a modal search dialog that finds a row in a set-up grid from the codes typed into its boxes
 * and moves the grid's cursor there. LoadFrame builds fresh controls, has LayoutFrame arrange them
 * for one of five kinds of set-up, and then blocks until the dialog closes. LayoutFrame leaves the
 * kind in strFindKind, which the focus, key, look-up and search code branch on, so it must run
 * before any of them. OK checks the typed codes first, then compares either the grid cells
 * directly or the matching database rows with the grid; a hit selects the row and accepts the
 * dialog.
 */
#include "setup/frmOppHeadFind.h"
#include "setup/HeadFindStore.h"

#include "common/CommandFrame.h"
#include "common/ErrorBox.h"

#include "common/modLookup.h"
#include "common/modRef.h"
#include "common/modRights.h"
#include "common/Session.h"
#include "controls/SmallControls.h"
#include "controls/VouchList.h"
#include "db/DatabaseHelper.h"
#include "db/DbError.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "reference/ReferenceDialog.h"
#include "reference/RefEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QSet>
#include <QStyle>

#include <cmath>

namespace ledgerwick {

namespace {

// LayoutFrame stores one of these in strFindKind and the other methods compare against the same
// constants, so a new kind needs a branch in the layout, in cmdOk_Click and its search, and in
// cmdRefInv_Click.
const QString kStock = QStringLiteral("存货科目");
const QString kSettle = QStringLiteral("结算科目");
const QString kPayable = QStringLiteral("应付科目");
const QString kTax = QStringLiteral("税金科目");
const QString kFreight = QStringLiteral("运费科目");

// 15 twips to a pixel at 96 dpi.
int px(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

QString msg(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// Column titles of a pick list, from the catalogue.
QStringList titles(const char *codeKey, const char *nameKey) { return {msg(codeKey), msg(nameKey)}; }

// wireBox, runPick and runLedgerRef have a parameter with this name, which hides the function
// inside them; a message shown from there has to go through MessageService directly, as runPick
// does.
void box(const char *key) { messages::MessageService::instance().ShowBox(msg(key), messages::OkOnly); }

// A number as the layouts read an option: anything that is not a number counts as 0.
double optionNumber(const QString &text) {
    // Blanks around the number are ignored, so " 1 " gives 1. An empty option gives 0, and since
    // the callers test for 1, a missing setting selects the layout by single item or vendor and
    // not the one by class.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Fixed positions of the rows as loaded, in twips inside the frame.
struct RowGeom {
    int labelTop, labelWidth, fieldTop, fieldLeft, fieldWidth;
};
// The index is the row on the form from top to bottom, not the index of a box. Rows 0, 1, 3 and 4
// belong to Text2(0) to Text2(3), row 2 to Txtinvcode, row 5 to TxtFQSKhead and row 6 to
// TxtWTDXhead. Row 2, for example, puts its label at 765 / 15 = 51 pixels and its field at 720 /
// 15 = 48.
const RowGeom kRows[7] = {
    {120, 720, 120, 2040, 1950}, {435, 720, 435, 2010, 1950}, {765, 1290, 720, 2010, 1950}, {1110, 720, 1095, 2010, 1950},
    {1425, 720, 1440, 2010, 1950}, {1755, 1950, 1740, 2010, 1965}, {2040, 1830, 2040, 2010, 1950},
};
constexpr int kFieldHeight = 300;
constexpr int kRefLeft = 4050;
constexpr int kRefSize = 252;
constexpr int kOkWidth = 972;
constexpr int kOkHeight = 372;

QIcon refIcon() { return QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView); }

} // namespace

// Splits an object name of the form base(index), the way the control arrays are named here.
// "cmdRefInv(2)" gives "cmdRefInv" and index 2, while "Txtinvcode" comes back whole with index -1.
// A null control gives an empty name, so callers may pass a missing focus widget, and index may be
// null when only the base is wanted.
QString controlBaseName(const QObject *control, int *index) {
    if (index) *index = -1;
    if (!control) return {};
    const QString name = control->objectName();
    const int open = name.indexOf(QLatin1Char('('));
    if (open < 0 || !name.endsWith(QLatin1Char(')'))) return name;
    if (index) *index = name.mid(open + 1, name.size() - open - 2).toInt();
    return name.left(open);
}

// The dialog has no parent to own it. The QPointer turns null if the dialog is destroyed
// elsewhere, and the next call then builds a new one; for that reason callers should ask for the
// instance each time and not keep the reference.
frmOppHeadFind &frmOppHeadFind::Instance() {
    static QPointer<frmOppHeadFind> shared;
    if (!shared) shared = new frmOppHeadFind();
    return *shared;
}

// Only the window itself is set up here. The boxes and buttons do not exist until Form_Load has
// called buildControls, so nothing may touch them before that.
frmOppHeadFind::frmOppHeadFind(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOppHeadFind"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    captionMgr_ = new controls::ZkFrmCaption(this);
}

// ---- load and unload ------------------------------------------------------------------------

void frmOppHeadFind::buildControls() {
    // Deleting the body also deletes every label, box and button under it, together with their
    // connections. The arrays are cleared straight after so that they hold no pointers to dead
    // widgets, and the single members are assigned again further down.
    delete body_;  // the window of the last use; none of its handlers is running now
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    Label1.fill(nullptr, 5);
    Text2.fill(nullptr, 4);
    cmdRefInv.fill(nullptr, 4);
    cmdOk.fill(nullptr, 2);

    setWindowTitle(msg("Y6.Qv.dorvel.frmOppHeadFind"));
    captionMgr_->setCaption(windowTitle());
    // A starting size only, 4620 by 3780 twips or 308 by 252 pixels. LayoutFrame replaces both
    // values with the size for the kind being shown.
    outerW_ = 4620;
    outerH_ = 3780;
    setFixedSize(px(outerW_), px(outerH_));
    body_->setGeometry(0, 0, px(outerW_), px(outerH_));

    fraInvHead = new QFrame(body_);
    fraInvHead->setObjectName(QStringLiteral("fraInvHead"));
    fraInvHead->setGeometry(px(75), px(1275), px(4485), px(2385));
    fraInvHead->setFrameShape(QFrame::Box);
    fraInvHead->hide();

    auto label = [&](const QString &name, const QString &caption, int row) {
        auto *l = new controls::ZkLabel(fraInvHead);
        l->setObjectName(name);
        l->setCaption(caption);
        l->setGeometry(px(120), px(kRows[row].labelTop), px(kRows[row].labelWidth), px(180));
        return l;
    };
    auto field = [&](const QString &name, int row) {
        auto *f = new reference::RefEdit(fraInvHead);
        f->setObjectName(name);
        f->setBadstr(reference::RefEdit::defaultBadstr());
        f->setGeometry(px(kRows[row].fieldLeft), px(kRows[row].fieldTop), px(kRows[row].fieldWidth), px(kFieldHeight));
        return f;
    };
    // Look-up buttons start hidden and are shown as their box gains the focus. Those made without
    // a tab stop still take the focus on a click, which the LostFocus handler in wireBox relies on
    // to recognise a move from the box to its button.
    auto refButton = [&](const QString &name, int row, bool tabStop) {
        auto *b = new controls::ZkCommandButton(fraInvHead);
        b->setObjectName(name);
        b->setGeometry(px(kRefLeft), px(kRows[row].fieldTop) + 1, px(kRefSize), px(kRefSize));
        b->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        b->hide();
        return b;
    };
    const QString diff = msg("Y6.Qv.dorvel.frmOppHeadFind.Label1(4)");
    const int arrayRow[4] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        // Label1 counts from 1 and Text2 from 0, so Label1[i + 1] stands beside Text2[i] and
        // Label1[0] stays null. All four start with one caption; LayoutFrame sets new ones for
        // labels 1 to 3 in kinds 4, 5 and 7 and for labels 1 and 2 in kind 6.
        Label1[i + 1] = label(QStringLiteral("Label1(%1)").arg(i + 1), diff, arrayRow[i]);
        Text2[i] = field(QStringLiteral("Text2(%1)").arg(i), arrayRow[i]);
        cmdRefInv[i] = refButton(QStringLiteral("cmdRefInv(%1)").arg(i), arrayRow[i], false);
    }
    label5 = label(QStringLiteral("label5"), msg("Y6.Qv.dorvel.frmOppHeadFind.label5"), 2);
    Txtinvcode = field(QStringLiteral("Txtinvcode"), 2);
    CmdInvCode = refButton(QStringLiteral("CmdInvCode"), 2, true);
    Label3 = label(QStringLiteral("Label3"), msg("Y6.Qv.dorvel.frmOppHeadFind.Label3"), 5);
    TxtFQSKhead = field(QStringLiteral("TxtFQSKhead"), 5);
    CmdFQSKhead = refButton(QStringLiteral("CmdFQSKhead"), 5, true);
    Label4 = label(QStringLiteral("Label4"), msg("Y6.Qv.dorvel.frmOppHeadFind.Label4"), 6);
    TxtWTDXhead = field(QStringLiteral("TxtWTDXhead"), 6);
    CmdWTDXhead = refButton(QStringLiteral("CmdWTDXhead"), 6, true);

    for (int i = 0; i < 2; ++i) {
        auto *b = new controls::ZkCommandButton(body_);
        b->setObjectName(QStringLiteral("cmdOk(%1)").arg(i));
        b->setCaption(i == 0 ? msg("Y6.Qv.dorvel.frmOppHeadFind.cmdOk(0)") : msg("Y6.Qv.dorvel.frmOppHeadFind.cmdOk(1)"));
        b->resize(px(kOkWidth), px(kOkHeight));
        cmdOk[i] = b;
        ConnectCommand(this, b, &QPushButton::clicked, [this, i] { cmdOk_Click(i); });
    }
    // The default button takes Enter, so a search can be started from the keyboard without leaving
    // the box.
    cmdOk[0]->setDefault(true);

    for (int i = 0; i < 4; ++i) {
        wireBox(Text2[i], QStringLiteral("Text2"), i);
        ConnectCommand(this, cmdRefInv[i], &QPushButton::clicked, [this, i] { cmdRefInv_Click(i); });
    }
    wireBox(TxtFQSKhead, QStringLiteral("TxtFQSKhead"), -1);
    wireBox(TxtWTDXhead, QStringLiteral("TxtWTDXhead"), -1);
    wireBox(Txtinvcode, QStringLiteral("Txtinvcode"), -1);
    ConnectCommand(this, CmdFQSKhead, &QPushButton::clicked, [this] { CmdFQSKhead_Click(); });
    ConnectCommand(this, CmdWTDXhead, &QPushButton::clicked, [this] { CmdWTDXhead_Click(); });
    ConnectCommand(this, CmdInvCode, &QPushButton::clicked, [this] { CmdInvCode_Click(); });

    // the two account buttons follow their boxes, so Tab reaches them while they show
    QWidget *order[] = {Text2[0], Text2[1], Text2[2], Text2[3], cmdOk[0], cmdOk[1], TxtFQSKhead, CmdFQSKhead, TxtWTDXhead, CmdWTDXhead, Txtinvcode};
    // Links each entry to the one after it, ten pairs for eleven widgets. The bound is written out
    // by hand and must change together with the list.
    for (int i = 0; i + 1 < 11; ++i) setTabOrder(order[i], order[i + 1]);
    body_->show();
}

// Gives one box its focus, look-up and F2 behaviour. The base name and index choose the button and
// the handler, with index -1 for boxes outside the Text2 array. The lambdas fetch the buttons
// through the members when they run, so they follow the controls of the current build.
void frmOppHeadFind::wireBox(reference::RefEdit *box, const QString &base, int index) {
    connect(box, &reference::RefEdit::GotFocus, this, [this, box, base, index] {
        // An exception must not escape from a slot into Qt's event loop, so it is caught here and
        // shown.
        try {
            HideLookupButtons();
            if (base == QStringLiteral("Text2")) {
                // Text2(0) never gets its separate button by focus, and Text2(1) gets it only for
                // the tax and freight kinds, because the next line hides it again for the other
                // three. The list behind a hidden button stays reachable through F2 and the box's
                // own look-up.
                if (index != 0) cmdRefInv[index]->show();
                if ((strFindKind == kSettle || strFindKind == kStock || strFindKind == kPayable) && index == 1) cmdRefInv[1]->hide();
            } else if (base == QStringLiteral("TxtFQSKhead")) {
                CmdFQSKhead->show();
            } else if (base == QStringLiteral("TxtWTDXhead")) {
                CmdWTDXhead->show();
            }
        } catch (const std::exception &e) {
            showError(e);
        }
        Q_UNUSED(box);
    });
    connect(box, &reference::RefEdit::LostFocus, this, [this, base, index](QWidget *next) {
        controls::ZkCommandButton *own = base == QStringLiteral("Text2")         ? cmdRefInv[index]
                                         : base == QStringLiteral("TxtFQSKhead") ? CmdFQSKhead
                                         : base == QStringLiteral("TxtWTDXhead") ? CmdWTDXhead
                                                                                  : CmdInvCode;
        // The button must stay visible when the focus is moving to it, or it would vanish under
        // the mouse before the click is completed. Only base names are compared, so moving from
        // Text2(2) to any button of the cmdRefInv array keeps cmdRefInv(2) shown.
        const QString keep = controlBaseName(own);
        if (controlBaseName(next) != keep) own->hide();
    });
    // the box's own look-up button runs the same list as F2, so a currency box gets a name
    if (base == QStringLiteral("Text2"))
        ConnectCommand(this, box, &reference::RefEdit::LookupRequested, [this, index](bool &handled) {
            handled = true;
            cmdRefInv_Click(index);
        });
    ConnectCommand(this, box, &reference::RefEdit::KeyDown, [this, base, index](int &keyCode, int) {
        if (keyCode != 113) return;  // F2 presses the box's reference button, visible or not
        keyCode = 0;
        if (base == QStringLiteral("Text2")) cmdRefInv_Click(index);
        else if (base == QStringLiteral("TxtFQSKhead")) CmdFQSKhead_Click();
        else if (base == QStringLiteral("TxtWTDXhead")) CmdWTDXhead_Click();
        else CmdInvCode_Click();
    });
}

void frmOppHeadFind::Form_Load() {
    // The controls have to exist before the captions and icons are applied to them. loaded_ is set
    // last because the click handlers return at once while it is false, so none of them can act on
    // a half-built form.
    buildControls();
    auto &ms = messages::MessageService::instance();
    messages::LangHelper lang;
    ms.ApplyFormResource(this, QStringLiteral("Y6.Qv.dorvel.") + lang.GetFormName(this));
    cmdOk[0]->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdOk[1]->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton));
    Txtinvcode->setStyle(1);
    cmdRefInv[0]->hide();
    cmdRefInv[1]->hide();
    loaded_ = true;
}

void frmOppHeadFind::Form_Unload() {
    // Runs once for each load: the flag is cleared before anything else, so the second call that
    // closing the window can cause returns here. The controls are left alone and live on until the
    // next buildControls.
    if (!loaded_) return;
    loaded_ = false;
    try {
        std::unique_ptr<QObject> log(host::ComponentFactory::instance().create(QStringLiteral("MultiLangPkg.ResLog")));
        if (log) host::ComponentFactory::invoke(log.get(), QStringLiteral("Unload"));
    } catch (...) {
        // the language log is a courtesy; its failure never keeps the dialog
    }
}

void frmOppHeadFind::done(int r) {
    // Both accept and reject end in done, so the unload is tied to it and covers OK, Cancel and
    // Escape alike. The base class goes first, so the dialog is already hidden when the unload
    // runs.
    QDialog::done(r);
    Form_Unload();
}

void frmOppHeadFind::closeEvent(QCloseEvent *e) {
    // For a visible dialog the base class calls reject, which has already unloaded through done,
    // and the call below then does nothing. It matters when the close is accepted without passing
    // through reject, as with a dialog that is not visible.
    QDialog::closeEvent(e);
    if (e->isAccepted()) Form_Unload();
}

// ---- layout ---------------------------------------------------------------------------------

bool frmOppHeadFind::LayoutFrame(int lngKind) {
    // Kinds 1 and 4 to 7 have a layout. Others, such as 2 and 3, are refused before a control is
    // built or strFindKind changes, and LoadFrame then unloads without showing the dialog.
    if (lngKind != 1 && (lngKind < 4 || lngKind > 7)) return false;
    if (!loaded_) Form_Load();
    auto &ms = messages::MessageService::instance();
    auto caption = [&](controls::ZkLabel *l, const char *key) { l->setCaption(ms.GetText(QString::fromLatin1(key))); };
    auto bind = [&](reference::RefEdit *f, const char *refId) {
        f->setStyle(1);
        // With a login present the box is bound through it, otherwise through the plain database
        // connection. The login is handed over as a local copy of the shared pointer and stored
        // back afterwards, so the session follows should Bind put another one in its place.
        if (session().gLogin) {
            std::shared_ptr<host::HostLogin> login = session().gLogin;
            f->Bind(QString::fromLatin1(refId), login);
            session().gLogin = login;
        } else {
            f->Bind(QString::fromLatin1(refId), session().dbPtr());
        }
    };
    // These defaults suit the kinds that show three boxes. The frame then needs only rows 0, 1 and
    // 3, whose last field ends at 1095 + 300 = 1395 twips, inside the height of 1425. Kind 1 shows
    // seven boxes and kind 6 two, so they set their own height.
    int frameTop = 200, frameHeight = 1425, added = 800;
    QList<QWidget *> hidden;
    const QList<QWidget *> row3 = {label5, Txtinvcode, CmdInvCode};
    const QList<QWidget *> rows5to7 = {Label1[4], Text2[3], cmdRefInv[3], Label3, TxtFQSKhead, CmdFQSKhead, Label4, TxtWTDXhead, CmdWTDXhead};

    switch (lngKind) {
    case 1:
        strFindKind = kStock;
        for (int i = 0; i <= 3; ++i) cmdRefInv[i]->setIcon(refIcon());
        for (auto *b : {CmdFQSKhead, CmdWTDXhead, CmdInvCode}) b->setIcon(refIcon());
        frameTop = 0;
        frameHeight = 2385;
        bind(Text2[0], "Warehouse_Vx");
        bind(Text2[1], "inventoryclass_vx");
        break;
    case 4:
        strFindKind = kSettle;
        for (int i = 0; i <= 2; ++i) cmdRefInv[i]->setIcon(refIcon());
        hidden << row3 << rows5to7;
        caption(Label1[1], "Y6.Qv.DORVEL.01770");
        bind(Text2[0], "SettleStyle_Vx");
        caption(Label1[2], "Y6.Qv.DORVEL.01771");
        bind(Text2[1], "ForeignCurrency_Vx");
        caption(Label1[3], "Y6.Qv.DORVEL.00813");
        break;
    case 5:
        strFindKind = kPayable;
        // The option is rounded to a whole number and kept in lngBasis, which the look-up and the
        // search read later. Layout, pick list and archive check therefore agree on vendor class
        // (1) or single vendor (any other value) for as long as the dialog is open.
        lngBasis = static_cast<int>(std::lround(optionNumber(session().option(QStringLiteral("Jq"), QStringLiteral("iSetDealBasis")))));
        for (int i = 0; i <= 2; ++i) cmdRefInv[i]->setIcon(refIcon());
        hidden << row3 << rows5to7;
        added = 1000;
        if (lngBasis == 1) {
            caption(Label1[1], "Y6.Qv.DORVEL.01775");
            bind(Text2[0], "VendorClass_Vx");
        } else {
            caption(Label1[1], "Y6.Qv.DORVEL.01776");
            bind(Text2[0], "Vendor_Vx");
        }
        caption(Label1[2], "Y6.Qv.DORVEL.01771");
        bind(Text2[1], "ForeignCurrency_Vx");
        caption(Label1[3], "Y6.Qv.DORVEL.00813");
        break;
    case 6:
        strFindKind = kTax;
        // lngBasis is shared with the payable kind but filled from a different option, so its
        // meaning depends on strFindKind. Here 1 means the first box holds an inventory class, and
        // any other value an inventory item.
        lngBasis = static_cast<int>(std::lround(optionNumber(session().option(QStringLiteral("Jq"), QStringLiteral("iSetPurBasis")))));
        for (int i = 0; i <= 1; ++i) cmdRefInv[i]->setIcon(refIcon());
        hidden << row3 << rows5to7 << Label1[3] << Text2[2] << cmdRefInv[2];
        frameHeight = 1110;
        added = 1000;
        if (lngBasis == 1) {
            caption(Label1[1], "Y6.Qv.DORVEL.01781");
            bind(Text2[0], "inventoryclass_vx");
        } else {
            caption(Label1[1], "Y6.Qv.DORVEL.00128");
            Text2[0]->setStyle(1);
        }
        caption(Label1[2], "Y6.Qv.DORVEL.00813");
        Text2[1]->show();
        cmdRefInv[0]->show();
        cmdRefInv[1]->show();
        break;
    case 7: {
        // Freight reads the purchase basis without rounding and does not set lngBasis, which may
        // still hold the value of an earlier kind. Code for this kind must call purBasis. An
        // option of 1.2 counts as by class for tax, where it rounds to 1, but as by item here.
        const bool byClass = purBasis() == 1.0;
        strFindKind = kFreight;
        for (int i = 0; i <= 2; ++i) cmdRefInv[i]->setIcon(refIcon());
        hidden << row3 << rows5to7;
        if (byClass) {
            caption(Label1[1], "Y6.Qv.DORVEL.01781");
            bind(Text2[0], "inventoryclass_vx");
            cmdRefInv[1]->show();
        } else {
            caption(Label1[1], "Y6.Qv.DORVEL.00128");
            Text2[0]->setStyle(1);
        }
        caption(Label1[2], "Y6.Qv.DORVEL.01750");
        Text2[1]->show();
        caption(Label1[3], "Y6.Qv.DORVEL.01743");
        break;
    }
    default:
        return false;
    }
    // Hiding comes after the switch so that it has the last word over anything a case has shown.
    // The widgets are only hidden, not removed, so the code that walks over all the boxes still
    // finds them.
    for (QWidget *w : hidden) w->hide();
    if (lngKind == 6) {
        cmdRefInv[2]->hide();
        cmdRefInv[3]->hide();
    }
    fraInvHead->setGeometry(0, px(frameTop), px(4485), px(frameHeight));
    fraInvHead->setFrameShape(QFrame::NoFrame);
    fraInvHead->show();

    outerW_ = 4485;
    // The height is the button height, the frame height and the kind's extra space. For kind 1
    // that is 372 + 2385 + 800 = 3557 twips, which puts the buttons at 3557 - 500 - 372 = 2685,
    // 300 below the end of the frame. Cancel stands at 4485 - 200 - 972 = 3313 and OK to its left
    // at 3313 - 100 - 972 = 2241.
    outerH_ = kOkHeight + frameHeight + added;
    setFixedSize(px(outerW_), px(outerH_));
    body_->setGeometry(0, 0, px(outerW_), px(outerH_));

    const int cancelLeft = outerW_ - 200 - kOkWidth;
    const int okLeft = cancelLeft - 100 - kOkWidth;
    const int okTop = outerH_ - 500 - kOkHeight;
    cmdOk[1]->move(px(cancelLeft), px(okTop));
    cmdOk[0]->move(px(okLeft), px(okTop));
    return true;
}

void frmOppHeadFind::LoadFrame(int &lngKind) {
    // Loads afresh on every use, so text and captions from an earlier kind cannot carry over. exec
    // blocks until the dialog closes, and the result reaches the caller as the moved cursor of the
    // grid.
    Form_Load();
    if (!LayoutFrame(lngKind)) {
        Form_Unload();
        return;
    }
    exec();
}

// ---- key hook -------------------------------------------------------------------------------

void frmOppHeadFind::KeyHook_KeyPress(int &charCode) {
    // These nine characters are refused in every box. The asterisk is refused too, except in
    // Txtinvcode and, for the tax and freight kinds, in Text2(0): typed there in kind 6 it passes,
    // in kind 4 it beeps. A refused character is reported back by setting charCode to 0, which
    // eventFilter reads.
    static const QString nine = QStringLiteral("|~[]'@?\"#");
    QString refused;
    QWidget *focus = QApplication::focusWidget();
    int index = -1;
    const QString name = controlBaseName(focus, &index);
    if (focus && focus == Txtinvcode) refused = nine;
    else if (strFindKind != kTax && strFindKind != kFreight) refused = nine + QLatin1Char('*');
    else if (name == QStringLiteral("Text2") && index == 0) refused = nine;
    else refused = nine + QLatin1Char('*');
    if (charCode > 0 && charCode <= 0xFFFF && refused.contains(QChar(charCode))) {
        messages::MessageService::instance().Beep();
        charCode = 0;
    }
}

void frmOppHeadFind::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The filter sits on the whole application, so it is kept only while the dialog is visible.
    // filterOn_ pairs each installation with one removal even if show or hide events repeat.
    if (!filterOn_) {
        qApp->installEventFilter(this);
        filterOn_ = true;
    }
}

void frmOppHeadFind::hideEvent(QHideEvent *e) {
    QDialog::hideEvent(e);
    if (filterOn_) {
        qApp->removeEventFilter(this);
        filterOn_ = false;
    }
}

bool frmOppHeadFind::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // once per key, at the control that has the focus in this dialog
    if (!w || w != QApplication::focusWidget() || w->window() != this) return false;
    const QString typed = static_cast<QKeyEvent *>(event)->text();
    // Keys without a printable character, such as Backspace, Enter or the arrows, pass through
    // unchecked. Only the first character of the typed text is looked at.
    if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
    int code = typed.at(0).unicode();
    try {
        KeyHook_KeyPress(code);
    } catch (...) {
        return false;
    }
    // True swallows the key before the box sees it, and happens only when KeyHook_KeyPress has set
    // the code to 0. An error in the check lets the key through.
    return code == 0;
}

// ---- search ---------------------------------------------------------------------------------

void frmOppHeadFind::cmdOk_Click(int Index) {
    if (Index == 1) {
        reject();
        return;
    }
    // The frame stays hidden until LayoutFrame shows it, so this also refuses a search while no
    // kind has been laid out. isVisibleTo asks about the frame relative to the dialog and does not
    // depend on the dialog itself being on screen.
    if (Index != 0 || !loaded_ || !fraInvHead->isVisibleTo(this)) return;
    try {
        // At least one box must be filled, since with no condition every grid row would match.
        // Boxes hidden for the current kind are included, which is harmless because they are made
        // anew at each load.
        bool any = false;
        for (auto *b : {Text2[0], Text2[1], Text2[2], Text2[3], TxtFQSKhead, TxtWTDXhead, Txtinvcode})
            any = any || !b->text().trimmed().isEmpty();
        if (!any) {
            box("Y6.Qv.DORVEL.01717");
            Text2[0]->setFocus();
            return;
        }
        if (strFindKind == kStock) searchInventoryKind();
        else if (strFindKind == kSettle || strFindKind == kPayable || strFindKind == kTax || strFindKind == kFreight)
            searchPayablesKind();
    } catch (const std::exception &e) {
        showError(e);
    }
}

// Searches the grid alone. Each filled box is first turned into a code by the option service, and
// one that yields none stops the search with that box's message. Then the first row in which all
// the filled boxes match wins: with a warehouse and an account typed, both cells must be equal to
// their codes.
void frmOppHeadFind::searchInventoryKind() {
    struct Slot {
        reference::RefEdit *box;
        bool ex;     // CheckArchiveCodeEx
        int kind;
        const char *message;
        const char *column;  // key of the set-up grid's column
    };
    const Slot checks[7] = {
        {Text2[0], true, options::KindWarehouse, "Y6.Qv.DORVEL.01719", "cWhCode"},
        {Text2[1], false, options::KindInventoryClass, "Y6.Qv.DORVEL.01721", "cInvCCode"},
        {Text2[2], false, options::KindAccount, "Y6.Qv.DORVEL.01722", "cInvHead"},
        {Text2[3], false, options::KindAccount, "Y6.Qv.DORVEL.01722", "cDifHead"},
        {TxtFQSKhead, false, options::KindAccount, "Y6.Qv.DORVEL.01722", "cOutHead"},
        {TxtWTDXhead, false, options::KindAccount, "Y6.Qv.DORVEL.01722", "cEnDispHead"},
        {Txtinvcode, true, options::KindInventory, "Y6.Qv.DORVEL.01726", "cInvCode"},
    };
    QString code[7];
    for (int k = 0; k < 7; ++k) {
        const QString t = checks[k].box->text().trimmed();
        if (t.isEmpty()) continue;
        code[k] = checks[k].ex ? option().CheckArchiveCodeEx(t, checks[k].kind, 0, QString())
                              : option().CheckArchiveCode(t, false, checks[k].kind, 0);
        if (code[k].isEmpty()) {
            box(checks[k].message);
            return;
        }
        // The inventory code gets a second check: it must also be found by GetInvByCodeName, or
        // the search ends with a message of its own.
        if (checks[k].box == Txtinvcode) {
            QString seen;
            if (GetInvByCodeName(code[k], false, seen).isEmpty()) {
                box("Y6.Qv.DORVEL.01727");
                return;
            }
        }
    }
    controls::VouchList *g = grid_;
    int col[7];
    // A column the grid does not have gives -1. That is ignored while its box is empty, but a
    // filled box without a column makes every row fail. With no grid there are no rows and the
    // search ends in the not-found message.
    for (int k = 0; k < 7; ++k) col[k] = g ? g->GetColIndex(QString::fromLatin1(checks[k].column)) : -1;
    const int rows = g ? g->Rows() : 0;
    // Row 0 is left out of the search here and in searchPayablesKind, so a hit is always row 1 or
    // later.
    for (int i = 1; i < rows; ++i) {
        bool match = true;
        for (int k = 0; k < 7 && match; ++k)
            if (!code[k].isEmpty()) match = col[k] >= 0 && g->TextMatrix(i, col[k]).trimmed() == code[k];
        if (match) {
            hit(i);
            return;
        }
    }
    box("Y6.Qv.DORVEL.01729");
}

// Searches through the database for the settlement, payable, tax and freight kinds. The branch
// describes the kind: which archive each box is checked against, which set-up columns are queried,
// and which grid columns identify a row. The common part below then checks the boxes, reads the
// set-up rows and looks for them in the grid.
void frmOppHeadFind::searchPayablesKind() {
    using headfind::Archive;
    using headfind::Setup;
    db::Connection &c = session().db();
    const int year = session().loginYear();
    struct Box {
        reference::RefEdit *box;
        Archive archive;
        const char *message;
        QString condition;  // column of the set-up table
    };

    QList<Box> boxes;
    Setup setup = Setup::Settlement;
    QStringList containsCols;
    QStringList gridKeys;   // grid column keys, also the record's fields
    QSet<QString> nullAsEmpty;
    const QString t0 = Text2[0]->text().trimmed(), t1 = Text2[1]->text().trimmed(), t2 = Text2[2]->text().trimmed();
    if (strFindKind == kSettle) {
        boxes = {{Text2[0], Archive::SettleStyle, "Y6.Qv.DORVEL.01731", "csettlestyle"},
                 {Text2[1], Archive::Currency, "Y6.Qv.DORVEL.01732", "cexch_name"},
                 {Text2[2], Archive::Account, "Y6.Qv.DORVEL.01722", "ccode"}};
        containsCols = {QStringLiteral("csettlestyle"), QStringLiteral("cexch_name"), QStringLiteral("ccode")};
        gridKeys = {QStringLiteral("csettlestyle"), QStringLiteral("cexch_name"), QStringLiteral("ccode")};
    } else if (strFindKind == kPayable) {
        setup = Setup::Payable;
        if (lngBasis == 1) boxes << Box{Text2[0], Archive::VendorClass, "Y6.Qv.DORVEL.01737", "ckeycode"};
        else boxes << Box{Text2[0], Archive::Vendor, "Y6.Qv.DORVEL.01738", "ckeycode"};
        boxes << Box{Text2[1], Archive::Currency, "Y6.Qv.DORVEL.01732", "cctrlcode_f"}
              << Box{Text2[2], Archive::Account, "Y6.Qv.DORVEL.01722", "cctrlcode"};
        containsCols = {QStringLiteral("ckeycode"), QStringLiteral("cctrlcode_f"), QStringLiteral("cctrlcode")};
        gridKeys = containsCols;
    } else if (strFindKind == kTax) {
        setup = Setup::Tax;
        if (lngBasis == 1) boxes << Box{Text2[0], Archive::InventoryClass, "Y6.Qv.DORVEL.01745", "ckeycode"};
        else boxes << Box{Text2[0], Archive::Inventory, "Y6.Qv.DORVEL.01746", "ckeycode"};
        boxes << Box{Text2[1], Archive::Account, "Y6.Qv.DORVEL.01722", "cinpcode2"};
        containsCols = {QStringLiteral("ckeycode"), QStringLiteral("cinpcode2")};
        gridKeys = containsCols;
    } else {  // freight
        const bool byClass = purBasis() == 1.0;
        setup = byClass ? Setup::FreightByClass : Setup::FreightByInventory;
        if (byClass) boxes << Box{Text2[0], Archive::InventoryClass, "Y6.Qv.DORVEL.01745", "Jq_InvCode.ckeycode"};
        else boxes << Box{Text2[0], Archive::ServiceInventory, "Y6.Qv.DORVEL.01726", "Jq_InvCode.ckeycode"};
        boxes << Box{Text2[1], Archive::Account, "Y6.Qv.DORVEL.01754", "Jq_InvCode.cinpcode1"}
              << Box{Text2[2], Archive::Account, "Y6.Qv.DORVEL.01755", "Jq_InvCode.cinpcode2"};
        // The query columns carry the table name, while gridKeys stay bare because they serve both
        // as field names of the record and as column keys of the grid.
        containsCols = {QStringLiteral("Jq_InvCode.ckeycode"), QStringLiteral("Jq_InvCode.cinpcode1")};
        gridKeys = {QStringLiteral("ckeycode"), QStringLiteral("cinpcode1"), QStringLiteral("cinpcode2")};
        // The second account may be null in a freight record, and such a null matches an empty
        // grid cell. A null in any column not listed here makes the row fail.
        nullAsEmpty << QStringLiteral("cinpcode2");
    }

    // Each filled box must name something in its archive; its text then narrows the set-up rows.
    QStringList conditions, values;
    for (const Box &b : boxes) {
        const QString t = b.box->text().trimmed();
        if (t.isEmpty()) continue;
        if (!headfind::archiveHolds(c, year, b.archive, t)) {
            box(b.message);
            return;
        }
        // Conditions and values are parallel lists and must grow together. Empty boxes are left
        // out of both, so they do not narrow the query.
        conditions << b.condition;
        values << t;
    }

    db::Recordset found = headfind::setupRowsEqual(c, year, setup, conditions, values);
    // The looser search runs only when the exact one returns no record at all. Exact records that
    // turn out not to be in the grid do not bring it into play.
    if (found.isEmpty()) found = headfind::setupRowsContaining(c, year, setup, containsCols, {t0, t1, t2});

    // The records in their order; the first that stands in the grid is the hit.
    controls::VouchList *g = grid_;
    const int rows = g ? g->Rows() : 0;
    QVector<int> cols;
    for (const QString &k : gridKeys) cols << (g ? g->GetColIndex(k) : -1);
    // The order of the records outranks the order of the grid. If the first record stands in grid
    // row 5 and the second in row 2, row 5 is the hit. A record missing from the grid is passed
    // over and the next one tried.
    for (int r = 0; r < found.RecordCount() && rows > 1; ++r) {
        found.setAbsolutePosition(r);
        for (int i = 1; i < rows; ++i) {
            bool match = true;
            for (int k = 0; k < gridKeys.size() && match; ++k) {
                const QVariant v = found.value(gridKeys[k]);
                if (cols[k] < 0) match = false;
                else if (v.isNull()) match = nullAsEmpty.contains(gridKeys[k]) && g->TextMatrix(i, cols[k]).isEmpty();
                else match = g->TextMatrix(i, cols[k]) == v.toString();
            }
            if (match) {
                hit(i);
                return;
            }
        }
    }
    box("Y6.Qv.DORVEL.01729");
}

// The callers get here only from a loop over the grid's rows, so grid_ is not null. The row is
// scrolled to the top as well as selected, and accept then closes the dialog through done.
void frmOppHeadFind::hit(int row) {
    controls::VouchList *g = grid_;
    g->setRow(row);
    g->setCol(0);
    g->setTopRow(row);
    accept();
}

// ---- pick lists -----------------------------------------------------------------------------

bool frmOppHeadFind::runPick(reference::RefEdit *box, const QString &classTree, const QString &listSql, const QVariantList &params,
                             const QString &caption, const QString &archive, const QString &resultField, bool showAlways,
                             const QStringList &columnTitles) {
    // Opens a pick list and copies the chosen field into the box. A set-up that fails with an
    // error text shows it and stops; one that is merely not ready is shown only when showAlways is
    // set. Without a picked record, or when it lacks resultField, the box keeps its text and the
    // result is false.
    reference::ReferenceDialog ref;
    ref.setColumnTitles(columnTitles);
    int opt = 1;
    const bool ready = ref.setup(session().db(), 0, classTree, listSql, caption, archive, 0, 1, opt, 1, params);
    if (!ready && !ref.lastError().isEmpty()) {
        messages::MessageService::instance().ShowBox(ref.lastError(), messages::OkOnly | messages::IconError);
        return false;
    }
    if (ready || showAlways) ref.show();
    const auto picked = ref.result();
    if (!picked || picked->Eof() || !picked->hasField(resultField)) return false;
    box->setText(picked->text(resultField));
    return true;
}

void frmOppHeadFind::runLedgerRef(reference::RefEdit *box) {
    // The typed text goes to the ledger's account list through the shared parameter object, which
    // is created if the holder has none.
    if (reference::LedgerRefHolder *pub = session().gLedgerPub.get()) {
        auto p = pub->RefParam();
        if (!p) {
            p = std::make_shared<reference::LedgerRefParam>();
            pub->setRefParam(p);
        }
        p->setProperty("Viewpara1", box->text().trimmed());
    }
    RunLedgerPubRef();
    // The holder and its parameter are fetched again and not reused from above, because the call
    // may have changed the session's holder. The box is altered only when something was picked, so
    // leaving the list keeps the typed text.
    reference::LedgerRefHolder *pub = session().gLedgerPub.get();
    const auto after = pub ? pub->RefParam() : nullptr;
    if (after && after->Picked()) box->setText(after->PickedValue());
}

// Chooses the list for a Text2 box from the kind and the index; its button, F2 and the box's own
// look-up all lead here. Combinations without a branch do nothing, such as index 3 outside the
// stock kind.
void frmOppHeadFind::cmdRefInv_Click(int Index) {
    if (Index < 0 || Index > 3 || !loaded_) return;
    try {
        reference::RefEdit *b = Text2[Index];
        const QString t = b->text().trimmed();
        const auto show = [&](const headfind::PickList &l, const QString &caption, const QString &archive, const char *field,
                              bool showAlways, const QStringList &columnTitles) {
            runPick(b, l.classTree, l.sql, l.params, caption, archive, QString::fromLatin1(field), showAlways, columnTitles);
        };
        if (strFindKind == kStock) {
            if (Index == 0) {
                // the warehouse code, which the search checks as a code
                show(headfind::warehouses(t), {}, QStringLiteral("warehouse"), "cWhCode", false,
                     titles("Y6.Qv.HeadFind.Col.WhCode", "Y6.Qv.HeadFind.Col.WhName"));
            } else if (Index == 1) {
                show(headfind::inventoryClasses(t), {}, QStringLiteral("InventoryClass"), "cInvCCode", false,
                     titles("Y6.Qv.HeadFind.Col.InvCCode", "Y6.Qv.HeadFind.Col.InvCName"));
            } else {
                runLedgerRef(b);
            }
        } else if ((strFindKind == kSettle || strFindKind == kPayable) && Index == 1) {
            show(headfind::currencies(t), {}, QStringLiteral("foreigncurrency"), "cExch_Name", false,
                 titles("Y6.Qv.HeadFind.Col.ExchCode", "Y6.Qv.HeadFind.Col.ExchName"));
        } else if ((strFindKind == kSettle || strFindKind == kPayable) && Index == 2) {
            runLedgerRef(b);
        } else if (strFindKind == kSettle && Index == 0) {
            show(headfind::settleStyles(t), {}, QStringLiteral("settlestyle"), "cSSCode", false,
                 titles("Y6.Qv.HeadFind.Col.SSCode", "Y6.Qv.HeadFind.Col.SSName"));
        } else if (strFindKind == kPayable && Index == 0) {
            if (lngBasis == 1)
                show(headfind::vendorClasses(t), {}, QStringLiteral("vendorclass"), "cVCCode", false,
                     titles("Y6.Qv.HeadFind.Col.VCCode", "Y6.Qv.HeadFind.Col.VCName"));
            else
                show(headfind::vendors(t), {}, QStringLiteral("vendor"), "cVenCode", false,
                     titles("Y6.Qv.HeadFind.Col.VenCode", "Y6.Qv.HeadFind.Col.VenName"));
        } else if ((strFindKind == kTax || strFindKind == kFreight) && Index == 0) {
            // Class or item has to be decided the same way as in LayoutFrame and
            // searchPayablesKind, tax from the stored lngBasis and freight from purBasis.
            // Otherwise the list would offer codes that the search then checks against the wrong
            // archive.
            const bool byClass = strFindKind == kTax ? lngBasis == 1 : purBasis() == 1.0;
            if (byClass) {
                // the freight class list also finds a class by its name
                const bool freight = strFindKind == kFreight;
                // Only the freight class list passes a caption, one for an empty box and another
                // when text was typed. It also passes showAlways, so it opens even when its set-up
                // is not ready, as long as no error was reported.
                const QString caption = freight && t.isEmpty() ? msg("Y6.Qv.DORVEL.APP.0504141455")
                                        : freight             ? msg("Y6.Qv.HeadFind.FreightClassCaption")
                                                              : QString();
                show(headfind::inventoryClasses(t, freight), caption, freight ? QString() : QStringLiteral("inventoryclass"), "cInvCCode",
                     freight, titles("Y6.Qv.HeadFind.Col.MainClassCode", "Y6.Qv.HeadFind.Col.MainClassName"));
            } else {
                show(headfind::inventories(t, strFindKind == kFreight), {}, QStringLiteral("inventory"), "cInvCode", false,
                     titles("Y6.Qv.HeadFind.Col.InvCode", "Y6.Qv.HeadFind.Col.InvName"));
            }
        } else if (strFindKind == kTax && Index == 1) {
            runLedgerRef(b);
        } else if (strFindKind == kFreight && (Index == 1 || Index == 2)) {
            runLedgerRef(b);
        }
    } catch (const std::exception &e) {
        showError(e);
    }
}

void frmOppHeadFind::CmdFQSKhead_Click() {
    if (!loaded_) return;
    try {
        runLedgerRef(TxtFQSKhead);
    } catch (const std::exception &e) {
        showError(e);
    }
}

void frmOppHeadFind::CmdWTDXhead_Click() {
    if (!loaded_) return;
    try {
        runLedgerRef(TxtWTDXhead);
    } catch (const std::exception &e) {
        showError(e);
    }
}

void frmOppHeadFind::CmdInvCode_Click() {
    if (!loaded_) return;
    try {
        // The typed text narrows the list, and the picked cInvCode replaces it in the box. That is
        // the code searchInventoryKind later checks against the inventory archive.
        const headfind::PickList l = headfind::inventoriesByCode(Txtinvcode->text().trimmed());
        runPick(Txtinvcode, l.classTree, l.sql, l.params, msg("Y6.Qv.DORVEL.APP.0504141454"), {}, QStringLiteral("cInvCode"));
    } catch (const std::exception &e) {
        showError(e);
    }
}

void frmOppHeadFind::HideLookupButtons() {
    if (!body_) return;
    const auto buttons = body_->findChildren<controls::ZkCommandButton *>();
    // Works by type and name: each command button under body_ is hidden unless its base name is
    // cmdOk. A new button that should stay visible needs an exception here, or the next focus
    // change hides it.
    for (auto *b : buttons)
        if (controlBaseName(b) != QStringLiteral("cmdOk")) b->hide();
}

// ---- helpers --------------------------------------------------------------------------------

void frmOppHeadFind::showError(const std::exception &e) { ShowErrorBox(e, this); }

options::OptionService &frmOppHeadFind::option() {
    // Without an option service no code can be checked, so this throws. The search calls it inside
    // the try block of cmdOk_Click, which shows the message and leaves the dialog open.
    if (!session().gOption) throw db::DbError(db::DbError::Kind::Usage, msg("Y6.Qv.Err.NoOptions"));
    return *session().gOption;
}

double frmOppHeadFind::purBasis() const {
    // Reads the option anew on each call and returns it unrounded, so callers compare with exactly
    // 1.0.
    return optionNumber(session().option(QStringLiteral("Jq"), QStringLiteral("iSetPurBasis")));
}

} // namespace ledgerwick
