// The filter callbacks of the two itemized summaries: the itemized years and the proposed year,
// the display defaults, the class grades, the document and business types of the year's issues
// (issue summary), the warehouse and department items shown by the year's costing basis, the
// inventory look-up narrowed to a class, and the view class by the display mode.
#pragma once

#include "db/Connection.h"
#include "filter/FilterObject.h"
#include "filter/ReportFilterCallback.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace foldview {

class clsSFCFilterControl : public QObject, public filter::ReportFilterCallback {
    Q_OBJECT
public:
    using Table = QList<QPair<QString, QString>>;  // code -> name, in order

    QVariant CallBack_FilterInit(filter::FilterObject &objFilter) override;
    void CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) override;
    QVariant CallBack_FilterClick(filter::FilterObject &objFilter, bool &Cancel) override;
    void CallBack_ReportViewChange(const QString &sKey, filter::FilterObject &flt, QVariant &ReturnViewClass) override;
    void CallBack_ReportViewInit(filter::FilterObject &flt, QVariant &ReturnViewClass) override;
    void InitYear();
    void InitGrade();

    const Table &years() const { return years_; }
    const Table &grades() const { return grades_; }
    const Table &vouchTypes() const { return vouTypes_; }
    const Table &busTypes() const { return busTypes_; }

    // The code list form the filter service takes: codes, "{##}", names.
    static QString codeList(const Table &t);

private:
    db::Connection &conn() const;
    QString yearList(filter::FilterObject &f);
    QString defaultYear(filter::FilterObject &f, const QString &choices);
    void fillTypes(int year);
    void showByBasis(filter::FilterObject &f, bool issues);
    static QString viewOf(filter::FilterObject &f);

    db::ConnectionPtr conn_;
    QString acc_;
    Table years_, grades_, vouTypes_, busTypes_;
};

} // namespace foldview
