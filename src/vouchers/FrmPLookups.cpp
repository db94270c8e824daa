// The selection dialog's other look-ups: the running number, the key of a list row, the
// workbench grid and settlement checks, the assembly and valuation look-ups, the local toolbar's
// images, a record set copied into a grid, and the close.
#include "vouchers/FrmP.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/modLookup.h"
#include "common/modWinUtil.h"
#include "controls/DocListGrid.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "db/Command.h"
#include "messages/MessageService.h"
#include "vouchers/SelectionChecks.h"
#include "vouchers/frmMakePz.h"

#include <QColor>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace ledgerwick {

namespace {

using messages::ms;


// The number a text begins with, as a cell's number is read (0 when none).
double leadingValue(const QString &text) {
    // Leading blanks, a sign and an exponent are accepted and the rest is ignored: "12.50abc"
    // gives 12.5, ".5" gives 0.5 and "abc" gives 0.
    static const QRegularExpression lead(QStringLiteral("^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)"));
    const auto m = lead.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// A field's value as a grid shows it.
QString displayText(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3, where
        // seventeen digits would show 0.30000000000000004.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

} // namespace

namespace frmp {

// The command is prepared once and executed up to three times with the same parameters. The result
// is never empty: the caller gets a trimmed number or an exception.
QString NextRunningNumber(db::Connection &c) {
    db::Command cmd(c, QStringLiteral("Jq_Proc_CancelNo"));
    cmd.CommandTimeout = 0;
    cmd.Refresh();
    cmd.setParameter(QStringLiteral("@cType"), QStringLiteral("PZ"));
    cmd.setParameter(QStringLiteral("@cFlag"), QStringLiteral("Qv"));
    cmd.setParameter(QStringLiteral("@cID"), QString());
    // an empty answer asks again, a bounded number of times
    for (int attempt = 0; attempt < 3; ++attempt) {
        cmd.Execute();  // an error of the call itself reaches the caller
        QString n;
        try {
            // An error while reading the output parameter counts as an empty answer and leads to
            // the next attempt, unlike an error of Execute.
            n = cmd.parameter(QStringLiteral("@iNum")).toString().trimmed();
        } catch (const db::DbError &) {
            n.clear();
        }
        if (!n.isEmpty()) return n;
    }
    throw Refusal("Y6.Qv.FrmP.NoRunningNumber", {}, db::DbError::Kind::Other);
}

} // namespace frmp

// ---- running number and other look-ups ---------------------------------------------------------

QString FrmP::GetXHNum() { return QString::number(session().loginYear()) + frmp::NextRunningNumber(session().db()); }

// Builds the key from "Qv", the type and parts that depend on the type. Type 24 with warehouse 01
// and business type X gives "Qv2401X"; type 22 with code 0005 gives "Qv220005". Types 24 and 30
// leave the code out, so their rows with the same warehouse and business type share one key.
QString FrmP::GetBillClue(qint32 row) {
    const QString t = grid_->TextMatrix(row, frmp::ColVouType);
    const QString code = grid_->TextMatrix(row, frmp::ColVouCode).trimmed();
    const QString wh = grid_->TextMatrix(row, frmp::ColWhCode).trimmed();
    QString clue = QStringLiteral("Qv") + t;
    if (t == QLatin1String("24") || t == QLatin1String("30")) {
        clue += wh + grid_->TextMatrix(row, frmp::ColBusType).trimmed();
    } else if (t == QLatin1String("22") || t == QLatin1String("20") || t == QLatin1String("21")) {
        clue += code;
    } else if (t == QLatin1String("35")) {
        // The count of vouchers already made is part of the key, so the key changes once another
        // is made: code 0007 with a count of 2 gives "Qv3500072".
        clue += code + QString::number(selcheck::madeVoucherCount(session().db(), code));
    } else {
        clue += wh + code;
    }
    return clue;
}

bool FrmP::IsIdInLineGrid(qint32 id) {
    // without the workbench there are no lines to find the id in
    if (!frmMakePz::HasInstance()) return false;
    const controls::SuperGrid *g = frmMakePz::Instance()->Grid();
    if (!g || g->Rows() < 2) return false;
    // Row 0 is left out of the search. Column 12 is compared as a number, so a cell showing
    // "15.00" matches id 15.
    for (int r = 1; r < g->Rows(); ++r)
        if (leadingValue(g->TextMatrix(r, 12)) == static_cast<double>(id)) return true;
    return false;
}

// Returns 1 with the record set standing on the row found, or 0 with it moved to the end. A caller
// that wants the next hit must step forward first, since the search includes the current row.
qint32 FrmP::HasMultiLineSettle(db::Recordset &rs) {
    // one statement for the settlements of every remaining row; the scan stops where the first
    // settlement of more than one receipt line stands
    const int start = rs.Eof() ? rs.RecordCount() : std::max(rs.AbsolutePosition(), 0);
    QList<qint64> ids;
    for (int r = start; r < rs.RecordCount(); ++r) {
        // Rows are read by index, which leaves the current position alone until the result is
        // known. Rows without a settlement id are passed over in both loops.
        const QVariant v = rs.at(r, rs.indexOf(QStringLiteral("psvid")));
        if (!v.isNull()) ids << v.toLongLong();
    }
    const QSet<qint64> multi = selcheck::multiLineSettlements(session().db(), ids);
    for (int r = start; r < rs.RecordCount(); ++r) {
        const QVariant v = rs.at(r, rs.indexOf(QStringLiteral("psvid")));
        if (!v.isNull() && multi.contains(v.toLongLong())) {
            rs.setAbsolutePosition(r);
            return 1;
        }
    }
    rs.setAbsolutePosition(rs.RecordCount());
    return 0;
}

qint32 FrmP::EmptyCheck(const QVariant &) { return 0; }

// An account without an item kind gives false. Case and surrounding blanks do not matter, so " CH
// " counts as ch.
bool FrmP::CodeIsItemInv(const QString &sCode) {
    const std::optional<QString> kind = selcheck::accountItemKind(session().db(), session().loginYear(), sCode);
    return kind && kind->trimmed().toLower() == QLatin1String("ch");
}

// A null sum gives 0, so the caller cannot tell it from a sum that really is 0.
qint32 FrmP::GetSettleSum(qint32 id) {
    const QVariant sum = selcheck::settleSum(session().db(), id);
    return sum.isNull() ? 0 : static_cast<qint32>(std::nearbyint(sum.toDouble()));  // halves to even
}

// ---- assembly, conversion and settlement look-ups -----------------------------------------------

QString FrmP::GetAssemHead() {
    // A database error is answered like an option without a value, with an empty text; the caller
    // sees no exception.
    try {
        const QVariant v = selcheck::qvOption(session().db(), QStringLiteral("cDisAssemKm"));
        return v.isNull() ? QString() : v.toString();
    } catch (const db::DbError &) {
        return {};
    }
}

// Works like GetAssemHead but reads cAssemKm, where that one reads cDisAssemKm; mind the option
// names when changing either.
QString FrmP::GetGroupHead() {
    try {
        const QVariant v = selcheck::qvOption(session().db(), QStringLiteral("cAssemKm"));
        return v.isNull() ? QString() : v.toString();
    } catch (const db::DbError &) {
        return {};
    }
}

// The first two characters of the business type choose the family, so 组装入库 counts as 组装. Any other
// family gives false without a query, and so does a database error.
bool FrmP::IsLastVouchRecord(qint32 iAutoid, const QString &, const QString &sBuscode, const QString &sBusType) {
    const QString family = sBusType.left(2);
    if (family != QStringLiteral("组装") && family != QStringLiteral("拆卸")) return false;
    try {
        const QVariant last = selcheck::lastBusinessRow(session().db(), sBuscode, family);
        return !last.isNull() && last.toLongLong() == iAutoid;
    } catch (const db::DbError &) {
        return false;
    }
}

double FrmP::GetAssemPrice(const QString &busCode, const QString &busType, const QVariant &, const QVariant &) {
    const QString family = busType.left(2);
    if (family != QStringLiteral("组装") && family != QStringLiteral("拆卸")) return 0;
    try {
        const auto [out, in] =
            selcheck::businessAmounts(session().db(), busCode, family + QStringLiteral("出库"), family + QStringLiteral("入库"));
        // amounts carry two decimals
        return std::round((in.toDouble() - out.toDouble()) * 100.0) / 100.0;
    } catch (const db::DbError &) {
        return 0;
    }
}

// No valuation found and a failed query both give the text 无计划价法, so callers always have a text to
// compare.
QString FrmP::HaveJHJInv(const QString &Voucode, const QString &Voutype, qint32 VouID) {
    const QString none = QStringLiteral("无计划价法");
    try {
        return selcheck::plannedValuation(session().db(), Voucode, Voutype, VouID).value_or(none);
    } catch (const db::DbError &) {
        return none;
    }
}

bool FrmP::IsReceiptSettled(qint32 receiptId, qint32 settleId) {
    return selcheck::receiptSettled(session().db(), receiptId, settleId);
}

// No stored code gives 0. Otherwise the trimmed text must be a whole number: "0012" gives 12,
// while "A12" or a blank code raises the refusal.
qint32 FrmP::GetSettleVouchCode(qint32 settleId) {
    const std::optional<QString> stored = selcheck::settleVouchCode(session().db(), settleId);
    if (!stored) return 0;
    const QString code = stored->trimmed();
    bool ok = false;
    const qint64 n = code.toLongLong(&ok);
    // The text is parsed with 64 bits so that a value such as 3000000000 is refused here instead
    // of being cut down by the cast.
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        throw Refusal("Y6.Qv.FrmP.SettleCodeNotNumber", {code}, db::DbError::Kind::Other);
    return static_cast<qint32>(n);
}

// ---- toolbar images, record-set grid fill and close --------------------------------------------

void FrmP::SetupLocalToolbar() {
    // The order matters: the button table below refers to these images by their position, counted
    // from 1, not by key or id.
    static const std::pair<const char *, int> images[] = {{"a", 138}, {"b", 139}, {"c", 142}, {"e", 150}, {"f", 153}, {"g", 152},
                                                          {"h", 180}, {"i", 146}, {"j", 163}, {"k", 145}, {"l", 141}, {"m", 155},
                                                          {"n", 175}, {"o", 150}, {"p", 136}, {"q", 165}};
    // Emptying the list first keeps a repeated call from appending a second set.
    ImageList1_.clear();
    int index = 0;
    for (const auto &[key, id] : images) {
        // the icon of a resource id: a swatch of its own colour
        QPixmap pm(16, 16);
        // The hue comes from the id: 138 * 37 = 5106, and modulo 360 that is 66. Equal ids, as for
        // e and o, give equal swatches.
        pm.fill(QColor::fromHsv((id * 37) % 360, 160, 200));
        ImageList1_.append({++index, QString::fromLatin1(key), id, QIcon(pm)});
    }
    struct Setup {
        const char *key;
        int image;
        const char *name;
        const char *actionSet;
    };
    // Image numbers must stay within 1 to 16, the length of the image list, because they index it
    // without a check.
    static const Setup buttons[] = {{"ButPrint", 1, "Print", "ifile"},          {"ButPre", 2, "Print Preview", "ifile"},
                                    {"ButOut", 3, "Output", "ifile"},           {"Vouch", 4, "bill ", "ISEARCH"},
                                    {"ButSelAll", 5, "Select all", "iSelect"},  {"ButDelAll", 6, "Select none", "iSelect"},
                                    {"Ok", 7, "Confirm", "ILISTDEAL"},          {"Cancel", 16, "Cancel", "ILISTDEAL"},
                                    {"Help", 15, "Help", "iAssistant"}};
    for (const Setup &s : buttons) {
        controls::ToolButton *b = toolbar_->Button(QString::fromLatin1(s.key));
        // A button the toolbar does not have is skipped, and the others are still set up.
        if (!b) continue;
        b->setProperty("Image", s.image);
        // Image numbers count from 1 and the list from 0, so image 7 of Ok is entry 6.
        b->action()->setIcon(ImageList1_.at(s.image - 1).icon);
        b->setTag(MakeToolTag(QString::fromLatin1(s.name), QString::fromLatin1(s.actionSet), QStringLiteral("PortalToolbar")));
    }
}

// Row 0 and the first offset columns are sized but not filled; they are left to the caller.
void FrmP::RecToPGrid(db::Recordset &rs, frmp::CellGrid &grid, qint16 offset) {
    const int fields = rs.fieldCount();
    grid.setRows(rs.RecordCount() + 1);
    grid.setCols(fields + offset);
    if (rs.RecordCount() == 0) {
        // An empty record set still leaves row 1 below row 0, with nothing written into it.
        grid.setRows(2);
        return;
    }
    int row = 1;
    // Copying starts at the current record, not at the first, so the caller must position the set
    // beforehand. Afterwards it stands at its end.
    for (; !rs.Eof(); rs.MoveNext(), ++row) {
        for (int c = offset; c < offset + fields; ++c) {
            QString t = displayText(rs.value(c - offset));
            // These numbers are grid columns, offset included: with an offset of 1, column 3 holds
            // field 2. Changing the offset or the field order moves the translation to other
            // fields.
            if (c == 3) t = ms().GetGroupText(QStringLiteral("Qv.VchType"), t, t);
            else if (c == 15) t = ms().GetGroupText(QStringLiteral("Qv.Bustype"), t, t);
            else if (c == 16) t = ms().GetGroupText(QStringLiteral("Qv.ValueStyle"), t, t);
            grid.setTextMatrix(row, c, t);
        }
    }
}

void FrmP::ExitForm(qint16, qint16) { close(); }

} // namespace ledgerwick
