// Stands in for the interface the filter service calls back while its dialog is open; the
// module implements it (the workbench, the reports' filter controls). A report's callback is
// also asked which view class (ordin, cross) its report shows.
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
    virtual QVariant CallBack_FilterClick(FilterObject &objFilter, bool &cancel) {
        (void)objFilter;
        (void)cancel;
        return true;
    }
    // The value of item sKey changed.
    virtual void CallBack_ValueChange(const QString &sKey, FilterObject &flt) {
        (void)sKey;
        (void)flt;
    }
    // The view class after item sKey changed, and before the first showing.
    virtual void CallBack_ReportViewChange(const QString &sKey, FilterObject &flt, QVariant &ReturnViewClass) {
        (void)sKey;
        (void)flt;
        (void)ReturnViewClass;
    }
    virtual void CallBack_ReportViewInit(FilterObject &flt, QVariant &ReturnViewClass) {
        (void)flt;
        (void)ReturnViewClass;
    }
};

} // namespace filter
