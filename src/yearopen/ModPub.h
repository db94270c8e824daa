// The year opening's module state and its shared procedures: the year-opening flag, the option
// reader, the latest costing-basis snapshot and period dates. They run on the run's connection
// and trap nothing: a failing statement raises DbError to the caller.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace host {
class HostLogin;
}

namespace yearhinge {

// value 0..100 and the text of the step that starts (empty clears it)
using Progress = std::function<void(int value, const QString &text)>;

// One set per thread: the last init, ShowDlg or bOpenForJust on a thread decides the years.
struct ModuleState {
    db::ConnectionPtr mConn;
    QPointer<host::HostLogin> mLogin;
    int mNewYear = 0;
    int mOldYear = 0;
    int mQuanDec = 2;
    int mPriceDec = 2;
    int mFxStartMonth = 0;
    bool mSameDate = false;
    Progress progress;  // the dialog's DoPBar, or the command line's printer
};

ModuleState &state();
// The run's connection; DbError when no init gave one.
db::Connection &conn();
host::HostLogin &login();
// The operator written into the rows the year opening stamps: the user's name, else the id.
QString operatorName();
// login and connection kept (the host's), the decimals read
void initState(host::HostLogin *login, db::ConnectionPtr connection);
void setYears(int newYear);
void DoPBar(int value, const QString &text = {});

void WriteOpenAccFlag(int flag);
int ReadOpenAccFlag();
// cValue, else (NULL or empty) cDefault; "bRLOrST" without a default gives 0; no row gives "".
QVariant GetOptionValue(const QString &module, const QString &name);
// An option read as a Boolean ("True" in any case).
bool optionIsTrueText(const QVariant &v);

struct HisMarks {
    int iSubAutoid = 0;
    int iEnSubAutoid = 0;
    int iIndiAutoid = 0;
    int iValuAutoid = 0;
    int firstYear = 0;  // first year of the current costing basis
};
// The latest costing-basis snapshot before `year` (by year, then the newest taken); always true.
bool GetLastHisOption(int year, HisMarks &marks);
// Dates of a period of the account's calendar; false (dates untouched) when it has none.
bool ReadPeriodDates(int year, int period, QDate *begin = nullptr, QDate *end = nullptr);

} // namespace yearhinge
