/*
 * Prints, previews and exports a list grid, reading it through a PrintSource adapter so that one
 * body of code serves unlike grid classes. The attach calls choose the adapter, and visibleColumns
 * then fixes which columns go out, and in what order, for paper and files alike. On paper,
 * pageOrientationFor measures the columns, the caller sets its answer on the device, and render
 * lays the grid out over pages. For files, Output checks the grid's permission, settles the path
 * and hands over to ExportXlsx or ExportCsv. The orientation is shared by both print dialogs and
 * kept in the database through LoadFormat and SaveFormat, while error_ carries the text of a
 * failed step.
 */
#include "reports/GridPrintService.h"

#include "controls/SuperGrid.h"
#include "controls/VouchList.h"
#include "messages/MessageService.h"
#include "reports/PrintFormats.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace reports {

namespace {

// One chooser for the whole process, shared by all service objects. It starts empty, and while it
// is empty Output asks with the save dialog.
GridPrintService::FileChooser &chooser() {
    static GridPrintService::FileChooser c;
    return c;
}

QString msg(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }
QString msgArgs(const char *key, const QStringList &args) {
    return messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args);
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 5" pipe, steel becomes "5"" pipe, steel". Without this such a text would split into
// several cells or rows.
QString csvField(const QString &s) {
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r'))) {
        QString q = s;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

} // namespace

GridPrintService::GridPrintService(QObject *parent) : QObject(parent) {}
GridPrintService::~GridPrintService() = default;

// The title label is dropped together with the set title, so until the next attach title() can
// only find a window caption. The orientation goes back to landscape, and with the connection gone
// LoadFormat and SaveFormat return false until setDatabase is called again.
void GridPrintService::Reset() {
    company_.clear();
    userName_.clear();
    userId_.clear();
    functionId_.clear();
    title_.clear();
    error_.clear();
    loginDate_ = {};
    conditions_.clear();
    account_.clear();
    year_ = 0;
    keyColumns_.clear();
    orientation_ = QPageLayout::Landscape;
    conn_.reset();
    titleLabel_ = nullptr;
}

QString GridPrintService::title() const {
    if (!title_.isEmpty()) return title_;
    if (titleLabel_ && !titleLabel_->text().isEmpty()) return titleLabel_->text();
    // a window without a title label: the nearest caption around the grid (its tab's window)
    for (QWidget *w = live() ? src_->widget()->parentWidget() : nullptr; w; w = w->parentWidget())
        if (!w->windowTitle().isEmpty()) return w->windowTitle();
    return {};
}

// With one part empty the other stands alone without a colon; with both empty a blank line is
// still added and takes its place on the page. Otherwise 仓库 and 01 give 仓库：01, while a label 仓库:
// gives 仓库:01.
void GridPrintService::addConditionLine(const QString &label, const QString &value) {
    if (label.isEmpty() || value.isEmpty()) {
        conditions_ << label + value;
        return;
    }
    // captions often carry their colon already
    const bool colon = label.endsWith(QChar(0xFF1A)) || label.endsWith(QLatin1Char(':'));
    conditions_ << (colon ? label + value : label + QStringLiteral("：") + value);
}

namespace {

class VouchListSource : public PrintSource {
public:
    explicit VouchListSource(controls::VouchList *g) : g_(g) {}
    int Rows() const override { return g_ ? g_->Rows() : 0; }
    int Cols() const override { return g_ ? g_->Cols() : 0; }
    int ColWidth(int c) const override { return g_ ? g_->ColWidth(c) : 0; }
    QString TextMatrix(int r, int c) const override { return g_ ? g_->TextMatrix(r, c) : QString(); }
    QString GetColKey(int c) const override { return g_ ? g_->GetColKey(c) : QString(); }
    bool askOutputRight() override { return g_ && g_->askOutputRight(); }
    QWidget *widget() const override { return g_; }

private:
    // Turns null when the grid widget is destroyed. From then on the methods above answer 0, false
    // or an empty text, and widget() returns null, which is what makes live() false.
    QPointer<controls::VouchList> g_;
};

class SuperGridSource : public PrintSource {
public:
    explicit SuperGridSource(controls::SuperGrid *g) : g_(g) {}
    int Rows() const override { return g_ ? g_->Rows() : 0; }
    int Cols() const override { return g_ ? g_->Cols() : 0; }
    int ColWidth(int c) const override { return g_ ? g_->ColWidth(c) : 0; }
    // what the grid shows: a number in its column's display format
    QString TextMatrix(int r, int c) const override {
        if (!g_) return {};
        // Row 0 is the header and comes from the grid itself. The model counts data rows from 0,
        // so printed row 1 is model row 0.
        return r == 0 ? g_->TextMatrix(0, c) : g_->gridModel()->shownText(r - 1, c);
    }
    // a column's key is its number
    QString GetColKey(int c) const override { return QString::number(c); }
    bool askOutputRight() override { return g_ != nullptr; }
    QWidget *widget() const override { return g_; }
    // right-aligned or number-input columns hold figures
    bool isNumberColumn(int c) const override { return g_ && (g_->ColAlignment(c) == 7 || g_->ColInputKind(c) == 4); }
    QString numberFormat(int c) const override { return g_ ? g_->ColFormat(c) : QString(); }

private:
    QPointer<controls::SuperGrid> g_;
};

} // namespace

// Besides wrapping the grid, this overload hands the service to the grid, which the other two do
// not do. A null grid leaves no source, so printing and export then return without doing anything.
// The last two arguments are ignored.
void GridPrintService::attach(QLabel *titleLabel, controls::VouchList *grid, QObject *, QObject *) {
    titleLabel_ = titleLabel;
    grid_ = grid;
    src_ = grid ? std::make_shared<VouchListSource>(grid) : nullptr;
    if (grid) grid->setPrintService(this);
}

void GridPrintService::attach(QLabel *titleLabel, controls::SuperGrid *grid, QObject *, QObject *) {
    titleLabel_ = titleLabel;
    // grid() answers for a VouchList only, so it is cleared here; otherwise it would still return
    // a grid that is no longer the one printed.
    grid_ = nullptr;
    src_ = grid ? std::make_shared<SuperGridSource>(grid) : nullptr;
}

void GridPrintService::attach(QLabel *titleLabel, std::shared_ptr<PrintSource> source) {
    titleLabel_ = titleLabel;
    grid_ = nullptr;
    src_ = std::move(source);
}

// Both tests are needed: the source is a shared object that can outlive its grid, and then src_ is
// set while its widget is null.
bool GridPrintService::live() const { return src_ && src_->widget(); }

// Turns codes paired by position into column keys. With visible columns A, B, C the text "10,7,7"
// yields the keys of B and C. Hidden columns must not have a code, and empty entries are dropped
// before pairing, so a gap would shift the later codes to the left. Missing codes mean text and
// surplus ones are ignored.
bool GridPrintService::Output(const QString &columnTypes, const QString &, const QString &) {
    // one code per visible column in grid order: 7 a number, anything else text
    const QStringList codes = columnTypes.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QVector<int> cols = visibleColumns();
    QStringList numeric;
    for (int i = 0; i < cols.size() && i < codes.size(); ++i)
        if (codes[i].trimmed() == QLatin1String("7")) numeric << src_->GetColKey(cols[i]);
    // The empty file name makes the other overload ask for the file.
    return Output(QString(), numeric);
}

void GridPrintService::setFileChooser(FileChooser c) { chooser() = std::move(c); }

// Without a function id the result is empty, and LoadFormat and SaveFormat then leave the database
// alone.
QString GridPrintService::formatModuleId() const {
    if (functionId_.isEmpty()) return {};
    return printFormatId(functionId_, userId_);
}

// False covers no connection, no id, nothing stored, unreadable content and a database error; only
// the last sets error_. In all these cases the orientation stays as it was.
bool GridPrintService::LoadFormat() {
    const QString id = formatModuleId();
    if (!conn_ || id.isEmpty()) return false;
    QString xml;
    try {
        xml = loadPrintFormat(*conn_, id);
    } catch (const db::DbError &e) {
        error_ = e.text();
        return false;
    }
    if (xml.isEmpty()) return false;
    QXmlStreamReader r(xml);
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("PrintFormat")) {
            const QString o = r.attributes().value(QLatin1String("orientation")).toString();
            // Anything other than "portrait", a missing attribute included, counts as landscape,
            // the same default the service starts with.
            orientation_ = o == QLatin1String("portrait") ? QPageLayout::Portrait : QPageLayout::Landscape;
            return true;
        }
        r.skipCurrentElement();
    }
    return false;
}

// Writes a single PrintFormat element holding the orientation, the form LoadFormat reads back.
// Print and Preview ignore the result, so a failed save does not stop the printing.
bool GridPrintService::SaveFormat() {
    const QString id = formatModuleId();
    if (!conn_ || id.isEmpty()) return false;
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("PrintFormat"));
    w.writeAttribute(QStringLiteral("orientation"),
                     orientation_ == QPageLayout::Portrait ? QStringLiteral("portrait") : QStringLiteral("landscape"));
    w.writeEndElement();
    try {
        savePrintFormat(*conn_, id, xml);
    } catch (const db::DbError &e) {
        error_ = e.text();
        return false;
    }
    return true;
}

// A width of 0 marks a hidden column. The result holds grid column numbers in grid order; type
// codes, print widths and sheet columns are all matched to it by position, so a change of order
// here moves them together.
QVector<int> GridPrintService::visibleColumns() const {
    QVector<int> cols;
    if (!live()) return cols;
    for (int c = 0; c < src_->Cols(); ++c)
        if (src_->ColWidth(c) > 0) cols << c;
    return cols;
}

namespace {

constexpr double kBodyPt = 9;  // readable on paper; the layout never shrinks it
constexpr int kMaxLines = 3;   // a cell wider than the widest column wraps to this many lines

struct PageFonts {
    QFont body, head, title;
};

PageFonts pageFonts() {
    PageFonts f;
    f.body = QFont(QStringLiteral("Noto Sans CJK SC"));
    f.body.setPointSizeF(kBodyPt);
    f.head = f.body;
    f.head.setBold(true);
    f.title = f.body;
    f.title.setPointSizeF(15);
    f.title.setBold(true);
    return f;
}

// Millimetres and points turned into device units, so the layout has the same size on paper at any
// resolution: at 600 dpi, 3 points are 25 units and 60 mm are about 1417.
double mm(QPaintDevice *dev, double v) { return v / 25.4 * dev->logicalDpiX(); }
double pt(QPaintDevice *dev, double v) { return v / 72.0 * dev->logicalDpiX(); }

// Measures line by line because a line break in a cell starts a new printed line; measured as one
// run, "ab\ncd" would ask for about twice the width it needs.
double widestLine(const QFontMetricsF &fm, const QString &text) {
    double w = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The lines a cell prints in the given width: whole when it fits, else wrapped, and only past
// maxLines is the last line elided.
QStringList fitLines(const QString &text, const QFont &font, QPaintDevice *dev, double width, int maxLines) {
    const QFontMetricsF fm(font, dev);
    QStringList out;
    for (const QString &para : text.split(QLatin1Char('\n'))) {
        // A paragraph that fits is kept as it is. An empty text also takes this path and gives one
        // empty line, so an empty cell still counts as one line high.
        if (fm.horizontalAdvance(para) <= width) {
            out << para;
            continue;
        }
        QTextLayout tl(para, font, dev);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
            // The width must be set before the start and length are read, since it decides how
            // much text the line takes. Trimming drops the space left at a break.
            line.setLineWidth(width);
            out << para.mid(line.textStart(), line.textLength()).trimmed();
        }
        tl.endLayout();
    }
    if (out.size() > maxLines) {
        const QString rest = out.mid(maxLines - 1).join(QLatin1Char(' '));
        out = out.mid(0, maxLines - 1);
        out << fm.elidedText(rest, Qt::ElideRight, width);
    }
    return out;
}

// Each column as wide as its widest text, within a sane range; wider text wraps.
QVector<double> printWidths(const PrintSource *grid, const QVector<int> &cols, QPaintDevice *dev, double pageW) {
    const PageFonts f = pageFonts();
    const QFontMetricsF body(f.body, dev), head(f.head, dev);
    // The cap is 60 mm or a third of the page, whichever is smaller. render repeats both formulas
    // and they must stay equal there: pad so that the measured text still fits, cap so that there
    // is room beside the key columns.
    const double pad = pt(dev, 3), cap = std::min(mm(dev, 60), pageW / 3);
    QVector<double> widths;
    for (int c : cols) {
        double w = widestLine(head, grid->TextMatrix(0, c));
        for (int r = 1; r < grid->Rows(); ++r) w = std::max(w, widestLine(body, grid->TextMatrix(r, c)));
        // The extra unit and the rounding up leave slack, so the text that set the width is not
        // wrapped by a rounding error. With w = 100.2 and pad = 25 the column is 152 wide and
        // leaves 102 for the text. A column is at least 6 mm wide unless the cap is smaller still.
        widths << std::min(cap, std::max(mm(dev, 6), std::ceil(w + 2 * pad + 1)));
    }
    return widths;
}

// How the grid's printed columns go onto pages of one width.
struct Sheet {
    QVector<int> cols;             // grid columns, in grid order
    QVector<double> widths;        // device pixels, per entry of cols
    QVector<QVector<int>> bands;   // entries of cols on each page across; keys lead every band
};

} // namespace

QPageLayout::Orientation GridPrintService::pageOrientationFor(QPagedPaintDevice *device) const {
    if (!live() || !device) return orientation_;
    // A copy of the layout, turned for measuring; the device itself is not changed. The caller
    // must set the returned orientation on it before calling render.
    QPageLayout layout = device->pageLayout();
    layout.setOrientation(orientation_);
    const double pageW = layout.paintRectPixels(device->logicalDpiX()).width();
    const QVector<double> widths = printWidths(src_.get(), visibleColumns(), device, pageW);
    // The start value 0.0 keeps the sum in double; a plain 0 would cut off the fraction at each
    // step. Landscape is also the answer when the columns are too wide for that as well, and
    // render then spreads them over several pages.
    return std::accumulate(widths.begin(), widths.end(), 0.0) <= pageW ? orientation_ : QPageLayout::Landscape;
}

// Works in three steps: share the columns out into bands, share the rows out into blocks, then
// draw one page for each pair of block and band. Returns 0 when there is no grid or the painter
// cannot start, which the callers take as failure.
int GridPrintService::render(QPagedPaintDevice *device) {
    if (!live() || !device) return 0;
    const PageFonts f = pageFonts();
    // The page is taken as the device has it now. The preview calls render again after the user
    // changes the page set-up, so nothing measured here may be kept between calls.
    const QRectF page = device->pageLayout().paintRectPixels(device->logicalDpiX());
    const double pageW = page.width(), pageH = page.height();
    const QFontMetricsF bodyFm(f.body, device), titleFm(f.title, device);
    const double pad = pt(device, 3), lineH = bodyFm.height(), vpad = lineH * 0.3;

    Sheet sheet;
    sheet.cols = visibleColumns();
    sheet.widths = printWidths(src_.get(), sheet.cols, device, pageW);
    const double cap = std::min(mm(device, 60), pageW / 3);
    const double total = std::accumulate(sheet.widths.begin(), sheet.widths.end(), 0.0);
    const int n = int(sheet.cols.size());
    if (total <= pageW) {
        QVector<int> all(n);
        std::iota(all.begin(), all.end(), 0);
        sheet.bands << all;
    } else {
        // Too wide: the columns run across pages, each page led by the key columns.
        QVector<int> keys;
        double keyW = 0;
        for (int i = 0; i < n; ++i) {
            const QString key = src_->GetColKey(sheet.cols[i]);
            // With no key columns set, the first printed column leads the pages. Otherwise keys
            // are matched without regard to case, and names the grid does not show match nothing.
            const bool named = keyColumns_.isEmpty()
                                   ? i == 0
                                   : std::any_of(keyColumns_.begin(), keyColumns_.end(), [&](const QString &k) {
                                         return k.compare(key, Qt::CaseInsensitive) == 0;
                                     });
            // The keys may fill the page only up to pageW - cap, so a column of the greatest width
            // still fits beside them. With a page of 3000 and a cap of 1000, keys of 900 and 800
            // are accepted, and a third of 600 is treated as an ordinary column.
            if (named && keyW + sheet.widths[i] <= pageW - cap) {
                keys << i;
                keyW += sheet.widths[i];
            }
        }
        QVector<int> band = keys;
        double used = keyW;
        for (int i = 0; i < n; ++i) {
            if (keys.contains(i)) continue;
            // With a page of 3000, a key of 500 and columns of 1000, 1000, 800 and 700, the third
            // would reach 3300, so the first page takes two columns and the second starts again at
            // 500 with the other two. The size test stops a page from being closed with nothing
            // but keys on it.
            if (used + sheet.widths[i] > pageW && band.size() > keys.size()) {
                sheet.bands << band;
                band = keys;
                used = keyW;
            }
            band << i;
            used += sheet.widths[i];
        }
        if (band.size() > keys.size()) sheet.bands << band;
    }

    // figures line up on the right, as on the screen
    QVector<bool> figures(n);
    for (int i = 0; i < n; ++i) figures[i] = src_->isNumberColumn(sheet.cols[i]);

    // Row heights follow the wrapped lines; they are the same on every page across.
    auto cellLines = [&](int r, int i) {
        // Both the row heights and the drawing go through this, so the lines counted for a cell
        // are the lines later drawn in it.
        return fitLines(src_->TextMatrix(r, sheet.cols[i]), r == 0 ? f.head : f.body, device,
                        sheet.widths[i] - 2 * pad, kMaxLines);
    };
    QVector<double> rowH(src_->Rows());
    for (int r = 0; r < src_->Rows(); ++r) {
        int lines = 1;
        // Looks at all columns, not just those of one band, so that a row has the same height and
        // falls in the same block on each page across, and the pages can be laid side by side.
        for (int i = 0; i < n; ++i) lines = std::max(lines, int(cellLines(r, i).size()));
        rowH[r] = lines * lineH + 2 * vpad;
    }

    const QString heading = title();
    QString subTitle;
    if (!account_.isEmpty() || year_ > 0)
        subTitle = msgArgs("Y6.Qv.Ctl.Print.SubTitle", {account_, year_ > 0 ? QString::number(year_) : QString()});
    const double titleH = titleFm.height() * 1.6;
    const double textH = lineH * 1.4;
    // Must add up to the same height as the steps of y in the page loop: title, optional subtitle,
    // condition lines, one line for company and date, then the gap. A line added to the heading
    // has to be counted here too, or the rows run into the footer.
    const double topBlock = titleH + textH * ((subTitle.isEmpty() ? 0 : 1) + conditions_.size() + 1) + vpad;
    const double footH = textH * 1.5;
    const double bodyH = std::max(lineH, pageH - topBlock - footH - rowH[0]);

    QVector<QPair<int, int>> blocks;  // data rows [first, last) per page down
    for (int r = 1; r < src_->Rows();) {
        const int first = r;
        double h = 0;
        while (r < src_->Rows() && (r == first || h + rowH[r] <= bodyH)) h += rowH[r++];
        // The r == first test above takes a row even if it is taller than the body; without it
        // such a row would never be passed and the loop would not end. With a body of 100 and
        // three rows of 40, the blocks are [1, 3) and [3, 4).
        blocks << qMakePair(first, r);
    }
    // A grid without data rows still prints its headings and column titles: the block [1, 1) holds
    // no row but gives a page.
    if (blocks.isEmpty()) blocks << qMakePair(1, 1);
    // Known before drawing starts, because each footer shows the total.
    const int pages = int(blocks.size() * sheet.bands.size());

    QPainter p;
    if (!p.begin(device)) {
        error_ = msg("Y6.Qv.Ctl.Print.NoPrinter");
        return 0;
    }
    int pageNo = 0;
    // Pages run across first, then down: with two blocks and two bands, pages 1 and 2 show the
    // first rows and pages 3 and 4 the rest.
    for (const auto &block : blocks) {
        for (const QVector<int> &band : sheet.bands) {
            // The painter opens the first page itself, so a new one is asked for only from the
            // second on. The increment also leaves pageNo counting from 1 for the footer.
            if (pageNo++ > 0) device->newPage();
            double y = 0;
            p.setFont(f.title);
            p.drawText(QRectF(0, y, pageW, titleH), Qt::AlignCenter, heading);
            y += titleH;
            p.setFont(f.body);
            if (!subTitle.isEmpty()) {
                p.drawText(QRectF(0, y, pageW, textH), Qt::AlignCenter, subTitle);
                y += textH;
            }
            for (const QString &line : conditions_) {
                p.drawText(QRectF(0, y, pageW, textH), Qt::AlignLeft | Qt::AlignVCenter, line);
                y += textH;
            }
            // Company and date share one line, drawn to the left and right of the same rectangle,
            // so y moves on once for both.
            p.drawText(QRectF(0, y, pageW, textH), Qt::AlignLeft | Qt::AlignVCenter, company_);
            p.drawText(QRectF(0, y, pageW, textH), Qt::AlignRight | Qt::AlignVCenter,
                       loginDate_.isValid() ? loginDate_.toString(QStringLiteral("yyyy-MM-dd")) : QString());
            y += textH + vpad;

            // Draws one grid row at y and moves y below it. The entries of band index sheet.cols,
            // widths and figures, and are not grid column numbers.
            auto drawRow = [&](int r) {
                const bool isHead = r == 0;
                p.setFont(isHead ? f.head : f.body);
                double x = 0;
                for (int i : band) {
                    const QRectF cell(x, y, sheet.widths[i], rowH[r]);
                    // Filled before the frame is drawn, as the fill would otherwise cover the
                    // border.
                    if (isHead) p.fillRect(cell, QColor(235, 235, 235));
                    p.drawRect(cell);
                    double ly = y + vpad;
                    for (const QString &line : cellLines(r, i)) {
                        p.drawText(QRectF(x + pad, ly, sheet.widths[i] - 2 * pad, lineH),
                                   (isHead ? Qt::AlignHCenter : figures[i] ? Qt::AlignRight : Qt::AlignLeft) |
                                       Qt::AlignVCenter | Qt::TextSingleLine,
                                   line);
                        ly += lineH;
                    }
                    x += sheet.widths[i];
                }
                y += rowH[r];
            };
            drawRow(0);
            for (int r = block.first; r < block.second; ++r) drawRow(r);

            // Needed after a block without rows, where the column titles were drawn last and left
            // the bold font set.
            p.setFont(f.body);
            const QRectF foot(0, pageH - footH, pageW, footH);
            p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, userName_);
            p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                       msgArgs("Y6.Qv.Ctl.Print.Page", {QString::number(pageNo), QString::number(pages)}));
        }
    }
    p.end();
    return pages;
}

bool GridPrintService::PrintToPdf(const QString &path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Format and file are set before the orientation is worked out, so that the columns are
    // measured on the device that will be drawn on.
    printer.setOutputFileName(path);
    printer.setDocName(title());
    printer.setPageOrientation(pageOrientationFor(&printer));
    return render(&printer) > 0;
}

bool GridPrintService::Print() {
    if (!live()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(pageOrientationFor(&printer));
    printer.setDocName(title());
    QPrintDialog dlg(&printer, src_->widget()->window());
    dlg.setObjectName(QStringLiteral("PrintDialog"));
    if (dlg.exec() != QDialog::Accepted) return false;
    // Keeps the orientation the printer had when the dialog was accepted, whether the user chose
    // it or it was landscape because of wide columns. A cancelled dialog returns earlier and
    // stores nothing.
    orientation_ = printer.pageLayout().orientation();
    SaveFormat();
    return render(&printer) > 0;
}

// True means that the preview was shown, not that anything was printed.
bool GridPrintService::Preview() {
    if (!live()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(pageOrientationFor(&printer));
    printer.setDocName(title());
    QPrintPreviewDialog dlg(&printer, src_->widget()->window());
    dlg.setObjectName(QStringLiteral("PrintPreviewDialog"));
    dlg.setWindowTitle(title());
    // The dialog asks for its pages by this signal, possibly several times, and passes the printer
    // to draw on. The connection has to exist before exec, or the preview stays empty.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *pr) { render(pr); });
    // Sent before exec because exec does not return until the dialog is closed; a listener can
    // reach the dialog while it is open.
    emit previewShown(&dlg);
    const bool printed = dlg.exec() == QDialog::Accepted;
    if (printed) {
        orientation_ = printer.pageLayout().orientation();
        SaveFormat();
    }
    return true;
}

QString GridPrintService::suggestedOutputPath() const {
    QString name = title();
    // Qt's placeholder for the modified mark in window titles. It must go before the next
    // replacement, which would turn the star into an underscore and leave "Stock[_]".
    name.remove(QStringLiteral("[*]"));
    static const QRegularExpression notInNames(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    // Characters that file names may not hold on Windows, and control characters, become
    // underscores: "A/B: list" gives "A_B_ list". A title of nothing but dots ends up empty and
    // falls back to "output".
    name.replace(notInNames, QStringLiteral("_"));
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('.'))) name.chop(1);
    if (name.isEmpty()) name = QStringLiteral("output");
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::homePath();
    return QDir(dir).filePath(name + QStringLiteral(".xlsx"));
}

// False with an empty error_ means there was no grid, no permission or no chosen file, and the
// user sees no message; a message box appears only when the export itself failed. Clearing error_
// first keeps the two cases apart.
bool GridPrintService::Output(const QString &fileName, const QStringList &numericKeys) {
    error_.clear();
    if (!live() || !src_->askOutputRight()) return false;
    QString path = fileName;
    if (path.isEmpty()) {
        const QString suggested = suggestedOutputPath();
        if (chooser()) path = chooser()(suggested);
        else
            path = QFileDialog::getSaveFileName(src_->widget()->window(), msg("Y6.Qv.Ctl.Print.OutputTitle"), suggested,
                                                QStringLiteral("Excel (*.xlsx);;CSV (*.csv)"));
    }
    if (path.isEmpty()) return false;  // cancelled
    // The suffix alone decides, in either case of letters: "list.XLSX" becomes a workbook, "list"
    // becomes "list.csv", and "list.txt" keeps its name but holds CSV.
    const bool xlsx = QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    if (!xlsx && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    const bool ok = xlsx ? ExportXlsx(path, numericKeys) : ExportCsv(path);
    if (!ok)
        messages::MessageService::instance().ShowBox(msgArgs("Y6.Qv.Ctl.Print.OutputFailed", {path, error_}),
                                                     messages::IconWarning, {}, src_->widget()->window());
    return ok;
}

// Writes the column titles and rows as the grid shows them, all as text; the title, the conditions
// and the numeric keys play no part here.
bool GridPrintService::ExportCsv(const QString &path) {
    if (!live()) return false;
    const QVector<int> cols = visibleColumns();
    QString out;
    for (int r = 0; r < src_->Rows(); ++r) {
        QStringList cells;
        for (int c : cols) cells << csvField(src_->TextMatrix(r, c));
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QSaveFile f(path);  // an existing file stays as it was unless the new one is complete
    if (!f.open(QIODevice::WriteOnly)) {
        error_ = f.errorString();
        return false;
    }
    // The UTF-8 byte order mark, by which Excel recognises the encoding; without it Chinese text
    // may open garbled.
    f.write("\xEF\xBB\xBF");
    f.write(out.toUtf8());
    // QSaveFile remembers a failed write and refuses to commit, so this one test covers the writes
    // above too.
    if (!f.commit()) {
        error_ = f.errorString();
        return false;
    }
    return true;
}

namespace {

// A date, with its time if any, as the grids show it ("2026-01-31", "2026/1/5 08:30:00").
bool sheetDate(const QString &text, lxw_datetime *out) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
    // The pattern checks the shape only; this rejects days such as 2026-02-30, which then stay
    // text. Groups that did not match convert to 0, so a date without a time gets midnight.
    if (!QDate(y, mo, d).isValid()) return false;
    *out = lxw_datetime{y, mo, d, m.captured(4).toInt(), m.captured(5).toInt(), double(m.captured(6).toInt())};
    return true;
}

// Takes a figure as the grid shows it: "1,234.50" gives 1234.5. An empty text or one with a unit,
// such as "12 kg", returns false.
bool sheetNumber(const QString &text, double *out) {
    bool ok = false;
    *out = QString(text).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    return ok;
}

// The characters a text takes in a sheet column: an ideograph takes two.
int sheetChars(const QString &text) {
    int n = 0;
    // So "AB仓库" counts as 6.
    for (const QChar ch : text) n += ch.unicode() >= 0x2E80 ? 2 : 1;
    return n;
}

// How a column of numbers shows them: grouped when the grid groups them, with as many decimals as
// its most precise figure.
struct SheetNumberFormat {
    QString code;
    int decimals = 0;
    bool grouped = false;
    // The figure as the sheet will show it, used to find the column width: 1234.5 with two
    // decimals and grouping is "1,234.50", 8 characters.
    QString text(double v) const {
        static const QLocale groupedLocale(QLocale::English, QLocale::UnitedStates);
        return grouped ? groupedLocale.toString(v, 'f', decimals) : QString::number(v, 'f', decimals);
    }
};

SheetNumberFormat sheetNumberFormat(const QString &gridFormat, const QStringList &texts) {
    SheetNumberFormat f;
    // A format from the grid wins over the figures: "#,##0.00" gives two decimals and grouping.
    // Without one, "1,200" and "3.125" together give three decimals and grouping, so the code
    // becomes "#,##0.000". Texts that are not numbers are passed over.
    if (!gridFormat.isEmpty()) {
        const qsizetype dot = gridFormat.indexOf(QLatin1Char('.'));
        f.decimals = dot < 0 ? 0 : int(gridFormat.size() - dot - 1);
        f.grouped = gridFormat.contains(QLatin1Char(','));
    } else {
        for (const QString &t : texts) {
            double v = 0;
            if (!sheetNumber(t, &v)) continue;
            const qsizetype dot = t.indexOf(QLatin1Char('.'));
            if (dot >= 0) f.decimals = std::max(f.decimals, int(t.trimmed().size() - dot - 1));
            f.grouped = f.grouped || t.contains(QLatin1Char(','));
        }
        f.decimals = std::min(f.decimals, 10);
    }
    f.code = (f.grouped ? QStringLiteral("#,##0") : QStringLiteral("0")) +
             (f.decimals > 0 ? QStringLiteral(".") + QString(f.decimals, QLatin1Char('0')) : QString());
    return f;
}

constexpr double kSheetTextCap = 60;  // a long name wraps off the screen; figures are never capped

} // namespace

bool GridPrintService::ExportXlsx(const QString &path, const QStringList &numericKeys) {
    if (!live()) return false;
    const QVector<int> cols = visibleColumns();
    // Written beside the target and renamed, so a failed run leaves the old file alone.
    const QString temp = path + QStringLiteral(".part");
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook *wb = workbook_new(tempName.constData());
    if (!wb) {
        error_ = msgArgs("Y6.Qv.Ctl.Print.CannotCreate", {temp});
        return false;
    }
    // Excel allows 31 characters in a sheet name and none of those removed below.
    QString sheetName = title().left(31);
    for (QChar ch : QStringLiteral("[]:*?/\\")) sheetName.remove(ch);
    if (sheetName.trimmed().isEmpty()) sheetName = QStringLiteral("Sheet1");
    const QByteArray sheetUtf8 = sheetName.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetUtf8.constData());
    // If the library still refuses the name, a null name lets it choose its own default.
    if (!ws) ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *titleFormat = workbook_add_format(wb);
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, 14);
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format *dateTimeFormat = workbook_add_format(wb);
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");

    // the title and the conditions head the sheet, as they head the printed page
    lxw_row_t head = 0;
    // Each heading line moves head on, so afterwards it is the row of the column titles: with a
    // title and two conditions it is 3.
    if (!title().isEmpty()) worksheet_write_string(ws, head++, 0, title().toUtf8().constData(), titleFormat);
    for (const QString &line : conditions_) worksheet_write_string(ws, head++, 0, line.toUtf8().constData(), nullptr);

    for (int i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        const lxw_col_t col = lxw_col_t(i);
        const QString caption = src_->TextMatrix(0, c);
        worksheet_write_string(ws, head, col, caption.toUtf8().constData(), bold);
        QStringList texts;
        for (int r = 1; r < src_->Rows(); ++r) texts << src_->TextMatrix(r, c);
        bool numeric = src_->isNumberColumn(c);
        for (const QString &k : numericKeys)
            if (k.compare(src_->GetColKey(c), Qt::CaseInsensitive) == 0) numeric = true;
        lxw_datetime when{};
        // A column counts as dates only if all its filled cells are dates and there is at least
        // one. A single other text turns the whole column to text, so that one column does not mix
        // both kinds.
        bool dates = !numeric;
        bool anyText = false;
        for (const QString &t : texts) {
            if (t.isEmpty()) continue;
            anyText = true;
            if (dates && !sheetDate(t, &when)) dates = false;
        }
        dates = dates && anyText;
        const SheetNumberFormat nf = numeric ? sheetNumberFormat(src_->numberFormat(c), texts) : SheetNumberFormat{};
        lxw_format *numberFormat = nullptr;
        if (numeric) {
            // One format per column, since the decimals and grouping differ between columns. The
            // workbook owns its formats and frees them when it is closed.
            numberFormat = workbook_add_format(wb);
            format_set_num_format(numberFormat, nf.code.toUtf8().constData());
        }
        double chars = sheetChars(caption);
        bool figuresOnly = true;
        for (int k = 0; k < texts.size(); ++k) {
            const QString &t = texts[k];
            // Empty cells are left out rather than written as 0 or an empty text.
            if (t.isEmpty()) continue;
            // texts starts with grid row 1, so with head at 3 the first data row goes to sheet row
            // 4, counted from 0.
            const lxw_row_t row = head + lxw_row_t(k + 1);
            double v = 0;
            // A text in a number column that is no number, such as a total's label, falls through
            // to the string branch and is kept as it stands.
            if (numeric && sheetNumber(t, &v)) {
                worksheet_write_number(ws, row, col, v, numberFormat);
                chars = std::max<double>(chars, nf.text(v).size());
            } else if (dates && sheetDate(t, &when)) {
                // A bare date has at most 10 characters, as in 2026-01-31, while the shortest with
                // a time, such as 2026-1-5 8:30, has 13.
                const bool timed = t.trimmed().size() > 10;
                worksheet_write_datetime(ws, row, col, &when, timed ? dateTimeFormat : dateFormat);
                chars = std::max<double>(chars, timed ? 19 : 10);
            } else {
                worksheet_write_string(ws, row, col, t.toUtf8().constData(), nullptr);
                chars = std::max<double>(chars, sheetChars(t));
                figuresOnly = false;
            }
        }
        // Excel shows a number or date as a row of # signs when its column is too narrow, so those
        // columns get their full width. A column holding an 80-character name stops at 60.
        const double width = figuresOnly ? chars + 2 : std::min(kSheetTextCap, chars + 2);
        worksheet_set_column(ws, col, col, std::max(6.0, width), nullptr);
    }
    // The file is written here, so a full disk or a bad path shows up at this point. The call also
    // frees the workbook, after which wb, ws and the formats must not be used.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(temp);
        error_ = QString::fromUtf8(lxw_strerror(err));
        return false;
    }
    // QFile::rename does not replace an existing file, so the old one has to go first; this
    // happens only once the new workbook has been written completely.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        error_ = msgArgs("Y6.Qv.Ctl.Print.CannotWrite", {path});
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace reports
