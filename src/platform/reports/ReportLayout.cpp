/*
 * Holds a report's rows in compact columns and turns them into the lines of a table, which can be
 * read cell by cell, as aligned text or as CSV. Rows come in through append() or the typed
 * appends, and the layouts read them back as QVariants. layoutView() picks the layout: a cross
 * table, or the ordinary list with subtotals, which expects the rows in group order. Lines keep
 * raw values and cell() formats them when asked, so sums are made from unrounded figures. The
 * chart functions work on the result rows directly.
 */
#include "reports/ReportLayout.h"

#include "messages/MessageService.h"
#include "options/OptionService.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <bit>

namespace reports {

namespace {

bool layoutIsNumber(ColumnKind k) { return k != ColumnKind::Text; }

// Falls back to the raw column name when the entry has no caption for it or the messages lack the
// caption's key.
QString layoutHeading(const ReportEntry &entry, const QString &column) {
    const ReportColumn *c = entry.column(column);
    if (c && !c->captionKey.isEmpty() && messages::MessageService::instance().hasKey(c->captionKey))
        return messages::MessageService::instance().GetText(c->captionKey);
    return column;
}

// A field with a comma, a quote or a line feed is put in quotes and its own quotes are doubled: 5"
// pipe becomes "5"" pipe".
QString layoutCsvField(const QString &text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))) return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The entry's shown columns present in the result, else every result column.
QStringList layoutColumns(const ReportEntry &entry, const ReportResult &result) {
    QStringList out;
    for (const ReportColumn &c : entry.columns)
        if (result.columnIndex(c.name) >= 0) out << c.name;
    if (out.isEmpty()) out = result.columns;
    return out;
}

ColumnKind layoutKind(const ReportEntry &entry, const QString &column) {
    const ReportColumn *c = entry.column(column);
    return c ? c->kind : ColumnKind::Text;
}

} // namespace

QVector<QVariant> ReportRows::Row::toVector() const {
    QVector<QVariant> out;
    out.reserve(size());
    for (qsizetype c = 0; c < size(); ++c) out << value(c);
    return out;
}

// A cell lies in two parallel arrays: its kind, and 64 bits that hold the value itself or, for
// Text and Other, an index into texts or others. A position outside the table or past the column's
// stored cells gives an invalid QVariant, just as a null does.
QVariant ReportRows::value(qsizetype r, qsizetype c) const {
    if (r < 0 || r >= rows_ || c < 0 || c >= qsizetype(columns_.size())) return {};
    const Column &col = columns_[size_t(c)];
    if (size_t(r) >= col.kinds.size()) return {};
    const quint64 b = col.bits[size_t(r)];
    switch (col.kinds[size_t(r)]) {
    case Null: return {};
    case Int: return QVariant(int(qint64(b)));
    case LongLong: return QVariant(qlonglong(b));
    case Double: return QVariant(std::bit_cast<double>(b));
    case Bool: return QVariant(b != 0);
    case Text: return QVariant(col.texts[qsizetype(b)]);
    default: return col.others[qsizetype(b)];
    }
}

void ReportRows::reset(qsizetype columns) {
    columns_.clear();
    columns_.resize(size_t(columns));
    rows_ = 0;
}

// Trailing nulls take no space. After a value in row 0, a next value in row 3 first fills rows 1
// and 2 with Null and then goes in at index 3. Both arrays have to grow together, as the length of
// kinds alone is checked before bits is read.
void ReportRows::put(Column &col, qsizetype r, Kind k, quint64 bits) {
    const size_t at = size_t(r);
    if (at < col.kinds.size()) {
        col.kinds[at] = k;
        col.bits[at] = bits;
        return;
    }
    if (k == Null) return;  // beyond the stored cells every cell is null
    col.kinds.resize(at, Null);
    col.bits.resize(at, 0);
    col.kinds.push_back(k);
    col.bits.push_back(bits);
}

// A text is stored once per column and its cells share the index, so 10,000 rows with three
// different names hold three strings. Overwriting a cell leaves the old text in place, because
// other cells may still point to it.
quint32 ReportRows::textOf(Column &col, const QString &t) {
    auto it = col.textIndex.constFind(t);
    if (it != col.textIndex.constEnd()) return *it;
    const quint32 n = quint32(col.texts.size());
    col.texts << t;
    col.textIndex.insert(t, n);
    return n;
}

// Writes a cell without touching the row count, so value() shows it only when the row lies below
// rows_. append() builds on this: it sets the cells first and counts the row last.
void ReportRows::set(qsizetype r, qsizetype c, const QVariant &v) {
    if (c < 0 || c >= qsizetype(columns_.size()) || r < 0) return;
    Column &col = columns_[size_t(c)];
    if (v.isNull()) return put(col, r, Null, 0);
    switch (v.metaType().id()) {
    // Widened through qint64 so that the sign survives: -1 is stored as 64 one bits and reads back
    // as -1.
    case QMetaType::Int: return put(col, r, Int, quint64(qint64(v.toInt())));
    case QMetaType::LongLong: return put(col, r, LongLong, quint64(v.toLongLong()));
    case QMetaType::Double: return put(col, r, Double, std::bit_cast<quint64>(v.toDouble()));
    case QMetaType::Bool: return put(col, r, Bool, v.toBool() ? 1 : 0);
    case QMetaType::QString: return put(col, r, Text, textOf(col, v.toString()));
    // Types without a compact form, such as dates, are kept whole in others, one entry per cell,
    // with no sharing of equal values.
    default:
        col.others << v;
        return put(col, r, Other, quint64(col.others.size() - 1));
    }
}

void ReportRows::append(const QVector<QVariant> &row) {
    // A longer row is cut at the known columns; a shorter one leaves its remaining cells null.
    const qsizetype n = std::min(row.size(), qsizetype(columns_.size()));
    for (qsizetype c = 0; c < n; ++c)
        if (!row[c].isNull()) set(rows_, c, row[c]);
    ++rows_;
}

// Writes into the row being built, at index rows_, without ending it: the cell becomes readable
// once the row is counted. The column must exist, as c is not checked here or in the two appends
// below.
void ReportRows::appendText(qsizetype c, const QString &text) {
    Column &col = columns_[size_t(c)];
    put(col, rows_, Text, textOf(col, text));
}
void ReportRows::appendDouble(qsizetype c, double v) { put(columns_[size_t(c)], rows_, Double, std::bit_cast<quint64>(v)); }
void ReportRows::appendLongLong(qsizetype c, qint64 v) { put(columns_[size_t(c)], rows_, LongLong, quint64(v)); }

int ReportResult::columnIndex(const QString &name) const {
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int Decimals::of(ColumnKind kind) const {
    switch (kind) {
    case ColumnKind::Quantity: return quantity;
    case ColumnKind::Price: return price;
    case ColumnKind::Amount: return amount;
    default: return 2;
    }
}

int ReportTable::columnOf(const QString &key) const {
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys[i].compare(key, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// A line or column out of range gives empty text, because value() on the lists returns a default
// there. Amounts, prices and quantities are formatted with the places of their kind.
QString ReportTable::cell(int line, int column) const {
    const QVariant v = lines.value(line).values.value(column);
    if (!v.isValid() || v.isNull()) return {};
    // a plain number (a line number) shows as it is
    if (!layoutIsNumber(kinds.value(column)) || kinds.value(column) == ColumnKind::Number) return v.toString().trimmed();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return v.toString().trimmed();  // a subtotal's label
    return options::OptionService::FormatNumber(d, decimals.of(kinds.value(column)));
}

QString ReportTable::toCsv() const {
    QStringList out;
    QStringList head;
    for (const QString &h : headings) head << layoutCsvField(h);
    out << head.join(QLatin1Char(','));
    for (int l = 0; l < lines.size(); ++l) {
        QStringList row;
        for (int c = 0; c < keys.size(); ++c) {
            QString t = cell(l, c);
            // Thousands separators are taken out before quoting: a cell shown as 1,234.50 goes out
            // as 1234.50 and needs no quotes.
            if (layoutIsNumber(kinds.value(c))) t.remove(QLatin1Char(','));  // plain figures in a CSV
            row << layoutCsvField(t);
        }
        out << row.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString ReportTable::toText() const {
    QVector<int> width(keys.size(), 0);
    // Widths are taken from the formatted cells and the heading, so they have to be complete
    // before the first line is put together.
    for (int c = 0; c < keys.size(); ++c) {
        width[c] = int(headings.value(c).size());
        for (int l = 0; l < lines.size(); ++l) width[c] = std::max(width[c], int(cell(l, c).size()));
    }
    auto line = [&](const std::function<QString(int)> &text) {
        QStringList parts;
        for (int c = 0; c < keys.size(); ++c)
            parts << (layoutIsNumber(kinds.value(c)) ? text(c).rightJustified(width[c]) : text(c).leftJustified(width[c]));
        return parts.join(QStringLiteral("  ")).trimmed();
    };
    QStringList out;
    out << line([&](int c) { return headings.value(c); });
    for (int l = 0; l < lines.size(); ++l) out << line([&](int c) { return cell(l, c); });
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Lists the rows with a subtotal after each group and a grand total at the end. Grouped by
// customer and item, the rows A/x 10, A/y 5, B/x 7 give subtotals x 10, y 5, A 15, then x 7, B 7,
// and the total 22. Groups are found by comparing neighbouring rows, so a value that comes back
// later opens a new group with a subtotal of its own.
ReportTable layoutOrdinary(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals) {
    ReportTable t;
    t.decimals = decimals;
    t.keys = layoutColumns(entry, result);
    QVector<int> src;
    for (const QString &k : t.keys) {
        t.headings << layoutHeading(entry, k);
        t.kinds << layoutKind(entry, k);
        src << result.columnIndex(k);
    }
    QVector<int> totals;  // shown positions summed
    for (int c = 0; c < t.keys.size(); ++c)
        if (entry.totalColumns.contains(t.keys[c], Qt::CaseInsensitive)) totals << c;
    // Group columns are looked up in the result, so rows can be grouped by a column that is not
    // shown.
    QVector<int> groups;  // result positions of the group columns
    for (const QString &g : entry.groupColumns)
        if (result.columnIndex(g) >= 0) groups << result.columnIndex(g);

    auto emptyLine = [&](LayoutLine::Kind kind, int level) {
        LayoutLine l;
        l.kind = kind;
        l.level = level;
        for (int c = 0; c < t.keys.size(); ++c) l.values << QVariant();
        return l;
    };
    const auto &ms = messages::MessageService::instance();
    // One row of sums per group level and a last one for the grand total. A result row is added to
    // all of them; closing a group sets back its own level alone.
    QVector<QVector<double>> sums(groups.size() + 1, QVector<double>(t.keys.size(), 0.0));
    QVector<QString> current(groups.size());
    // Has to run before current takes the values of the new row, because the label names the group
    // that ends.
    auto closeGroup = [&](int level) {
        LayoutLine l = emptyLine(LayoutLine::Subtotal, level);
        l.values[0] = ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Rpt.Subtotal"), {current[level]});
        for (int c : totals) l.values[c] = sums[level][c];
        t.lines << l;
        sums[level].fill(0.0);
    };
    for (int r = 0; r < result.rows.size(); ++r) {
        const auto &row = result.rows[r];
        if (r > 0) {
            // Finds the outermost level that changed. The levels inside it end as well, even if
            // their own value is the same in the new group, and they are closed from the innermost
            // outwards.
            int changed = -1;
            for (int g = 0; g < groups.size() && changed < 0; ++g)
                if (row.value(groups[g]).toString() != current[g]) changed = g;
            if (changed >= 0)
                for (int g = int(groups.size()) - 1; g >= changed; --g) closeGroup(g);
        }
        for (int g = 0; g < groups.size(); ++g) current[g] = row.value(groups[g]).toString();
        LayoutLine l;
        l.sourceRow = r;
        for (int c = 0; c < t.keys.size(); ++c) l.values << row.value(src[c]);
        for (int c : totals)
            for (auto &s : sums) s[c] += row.value(src[c]).toDouble();
        t.lines << l;
    }
    if (!result.rows.isEmpty())
        for (int g = int(groups.size()) - 1; g >= 0; --g) closeGroup(g);
    // A result with columns but no rows still gets its total line, with zeros.
    if (t.keys.isEmpty()) return t;  // nothing was read (a failed run)
    LayoutLine total = emptyLine(LayoutLine::Total, 0);
    total.values[0] = ms.GetText(QStringLiteral("Y6.Qv.Rpt.Total"));
    for (int c : totals) total.values[c] = sums[groups.size()][c];
    t.lines << total;
    return t;
}

// Spreads the values of the pivot column into columns and adds up the rows that share the same row
// keys. Without the pivot column in the result, or without value columns in the entry, the
// ordinary list is shown instead.
ReportTable layoutCross(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals) {
    const CrossView &x = entry.cross;
    const int pivot = result.columnIndex(x.pivotColumn);
    if (pivot < 0 || x.valueColumns.isEmpty()) return layoutOrdinary(entry, result, decimals);
    ReportTable t;
    t.decimals = decimals;
    QVector<int> rowSrc, valSrc;
    for (const QString &k : x.rowColumns)
        if (result.columnIndex(k) >= 0) {
            t.keys << k;
            t.headings << layoutHeading(entry, k);
            t.kinds << layoutKind(entry, k);
            rowSrc << result.columnIndex(k);
        }
    QStringList values;
    for (const QString &v : x.valueColumns)
        if (result.columnIndex(v) >= 0) {
            values << v;
            valSrc << result.columnIndex(v);
        }
    QStringList pivots;
    for (const auto &row : result.rows) {
        const QString p = row.value(pivot).toString().trimmed();
        if (!pivots.contains(p)) pivots << p;
    }
    // Sorted as text, so "10" comes before "2".
    std::sort(pivots.begin(), pivots.end());
    const auto &ms = messages::MessageService::instance();
    const QString totalText = ms.GetText(QStringLiteral("Y6.Qv.Rpt.Total"));
    // The null string added at the end stands for the total block. Pivots A and B with values qty
    // and amt give the keys A|qty, A|amt, B|qty, B|amt, total|qty, total|amt.
    for (const QString &p : pivots + QStringList{QString()})
        for (const QString &v : values) {
            t.keys << (p.isNull() ? QStringLiteral("total") : p) + QLatin1Char('|') + v;
            t.headings << (p.isNull() ? totalText : p) + QLatin1Char('/') + layoutHeading(entry, v);
            // The cells hold sums, so a value column of kind Text is shown as a number.
            t.kinds << (layoutKind(entry, v) == ColumnKind::Text ? ColumnKind::Number : layoutKind(entry, v));
        }
    const int keyCount = int(rowSrc.size());
    const int block = int(values.size());
    // Maps the row keys to an index, not a pointer, since appending to t.lines may move the lines.
    // Lines stay in the order in which their keys first occur.
    QMap<QStringList, int> lineOf;
    for (const auto &row : result.rows) {
        QStringList key;
        for (int s : rowSrc) key << row.value(s).toString();
        auto it = lineOf.find(key);
        if (it == lineOf.end()) {
            LayoutLine l;
            for (int s : rowSrc) l.values << row.value(s);
            // Starts at zero, so a pivot without rows for this line shows a zero, and the sums
            // below have a number to add to.
            for (int c = keyCount; c < t.keys.size(); ++c) l.values << 0.0;
            t.lines << l;
            it = lineOf.insert(key, int(t.lines.size()) - 1);
        }
        LayoutLine &l = t.lines[*it];
        const int p = int(pivots.indexOf(row.value(pivot).toString().trimmed()));
        for (int v = 0; v < block; ++v) {
            const double d = row.value(valSrc[v]).toDouble();
            // The column is the key columns, then p whole blocks, then v. With 2 keys, 3 pivots
            // and 2 values, pivot 1 and value 0 land in column 2 + 1*2 + 0 = 4, and the same
            // figure is added to the total block in column 2 + 3*2 + 0 = 8.
            l.values[keyCount + p * block + v] = l.values[keyCount + p * block + v].toDouble() + d;
            l.values[keyCount + int(pivots.size()) * block + v] = l.values[keyCount + int(pivots.size()) * block + v].toDouble() + d;
        }
    }
    LayoutLine total;
    total.kind = LayoutLine::Total;
    for (int c = 0; c < t.keys.size(); ++c) total.values << (c < keyCount ? QVariant() : QVariant(0.0));
    if (keyCount > 0) total.values[0] = totalText;
    // The total is appended after this loop, so it does not count itself.
    for (const LayoutLine &l : t.lines)
        for (int c = keyCount; c < t.keys.size(); ++c) total.values[c] = total.values[c].toDouble() + l.values[c].toDouble();
    t.lines << total;
    return t;
}

ReportTable layoutView(const ReportEntry &entry, const ReportResult &result, const Decimals &decimals, const QString &viewClass) {
    if (viewClass.compare(QLatin1String(ViewCross), Qt::CaseInsensitive) == 0) return layoutCross(entry, result, decimals);
    const QStringList *shown = entry.columnsOf(viewClass);
    if (!shown) return layoutOrdinary(entry, result, decimals);
    // the view's own columns, in its order, with the entry's headings and kinds
    ReportEntry view = entry;
    // The work is done on a copy of the entry, which keeps its groups and totals. Names the entry
    // does not know are left out; if none of the view's columns is in the result, layoutColumns()
    // shows the result's own columns.
    view.columns.clear();
    for (const QString &name : *shown)
        if (const ReportColumn *c = entry.column(name)) view.columns << *c;
    return layoutOrdinary(view, result, decimals);
}

// Adds up the value per category and keeps the categories in the order of their first row: A 3, B
// 2, A 4 gives A 7, B 2. If either column is missing, the series is empty.
QList<QPair<QString, double>> chartSeries(const ChartSpec &chart, const ReportResult &result) {
    QList<QPair<QString, double>> out;
    const int cat = result.columnIndex(chart.categoryColumn);
    const int val = result.columnIndex(chart.valueColumn);
    if (cat < 0 || val < 0) return out;
    QHash<QString, int> at;
    for (const auto &row : result.rows) {
        const QString c = row.value(cat).toString().trimmed();
        auto it = at.find(c);
        if (it == at.end()) {
            out.append({c, 0.0});
            it = at.insert(c, int(out.size()) - 1);
        }
        out[*it].second += row.value(val).toDouble();
    }
    return out;
}

// Collects the categories with a zero in the mark column. One such row is enough, whatever the
// category's other rows hold, and a null does not mark. Names are trimmed as in chartSeries(), so
// the two can be matched.
QSet<QString> chartMarked(const ChartSpec &chart, const ChartCompare &compare, const ReportResult &result) {
    QSet<QString> out;
    const int cat = result.columnIndex(chart.categoryColumn);
    const int mark = compare.markColumn.isEmpty() ? -1 : result.columnIndex(compare.markColumn);
    if (cat < 0 || mark < 0) return out;
    for (const auto &row : result.rows)
        if (!row.value(mark).isNull() && row.value(mark).toInt() == 0) out.insert(row.value(cat).toString().trimmed());
    return out;
}

} // namespace reports
