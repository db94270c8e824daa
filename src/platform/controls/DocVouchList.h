// A list grid of a list window that shows saved-recordset documents: loaded from a document,
// cells painted one by one (the current-row highlight), a title, the row count of all pages
// for a pager, and a totals row taken from a recordset.
#pragma once

#include "controls/VouchList.h"
#include "db/RecordsetXml.h"

#include <QHash>

namespace controls {

class DocVouchList : public VouchList {
    Q_OBJECT
public:
    using VouchList::VouchList;

    // Fills the grid from a saved-recordset document; cell colours go.
    void LoadFromDom(const db::XmlDoc &doc);
    // Colour in the suite's blue-green-red order. Data rows only.
    void SetCellBackColor(int r, int c, int bgr);
    int CellBackColor(int r, int c) const;  // -1 when unpainted
    void ClearCellColors();
    QString Title() const { return title_; }
    void setTitle(const QString &t);
    int TotalRowCount() const { return totalRows_; }
    void setTotalRowCount(int n) { totalRows_ = n; }
    // The totals row from the first record of a recordset, by column key; nullptr clears it.
    void SetTotals(const db::Recordset *rs);
    QString TotalText(const QString &key) const { return totals_.value(key.toLower()); }
    bool HasTotals() const { return !totals_.isEmpty(); }

protected:
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                   const QStyledItemDelegate *base) const override;

private:
    QHash<quint64, int> cellColors_;
    QString title_;
    int totalRows_ = 0;
    QHash<QString, QString> totals_;
};

} // namespace controls
