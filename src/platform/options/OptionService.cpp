/*
 * Answers questions about one account set from its database: option values, open and closed
 * periods, archive codes and names, inventory flags, and numbers as text. The login given to the
 * constructor or setLogin supplies the account and year that several queries bind when they run,
 * so it must be right before they are called. Option reads share one query, kOptionRow, with
 * withPolicy deciding when the stored default steps in; date options and module periods build on
 * them. Archive look-ups take their table and column names from kArchives and mostly meet in
 * findCode. Refused arguments end in a DbError.
 */
#include "options/OptionService.h"

#include "db/Catalog.h"
#include "db/Numeric.h"
#include "messages/MessageService.h"

#include <cmath>

namespace options {

namespace {

using db::DbError;

QString text(const char *key, const QStringList &args = {}) {
    return messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args);
}

// The message is put together at the throw, in the language current at that moment. Being
// noreturn, it may end a function that has to return a value, as in archive().
[[noreturn]] void refuse(const char *key, const QStringList &args = {}) { throw DbError(DbError::Kind::Usage, text(key, args)); }

// One archive: its table, code and name columns, and what makes an entry a leaf. `leaf` is SQL
// on the alias `a`; empty where the archive has no levels. Every name here is fixed text.
struct Archive {
    // One of the Kind... constants; archive() finds the row by it, so the order of the table
    // carries no meaning.
    int kind;
    const char *table;
    const char *code;
    const char *name;
    const char *leaf;
    bool yearly;  // the chart of accounts holds one set per year
};

// An example of the class rule below: while "0101" exists, "01" is no leaf, because a longer code
// starts with its two characters; "0101" itself is one until something like "010101" is added.
const Archive kArchives[] = {
    {KindInventory, "Inventory", "cInvCode", "cInvName", "", false},
    {KindVendor, "Vendor", "cVenCode", "cVenName", "", false},
    {KindWarehouse, "Warehouse", "cWhCode", "cWhName", "", false},
    {KindRdStyle, "Rd_Style", "cRdCode", "cRdName", "a.bRdEnd = 1", false},
    {KindPerson, "Person", "cPersonCode", "cPersonName", "", false},
    // classes carry no end flag: a class is a leaf when no longer code extends it
    {KindInventoryClass, "InventoryClass", "cInvCCode", "cInvCName",
     "NOT EXISTS (SELECT 1 FROM InventoryClass s WHERE length(s.cInvCCode) > length(a.cInvCCode) "
     "AND substr(s.cInvCCode, 1, length(a.cInvCCode)) = a.cInvCCode)",
     false},
    {KindDepartment, "Department", "cDepCode", "cDepName", "a.bDepEnd = 1", false},
    {KindAccount, "Code", "cCode", "cCode_Name", "a.bEnd = 1", true},
};

// A kind must be both in the caller's list and in kArchives, otherwise the call throws. Several
// callers drop the result and use this only to narrow the kinds they accept before findCode, which
// takes all eight.
const Archive &archive(int kind, std::initializer_list<int> allowed) {
    bool ok = false;
    for (int k : allowed) ok = ok || k == kind;
    if (ok)
        for (const Archive &a : kArchives)
            if (a.kind == kind) return a;
    refuse("Y6.Qv.Opt.NoArchiveKind", {QString::number(kind)});
}

// Tables whose fields GetFieldValue may read.
const QStringList &fieldTables() {
    static const QStringList t = {
        QStringLiteral("Inventory"),   QStringLiteral("InventoryClass"), QStringLiteral("Warehouse"),
        QStringLiteral("Department"),  QStringLiteral("Person"),         QStringLiteral("Vendor"),
        QStringLiteral("VendorClass"), QStringLiteral("Customer"),       QStringLiteral("CustomerClass"),
        QStringLiteral("Rd_Style"),    QStringLiteral("SettleStyle"),    QStringLiteral("ForeignCurrency"),
        QStringLiteral("UserDef"),     QStringLiteral("ComputationUnit")};
    return t;
}

// Start-date option of each module whose period GetModulePeriod answers.
struct StartOption { const char *module, *optModule, *name; };
// The option names follow no common pattern, so they are listed and not built from the module. An
// empty module name means the same as "Qv".
const StartOption kStartOptions[] = {
    {"", "Qv", "dQvStartDate"}, {"Qv", "Qv", "dQvStartDate"}, {"Wj", "Wj", "dWjStartDate"},
    {"Mz", "Mz", "dMzStartDate"}, {"Pn", "Pn", "dPnFirstDate"}, {"Kq", "Kq", "dSALEStartDate"},
    {"Jq", "Jq", "dJqStartDate"}, {"Vj", "Vj", "dVjFirstDate"}};

QDate parseDate(const QString &text) {
    // Cuts a time part off after a space or a "T": "2024-03-05T00:00:00" becomes "2024-03-05".
    const QString t = text.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('T'), 0, 0);
    // The patterns are tried in turn and the first valid date is taken; "2024/3/5" fails the first
    // two and fits the third. A text that fits none gives an invalid date, which callers must test
    // for.
    for (const char *f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

// Null, zero and text that is no number count as not set; any other number, -1 included, counts as
// set.
bool flagSet(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }

} // namespace

OptionService::OptionService(const db::DatabaseHelper &helper, const QString &accId, int year, const QDate &loginDate)
    : helper_(helper), accId_(accId), year_(year), date_(loginDate) {}

void OptionService::Initialise(const QString &connectionString, const QString &password) {
    // With a connection already open both arguments are ignored, so calling this again does not
    // switch databases.
    if (!helper_.isOpen()) helper_.open(connectionString, false, false, password);
}

// Leaves the connection alone. Look-ups bound to a year read year_ when they run, so the next call
// already uses the new login.
void OptionService::setLogin(const QString &accId, int year, const QDate &loginDate) {
    accId_ = accId;
    year_ = year;
    date_ = loginDate;
}

// ---- options ---------------------------------------------------------------------------------

namespace {

// The best row of an option (four values: module, name, module, name): matched without regard to
// case, a row spelled exactly as asked first.
const QString kOptionRow = QStringLiteral(
    "SELECT cValue, cDefault FROM AccInformation "
    "WHERE upper(rtrim(cSysID)) = upper(rtrim(?)) AND upper(rtrim(cName)) = upper(rtrim(?)) "
    "ORDER BY CASE WHEN cSysID = ? AND cName = ? THEN 0 ELSE 1 END, cSysID, cName LIMIT 1");

// The policies part ways on an empty stored value. With "" stored and "1" as default, None gives
// "", WhenEmpty gives "1" and WhenNullTrimmed keeps "", since only null brings in its default. A
// value of blanks alone is not empty to WhenEmpty.
QString withPolicy(const QVariant &v, const QString &def, DefaultPolicy policy) {
    const bool empty = v.isNull() || v.toString().isEmpty();
    switch (policy) {
    case DefaultPolicy::None: return v.toString();
    case DefaultPolicy::WhenEmpty: return empty ? def : v.toString();
    case DefaultPolicy::WhenNullTrimmed: return (v.isNull() ? def : v.toString()).trimmed();
    case DefaultPolicy::WhenEmptyElseBlank: return !empty ? v.toString() : def;
    }
    return {};
}

} // namespace

QString OptionService::value(const QString &module, const QString &name, DefaultPolicy policy) const {
    const db::Recordset rs = conn().query(kOptionRow, {module, name, module, name});
    // The default lives in the option's own row, so an option without a row gives an empty text
    // under every policy.
    if (rs.isEmpty()) return {};
    return withPolicy(rs.value(QStringLiteral("cValue")), rs.text(QStringLiteral("cDefault")), policy);
}

QStringList OptionService::values(const QString &module, const QStringList &names, DefaultPolicy policy) const {
    if (names.isEmpty()) return {};
    // The two halves can be used apart, as long as valuesFrom gets the number of names the
    // statement was built from. The result then has one place per name, in the order of the names.
    const db::Batched read = valuesStatement(module, names);
    return valuesFrom(conn().query(read.sql, read.params), names.size(), policy);
}

db::Batched OptionService::valuesStatement(const QString &module, const QStringList &names) {
    // each option's best row, tagged with its place, in one read
    QStringList parts;
    db::Params params;
    // The tag is needed because a missing option yields no row and UNION ALL promises no order.
    // Wrapping each select keeps its ORDER BY and LIMIT to that one option.
    for (qsizetype i = 0; i < names.size(); ++i) {
        parts << QStringLiteral("SELECT %1 AS k, o.cValue, o.cDefault FROM (").arg(i) + kOptionRow + QStringLiteral(") o");
        // Each part holds four placeholders: the first pair filters, the second ranks the exact
        // spelling first. Two names thus bind eight values, in the order of the parts.
        params << module << names[i] << module << names[i];
    }
    return {parts.join(QStringLiteral(" UNION ALL ")), params};
}

QStringList OptionService::valuesFrom(const db::Recordset &rs, qsizetype count, DefaultPolicy policy) {
    QStringList out(count);
    for (const auto &row : rs.rows()) {
        // Columns are tag, value, default. For three names of which the second has no row, tags 0
        // and 2 arrive and place 1 stays empty.
        const qsizetype i = row.value(0).toInt();
        if (i >= 0 && i < out.size()) out[i] = withPolicy(row.value(1), row.value(2).toString(), policy);
    }
    return out;
}

QDate OptionService::dateOfText(const QString &text) { return parseDate(text); }

QDate OptionService::optionDate(const QString &module, const QString &name) const {
    // A missing option reads as an empty text and so ends as an invalid date, just like an
    // unreadable one.
    return parseDate(value(module, name));
}

// ---- years and periods -----------------------------------------------------------------------

int OptionService::CurrentPeriod(int) const {
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT iPeriod FROM Dz_mend WHERE iYear = ? AND iPeriod BETWEEN 1 AND 12 AND bFlag_Qv <> 0"),
        {year_});
    // Indexed by month, with place 0 unused; the BETWEEN in the query keeps every row within the
    // array. The answer is the first gap, not the month after the last closed one: with 1, 2 and 4
    // closed it is 3.
    bool closed[13] = {};
    for (const auto &row : rs.rows()) closed[row.value(0).toInt()] = true;
    for (int m = 1; m <= 12; ++m)
        if (!closed[m]) return m;
    // With the whole year closed the last month stays current.
    return 12;
}

// An empty result means that the year is the login's own; otherwise it is the message to show.
// Nothing is thrown here.
QString OptionService::yearRestriction(int year) const {
    if (year == year_) return {};
    return text("Y6.Qv.Opt.NotLoginYear", {QString::number(year), QString::number(year_)});
}

bool OptionService::IsYearPosted(const QString &module, int period, int year) const {
    const QString m = module.trimmed().toUpper();
    const bool costing = m.isEmpty() || m == QLatin1String("QV");
    // the month-end row keeps one closing flag per module; other modules follow the ledger's own
    QString column = QStringLiteral("bFlag");
    if (costing) column = QStringLiteral("bFlag_Qv");
    else if (m == QLatin1String("MZ")) column = QStringLiteral("bFlag_Mz");
    // A column name cannot be bound as a parameter, so it is put into the text; it is one of the
    // three literals chosen above.
    const QVariant flag = conn().scalar(
        QStringLiteral("SELECT %1 FROM Dz_mend WHERE iYear = ? AND iPeriod = ?").arg(column), {year, period});
    if (flagSet(flag)) return true;
    // the first year's opening posting marks itself in bKovin, not in period 0
    if (costing && period == 0 && value(QStringLiteral("Qv"), QStringLiteral("bKovin")) == QLatin1String("True")) {
        // With a start date of 2024-04-01 and bKovin at "True", period 0 counts as posted for 2024
        // but, without a flag of its own, not for 2025.
        const QDate start = optionDate(QStringLiteral("Qv"), QStringLiteral("dQvStartDate"));
        return start.isValid() && start.year() == year;
    }
    return false;
}

ModulePeriod OptionService::GetModulePeriod(const QString &module) const {
    const QString m = module.trimmed();
    for (const StartOption &s : kStartOptions) {
        if (m.compare(QLatin1String(s.module), Qt::CaseInsensitive) != 0) continue;
        // The date comes from the module's own start option, while the period is looked up for the
        // login's account.
        const QDate d = optionDate(QLatin1String(s.optModule), QLatin1String(s.name));
        if (!d.isValid()) return {};
        const db::Recordset rs = conn().query(
            QStringLiteral("SELECT iYear, iID FROM Oq_Period WHERE cAcc_ID = ? AND dBegin <= ? AND dEnd >= ? "
                           "AND bIsDelete = 0 ORDER BY iYear, iID LIMIT 1"),
            {accId_, db::dateParam(d), db::dateParam(d)});
        // Without a matching period row the calendar month stands in: 2024-04-01 gives month 4 of
        // 2024. A matching row wins because a period need not coincide with a calendar month.
        if (rs.isEmpty()) return {d.month(), d.year()};
        return {rs.toInt(QStringLiteral("iID")), rs.toInt(QStringLiteral("iYear"))};
    }
    return {};
}

int OptionService::GetYearStartPeriod(int year) const {
    const ModulePeriod p = GetModulePeriod(QString());
    // The empty module stands for "Qv". If it starts in period 4 of 2024, this gives 4 for 2024
    // and 1 for any other year; a module without a start date gives 1 as well.
    return p.year == year && p.month > 0 ? p.month : 1;
}

QStringList OptionService::GetAccountYears(const QString &accId) const {
    // Asks for the account passed in, which need not be the login's.
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT DISTINCT iYear FROM Oq_Period WHERE cAcc_ID = ? AND bIsDelete = 0 ORDER BY iYear"),
        {accId.trimmed()});
    QStringList years;
    for (const auto &row : rs.rows()) years << QString::number(row.value(0).toInt());
    return years;
}

void OptionService::BindYearArchive(const QString &yearText, YearArchive &archive) const {
    bool ok = false;
    const int year = yearText.trimmed().toInt(&ok);
    // A text that is no whole number is refused before anything in the archive is changed.
    if (!ok) refuse("Y6.Qv.Opt.NotAYear", {yearText});
    archive.year_ = year;
    // one set of archive tables serves every year
    archive.inventory_ = QStringLiteral("Inventory");
    archive.warehouse_ = QStringLiteral("Warehouse");
    // a year already carried forward kept its basis in the history; later ones use today's (both
    // read at once)
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT 0 AS k, h.cValue AS cValue FROM (SELECT cValue FROM Qv_HisOption WHERE upper(cName) = 'CVALUESTYLE' AND iYear >= ? "
                       "ORDER BY iYear, cValue LIMIT 1) h UNION ALL SELECT 1, o.cValue FROM (") +
            kOptionRow + QStringLiteral(") o ORDER BY k LIMIT 1"),
        {year, QStringLiteral("Qv"), QStringLiteral("cValueStyle"), QStringLiteral("Qv"), QStringLiteral("cValueStyle")});
    // The history row carries tag 0 and today's option tag 1, so the history wins when it has a
    // row for the asked year or a later one. With rows for 2022 and 2023, asking for 2021 or 2022
    // takes the 2022 row, and asking for 2024 takes today's option.
    archive.valueStyle_ = rs.isEmpty() ? QString() : rs.text(QStringLiteral("cValue"));
}

// Each digit is the length of one grade's part of the code, and other characters add nothing:
// "223" gives 2 + 2 + 3 = 7.
int OptionService::CodeLengthOfScheme(const QString &schemePrefix) {
    int n = 0;
    for (const QChar c : schemePrefix)
        if (c.isDigit()) n += c.digitValue();
    return n;
}

int OptionService::ClassCodeLength(int grade) const {
    const QString scheme = value(QStringLiteral("Vx"), QStringLiteral("cGoodClass")).trimmed();
    // The grade counts characters of the scheme. With "223", grade 2 takes "22" and gives 4; a
    // grade of zero or less gives 0, and one past the end gives the full length.
    return CodeLengthOfScheme(scheme.left(qMax(0, grade)));
}

// ---- archive look-ups ------------------------------------------------------------------------

QString OptionService::findCode(const QString &text, bool endLevelOnly, int kind) const {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    const Archive &a = archive(kind, {KindInventory, KindVendor, KindWarehouse, KindRdStyle, KindPerson,
                                      KindInventoryClass, KindDepartment, KindAccount});
    // The condition and its parameters grow together. Both queries put `where` after the
    // placeholder of the text, so `extra` must follow the text in the parameters.
    QString where;
    db::Params extra;
    if (a.yearly) {
        where += QStringLiteral(" AND a.iYear = ?");
        extra << year_;
    }
    // An archive with an empty leaf condition has no levels, so there the restriction to end
    // levels has no effect.
    if (endLevelOnly && *a.leaf) where += QStringLiteral(" AND ") + QLatin1String(a.leaf);

    const QString byCode = QStringLiteral("SELECT a.%1 FROM %2 a WHERE a.%1 = ?%3")
                               .arg(QLatin1String(a.code), QLatin1String(a.table), where);
    db::Recordset rs = conn().query(byCode, db::Params{t} + extra);
    // A code is tried first, so a text that is one entry's code and another's name gives the entry
    // with that code.
    if (!rs.isEmpty()) return rs.text(QLatin1String(a.code));

    // a name stands for an entry only when no other acceptable entry shares it
    const QString byName = QStringLiteral("SELECT a.%1 FROM %2 a WHERE a.%3 = ?%4 ORDER BY a.%1 LIMIT 2")
                               .arg(QLatin1String(a.code), QLatin1String(a.table), QLatin1String(a.name), where);
    rs = conn().query(byName, db::Params{t} + extra);
    // Two rows are enough to tell a unique name from a shared one; a shared name gives an empty
    // text and not a guess. Since `where` applies here too, an entry that is no leaf does not make
    // a leaf's name ambiguous when only leaves are wanted.
    return rs.RecordCount() == 1 ? rs.text(QLatin1String(a.code)) : QString();
}

QString OptionService::CheckArchiveCode(const QString &text, bool endLevelOnly, int kind, int) const {
    // Called only for its check: findCode would also accept vendors, persons, warehouses and
    // inventory items.
    archive(kind, {KindRdStyle, KindInventoryClass, KindDepartment, KindAccount});
    return findCode(text, endLevelOnly, kind);
}

QString OptionService::CheckArchiveCodeEx(const QString &text, int kind, int, const QString &) const {
    archive(kind, {KindInventory, KindWarehouse});
    // Both kinds accepted here have no levels, so there is no end level to ask for.
    return findCode(text, false, kind);
}

QString OptionService::ArchiveCodeName(const QString &code, int kind) const {
    // Unlike findCode this matches the code alone, never a name. An unknown code gives an empty
    // text.
    const Archive &a = archive(kind, {KindInventory, KindVendor, KindWarehouse, KindRdStyle, KindPerson,
                                      KindInventoryClass, KindDepartment, KindAccount});
    const QString c = code.trimmed();
    if (c.isEmpty()) return {};
    QString sql = QStringLiteral("SELECT a.%1 FROM %2 a WHERE a.%3 = ?")
                      .arg(QLatin1String(a.name), QLatin1String(a.table), QLatin1String(a.code));
    db::Params p{c};
    if (a.yearly) {
        // Accounts are kept per year, so the code alone could match the rows of several years.
        sql += QStringLiteral(" AND a.iYear = ?");
        p << year_;
    }
    const db::Recordset rs = conn().query(sql, p);
    return rs.isEmpty() ? QString() : rs.text(QLatin1String(a.name));
}

QString OptionService::GetArchiveText(const QString &text, bool endLevelOnly, int kind, bool wantName) const {
    archive(kind, {KindDepartment, KindAccount});
    // The text may be a code or a unique name, so with wantName even a name is first resolved to
    // its code and then read back.
    const QString code = findCode(text, endLevelOnly, kind);
    if (code.isEmpty() || !wantName) return code;
    return ArchiveCodeName(code, kind);
}

QString OptionService::GetArchiveName(const QString &code, int kind, bool, const QString &filter) const {
    archive(kind, {KindPerson, KindVendor});
    // Refusing is stricter than ignoring: a caller who passes a filter would otherwise take an
    // unfiltered answer for a filtered one.
    if (!filter.trimmed().isEmpty()) refuse("Y6.Qv.Opt.NoFilter");
    const QString c = code.trimmed();
    if (c.isEmpty()) return {};
    // A vendor answers with its short name where it has one. NULLIF turns an empty short name into
    // null, so COALESCE moves on to the full name. ArchiveCodeName would give the full name in
    // either case.
    if (kind == KindVendor) {
        const db::Recordset rs = conn().query(
            QStringLiteral("SELECT COALESCE(NULLIF(cVenAbbName, ''), cVenName) AS cName FROM Vendor WHERE cVenCode = ?"), {c});
        return rs.isEmpty() ? QString() : rs.text(QStringLiteral("cName"));
    }
    return ArchiveCodeName(c, kind);
}

QString OptionService::GetCodeOfText(const QString &text, const QString &separator) {
    const QString t = text.trimmed();
    // "01|Main" with the separator "|" gives "01". Without a separator, or when the text does not
    // contain it, the whole trimmed text is the code.
    const int at = separator.isEmpty() ? -1 : t.indexOf(separator);
    return (at < 0 ? t : t.left(at)).trimmed();
}

QVariant OptionService::GetFieldValue(const QString &keyField, const QString &keyValue, const QString &field,
                                      const QString &table) const {
    QString tableName;
    for (const QString &t : fieldTables())
        if (t.compare(table.trimmed(), Qt::CaseInsensitive) == 0) tableName = t;
    // From here on the table name is the spelling from fieldTables(), not the caller's.
    if (tableName.isEmpty()) refuse("Y6.Qv.Opt.TableRefused", {table});
    // Both names become part of the SQL text below, where no parameter can stand for them, so they
    // are checked before any use.
    db::requirePlainIdentifier(keyField);
    db::requirePlainIdentifier(field);
    // The asked names are lower-cased for the comparison with this list, so a column may be given
    // in any case.
    const QStringList columns = db::tableColumns(conn(), tableName);
    for (const QString &f : {keyField, field})
        if (!columns.contains(f.toLower())) refuse("Y6.Qv.Opt.NoColumn", {f, tableName});
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %3 LIMIT 1").arg(field, tableName, keyField),
        {keyValue.trimmed()});
    // No matching row gives an invalid QVariant, not an empty text.
    return rs.isEmpty() ? QVariant() : rs.value(0);
}

QString OptionService::GetWarehouseValueStyle(const QString &whCode) const {
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT cWhValueStyle FROM Warehouse WHERE cWhCode = ?"), {whCode.trimmed()});
    return rs.isEmpty() ? QString() : rs.text(QStringLiteral("cWhValueStyle"));
}

QString OptionService::GetInvClassCode(const QString &invCode) const {
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT cInvCCode FROM Inventory WHERE cInvCode = ?"), {invCode.trimmed()});
    return rs.isEmpty() ? QString() : rs.text(QStringLiteral("cInvCCode"));
}

bool OptionService::GetInvFlag(const QString &invCode, const QString &flag) const {
    QString column;
    for (const char *c : {"bInvBatch", "bInvQuality"})
        if (flag.trimmed().compare(QLatin1String(c), Qt::CaseInsensitive) == 0) column = QLatin1String(c);
    // Just the two flags listed above are accepted, in any case; the column in the query takes its
    // spelling from that list.
    if (column.isEmpty()) refuse("Y6.Qv.Opt.NoInventoryFlag", {flag});
    return flagSet(conn().scalar(QStringLiteral("SELECT %1 FROM Inventory WHERE cInvCode = ?").arg(column),
                                 {invCode.trimmed()}));
}

// Any one of the three flags or the one valuation method is enough. A null flag compares as
// unknown in SQL and does not count, and an unknown inventory code gives false. The method is
// bound first because its placeholder stands in the CASE, ahead of the WHERE.
bool OptionService::IsInvNoNegative(const QString &invCode) const {
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT CASE WHEN bInvBatch <> 0 OR bInvQuality <> 0 OR bTrack <> 0 OR cValueType = ? "
                       "THEN 1 ELSE 0 END AS bNoNeg FROM Inventory WHERE cInvCode = ?"),
        {QStringLiteral("个别计价法"), invCode.trimmed()});
    return !rs.isEmpty() && rs.toInt(QStringLiteral("bNoNeg")) != 0;
}

void OptionService::GetInvFreeFlags(const QString &invCode, std::array<bool, 10> &flags) const {
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT bFree1, bFree2, bFree3, bFree4, bFree5, bFree6, bFree7, bFree8, bFree9, bFree10 "
                       "FROM Inventory WHERE cInvCode = ?"),
        {invCode.trimmed()});
    // Flags are only ever set here, not cleared, so the caller must pass an array that starts out
    // false; an unknown code leaves it as it was. Place 0 belongs to bFree1.
    if (rs.isEmpty()) return;
    for (int i = 0; i < 10; ++i)
        if (flagSet(rs.value(i))) flags[i] = true;
}

// ---- numbers ---------------------------------------------------------------------------------

QString OptionService::FormatNumber(double number, int decimals) {
    // A number of decimals outside 0 to 15 is brought to the nearer bound, not refused.
    const int d = qBound(0, decimals, 15);
    // Rounding comes before formatting so that halves go away from zero: 2.5 with no decimals
    // gives "3" and -2.5 gives "-3".
    double r = db::roundHalfAway(number, d);
    // Negative zero compares equal to 0, so the assignment drops its sign: -0.001 with two
    // decimals ends as "0.00".
    if (r == 0) r = 0;  // no "-0.00"
    return QString::number(r, 'f', d);
}

bool OptionService::GetNumberOfText(const QString &text, double &value) {
    QString t = text;
    // Commas go wherever they stand, without a check of the grouping: "1,234.5" reads as 1234.5
    // and "1,2" as 12.
    t.remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    bool ok = false;
    const double v = t.toDouble(&ok);
    value = ok && std::isfinite(v) ? v : 0;
    return ok && std::isfinite(v);
}

// ---- YearArchive -----------------------------------------------------------------------------

const QStringList &YearArchive::knownTables() {
    // These are the two names that BindYearArchive assigns; a table added there belongs in this
    // list as well.
    static const QStringList t = {QStringLiteral("Inventory"), QStringLiteral("Warehouse")};
    return t;
}

} // namespace options
