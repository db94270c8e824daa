// Stands in for the interface the report platform calls on a report provider, and the frame
// every provider of the module shares: GETSQL opens the run connection from the arguments,
// takes the result table's name and runs MoveDataDetail ("" done, " " failed); the connection
// stays with the arguments, so that the result, a temporary table of that connection too, is
// read there. A provider is a QObject registered in the component
// factory under "Library.clsName" that also derives from ReportProvider.
#pragma once

#include "reports/ReportArgs.h"

#include <QString>

namespace reports {

class ReportDataProvider {
public:
    virtual ~ReportDataProvider();
    virtual QString orvan_tmpTable() const = 0;
    virtual void setOrvan_tmpTable(const QString &name) = 0;
    virtual QString TempTablename() { return {}; }
    // The data run: "" when it completed, " " when it failed.
    virtual QString MoveDataDetail() = 0;
    virtual void GETSQL(ReportArgs &e) = 0;
    // The drill from a row (e.Action, e.RelateData).
    virtual void Execute(ReportArgs &e) { (void)e; }
    // What the last GETSQL's data run returned, for the host.
    virtual QString lastRunResult() const = 0;
};

class ReportProvider : public ReportDataProvider {
public:
    QString orvan_tmpTable() const override { return table_; }
    void setOrvan_tmpTable(const QString &name) override { table_ = name; }
    void GETSQL(ReportArgs &e) override;
    QString lastRunResult() const override { return last_; }

protected:
    // During a run: its connection, filter, login and arguments.
    db::Connection &runConnection() const;
    filter::FilterObject &runFilter() const;
    ReportArgs &runArgs() const;
    void progress(int percent, const QString &text = {}) const;

private:
    QString table_;
    QString last_;
    ReportArgs *args_ = nullptr;
};

} // namespace reports
