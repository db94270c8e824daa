/*
 * Asks for the database, account, year, user, password and date, and turns them into a logged-in
 * session. Leaving the database box reloads the account list, which may move the year, and that in
 * turn leads to a newly proposed date. A database that can't be read leaves the dialog open with
 * the reason in the status label. The OK button runs tryLogin, which builds a new session object
 * for each attempt and keeps it in login_ only when the login succeeds, so the caller reads
 * login() after an accepted dialog.
 */
#include "LoginDialog.h"

#include "DeskWindow.h"

#include "db/Catalog.h"
#include "host/PeriodCalendar.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace desk {

namespace {
QString tr_(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// The calendar speaks the catalogue's language (month and day names), not the machine's.
QLocale catalogueLocale() {
    // A language such as "de-DE" is passed on as "de_DE", the form QLocale uses for its names.
    return QLocale(messages::MessageService::instance().language().replace(QLatin1Char('-'), QLatin1Char('_')));
}
} // namespace

// With a period of 1 to 31 March and a latest posting on 20 March, today = 25 March gives 25
// March, 10 March gives 20 March, and both 10 February and 5 April give 31 March.
QDate proposedLoginDate(const std::shared_ptr<db::Connection> &c, const QString &accId, int year, const QDate &today) {
    // the costing module works in its first period not yet closed: a login outside it opens
    // none of the windows that book into a period
    const options::OptionService options(db::DatabaseHelper(c), accId, year, today);
    QDate begin, end;
    // Without dates for the current period there is nothing to compare today with, so the year's
    // first day is returned.
    if (!host::PeriodCalendar(*c, accId).dates(year, options.CurrentPeriod(), begin, end)) return QDate(year, 1, 1);
    // nothing may be dated before the ledgers' latest posting, so a day before it is passed over
    const QDate latest = c->scalar(QStringLiteral("SELECT MAX(d) FROM (SELECT MAX(dKeepDate) AS d FROM Qv_Subsidiary "
                                                  "UNION ALL SELECT MAX(dKeepDate) FROM Qv_EnSubsidiary) L")).toDate();
    // The latest posting moves the lower bound only when it lies inside the period. Empty ledgers
    // give an invalid date, and a posting after the period's end is ignored; in both cases the
    // period's first day is the bound.
    const QDate from = latest.isValid() && latest > begin && latest <= end ? latest : begin;
    if (today >= from && today <= end) return today;
    // Reached only when today is outside from..end. Today between begin and from gives the
    // posting's day; before begin or after end gives the last day.
    return today < from && today >= begin ? from : end;
}

LoginDialog::LoginDialog(const QString &database, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(tr_("Y6.Qv.Desk.Login.Title"));
    setMinimumWidth(460);
    database_ = new QLineEdit(database, this);
    database_->setObjectName(QStringLiteral("txtDatabase"));
    account_ = new QComboBox(this);
    account_->setObjectName(QStringLiteral("cboAccount"));
    account_->setEditable(true);
    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("spnYear"));
    // The range has to be set before the value: a spin box starts with 0 to 99 and would cut the
    // current year down to 99.
    year_->setRange(1900, 9998);
    year_->setValue(QDate::currentDate().year());
    user_ = new QLineEdit(QStringLiteral("demo"), this);
    user_->setObjectName(QStringLiteral("txtUser"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("txtPassword"));
    password_->setEchoMode(QLineEdit::Password);
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setObjectName(QStringLiteral("dtLoginDate"));
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_->setCalendarPopup(true);
    date_->setLocale(catalogueLocale());
    // The popup calendar exists only once setCalendarPopup(true) has run, so this call must stay
    // after it.
    date_->calendarWidget()->setLocale(catalogueLocale());
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(tr_("Y6.Qv.Desk.Login.Database"), database_);
    form->addRow(tr_("Y6.Qv.Desk.Login.Account"), account_);
    form->addRow(tr_("Y6.Qv.Desk.Login.Year"), year_);
    form->addRow(tr_("Y6.Qv.Desk.Login.User"), user_);
    form->addRow(tr_("Y6.Qv.Desk.Login.Password"), password_);
    form->addRow(tr_("Y6.Qv.Desk.Login.Date"), date_);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(tr_("Y6.Qv.Button.OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = buttons->addButton(tr_("Y6.Qv.Button.Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(status_);
    lay->addWidget(buttons);

    // The dialog closes only on a successful login; after a refusal the boxes keep their values,
    // except the password.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (tryLogin()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(database_, &QLineEdit::editingFinished, this, &LoginDialog::loadAccounts);
    // A date already in the chosen year stays as the user set it; only a year that differs from
    // the date's asks for a new proposal.
    connect(year_, &QSpinBox::valueChanged, this, [this](int y) {
        if (date_->date().year() != y) proposeDate();
    });
    // Runs after the connections are made, so a year it sets already passes through the handler
    // above.
    loadAccounts();
    password_->setFocus();
}

QString LoginDialog::database() const { return database_->text().trimmed(); }

// Fills the account box from the database, so a user picks instead of guessing.
void LoginDialog::loadAccounts() {
    // Cleared first, so that no early return or error below leaves accounts of the previous
    // database in the box.
    account_->clear();
    status_->clear();
    if (const QString missing = missingDatabaseFile(database()); !missing.isEmpty()) {
        status_->setText(messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Desk.Login.NoDatabase"), {missing}));
        return;
    }
    try {
        const auto conn = std::make_shared<db::Connection>(database());
        db::Connection &c = *conn;
        // A database that opens but has no account table gets its own message instead of a failed
        // query.
        if (!db::tableExists(c, QStringLiteral("Oq_Account"))) {
            status_->setText(tr_("Y6.Qv.Desk.Login.NoSchema"));
            return;
        }
        const db::Recordset rs = c.query(QStringLiteral("SELECT cAcc_Id, cAcc_Name FROM Oq_Account ORDER BY cAcc_Id"));
        // The item shows id and name, but its data is the id alone, which the period queries and
        // tryLogin use.
        for (const auto &row : rs.rows())
            account_->addItem(row.value(0).toString() + QStringLiteral("  ") + row.value(1).toString(), row.value(0));
        // Filling the empty box made the first account current, so the year is checked against
        // that one. If its periods run from 2021 to 2023 and this year is 2025, the year box goes
        // to 2023. If it has a period this year, or none at all, the year stays as it is.
        if (account_->count() > 0) {
            const QVariant last = c.scalar(QStringLiteral("SELECT max(iYear) FROM Oq_Period WHERE cAcc_ID = ?"),
                                           {account_->currentData()});
            const int thisYear = QDate::currentDate().year();
            const bool hasThisYear = c.scalar(QStringLiteral("SELECT count(*) FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ?"),
                                              {account_->currentData(), thisYear}).toInt() > 0;
            if (!hasThisYear && !last.isNull()) year_->setValue(last.toInt());
        }
        // Needed even when the year did not change, since the year box's handler has not run then.
        proposeDate(conn);
    } catch (const db::DbError &e) {
        // Only the first line of the error text goes into the label.
        status_->setText(e.text().section(QLatin1Char('\n'), 0, 0));
    }
}

void LoginDialog::proposeDate() {
    if (!missingDatabaseFile(database()).isEmpty()) return;
    try {
        proposeDate(std::make_shared<db::Connection>(database()));
    } catch (const db::DbError &) {
        // When the database can't be read, the date still has to fit the chosen year, so it falls
        // back to 1 January.
        date_->setDate(QDate(year_->value(), 1, 1));
    }
}

void LoginDialog::proposeDate(const std::shared_ptr<db::Connection> &c) {
    // Without a listed account or a period table there is nothing to propose from, and the date
    // stays untouched.
    if (!account_->currentData().isValid() || !db::tableExists(*c, QStringLiteral("Oq_Period"))) return;
    date_->setDate(proposedLoginDate(c, account_->currentData().toString(), year_->value(), QDate::currentDate()));
}

bool LoginDialog::tryLogin() {
    auto &ms = messages::MessageService::instance();
    // The id comes from the item's data when there is some, otherwise from the text up to the
    // first space, so "001  Main" gives "001".
    const QString acc = account_->currentData().isValid() ? account_->currentData().toString()
                                                          : account_->currentText().section(QLatin1Char(' '), 0, 0).trimmed();
    auto login = std::make_shared<host::HostLogin>();
    bool ok = false;
    QString why;
    if (const QString missing = missingDatabaseFile(database()); !missing.isEmpty())
        why = ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Desk.Login.NoDatabase"), {missing});
    else {
        try {
            ok = login->Login(acc, QString::number(year_->value()), user_->text().trimmed(), password_->text(),
                              date_->date(), database());
            // Read after each attempt but used only when ok is false.
            why = login->LastError();
        } catch (const db::DbError &e) {
            why = e.text().section(QLatin1Char('\n'), 0, 0);
        }
    }
    // Cleared after success and refusal alike, so the password has to be typed again for the next
    // attempt.
    password_->clear();
    if (!ok) {
        // A refusal without a reason of its own gets the general text, so the box is never empty
        // for lack of one.
        ms.ShowBox(why.isEmpty() ? tr_("Y6.Qv.Desk.Login.Refused") : why, messages::IconWarning,
                   tr_("Y6.Qv.Desk.Login.Title"), this);
        password_->setFocus();
        return false;
    }
    login_ = login;
    return true;
}

} // namespace desk
