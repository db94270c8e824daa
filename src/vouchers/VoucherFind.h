// The rules behind two stand-alone windows beside the voucher workbench: the digest fields chosen
// per document type (Qv_MemoSet) and the document find dialog's list entries, conditions,
// look-up statements, code checks and voucher-generation lock request. No widgets here.
#pragma once

#include "db/Connection.h"
#include "vouchers/PzSelection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ledgerwick::vfind {

// ---- digest fields ------------------------------------------------------------------------------

struct DocTypeRow {
    QString code;
    QString caption;
};
// The document types of the digest set-up, by edition and the account's options.
QList<DocTypeRow> DigestDocTypes(bool commercial, bool assmble, bool trans);

// The catalogue keys a type offers, in list order ("47": the reserve list; else the general one).
QStringList OfferedKeys(const QString &code);

// A named user-defined head item: its number (1 to 16) and name.
struct UserItem {
    int number = 0;
    QString name;
};
// The head items of UserDef that have a name, ids 1..10 and 36..41 (items 11..16), by id.
QList<UserItem> HeadUserItems(db::Connection &c);
// The list text of an item: the name, 40 blanks and the marker "[ZkN]".
QString UserItemText(const UserItem &item);

// Replaces the type's rows by the chosen captions, in one transaction; captions that match no
// field of the type are dropped. lang: the saving user's language. Throws DbError.
void SaveDigestFields(db::Connection &c, const QString &code, const QStringList &captions, const QString &lang);
// The type's chosen captions in numeric order of their position.
QStringList LoadDigestFields(db::Connection &c, const QString &code);

// ---- the find dialog's list ---------------------------------------------------------------------

struct ListEntry {
    QString text;
    int itemData = 0;
    bool ticked = false;
};
// The document-type entries, "(code)" + display name, by edition and the account's options.
QList<ListEntry> DocTypeEntries(bool industrial, bool assmble, bool trans);
// Two entries per month from first to last; the second carries the month as its item data.
QList<ListEntry> MonthEntries(int first, int last);

// The code between the first "(" and the first ")" after it; "" without such a pair.
QString GetBillCode(const QString &text);
// The two characters after the opening parenthesis.
QString ShortCode(const QString &text);
// Whether a code is one of the partner-document types 12 to 15.
bool IsPartnerType(const QString &shortCode);

struct Conditions {
    QString vouType;    // strVouType
    QString enVouType;  // strEnVouType
    bool billSel = false;     // intBillSelFlag is to become 1
    bool saleInv27 = false;   // blnSaleInv27Sel
    bool shipInv27 = false;   // blnShipInv27Sel
};
// Both condition texts of the ticked entries. selectPz: the months layout's conditions.
Conditions BuildConditions(const QList<ListEntry> &entries, bool selectPz);

// ---- look-ups and code checks -------------------------------------------------------------------

enum class LookupKind { Department, Warehouse, RdStyle, InvClass, VenClass, CusClass, Accounter, SaleType, Vendor, Customer };
struct LookupQuery {
    QString tree;         // class-tree statement (partners only)
    QString list;         // list statement, typed text bound
    db::Params params;
    QString captionKey;   // empty: no caption
    QString archive;      // archive kind handed to the pick list
    QString codeColumn;   // what stays in the field
    QString nameColumn;   // written first (empty: the code only)
};
// The list of a field's look-up: typed text narrows it literally (contains, case-blind);
// classText restricts a partner list to exactly that class when not empty.
LookupQuery BuildLookup(LookupKind kind, const QString &typed, const QString &classText = {});
// The values list of user-defined item n (1 to 16) and its two-digit id.
QString UserItemId(int n);
LookupQuery UserItemLookup(int n);

// Whether the partner's code lies under the class (class code begins with the class text);
// a failing query counts as no.
bool PartnerInClass(db::Connection &c, bool customer, const QString &classText, const QString &partner);

// Code-or-name check of an archive entry. kind: a table of the allow-list (any case), or
// "Accounter" (then accounter is matched). DbError(Usage) for any other kind.
bool CheckArchiveCodeName(db::Connection &c, const QString &kind, const QString &text, const QString &accounter,
                          QString &code, QString &name);

// ---- the lock request ---------------------------------------------------------------------------

// The lock rows of the ticked entries: per entry at index i, group i with its type, "*" and the
// warehouse; for 12 to 15 the receipt group i and the issue group i + 100 x entry count.
QList<pzsel::MutexRow> FindMutexRows(const QList<ListEntry> &entries, const QString &whText);

} // namespace ledgerwick::vfind
