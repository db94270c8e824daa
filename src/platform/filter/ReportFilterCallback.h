// Stands in for the interface the filter service calls back while its dialog is open; the
// module implements it (the workbench, the reports' filter controls).
#pragma once

#include <QString>
#include <QVariant>

namespace filter {

class FilterObject;

class ReportFilterCallback {
public:
    virtual ~ReportFilterCallback() = default;
    // Before the dialog shows: fill choice lists, hide or fill items.
    virtual QVariant CallBack_FilterInit(FilterObject &objFilter) {
        (void)objFilter;
        return {};
    }
    // OK pressed; cancel true keeps the dialog open.
    virtual void CallBack_FilterClick(bool &cancel) { (void)cancel; }
    // The value of item sKey changed.
    virtual void CallBack_ValueChange(const QString &sKey, FilterObject &flt) {
        (void)sKey;
        (void)flt;
    }
    virtual void CallBack_ReportViewChange() {}
    virtual void CallBack_ReportViewInit(QVariant &returnViewClass) { (void)returnViewClass; }
};

} // namespace filter
