#include "reports/GridPrintService.h"

#include "controls/VouchList.h"
#include "messages/MessageService.h"
#include "reports/PrintFormats.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

GridPrintService::FileChooser &chooser() {
    static GridPrintService::FileChooser c;
    return c;
}

QString msg(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }
QString msgArgs(const char *key, const QStringList &args) {
    return messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args);
}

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

void GridPrintService::Reset() {
    company_.clear();
    userName_.clear();
    userId_.clear();
    functionId_.clear();
    title_.clear();
    error_.clear();
    loginDate_ = {};
    conditions_.clear();
    orientation_ = QPageLayout::Landscape;
    conn_.reset();
    titleLabel_ = nullptr;
}

QString GridPrintService::title() const {
    if (!title_.isEmpty()) return title_;
    return titleLabel_ ? titleLabel_->text() : QString();
}

void GridPrintService::addConditionLine(const QString &label, const QString &value) {
    conditions_ << (label.isEmpty() ? value : label + QStringLiteral("：") + value);
}

void GridPrintService::attach(QLabel *titleLabel, controls::VouchList *grid, QObject *, QObject *) {
    titleLabel_ = titleLabel;
    grid_ = grid;
    if (grid) grid->setPrintService(this);
}

void GridPrintService::setFileChooser(FileChooser c) { chooser() = std::move(c); }

QString GridPrintService::formatModuleId() const {
    if (functionId_.isEmpty()) return {};
    return printFormatId(functionId_, userId_);
}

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
            orientation_ = o == QLatin1String("portrait") ? QPageLayout::Portrait : QPageLayout::Landscape;
            return true;
        }
        r.skipCurrentElement();
    }
    return false;
}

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

QVector<int> GridPrintService::visibleColumns() const {
    QVector<int> cols;
    if (!grid_) return cols;
    for (int c = 0; c < grid_->Cols(); ++c)
        if (grid_->ColWidth(c) > 0) cols << c;
    return cols;
}

int GridPrintService::render(QPrinter *printer) {
    if (!grid_ || !printer) return 0;
    printer->setPageOrientation(orientation_);
    QPainter p;
    if (!p.begin(printer)) {
        error_ = QStringLiteral("the printer cannot be opened");
        return 0;
    }
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QRectF area(0, 0, page.width(), page.height());
    const double scale = printer->resolution() / 96.0;

    QFont body(QStringLiteral("Noto Sans CJK SC"));
    body.setPointSizeF(9);
    QFont head = body;
    head.setBold(true);
    QFont titleFont = body;
    titleFont.setPointSizeF(15);
    titleFont.setBold(true);

    const QVector<int> cols = visibleColumns();
    QVector<double> widths;
    double total = 0;
    for (int c : cols) {
        widths << grid_->ColWidth(c) * scale;
        total += widths.last();
    }
    if (total > area.width() && total > 0)
        for (double &w : widths) w *= area.width() / total;  // squeeze to the page width

    p.setFont(body);
    const double rowH = QFontMetricsF(body, printer).height() * 1.6;
    const double titleH = QFontMetricsF(titleFont, printer).height() * 1.8;
    const double lineH = QFontMetricsF(body, printer).height() * 1.4;
    const double topBlock = titleH + lineH * (conditions_.size() + 1);
    const double footH = lineH * 1.5;
    const int dataRows = grid_->Rows() - 1;
    const int perPage = std::max(1, int((area.height() - topBlock - rowH - footH) / rowH));
    const int pages = std::max(1, int(std::ceil(double(dataRows) / perPage)));

    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0) printer->newPage();
        double y = 0;
        p.setFont(titleFont);
        p.drawText(QRectF(0, y, area.width(), titleH), Qt::AlignCenter, title());
        y += titleH;
        p.setFont(body);
        for (const QString &line : conditions_) {
            p.drawText(QRectF(0, y, area.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineH;
        }
        p.drawText(QRectF(0, y, area.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, company_);
        p.drawText(QRectF(0, y, area.width(), lineH), Qt::AlignRight | Qt::AlignVCenter,
                   loginDate_.isValid() ? loginDate_.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        y += lineH;

        auto drawRow = [&](int gridRow, bool isHead) {
            double x = 0;
            p.setFont(isHead ? head : body);
            for (int i = 0; i < cols.size(); ++i) {
                const QRectF cell(x, y, widths[i], rowH);
                if (isHead) p.fillRect(cell, QColor(235, 235, 235));
                p.drawRect(cell);
                const QString t = QFontMetricsF(p.font(), printer)
                                      .elidedText(grid_->TextMatrix(gridRow, cols[i]), Qt::ElideRight, widths[i] - 6 * scale);
                p.drawText(cell.adjusted(3 * scale, 0, -3 * scale, 0),
                           (isHead ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, t);
                x += widths[i];
            }
            y += rowH;
        };
        drawRow(0, true);
        const int first = pg * perPage + 1;
        for (int r = first; r < std::min(first + perPage, dataRows + 1); ++r) drawRow(r, false);

        p.setFont(body);
        const QRectF foot(0, area.height() - footH, area.width(), footH);
        p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, userName_);
        p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                   msgArgs("Y6.Qv.Ctl.Print.Page", {QString::number(pg + 1), QString::number(pages)}));
    }
    p.end();
    return pages;
}

bool GridPrintService::PrintToPdf(const QString &path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(title());
    return render(&printer) > 0;
}

bool GridPrintService::Print() {
    if (!grid_) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation_);
    printer.setDocName(title());
    QPrintDialog dlg(&printer, grid_->window());
    dlg.setObjectName(QStringLiteral("PrintDialog"));
    if (dlg.exec() != QDialog::Accepted) return false;
    orientation_ = printer.pageLayout().orientation();
    SaveFormat();
    return render(&printer) > 0;
}

bool GridPrintService::Preview() {
    if (!grid_) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation_);
    printer.setDocName(title());
    QPrintPreviewDialog dlg(&printer, grid_->window());
    dlg.setObjectName(QStringLiteral("PrintPreviewDialog"));
    dlg.setWindowTitle(title());
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *pr) { render(pr); });
    emit previewShown(&dlg);
    const bool printed = dlg.exec() == QDialog::Accepted;
    if (printed) {
        orientation_ = printer.pageLayout().orientation();
        SaveFormat();
    }
    return true;
}

bool GridPrintService::Output(const QString &fileName, const QStringList &numericKeys) {
    error_.clear();
    if (!grid_ || !grid_->askOutputRight()) return false;
    QString path = fileName;
    if (path.isEmpty()) {
        const QString suggested = (title().isEmpty() ? QStringLiteral("output") : title()) + QStringLiteral(".xlsx");
        if (chooser()) path = chooser()(suggested);
        else
            path = QFileDialog::getSaveFileName(grid_->window(), msg("Y6.Qv.Ctl.Print.OutputTitle"), suggested,
                                                QStringLiteral("Excel (*.xlsx);;CSV (*.csv)"));
    }
    if (path.isEmpty()) return false;  // cancelled
    const bool xlsx = QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    if (!xlsx && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    const bool ok = xlsx ? ExportXlsx(path, numericKeys) : ExportCsv(path);
    if (!ok)
        messages::MessageService::instance().ShowBox(msgArgs("Y6.Qv.Ctl.Print.OutputFailed", {path, error_}),
                                                     messages::IconWarning, {}, grid_->window());
    return ok;
}

bool GridPrintService::ExportCsv(const QString &path) {
    if (!grid_) return false;
    const QVector<int> cols = visibleColumns();
    QString out;
    for (int r = 0; r < grid_->Rows(); ++r) {
        QStringList cells;
        for (int c : cols) cells << csvField(grid_->TextMatrix(r, c));
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QSaveFile f(path);  // an existing file stays as it was unless the new one is complete
    if (!f.open(QIODevice::WriteOnly)) {
        error_ = f.errorString();
        return false;
    }
    f.write("\xEF\xBB\xBF");
    f.write(out.toUtf8());
    if (!f.commit()) {
        error_ = f.errorString();
        return false;
    }
    return true;
}

bool GridPrintService::ExportXlsx(const QString &path, const QStringList &numericKeys) {
    if (!grid_) return false;
    const QVector<int> cols = visibleColumns();
    // Written beside the target and renamed, so a failed run leaves the old file alone.
    const QString temp = path + QStringLiteral(".part");
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook *wb = workbook_new(tempName.constData());
    if (!wb) {
        error_ = QStringLiteral("cannot create %1").arg(temp);
        return false;
    }
    QString sheetName = title().left(31);
    for (QChar ch : QStringLiteral("[]:*?/\\")) sheetName.remove(ch);
    if (sheetName.trimmed().isEmpty()) sheetName = QStringLiteral("Sheet1");
    const QByteArray sheetUtf8 = sheetName.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetUtf8.constData());
    if (!ws) ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (int i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), std::max(6.0, grid_->ColWidth(c) / 7.0), nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(i), grid_->TextMatrix(0, c).toUtf8().constData(), bold);
        bool numeric = false;
        for (const QString &k : numericKeys)
            if (k.compare(grid_->GetColKey(c), Qt::CaseInsensitive) == 0) numeric = true;
        for (int r = 1; r < grid_->Rows(); ++r) {
            const QString t = grid_->TextMatrix(r, c);
            if (t.isEmpty()) continue;
            bool isNum = false;
            const double d = numeric ? QString(t).remove(QLatin1Char(',')).toDouble(&isNum) : 0.0;
            if (isNum) worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(i), d, nullptr);
            else worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(i), t.toUtf8().constData(), nullptr);
        }
    }
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(temp);
        error_ = QString::fromUtf8(lxw_strerror(err));
        return false;
    }
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        error_ = QStringLiteral("cannot write %1").arg(path);
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace reports
