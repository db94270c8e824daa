// The opening grid's stored column format (Qv_QcFormat): per grid position 0-88 whether the
// column is shown and its width. A user reads their own rows, and the account's default rows
// (empty user id) for positions they have none of; the first write of a user copies the
// default rows, so one user's format never changes another's. No widgets.
#pragma once

#include <QString>
#include <QVector>

namespace db {
class Connection;
}

namespace ledgerwick::qc {

struct ColumnFormat {
    int pos = 0;
    QString key;         // field key of the grid column
    QString captionPar;  // caption key within the group "Qv.Field"
    bool fixed = false;  // the display flag is not the user's to change
    bool disp = false;
    int width = 0;       // twips
};

// The widths a format may hold.
constexpr int kMaxColumnWidth = 10000;
constexpr int kFormatPositions = 89;

class QcFormatStore {
public:
    QcFormatStore(db::Connection &c, QString userId);

    // Ordered by position.
    QVector<ColumnFormat> read() const;
    // One position: its width, and its display flag unless widthsOnly. Nothing for a position
    // without a row.
    void save(int pos, int width, bool widthsOnly, bool disp = false);
    // Every given position in one statement and one transaction.
    void saveAll(const QVector<ColumnFormat> &rows, bool widthsOnly);

private:
    void ensureOwnRows();

    db::Connection &c_;
    QString user_;
};

} // namespace ledgerwick::qc
