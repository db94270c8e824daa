#include "DeskMenus.h"

#include <QStringList>

namespace desk {

namespace {

const QString kSetup = QStringLiteral("Y6.Qv.Desk.Group.Setup");
const QString kOpening = QStringLiteral("Y6.Qv.Desk.Group.Opening");
const QString kDaily = QStringLiteral("Y6.Qv.Desk.Group.Daily");
const QString kVouchers = QStringLiteral("Y6.Qv.Desk.Group.Vouchers");
const QString kYearEnd = QStringLiteral("Y6.Qv.Desk.Group.YearEnd");
const QString kReports = QStringLiteral("Y6.Qv.Desk.Group.Reports");

MenuItem item(const char *id, const QString &group, bool opens) {
    const QString fid = QString::fromLatin1(id);
    return {fid, QStringLiteral("Y6.Qv.Desk.Menu.") + fid, group, opens};
}

} // namespace

const QStringList &menuGroups() {
    static const QStringList groups = {kSetup, kOpening, kDaily, kVouchers, kYearEnd, kReports};
    return groups;
}

const QVector<MenuItem> &moduleMenu() {
    static const QVector<MenuItem> items = {
        item("Qv010301", kSetup, true),    item("Qv010302", kSetup, true),
        item("Qv010201", kOpening, true),  item("Qv010203", kOpening, true),
        item("Qv010204", kOpening, true),  item("Qv010202", kOpening, true),
        item("Qv0301", kDaily, false),     item("Qv0302", kDaily, false),    item("Qv0303", kDaily, false),
        item("Qv0304", kDaily, false),     item("Qv0305", kDaily, false),    item("Qv0306", kDaily, false),
        item("Qv0307", kDaily, false),     item("Qv0308", kDaily, false),    item("Qv0309", kDaily, false),
        item("Qv0310", kDaily, false),     item("Qv0311", kDaily, false),    item("Qv0312", kDaily, false),
        item("Qv0319", kDaily, false),     item("Qv060305", kDaily, false),
        item("Qv0401", kVouchers, true),   item("Qv0402", kVouchers, false), item("Qv0403", kVouchers, false),
        item("Qv0404", kVouchers, false),  item("Qv0405", kVouchers, false), item("Qv0406", kVouchers, false),
        item("Qv0503", kYearEnd, false),   item("Qv0504", kYearEnd, false),  item("Qv0505", kYearEnd, false),
        item("Qv0506", kYearEnd, false),
        item("Qv0207", kReports, false),   item("Qv0208", kReports, false),  item("Qv0209", kReports, false),
        item("Qv0213", kReports, false),   item("Qv0214", kReports, false),  item("Qv021007", kReports, false),
        item("Qv021008", kReports, false), item("Qv021009", kReports, false), item("Qv021011", kReports, false),
        item("Qv021012", kReports, false), item("Qv021013", kReports, false), item("Qv021014", kReports, false),
    };
    return items;
}

QString commandLine(const MenuItem &item, const QString &caption) {
    return QStringLiteral("ID:%1&&&Name:%2&&&SubSysID:Qv&&&AuthID:%1&&&CmdLine:").arg(item.id, caption);
}

} // namespace desk
