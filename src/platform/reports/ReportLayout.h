// The lines a report shows, worked out once for the window and the command line alike: the
// ordinary view with its group subtotals and total line, the cross view (a block of value columns
// per value of the pivot column), numbers in the account's decimals, CSV and plain text.
#pragma once

#include "reports/ReportCatalog.h"

#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace reports {

// A result table as read: its columns and rows in the report's order.
struct ReportResult {
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    int columnIndex(const QString &name) const;
};

struct Decimals {
    int quantity = 2;
    int price = 2;
    int amount = 2;
    int of(ColumnKind kind) const;
};

struct LayoutLine {
    enum Kind { Detail, Subtotal, Total };
    Kind kind = Detail;
    int level = 0;       // the group a subtotal closes (0 outermost)
    int sourceRow = -1;  // the result row of a detail line
    QVariantList values;
};

struct ReportTable {
    QStringList keys;       // column keys
    QStringList headings;
    QList<ColumnKind> kinds;
    QList<LayoutLine> lines;
    Decimals decimals;

    QString cell(int line, int column) const;  // as shown
    int columnOf(const QString &key) const;
    QString toCsv() const;
    QString toText() const;
};

ReportTable layoutOrdinary(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals);
ReportTable layoutCross(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals);
ReportTable layoutView(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals, const QString &viewClass);

// Chart figures: per category of the entry's chart the sum of its value column, in first-seen order.
QList<QPair<QString, double>> chartSeries(const ChartSpec &chart, const ReportResult &result);
// The categories that the chart's mark column flags (0 on some line of the category).
QSet<QString> chartMarked(const ChartSpec &chart, const ChartCompare &compare, const ReportResult &result);

} // namespace reports
