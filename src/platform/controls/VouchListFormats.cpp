// VouchList: the column-format document, display formats by key, the print footer and settings,
// and the find bar.
#include "controls/VouchList.h"

#include "messages/MessageService.h"
#include "reports/GridPrintService.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace controls {

namespace {

// The find bar over a grid: one per grid, kept while the grid lives.
class VouchListFindBar : public QDialog {
public:
    // The grid's window is the parent, so the dialog is destroyed with that window and not
    // directly with the grid.
    explicit VouchListFindBar(VouchList *grid) : QDialog(grid->window()), grid_(grid) {
        // Find looks the bar up by this name, so the two spellings must agree or each call would
        // build another bar.
        setObjectName(QStringLiteral("VouchListFind"));
        setWindowTitle(messages::text("Y6.Qv.Controls.Find"));
        text_ = new QLineEdit(this);
        text_->setObjectName(QStringLiteral("txtFind"));
        auto *next = new QPushButton(messages::text("Y6.Qv.Controls.FindNext"), this);
        next->setObjectName(QStringLiteral("cmdFindNext"));
        next->setDefault(true);
        auto *close = new QPushButton(messages::text("Y6.Qv.Controls.FindClose"), this);
        close->setObjectName(QStringLiteral("cmdFindClose"));
        auto *lay = new QHBoxLayout(this);
        lay->addWidget(text_, 1);
        lay->addWidget(next);
        lay->addWidget(close);
        connect(next, &QPushButton::clicked, this, [this] { findNext(); });
        connect(close, &QPushButton::clicked, this, &QDialog::close);
    }

private:
    // Searches for the trimmed text, and blank input does nothing. Locate moves the current cell
    // itself, so only a failed search needs a message.
    void findNext() {
        if (!grid_ || text_->text().trimmed().isEmpty()) return;
        if (!grid_->Locate(text_->text().trimmed()))
            messages::ms().ShowBox(messages::text("Y6.Qv.Controls.FindNone", {text_->text().trimmed()}), messages::IconInfo,
                                   windowTitle(), this);
    }
    // Becomes null when the grid is deleted, which can happen while the window still holds the
    // bar; findNext tests it first.
    QPointer<VouchList> grid_;
    QLineEdit *text_;
};

// Counts the run of 0 and # right after the first dot and stops at any other character: "#,##0.00"
// gives 2, "#,##0" gives 0.
int decimalsOfFormat(const QString &format) {
    const int dot = format.indexOf(QLatin1Char('.'));
    if (dot < 0) return 0;
    int n = 0;
    for (int i = dot + 1; i < format.size() && (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')); ++i) ++n;
    return n;
}

} // namespace

// Gathers the columns in a local list and hands them over only once the whole text has parsed and
// a Data element was seen, so a malformed document leaves the grid's columns as they were. An
// empty Data element is accepted and sets an empty list.
bool VouchList::SetColumnFormat(const QString &xml) {
    QXmlStreamReader r(xml);
    QVector<VouchColumn> cols;
    bool inData = false, sawData = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("Data")) {
                // Data itself is not skipped, so its children arrive as the next start elements.
                inData = sawData = true;
                continue;
            }
            if (!inData) continue;
            const auto a = r.attributes();
            VouchColumn c;
            c.key = a.value(QLatin1String("cFld")).toString().trimmed();
            if (c.key.isEmpty()) {
                // An element without a key is dropped together with everything nested in it.
                r.skipCurrentElement();
                continue;
            }
            c.caption = a.value(QLatin1String("cCaption")).toString();
            const bool visible = a.value(QLatin1String("bVisible")).toString() != QLatin1String("0");
            bool ok = false;
            const int w = a.value(QLatin1String("iWidth")).toInt(&ok);
            // Only bVisible="0" hides a column, by giving it width 0; a missing attribute leaves
            // it visible. A visible column whose iWidth is missing or not a whole number gets 80.
            c.width = visible ? (ok ? w : 80) : 0;
            // Read-only unless CanModify is exactly "1", so a missing attribute locks the column.
            c.readOnly = a.value(QLatin1String("CanModify")).toString() != QLatin1String("1");
            c.reference = a.value(QLatin1String("bRef")).toString() == QLatin1String("1");
            cols << c;
            // Moves past the element's end, so nested elements are not taken for further columns.
            r.skipCurrentElement();
        } else if (r.isEndElement() && r.name() == QLatin1String("Data")) {
            inData = false;
        }
    }
    if (r.hasError() || !sawData) return false;
    setColumns(cols);
    return true;
}

// Keys are trimmed and lower-cased here because DisplayText and paintCell look them up in lower
// case. The cell's stored text is untouched, so a repaint is enough.
void VouchList::SetColFormat(const QString &key, const QString &format) {
    colFormats_.insert(key.trimmed().toLower(), format);
    viewport()->update();
}

// A value of 0 or more overrides the decimals in the format. It shows only on a column that also
// has a format, since DisplayText returns the plain text otherwise.
void VouchList::SetColDecimals(const QString &key, int decimals) {
    colDecimals_.insert(key.trimmed().toLower(), decimals);
    viewport()->update();
}

QString VouchList::ColFormat(const QString &key) const { return colFormats_.value(key.trimmed().toLower()); }

int VouchList::ColDecimals(const QString &key) const { return colDecimals_.value(key.trimmed().toLower(), -1); }

// Of the format, only the digits after the dot and the presence of a comma matter. Blank text, an
// empty format or text that is not a number returns the input unchanged.
QString VouchList::FormatNumber(const QString &text, const QString &format, int decimals) {
    QString t = text.trimmed();
    if (t.isEmpty() || format.isEmpty()) return text;
    // Text that is already grouped, such as "1,234.5", would not parse with its commas.
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) return text;
    const int dec = decimals >= 0 ? decimals : decimalsOfFormat(format);
    // half away from zero, on the decimal text rather than the binary value
    const double p = std::pow(10.0, dec);
    // For 1.005 and 2 decimals the binary product is just under 100.5; written with 15 digits it
    // becomes "100.5", rounds to 101 and gives 1.01.
    double r = std::round(QString::number(v * p, 'g', 15).toDouble()) / p;
    if (r == 0) r = 0;  // no "-0.00"
    QString out = QString::number(r, 'f', dec);
    if (format.contains(QLatin1Char(','))) {
        // The sign is taken off first, or "-123456" would be grouped as "-,123,456".
        const bool neg = out.startsWith(QLatin1Char('-'));
        if (neg) out.remove(0, 1);
        int intEnd = out.indexOf(QLatin1Char('.'));
        if (intEnd < 0) intEnd = out.size();
        // Works leftwards, so an insertion does not shift the positions still to come:
        // "1234567.50" becomes "1234,567.50", then "1,234,567.50".
        for (int i = intEnd - 3; i > 0; i -= 3) out.insert(i, QLatin1Char(','));
        if (neg) out.prepend(QLatin1Char('-'));
    }
    return out;
}

// Rows count from 1 here; row 0 is returned as it stands, without number formatting. Painting and
// Locate both use this text, so a search matches what the user sees.
QString VouchList::DisplayText(int r, int c) const {
    const QString text = TextMatrix(r, c);
    if (r < 1) return text;
    const QString key = GetColKey(c).toLower();
    const auto f = colFormats_.constFind(key);
    if (f == colFormats_.constEnd()) return text;
    return FormatNumber(text, *f, colDecimals_.value(key, -1));
}

// Columns without a format are left to the base grid. The others are drawn directly by the style,
// with the formatted text aligned right.
void VouchList::paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                          const QStyledItemDelegate *base) const {
    if (!index.isValid() || !colFormats_.contains(GetColKey(index.column()).toLower())) {
        EditableGrid::paintCell(painter, option, index, base);
        return;
    }
    QStyleOptionViewItem opt = option;
    opt.index = index;
    // Model rows start at 0, DisplayText rows at 1.
    opt.text = DisplayText(index.row() + 1, index.column());
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, this);
}

// Each non-blank element becomes one condition line of the print service. The old lines are
// cleared first so repeated calls do not pile up; lines read before a parse error stay.
void VouchList::SetFooter(const QString &xml) {
    footer_ = xml;
    reports::GridPrintService *svc = printService();
    svc->clearConditionLines();
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QStringLiteral("字段")) {
            const QString field = r.readElementText().trimmed();
            if (!field.isEmpty()) svc->addConditionLine(field, QString());
        }
    }
}

// Only the root element is considered, as any other root is skipped with its contents and the
// orientation then stays. Any value but "portrait", or none, means landscape.
void VouchList::SetPrintFormat(const QString &format) {
    printFormat_ = format;
    QXmlStreamReader r(format);
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("PrintFormat")) {
            const bool portrait = r.attributes().value(QLatin1String("orientation")) == QLatin1String("portrait");
            printService()->setOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
            return;
        }
        r.skipCurrentElement();
    }
}

void VouchList::reportPrintFormat() {
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("PrintFormat"));
    w.writeAttribute(QStringLiteral("orientation"), printService()->orientation() == QPageLayout::Portrait ? QStringLiteral("portrait")
                                                                                                       : QStringLiteral("landscape"));
    w.writeEndElement();
    printFormat_ = xml;
    // the settings text in two parts, as the grid reports them
    const int cut = xml.indexOf(QLatin1Char(' '));
    // The second part keeps the space, so joining the two restores the text: "<PrintFormat" and "
    // orientation="portrait"/>".
    emit PrintFormatChanged(xml.left(cut), xml.mid(cut));
}

void VouchList::Find() {
    auto *bar = window()->findChild<QDialog *>(QStringLiteral("VouchListFind"), Qt::FindDirectChildrenOnly);
    if (!bar) bar = new VouchListFindBar(this);
    bar->show();
    bar->raise();
    bar->activateWindow();
}

// Walks the cells row by row from the one after the current cell and wraps round, testing the
// current cell last. With 3 rows, 4 columns and the cell at row 2, column 1, pos is 5, the first
// test is 6 (row 2, column 2) and the twelfth is 5 again.
bool VouchList::Locate(const QString &text) {
    const int rows = Rows() - 1, cols = Cols();
    if (rows < 1 || cols < 1 || text.isEmpty()) return false;
    // Without a current row, pos becomes -1, so the search begins at the very first cell.
    const int startRow = std::max(1, Row()), startCol = Row() >= 1 ? Col() : -1;
    const int total = rows * cols;
    int pos = (startRow - 1) * cols + startCol;
    for (int step = 1; step <= total; ++step) {
        const int at = (pos + step) % total;
        const int r = at / cols + 1, c = at % cols;
        // A match in a hidden column could not be shown to the user.
        if (ColWidth(c) <= 0) continue;
        if (DisplayText(r, c).contains(text, Qt::CaseInsensitive)) {
            setRow(r);
            setCol(c);
            scrollTo(model()->index(r - 1, c));
            return true;
        }
    }
    return false;
}

} // namespace controls
