// Stands in for the suite's options object (gOption): option values of the account, the login
// year's periods and closing state, and look-ups of typed codes in the archives. Every call reads
// the database afresh on the session's shared connection; nothing is cached.
#pragma once

#include "db/DatabaseHelper.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

namespace options {

class YearArchive;

// How an option without a usable cValue falls back to cDefault. A missing row is always "".
enum class DefaultPolicy {
    None,               // cValue as stored, NULL as ""
    WhenEmpty,          // NULL or "" -> cDefault
    WhenNullTrimmed,    // only NULL -> cDefault; the answer trimmed
    WhenEmptyElseBlank  // cValue, else cDefault, else ""
};

// Archive kind numbers the module passes.
enum ArchiveKind {
    KindInventory = 0,
    KindVendor = 1,
    KindWarehouse = 3,
    KindRdStyle = 4,
    KindPerson = 5,
    KindInventoryClass = 7,
    KindDepartment = 12,
    KindAccount = 15
};

struct ModulePeriod {
    int month = 0;  // 0 and 0 when the module has no start date
    int year = 0;
};

class OptionService {
public:
    OptionService() = default;
    OptionService(const db::DatabaseHelper &helper, const QString &accId, int year, const QDate &loginDate);

    // The database-access setter: the helper's connection is shared, not copied.
    void setDatabaseHelper(const db::DatabaseHelper &helper) { helper_ = helper; }
    // Opens a connection of its own only when no helper was given; otherwise keeps the shared one.
    void Initialise(const QString &connectionString, const QString &password = {});
    void setLogin(const QString &accId, int year, const QDate &loginDate);

    const QString &accId() const { return accId_; }
    int loginYear() const { return year_; }
    const QDate &loginDate() const { return date_; }

    // ---- options ----
    // Module and name are matched without regard to case; a row spelled exactly as asked wins.
    QString value(const QString &module, const QString &name, DefaultPolicy policy = DefaultPolicy::None) const;
    // Several options of a module read at once, each as value() reads it, in the order asked.
    QStringList values(const QString &module, const QStringList &names, DefaultPolicy policy = DefaultPolicy::None) const;
    // The read of values() as a statement, for a caller that sends it with others in one exchange
    // (Connection::runTogether), and the values from its result.
    static db::Batched valuesStatement(const QString &module, const QStringList &names);
    static QStringList valuesFrom(const db::Recordset &rs, qsizetype count, DefaultPolicy policy = DefaultPolicy::None);
    // An option's date as optionDate reads it (invalid when it is none).
    static QDate dateOfText(const QString &text);

    // ---- years and periods ----
    // First month 1-12 of the login year not closed for costing, 12 when all are closed.
    int CurrentPeriod(int = 0) const;
    int CurrentYear() const { return year_; }
    QString yearValue() const { return QString::number(year_); }
    // "" for the login year, a reason for any other year.
    QString yearRestriction(int year) const;
    bool IsYearPosted(const QString &module, int period, int year) const;
    // Start year and month of "" / "Qv" (costing), "Wj", "Mz", "Pn", "Kq", "Jq", "Vj".
    ModulePeriod GetModulePeriod(const QString &module) const;
    // The period whose first day is the costing start in that year; 1 in later years.
    int GetYearStartPeriod(int year) const;
    // The account's years, ascending, as text.
    QStringList GetAccountYears(const QString &accId) const;
    void BindYearArchive(const QString &yearText, YearArchive &archive) const;

    // Inventory-class codes: total length of the grades a scheme prefix names ("22" -> 4).
    static int CodeLengthOfScheme(const QString &schemePrefix);
    // Length of a class code of grade g under the account's scheme (Vx cGoodClass).
    int ClassCodeLength(int grade) const;

    // ---- archive look-ups ----
    // Kinds 4, 7, 12, 15. The text is trimmed and matched as a code, else as the one entry with
    // that name; endLevelOnly (the callers' flag) accepts leaf entries only. Accounts come from the
    // login year's chart. "" when nothing acceptable matches.
    QString CheckArchiveCode(const QString &text, bool endLevelOnly, int kind, int = 0) const;
    // Kinds 0 inventory, 3 warehouse: the same, for archives without levels.
    QString CheckArchiveCodeEx(const QString &text, int kind, int = 0, const QString & = {}) const;
    // The name of a code of any level; "" when none.
    QString ArchiveCodeName(const QString &code, int kind) const;
    // Kinds 12, 15: the entry the text designates, as name or code.
    QString GetArchiveText(const QString &text, bool endLevelOnly, int kind, bool wantName) const;
    // Kinds 5 person, 1 vendor (its short name when it has one). A filter text is refused.
    QString GetArchiveName(const QString &code, int kind, bool = true, const QString &filter = {}) const;
    QString GetCodeName(const QString &code, int kind) const { return ArchiveCodeName(code, kind); }
    // The code part of a "code name" list entry.
    static QString GetCodeOfText(const QString &text, const QString &separator = QStringLiteral(" "));
    static QString GetListItemCode(const QString &text) { return GetCodeOfText(text); }

    // One field of the first row whose key field equals the key value; Null when none. Table and
    // fields must be archive tables and their columns, or DbError(Usage) is raised.
    QVariant GetFieldValue(const QString &keyField, const QString &keyValue, const QString &field,
                           const QString &table) const;
    QVariant LookupArchiveField(const QString &keyField, const QString &keyValue, const QString &field,
                                const QString &table) const {
        return GetFieldValue(keyField, keyValue, field, table);
    }

    QString GetWarehouseValueStyle(const QString &whCode) const;
    QString GetInvClassCode(const QString &invCode) const;
    // flag "bInvBatch" or "bInvQuality" (any case); others raise DbError(Usage).
    bool GetInvFlag(const QString &invCode, const QString &flag) const;
    // Batch, shelf-life, tracked or specifically identified stock cannot go below zero.
    bool IsInvNoNegative(const QString &invCode) const;
    // Sets flags[i - 1] for each free item i the inventory uses; leaves the others as given.
    void GetInvFreeFlags(const QString &invCode, std::array<bool, 10> &flags) const;

    // ---- numbers as the grids show them ----
    static QString FormatNumber(double number, int decimals);
    static QString FormatDecimals(double number, int decimals) { return FormatNumber(number, decimals); }
    // Blanks and group separators ignored; false (and 0) for an empty or non-numeric text.
    static bool GetNumberOfText(const QString &text, double &value);

private:
    db::Connection &conn() const { return helper_.Connection(); }
    QString findCode(const QString &text, bool endLevelOnly, int kind) const;
    QDate optionDate(const QString &module, const QString &name) const;

    db::DatabaseHelper helper_;
    QString accId_;
    int year_ = 0;
    QDate date_;
};

// The inventory and warehouse tables valid for a year, and that year's costing basis.
class YearArchive {
public:
    int year() const { return year_; }
    // Names that may stand where a table name stands: always one of knownTables().
    const QString &inventoryTable() const { return inventory_; }
    const QString &warehouseTable() const { return warehouse_; }
    const QString &valueStyle() const { return valueStyle_; }
    static const QStringList &knownTables();

private:
    friend class OptionService;
    int year_ = 0;
    QString inventory_ = QStringLiteral("Inventory");
    QString warehouse_ = QStringLiteral("Warehouse");
    QString valueStyle_;
};

} // namespace options
