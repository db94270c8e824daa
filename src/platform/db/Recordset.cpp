/*
 * Holds a query's rows in memory behind a movable cursor and finds fields by upper-cased name.
 * Reads of the current row end in current(), which checks that the set is open, the cursor is on a
 * row and the index fits.
 */
#include "db/Recordset.h"

#include "db/DbError.h"

namespace db {

Recordset::Recordset(QStringList fieldNames, QVector<QVector<QVariant>> rows)
    : names_(std::move(fieldNames)), rows_(std::move(rows)) {
    for (int i = 0; i < names_.size(); ++i) {
        const QString key = names_[i].toUpper();
        // When two columns share a name, the first keeps it and the later one is reachable by
        // index only.
        if (!index_.contains(key)) index_.insert(key, i);
    }
}

void Recordset::MoveNext() {
    // Stops one past the last row, where Eof() holds; MovePrevious stops at -1 in the same way.
    if (pos_ < rows_.size()) ++pos_;
}

void Recordset::MovePrevious() {
    if (pos_ >= 0) --pos_;
}

void Recordset::Close() {
    rows_.clear();
    pos_ = 0;
    open_ = false;
}

int Recordset::indexOf(const QString &name) const {
    return index_.value(name.toUpper(), -1);
}

const QVariant &Recordset::current(int index) const {
    if (!open_) throw DbError(DbError::Kind::Usage, QStringLiteral("recordset is closed"));
    if (Bof() || Eof())
        throw DbError(DbError::Kind::Usage, QStringLiteral("either BOF or EOF is true, or the current record has been deleted"));
    if (index < 0 || index >= names_.size())
        throw DbError(DbError::Kind::Usage, QStringLiteral("field index %1 out of range").arg(index));
    return rows_[pos_][index];
}

QVariant Recordset::value(int index) const { return current(index); }

QVariant Recordset::value(const QString &name) const {
    // Close() keeps the names, so a known field of a closed set passes here and raises in
    // current().
    const int i = indexOf(name);
    if (i < 0) throw DbError(DbError::Kind::Usage, QStringLiteral("no field named %1").arg(name));
    return current(i);
}

bool Recordset::isNull(const QString &name) const { return value(name).isNull(); }

QString Recordset::text(const QString &name) const {
    const QVariant v = value(name);
    return v.isNull() ? QString() : v.toString();
}

// Null converts to 0, but an unknown field still throws.
int Recordset::toInt(const QString &name) const { return value(name).toInt(); }
double Recordset::toDouble(const QString &name) const { return value(name).toDouble(); }

void Recordset::setAt(int row, int col, const QVariant &v) {
    if (row >= 0 && row < rows_.size() && col >= 0 && col < names_.size()) rows_[row][col] = v;
}

void Recordset::appendRow(const QVector<QVariant> &row) {
    QVector<QVariant> r = row;
    // Pads a short row with nulls and cuts a long one, giving it one cell per field.
    r.resize(names_.size());
    rows_.append(r);
}

} // namespace db
