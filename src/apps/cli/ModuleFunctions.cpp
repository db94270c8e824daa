/*
 * Holds the module's function ids as tables and answers questions about them. item and served
 * build the rows of moduleMenu, which carry what the desk needs to show and open a function.
 * moduleFunctionIds joins the menu's ids with the lock and right ids of kOtherIds, and
 * isModuleFunction looks an id up in that joined list. Each public table is built on its first
 * call and kept for the life of the program, so the returned references stay valid and later calls
 * cost little.
 */
#include "ModuleFunctions.h"

#include <QSet>

namespace admin {

namespace {

// These are catalogue keys, not display text. The same constants fill menuGroups and the rows of
// moduleMenu, so a row's group can be matched to its heading by plain comparison.
const QString kSetup = QStringLiteral("Y6.Qv.Desk.Group.Setup");
const QString kOpening = QStringLiteral("Y6.Qv.Desk.Group.Opening");
const QString kDaily = QStringLiteral("Y6.Qv.Desk.Group.Daily");
const QString kVouchers = QStringLiteral("Y6.Qv.Desk.Group.Vouchers");
const QString kYearEnd = QStringLiteral("Y6.Qv.Desk.Group.YearEnd");
const QString kReports = QStringLiteral("Y6.Qv.Desk.Group.Reports");

// What item turns into the two flags of MenuItem. Nothing gives opensWindow false and built true,
// Built gives true and true, Shell gives true and false. As built is also true for Nothing, a
// caller has to look at opensWindow first.
enum State { Nothing, Built, Shell };

// The caption key is derived from the id, so a new row also needs a catalogue entry: Qv0301 asks
// for Y6.Qv.Desk.Menu.Qv0301.
MenuItem item(const char *id, const QString &group, State state) {
    const QString fid = QString::fromLatin1(id);
    // The values follow the order of MenuItem's fields, so a field inserted in the struct must be
    // inserted here as well. The empty last value means that the window component itself serves
    // the id.
    return {fid, QStringLiteral("Y6.Qv.Desk.Menu.") + fid, group, state != Nothing, state != Shell, {}};
}

// An id served by a component of its own, loaded by its class name.
MenuItem served(const char *id, const QString &group, const char *component) {
    // Starts from a Built row, so a served id opens a window like the others and differs just in
    // naming its component.
    MenuItem m = item(id, group, Built);
    m.component = QString::fromLatin1(component);
    return m;
}

// Ids the module asks for besides its menu ids: the locks its windows hold and the rights of
// the set-up kinds.
const char *const kOtherIds[] = {
    "Qv000202", "Qv000302", "Qv000301", "Qv000303", "Qv000304", "Qv000101", "ASM310101", "ASM310102",
    "ASM310103", "ASM3102", "AS036", "QvSCPZ", "Qv3020", "Qv0399", "Qv001001", "Qv001002", "Qv001003",
    "Qv001101", "Qv001102", "Qv001103", "QvFX001001", "QvFX001002", "QvFX001003", "QvFX001004", "QvFX001005",
    "QvFX001006", "QvFX000102", "QvFX000103",
    // set-up rights by kind and action
    "Zj0301-02", "Zj0301-03", "Zj0302-01", "Zj0302-02", "Zj0303-01", "Zj0303-02", "Zj0401-02", "Zj0401-03",
    "Zj0402-01", "Zj0402-02", "Zj0403-01", "Zj0403-02", "Qv02040102", "Qv02040103", "Qv02040202", "Qv02040203",
    "Qv02040302", "Qv02040303", "Qv02040402", "Qv02040403", "Qv02040502", "Qv02040503", "Qv02040602",
    "Qv02040603", "Qv003002", "Qv003102", "Qv003103", "Qv000401", "Qv000402", "Qv000403", "Qv000404",
    "Qv000201", "Qv000203", "Qv000204", "Qv000601", "Qv000602", "Qv000603", "Qv000604", "Qv000501",
    "Qv000502", "Qv000503", "Qv000504", "Qv000801", "Qv000802", "Qv000803", "Qv000804", "Qv000701",
    "Qv000702", "Qv000703", "Qv000704", "Qv001301", "Qv001302", "Qv001303", "Qv001304", "Qv001305", "Qv001306",
};

} // namespace

// The order of this list is fixed here and does not follow from the order of rows in moduleMenu.
const QStringList &menuGroups() {
    static const QStringList groups = {kSetup, kOpening, kDaily, kVouchers, kYearEnd, kReports};
    return groups;
}

// Rows of one group are not all adjacent: QvYearOpen belongs to the year-end group but stands
// among the report rows. Code that shows a group should therefore select by the group field and
// not expect an unbroken run. An id must appear once in this table, because moduleFunctionIds
// copies the menu ids without looking for repeats.
const QVector<MenuItem> &moduleMenu() {
    static const QVector<MenuItem> items = {
        item("Qv010301", kSetup, Built),   item("Qv010302", kSetup, Built),
        item("Qv010201", kOpening, Built), item("Qv010203", kOpening, Built),
        item("Qv010204", kOpening, Built), item("Qv010202", kOpening, Built),
        // the itemized opening input, through its own host entry
        served("QvFX000101", kOpening, "Seedbook.ClsSeedbook"),
        item("Qv0301", kDaily, Nothing),   item("Qv0302", kDaily, Nothing),    item("Qv0303", kDaily, Nothing),
        item("Qv0304", kDaily, Nothing),   item("Qv0305", kDaily, Nothing),    item("Qv0306", kDaily, Nothing),
        item("Qv0307", kDaily, Nothing),   item("Qv0308", kDaily, Nothing),    item("Qv0309", kDaily, Nothing),
        served("Qv0310", kDaily, "Tallowin.clsTallow"),   item("Qv0311", kDaily, Nothing),    item("Qv0312", kDaily, Nothing),
        item("Qv0319", kDaily, Nothing),   item("Qv060305", kDaily, Nothing),
        // the itemized adjustment voucher, through its own host entry
        served("QvFX001001", kDaily, "Itemsway.ClsProjAdjust"),
        item("Qv0401", kVouchers, Built),  item("Qv0402", kVouchers, Nothing), item("Qv0403", kVouchers, Nothing),
        item("Qv0404", kVouchers, Nothing), item("Qv0405", kVouchers, Nothing), item("Qv0406", kVouchers, Nothing),
        item("Qv0503", kYearEnd, Nothing), item("Qv0504", kYearEnd, Nothing),  item("Qv0505", kYearEnd, Nothing),
        item("Qv0506", kYearEnd, Nothing),
        item("Qv0207", kReports, Nothing), item("Qv0208", kReports, Nothing),  item("Qv0209", kReports, Nothing),
        item("Qv0213", kReports, Nothing), item("Qv0214", kReports, Nothing),  item("Qv021007", kReports, Nothing),
        item("Qv021008", kReports, Nothing), item("Qv021009", kReports, Nothing), item("Qv021011", kReports, Nothing),
        item("Qv021012", kReports, Nothing), item("Qv021013", kReports, Nothing), item("Qv021014", kReports, Nothing),
        // the year opening: an id of our own
        item("QvYearOpen", kYearEnd, Built),
        // the itemized summaries, opened through the report platform
        item("QvFX0201", kReports, Built), item("QvFX0202", kReports, Built),
        item("QvFX0203", kReports, Built), item("QvFX0204", kReports, Built),
        // the reconciliation summaries (ids of our own), opened through the report platform
        item("Qv0221", kReports, Built), item("Qv0222", kReports, Built), item("Qv0223", kReports, Built),
    };
    return items;
}

const QStringList &moduleFunctionIds() {
    // The lambda runs once, on the first call. Menu ids come first, and an id from kOtherIds is
    // added when it is not in the list yet. QvFX001001 is in both tables, for example, and keeps
    // its place among the menu ids.
    static const QStringList ids = [] {
        QStringList out;
        for (const MenuItem &m : moduleMenu()) out << m.id;
        for (const char *id : kOtherIds)
            if (!out.contains(QLatin1String(id))) out << QString::fromLatin1(id);
        return out;
    }();
    return ids;
}

// The comparison is exact, so Qv0401 is accepted and qv0401 is not. The group keys and caption
// keys are not function ids and give false.
bool isModuleFunction(const QString &id) {
    // Both iterators come from the same static list, because moduleFunctionIds returns a
    // reference; a function returning a copy would break this pair. The set spares later calls a
    // walk through the list.
    static const QSet<QString> ids(moduleFunctionIds().cbegin(), moduleFunctionIds().cend());
    return ids.contains(id);
}

} // namespace admin
