// Reading back what a print run put on paper: the text of each page of a PDF (poppler's pdftotext).
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testpdf {

// The text of each page of a PDF, as a reader's copy-and-paste would get it.
inline QStringList pdfPages(const QString &pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpression pagesRe(QStringLiteral("Pages:\\s+(\\d+)"));
    const int pages = pagesRe.match(meta).captured(1).toInt();
    QStringList out;
    for (int n = 1; n <= pages; ++n) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(n),
                                                 QStringLiteral("-l"), QString::number(n), pdf, QStringLiteral("-")});
        text.waitForFinished();
        // the embedded font maps some ideographs back to radicals of the same glyph; the folding
        // also turns an ellipsis into "..."
        QString page = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        out << page.replace(QChar(0x2EDA), QChar(0x9875));
    }
    return out;
}

// Text without its spacing, which the extraction does not keep exactly.
inline QString bare(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s+"))); }

} // namespace testpdf
