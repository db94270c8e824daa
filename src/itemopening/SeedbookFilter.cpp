#include "itemopening/SeedbookFilter.h"

#include "db/Connection.h"
#include "itemopening/ModFXPub.h"

namespace seedbook {

QString clsFilterControl::GetUsedYearList() {
    FxModule &m = Fx();
    return suite::ClsQvPub::GetQvUsedYears(m.Login->cAcc_Id(), *m.Conn).join(QLatin1Char(','));
}

QVariant clsFilterControl::CallBack_FilterInit(filter::FilterObject &objFilter) {
    FxModule &m = Fx();
    const QString basis = suite::ClsQvPub::GetAccInformation(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), *m.Conn);
    for (filter::FilterItem *i : objFilter.items()) {
        if (i->Name().toLower() != QLatin1String("iyear")) continue;
        i->setChoiceCodes(GetUsedYearList());
        if (i->varValue.isEmpty()) i->varValue = m.Login->cIYear();
    }
    const QString off = basis == QStringLiteral("按部门核算") ? QStringLiteral("cWhCode") : QStringLiteral("cDepCode");
    if (objFilter.Item(off)) objFilter.SetEnabled(off, false);
    return {};
}

QVariant clsFilterControl::CallBack_FilterClick(filter::FilterObject &, bool &) { return {}; }

void clsFilterControl::CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) {
    if (sKey == QLatin1String("cInvCCode")) {
        // the class code is a bound LIKE prefix: its own % and _ match only themselves
        const QString cls = flt.GetValue(sKey);
        flt.SetReferenceCondition(QStringLiteral("cInvCode"), {db::likeCondition(QStringLiteral("#FN[cInvCCode]")), {db::likeStartsWith(cls)}});
    } else if (sKey == QLatin1String("iYear")) {
        // a year typed that is not in use goes back to the login's year (part of a longer year counts)
        if (!GetUsedYearList().contains(flt.GetValue(sKey))) flt.SetValue(sKey, Fx().Login->cIYear());
    }
}

} // namespace seedbook
