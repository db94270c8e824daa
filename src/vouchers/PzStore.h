// What the voucher workbench reads and writes, without widgets: the line grid's columns and
// queries, the write-through of edited cells, the account and item checks, the deletes, the
// code-remark look-ups and the column layout file.
#pragma once

#include "db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace ledgerwick::pz {

// Columns of the line grid, numbered as the lines query selects them.
enum Col {
    ColSel = 0, ColVouType = 1, ColVouTypeName = 2, ColBusType = 3, ColVouCode = 4, ColDigest = 5,
    ColCodeTypeDis = 6, ColCode = 7, ColCodeName = 8, ColDebit = 9, ColCredit = 10, ColDebitQty = 11,
    ColCreditQty = 12, ColQvSubID = 13, ColRdsID = 14, ColJsdID = 15, ColCodeFlag = 16, ColVouDate = 29,
    ColClue = 39, ColForMoney = 43, ColPzFlag = 44, ColItemClass = 45, ColItemClassName = 46, ColItemCode = 47,
    ColItemName = 48, ColJsdsID = 55, ColSScode = 56, ColAutoID = 57, ColOriVouID = 58, ColOriVouAutoID = 59,
    ColOriVouType = 60, ColBusTypeCode = 61,
};
constexpr int kColCount = 62;

// The lines in grid order with the business type's name of the session's locale
// (UDF_GetLocaleID) in column 3 and its code in column 61.
QString LinesQuery(const QString &table, int quanDecimals);
QString TotalsQuery(const QString &table);
// The grid text of a value of column col: amounts with 2 decimals, quantities with quanDecimals,
// dates without time, everything else as read.
QString CellText(const QVariant &v, int col, int quanDecimals);

// Titles of the head user-defined items 1..16 ("表头自定义项<n>" where unnamed).
QStringList UserDefTitles(db::Connection &c);
int UserDefColumn(int item);  // 1..16 -> grid column

// ---- amounts -------------------------------------------------------------------------------
// The whole text (blanks around it allowed) is a decimal number: its value in cents, rounded
// half away from zero. Thousands separators are no part of a number.
std::optional<qint64> ParseCents(const QString &text);
QString CentsText(qint64 cents);
// A cell's amount in cents; 0 for an empty cell or one that is no number.
qint64 CellCents(const QString &text);

// ---- write-through by AutoID ---------------------------------------------------------------
void WriteAmount(db::Connection &c, const QString &table, qint64 autoId, bool debit, std::optional<qint64> cents);
void WriteAccount(db::Connection &c, const QString &table, qint64 autoId, const QString &code, const QString &name);
void WriteItemClass(db::Connection &c, const QString &table, qint64 autoId, const QString &cls, const QString &name);
void WriteItem(db::Connection &c, const QString &table, qint64 autoId, const QString &code, const QString &name);

// ---- accounts ------------------------------------------------------------------------------
struct Account {
    QString code, name, other;
};
// A leaf account of the year's chart whose code or name is text exactly.
std::optional<Account> FindLeafAccount(db::Connection &c, int year, const QString &text);
// Option iCtlStlProvid: on only when its value is exactly "True"; a missing row is off.
bool StlProvidOn(db::Connection &c);

// The texts a line type is compared with (display texts from the catalogue).
struct LineTypeTexts {
    QString taxDisplay, settleDisplay, payablesDisplay, inventoryText, varianceA, varianceB;
};
struct AccountRuleInput {
    QString vouType;   // column 1
    QString lineType;  // column 6
    QString other;     // the account's controlling module, "" for none
    bool stlProvidOn = false;
    bool jqStarted = false;
};
// The message key that refuses the account for the line, "" when it is allowed.
QString AccountRefusal(const AccountRuleInput &in, const LineTypeTexts &texts);

// ---- item classes and items ----------------------------------------------------------------
struct Item {
    QString code, name;
};
// A class by code or by name.
std::optional<Item> FindItemClass(db::Connection &c, const QString &text);
// The class's item table: "inventory" or a known item table ("fitemss..." that exists); "" when
// the class has none, names no known table, or does not exist.
QString ItemTableOf(db::Connection &c, const QString &itemClass);
// An item of the table (from ItemTableOf) by code or by name.
std::optional<Item> FindItem(db::Connection &c, const QString &itemTable, const QString &text);
// Pick-list queries; the search value (LIKE pattern) is the one bound parameter, or none.
QString ItemClassPickQuery(bool withSearch);
// "cSign cText" of the voucher types a workbench voucher may take, in their order.
QStringList VoucherSigns(db::Connection &c);
// Drops the voucher locks the workbench of this station holds.
void DeleteStationLocks(db::Connection &c, const QString &station);
QString ItemPickQuery(const QString &itemTable, bool withSearch);

// ---- deletes and account questions ---------------------------------------------------------
// Every line of one document; the number of lines removed.
int DeleteDocumentLines(db::Connection &c, const QString &table, const QString &vouType, const QString &vouCode);
int DeleteGroupLines(db::Connection &c, const QString &table, const QString &clue);
bool IsAccountOf(db::Connection &c, const QString &code, const QString &module);
// "Jq", "Qv" or "Qv,Ek,#"; "" on a database error.
QString CodeControl(db::Connection &c, const QString &code);

// ---- code remarks --------------------------------------------------------------------------
struct RemarkField {
    QString tableCode, fieldEName, fieldCName, fieldType;
    int fieldLen = 0, fieldDecLen = 0;
    QString fieldDefault, isDefined, isUsed, archiveName, archiveField;
};
// Remark fields of table code "CodeRemark" that are not user-made, in autoid order. Throws
// DbError; a Null length is an error (DbError(Data)) after the fields read before it.
QVector<RemarkField> AutoSetFieldInf(db::Connection &c, QVector<RemarkField> *partial = nullptr);
struct RemarkTable {
    QString code, eName, cName;
};
std::optional<RemarkTable> AutoSetTableInf(db::Connection &c);
struct RemarkItem {
    QString name;
    int id = 0;
};
QVector<RemarkItem> CodeRemarkItems(db::Connection &c, const QString &code);
// Qv_GetAutoSetFieldInf(tableCode): the remark field rows of a table code (one bound value).
QString AutoSetFieldInfQuery();
// The first field of the first row of table.field where keyField = value, "" when none or
// Null or on an error. Table and fields must be on the allow-list, else "".
QString GetValue(db::Connection &c, const QString &field, const QString &table, const QString &keyField,
                 const QVariant &value);

// ---- column layout file --------------------------------------------------------------------
// <dataDir>/Config/MakePz_<language>_<account>.xml, language and account reduced to letters,
// digits and "-".
QString LayoutPath(const QString &dataDir, const QString &language, const QString &account);
bool SaveLayout(const QString &path, const QVector<int> &widths);
// column -> width of the usable elements; empty for a missing or malformed file.
QHash<int, int> LoadLayout(const QString &path);

} // namespace ledgerwick::pz
