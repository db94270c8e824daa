/*
 * Turns the selection dialog's conditions into statements with bound values, builds the list query
 * and writes ticks to the list table. ToBillListInputs converts the four conditions one by one
 * through ToListCondition. ListQuery and SetDocumentTick use the same ID for a document, so the ID
 * a row shows can be handed back to tick it. Table names can't be bound, so they are checked as
 * plain identifiers before they enter a statement.
 */
#include "vouchers/BillListStore.h"

#include "vouchers/PzSelection.h"

#include "db/SqlText.h"

#include <QRegularExpression>

namespace ledgerwick::frmp {

modpz::Condition ToListCondition(const SqlCondition &c, bool ledger) {
    modpz::Condition out;
    if (ledger) {
        // the list adds the other halves when its ledger condition names a paired business
        for (const char *bus : {"调拨", "组装", "拆卸", "转换"}) {
            const QString b = QString::fromUtf8(bus);
            bool named = c.sql.contains(b);
            for (const QVariant &v : c.values) named = named || v.toString().contains(b);
            out.partnerTypes = out.partnerTypes || named;
        }
    }
    // each '...' literal becomes a placeholder; its value goes in at the placeholder's place
    int marks = 0;
    // Values must stay in the order of the question marks. With the value 5 bound, "a = '01' AND b
    // = ?" becomes "a = ? AND b = ?" with the values 01, 5. A placeholder without a value gets an
    // empty QVariant.
    for (const db::sqltext::Token &t : db::sqltext::tokenize(c.sql)) {
        if (t.kind == db::sqltext::TokenKind::Placeholder) {
            out.values << (marks < c.values.size() ? c.values[marks] : QVariant());
            ++marks;
            out.sql += t.text;
        } else if (t.kind == db::sqltext::TokenKind::String) {
            out.sql += QLatin1Char('?');
            out.values << t.value();
        } else {
            out.sql += t.text;
        }
    }
    return out;
}

BillListInputs ToBillListInputs(const pzsel::SelectionWhere &w) {
    BillListInputs in;
    in.sub = ToListCondition(w.sub, true);
    in.en = ToListCondition(w.en);
    in.ex = ToListCondition(w.ex);
    in.dec = ToListCondition(w.dec);
    in.invRight = w.invRight;
    return in;
}

QString ListQuery(const QString &listTable) {
    db::requirePlainIdentifier(listTable);
    // Types 24 and 30 give iSrcID as their ID, the key SetDocumentTick matches for them.
    return QStringLiteral("SELECT DISTINCT CAST('' AS VARCHAR(20)) AS bSel, dKeepDate, dVouDate, cVouchName, cVouCode, cWhName, "
                          "cRdName, cAccounter, cVouType, cWhcode, cRdCode, cAccDepName, cAccDepCode, cDepCode, cBusCode, "
                          "cBusType, cBusTypeDis, cWhValueStyleDis, "
                          "CASE WHEN cVouType IN ('24', '30') THEN iSrcID ELSE MainID END AS ID, cMemo, cDigest FROM %1")
        .arg(listTable);
}

bool IsLineDocument(const QString &docType) { return docType == QLatin1String("24") || docType == QLatin1String("30"); }

void SetDocumentTick(db::Connection &c, const QString &listTable, const QString &docType, const QString &code,
                     const QString &id, int value) {
    db::requirePlainIdentifier(listTable);
    if (IsLineDocument(docType)) {
        bool ok = false;
        const qint64 line = id.trimmed().toLongLong(&ok);
        // An ID that is no number binds null, and "iSrcID = NULL" is never true in SQL, so no row
        // is ticked.
        c.execute(QStringLiteral("UPDATE %1 SET bSel = ? WHERE cVouType = ? AND iSrcID = ?").arg(listTable),
                  {value, docType, ok ? QVariant(line) : QVariant()});
    } else {
        c.execute(QStringLiteral("UPDATE %1 SET bSel = ? WHERE cVouType = ? AND cVouCode = ?").arg(listTable),
                  {value, docType, code});
    }
}

void SetAllTicks(db::Connection &c, const QString &listTable, bool on) {
    db::requirePlainIdentifier(listTable);
    c.execute(QStringLiteral("UPDATE %1 SET bSel = ?").arg(listTable), {on ? 1 : 0});
}

int TickValue(const QString &text) {
    // At most nine digits keep toInt within range: "12abc" gives 12, "-3" gives -3, "abc" gives 0.
    static const QRegularExpression lead(QStringLiteral("^\\s*([+-]?\\d{1,9})"));
    const auto m = lead.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace ledgerwick::frmp
