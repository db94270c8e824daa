/*
 * Lists the opening grid's columns as rows of a small grid, where the user ticks and sizes them,
 * and stores the outcome through QcFormatStore. SetGridStyle is the way in: it loads the form if
 * needed, fills the rows and waits until the dialog is hidden. Grid row r stands for column
 * position r - 1, with the headings in row 0. The flags loaded_, reused_ and byGrid_ together
 * decide what is read afresh, and confirmed_ carries the answer back to the caller.
 */
#include "opening/FrmSetFormat.h"

#include "common/CommandFrame.h"
#include "common/ErrorBox.h"
#include "common/Session.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "host/ComponentFactory.h"
#include "messages/MessageService.h"
#include "opening/QcFormatStore.h"

#include <QCloseEvent>
#include <QFrame>
#include <QtMath>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

// A static inside a function is built on first use, so setDriver can be called at any time. An
// empty driver means the normal modal loop.
FrmSetFormat::Driver &driver() {
    static FrmSetFormat::Driver d;
    return d;
}

constexpr int kTwips = controls::SuperGrid::kTwipsPerPixel;
// Windows keeps red in the lowest byte: 16769990 is 0xFFE3C6, which reversed gives the red C6,
// green E3 and blue FF written here.
constexpr QRgb kHeaderColour = 0xC6E3FF;  // the Windows colour 16769990
constexpr int kAutoIdRow = qc::kFormatPositions;  // grid row of position 88, never offered
const QString kShown = QStringLiteral("Y");

// Made anew for each use, so it takes the session's connection and user of that moment.
qc::QcFormatStore store() { return qc::QcFormatStore(session().db(), session().userId()); }

} // namespace

void FrmSetFormat::setDriver(Driver d) { driver() = std::move(d); }

FrmSetFormat::FrmSetFormat(controls::SuperGrid *source, QWidget *parent) : QDialog(parent), source_(source) {
    setObjectName(QStringLiteral("FrmSetFormat"));
    fraStyle_ = new QFrame(this);
    fraStyle_->setObjectName(QStringLiteral("FraStyle"));
    fraStyle_->setFrameShape(QFrame::StyledPanel);
    grdStyle_ = new controls::SuperGrid(fraStyle_);
    grdStyle_->setObjectName(QStringLiteral("GrdStyle"));
    picStyle_ = new QWidget(fraStyle_);
    picStyle_->setObjectName(QStringLiteral("PicStyle"));
    // The object name is also the end of the caption's message key, so renaming a button, even in
    // letter case, changes which text is looked up.
    auto button = [this](const char *name) {
        auto *b = new controls::ZkCommandButton(picStyle_);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(ms().GetText(QStringLiteral("Y6.Qv.kovin.FrmSetFormat.") + QString::fromLatin1(name)));
        return b;
    };
    cmdSelAll_ = button("CmdSelAll");
    cmdSelNone_ = button("CmdSelNone");
    cmdConfirm_ = button("CmdConfirm");
    cmdCancel_ = button("cmdCancel");
    int y = 0;
    for (QWidget *b : {static_cast<QWidget *>(cmdSelAll_), static_cast<QWidget *>(cmdSelNone_),
                       static_cast<QWidget *>(cmdConfirm_), static_cast<QWidget *>(cmdCancel_)}) {
        // Sizes are given in twips and divided into pixels; the tops fall 600 twips apart, at 0,
        // 600, 1200 and 1800.
        b->setGeometry(10, y, 1200 / kTwips, 375 / kTwips);
        y += 600 / kTwips;
    }
    picStyle_->resize(1500 / kTwips, 3495 / kTwips);

    ConnectCommand(this, cmdSelAll_, &QPushButton::clicked, &FrmSetFormat::CmdSelAll_Click);
    ConnectCommand(this, cmdSelNone_, &QPushButton::clicked, &FrmSetFormat::CmdSelNone_Click);
    ConnectCommand(this, cmdConfirm_, &QPushButton::clicked, &FrmSetFormat::CmdConfirm_Click);
    ConnectCommand(this, cmdCancel_, &QPushButton::clicked, &FrmSetFormat::cmdCancel_Click);
    ConnectCommand(this, grdStyle_, &controls::SuperGrid::CellClick,
                   [this] { GrdStyle_Click(grdStyle_->Row(), grdStyle_->Col()); });
    ConnectCommand(this, grdStyle_, &controls::SuperGrid::ValidateCell, &FrmSetFormat::GrdStyle_ValidateCell, KeepOldText);
    // only the Width column takes typing; Display changes by clicking
    connect(grdStyle_, &controls::SuperGrid::BeforeEdit, this, [this] { grdStyle_->setEditLock(grdStyle_->Col() != ColWidth); });
    resize(6000 / kTwips, 7500 / kTwips);
}

FrmSetFormat::~FrmSetFormat() = default;

// ---- load and fill ---------------------------------------------------------------------------

void FrmSetFormat::Form_Load() {
    // SetGridStyle sets this flag before it loads the form. Clearing it makes the fill below read
    // the stored rows, and keeps SetGridStyle from filling a second time.
    reused_ = false;
    setWindowTitle(ms().GetText(QStringLiteral("Y6.Qv.kovin.FrmSetFormat")));
    controls::SuperGrid &g = *grdStyle_;
    g.setCols(4);
    g.setRows(1);
    const struct {
        const char *key;
        int width;
        int alignment;
    } cols[] = {{"Y6.Qv.Kovin.00411", 500, 4}, {"Y6.Qv.Kovin.00412", 500, 4}, {"Y6.Qv.Kovin.00413", 1500, 1}, {"Y6.Qv.Kovin.00414", 600, 7}};
    for (int c = 0; c < 4; ++c) {
        g.setTextMatrix(0, c, text(cols[c].key));
        g.setColWidth(c, cols[c].width);
        g.setColAlignment(c, cols[c].alignment);
        // The colour call names no cell, so the heading cell has to be made the current one first.
        g.setRow(0);
        g.setCol(c);
        g.setCellBackColor(kHeaderColour);
    }
    g.setColMaxLength(ColWidth, 5);
    // Display, Fixed and Caption stay in place; Width is the one column left outside the frozen
    // part.
    g.setFrozenCols(3);
    loaded_ = true;
    fill();
}

// A first load reads the store in either mode. Later, the stored mode reads it again, while the
// by-grid mode leaves ticks and captions as they stand and refreshes the widths alone.
void FrmSetFormat::fill() {
    controls::SuperGrid &g = *grdStyle_;
    const QString yes = text("Y6.Qv.Kovin.00415");
    const QString no = text("Y6.Qv.Kovin.00416");
    auto put = [&](const qc::ColumnFormat &f, bool width) {
        // Position 0 goes to row 1. With three stored rows the grid has four, so a position of 3
        // or more would fall outside and is skipped.
        const int r = f.pos + 1;
        if (r < 1 || r >= g.Rows()) return;
        g.setTextMatrix(r, ColDisplay, f.disp ? kShown : QString());
        g.setTextMatrix(r, ColFixed, f.fixed ? yes : no);
        // the grid's own caption (a named free item's name) where it has the column
        const QString shown = source_ && f.pos < source_->Cols() ? source_->TextMatrix(0, f.pos) : QString();
        g.setTextMatrix(r, ColCaption, shown.isEmpty() ? ms().GetGroupText(QStringLiteral("Qv.Field"), f.captionPar) : shown);
        if (width) g.setTextMatrix(r, ColWidth, QString::number(f.width));
    };
    // a table that cannot be read shows what it could read, without a message
    QVector<qc::ColumnFormat> rows;
    try {
        if (!byGrid_ || !reused_) rows = store().read();
    } catch (const std::exception &) {
    }
    if (!byGrid_ || !reused_) {
        g.setRows(int(rows.size()) + 1);
        // In by-grid mode the stored width is left out here, because the loop over the source grid
        // supplies the current one.
        for (const qc::ColumnFormat &f : rows) put(f, !byGrid_);
        if (g.Rows() > kAutoIdRow) g.setRowHidden(kAutoIdRow - 1, true);
    }
    // The source is a guarded pointer, so a grid deleted in the meantime just leaves the widths
    // unfilled.
    if (byGrid_ && source_) {
        for (int i = 0; i < source_->Cols(); ++i)
            if (i + 1 < g.Rows()) g.setTextMatrix(i + 1, ColWidth, QString::number(source_->ColWidth(i)));
    }
}

bool FrmSetFormat::SetGridStyle(bool bByGrid) {
    // Reset on each call, since the dialog is reused: a cancel or a close must not return the
    // previous confirmation.
    confirmed_ = false;
    byGrid_ = bByGrid;
    reused_ = true;
    if (!loaded_) Form_Load();
    if (reused_) fill();
    setWindowModality(Qt::ApplicationModal);
    // With a driver, show returns at once, the driver does its work, and a dialog it left open is
    // hidden. Otherwise exec blocks until the dialog is hidden or closed.
    if (driver()) {
        show();
        driver()(*this);
        if (isVisible()) hide();
    } else {
        exec();
    }
    return confirmed_;
}

// ---- grid events -----------------------------------------------------------------------------

bool FrmSetFormat::isFixedRow(int row) const { return grdStyle_->TextMatrix(row, ColFixed) == text("Y6.Qv.Kovin.00415"); }

void FrmSetFormat::GrdStyle_Click(int row, int col) {
    controls::SuperGrid &g = *grdStyle_;
    if (row < 0 || row >= g.Rows()) return;
    // The heading row is recognised by its caption and fixed rows by their text in the Fixed
    // column, so these tests must use the same message keys that filled the cells.
    if (g.TextMatrix(row, ColDisplay) == text("Y6.Qv.Kovin.00411") || isFixedRow(row)) return;
    if (col != ColDisplay) return;
    if (g.TextMatrix(row, ColDisplay) == kShown) {
        g.setTextMatrix(row, ColDisplay, QString());
        return;
    }
    g.setTextMatrix(row, ColDisplay, kShown);
    // A ticked column of width 0 would still not be visible, so it gets 1000. An empty width cell
    // also converts to 0. Unticking leaves the width alone, so ticking again restores it.
    if (g.TextMatrix(row, ColWidth).toDouble() == 0) g.setTextMatrix(row, ColWidth, QStringLiteral("1000"));
}

// The answer is 2 for a whole number within range and 0 on every other path. Empty text and "abc"
// fail as numbers, while "-5" and "12.5" are numbers that fail the second test.
void FrmSetFormat::GrdStyle_ValidateCell(QString &, int &answer, int row, int col) {
    if (col != ColWidth) {
        answer = 0;
        return;
    }
    const QString t = grdStyle_->TextMatrix(row, ColWidth).trimmed();
    bool number = false;
    const double v = t.toDouble(&number);
    if (!number) {
        ms().ShowBox(text("Y6.Qv.Kovin.00425"), messages::IconError, QString(), this);
        answer = 0;
        return;
    }
    if (v < 0 || v > qc::kMaxColumnWidth || t.contains(QLatin1Char('.'))) {
        ms().ShowBox(text("Y6.Qv.Kovin.00424"), messages::IconError, QString(), this);
        answer = 0;
        return;
    }
    answer = 2;
}

// ---- buttons ---------------------------------------------------------------------------------

void FrmSetFormat::CmdSelAll_Click() {
    controls::SuperGrid &g = *grdStyle_;
    const QString no = text("Y6.Qv.Kovin.00416");
    for (int r = 1; r <= kAutoIdRow && r < g.Rows(); ++r) {
        // Fixed rows keep their display state; CmdSelNone_Click passes over them in the same way.
        if (g.TextMatrix(r, ColFixed) != no) continue;
        g.setTextMatrix(r, ColDisplay, kShown);
        if (g.TextMatrix(r, ColWidth).toDouble() == 0) g.setTextMatrix(r, ColWidth, QStringLiteral("1000"));
    }
}

void FrmSetFormat::CmdSelNone_Click() {
    controls::SuperGrid &g = *grdStyle_;
    const QString no = text("Y6.Qv.Kovin.00416");
    for (int r = 1; r <= kAutoIdRow && r < g.Rows(); ++r)
        if (g.TextMatrix(r, ColFixed) == no) g.setTextMatrix(r, ColDisplay, QString());
}

void FrmSetFormat::CmdConfirm_Click() {
    controls::SuperGrid &g = *grdStyle_;
    // Ends a cell edit still in progress, so its text is in the grid before the rows are
    // collected. A result of 1 stops the confirm with nothing stored and the dialog still open.
    if (g.EndEdit() == 1) return;
    QVector<qc::ColumnFormat> rows;
    for (int r = 1; r < g.Rows(); ++r) {
        qc::ColumnFormat f;
        f.pos = r - 1;
        // Text that is no number counts as 0, and anything outside the range is pulled to the
        // nearer limit.
        f.width = qBound(0, qRound(g.TextMatrix(r, ColWidth).trimmed().toDouble()), qc::kMaxColumnWidth);
        f.disp = g.TextMatrix(r, ColDisplay) == kShown;
        rows << f;
    }
    // all rows or none: a failed write keeps the dialog open with the user's choices
    try {
        store().saveAll(rows, false);
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
        return;
    }
    // Set only after the write succeeded; hiding then ends the modal loop, and SetGridStyle
    // returns this value.
    confirmed_ = true;
    hide();
}

// The grid's contents are not undone: a later by-grid call still shows these ticks, while the
// stored mode reads over them.
void FrmSetFormat::cmdCancel_Click() { hide(); }

QVariant FrmSetFormat::SaveGridStyle(const QString &nColPos, qint32 nValue, bool bByExitSave, qint32 nDisp) {
    bool ok = false;
    const int pos = nColPos.trimmed().toInt(&ok);
    // A position that is not a whole number is ignored without an error; blanks around it are
    // allowed.
    if (!ok) return {};
    store().save(pos, nValue, bByExitSave, nDisp == 1);
    return {};
}

// ---- window ----------------------------------------------------------------------------------

void FrmSetFormat::closeEvent(QCloseEvent *event) {
    // the close button unloads: the next Format loads the dialog anew
    loaded_ = false;
    // Whatever goes wrong here is swallowed, so that the dialog still closes.
    try {
        auto log = host::ComponentFactory::instance().createOwned(QStringLiteral("MultiLangPkg.ResLog"));
        host::ComponentFactory::invoke(log.get(), QStringLiteral("Unload"));
    } catch (...) {
    }
    QDialog::closeEvent(event);
}

void FrmSetFormat::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

// Works in twips and converts last. At 6000 by 7500 the frame is 5795 by 6570, the grid in it 4295
// by 6210, and the buttons start at 4295, 3075. The lower limit of 0 keeps a very small window
// from giving negative sizes.
void FrmSetFormat::Form_Resize() {
    if (isMinimized()) return;
    const int innerW = width() * kTwips, innerH = height() * kTwips;
    const int frameW = qMax(0, innerW - 205), frameH = qMax(0, innerH - 930);
    fraStyle_->setGeometry(100 / kTwips, 100 / kTwips, frameW / kTwips, frameH / kTwips);
    grdStyle_->setGeometry(60 / kTwips, 240 / kTwips, qMax(0, frameW - 1500) / kTwips, qMax(0, frameH - 360) / kTwips);
    picStyle_->move(qMax(0, frameW - 1500) / kTwips, qMax(0, frameH - 3495) / kTwips);
}

} // namespace ledgerwick
