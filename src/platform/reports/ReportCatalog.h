// The reports the module offers, in code like the filter definitions: per report its id, its
// command-line name, the function id whose right opens it, the provider class and the filter
// callback class (each "Library.clsName", loaded on demand), the filter id, the title, the views,
// the grouping, total and order columns, the drill actions and an optional chart.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace reports {

enum class ColumnKind { Text, Quantity, Amount, Price, Number };

struct ReportColumn {
    QString name;        // result column (any letter case)
    QString captionKey;  // catalogue key of the heading; empty: the name
    ColumnKind kind = ColumnKind::Text;
};

// The cross view: one line per value of the row columns, a block of the value columns per
// value of the pivot column.
struct CrossView {
    QStringList rowColumns;
    QString pivotColumn;
    QStringList valueColumns;
};

struct ChartSpec {
    QString titleKey;
    QString categoryColumn;  // one bar per value
    QString valueColumn;     // summed per category
};

// A chart's second bar per category beside the first (its legend text and column), and a flag
// column whose 0 on any line of a category marks that category (a difference).
struct ChartCompare {
    QString titleKey;
    QString valueColumn;
    QString markColumn;
};

inline constexpr const char *ViewOrdinary = "ordin";
inline constexpr const char *ViewCross = "cross";

struct ReportEntry {
    QString id;              // "Qv[__]…" report id, else the filter id
    QString cliName;         // costing report NAME
    QString functionId;      // the right that opens it
    QString providerClass;   // "Library.clsName"
    QString callbackClass;   // the filter's callback object; empty: none
    QString filterId;
    QString titleKey;
    QStringList views = {QString::fromLatin1(ViewOrdinary)};
    QList<ReportColumn> columns;  // shown in this order; empty: every result column
    QStringList groupColumns;     // subtotal per value, outermost first
    QStringList totalColumns;     // summed in subtotals and the total line
    QStringList orderColumns;     // the order of the lines; their row number is the host's
    QString rowNumberColumn;      // a result column the host fills with the line's number; empty: none
    CrossView cross;
    QStringList drillActions;     // "Vouch", "Detail", "Link", …
    std::optional<ChartSpec> chart;
    std::optional<ChartCompare> chartCompare;
    // Per view class (any letter case): the columns of `columns` that view shows, in its order.
    // A view without a set shows all of `columns`.
    QList<QPair<QString, QStringList>> viewColumns;

    QString library() const { return providerClass.section(QLatin1Char('.'), 0, 0); }
    const ReportColumn *column(const QString &name) const;
    // The view's column set; nullptr when it has none.
    const QStringList *columnsOf(const QString &view) const;
    // The entry's own spelling of a view class given in any letter case; empty when it has no such view.
    QString viewNamed(const QString &view) const;
};

// The reconciliation reports (their providers come with the reconciliation library).
QList<ReportEntry> reconcileReports();

class ReportCatalog {
public:
    static ReportCatalog &instance();
    // Adds an entry, or replaces the one of the same id.
    void add(const ReportEntry &entry);
    void remove(const QString &id);
    // By id, command-line name or function id (any letter case); nullptr when unknown.
    const ReportEntry *find(const QString &idOrName) const;
    const QList<ReportEntry> &entries() const { return entries_; }

private:
    ReportCatalog();
    QList<ReportEntry> entries_;
};

} // namespace reports
