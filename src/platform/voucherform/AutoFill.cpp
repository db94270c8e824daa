/*
 * Reads the custom relations of a card and applies them to one row of it. AutoFillRelations first
 * gathers the relations that apply, then looks up their target values in one statement, and writes
 * to the card last, so a failed look-up changes nothing. The classes are registered with the
 * component factory by name during static initialization.
 */
#include "voucherform/AutoFill.h"

#include "host/ComponentFactory.h"
#include "host/HostLogin.h"

namespace voucherform {

namespace {

const bool autoFillRegistered = [] {
    qRegisterMetaType<voucherform::RelationValues>("voucherform::RelationValues");
    auto &f = host::ComponentFactory::instance();
    f.registerClass(QStringLiteral("ScmPublicSrv.clsAutoFill"), []() -> QObject * { return new clsAutoFill; });
    f.registerClass(QStringLiteral("IDataSource.DefaultDataSource"), []() -> QObject * { return new DefaultDataSource; });
    return true;
}();

} // namespace

// A null connection gives an empty set, which AutoFillRelations treats as nothing to do. The order
// matters when two relations share a target, because the later one is written last.
db::Recordset clsAutoFill::GetCustomRelationRecord(db::ConnectionPtr &conn, const QString &card) {
    if (!conn) return {};
    return conn->query(QStringLiteral("SELECT cRelationID, cSection, cSourceField, cTargetField FROM AutoFillRelation "
                                      "WHERE cCardNum = ? ORDER BY iOrder, cRelationID"),
                       {card});
}

bool clsAutoFill::AutoFillRelations(db::ConnectionPtr &conn, AutoFillCard *headCard, QVariantMap &fieldValues, RelationValues &relationValues,
                                    QString &text) {
    text.clear();
    const db::Recordset &rel = relationValues.m_colCustom;
    const int row = relationValues.vtAppend;
    // Having nothing to fill counts as success; false is kept for a failed look-up.
    if (!conn || !headCard || rel.isEmpty() || row < 0) return true;
    const QString section = row == 0 ? QStringLiteral("T") : QStringLiteral("B");
    QStringList changed;
    // Only the keys of the map are used, lowered so that the comparison ignores case. The values
    // come from the card itself.
    for (auto it = fieldValues.cbegin(); it != fieldValues.cend(); ++it) changed << it.key().toLower();
    const int cId = rel.indexOf(QStringLiteral("cRelationID")), cSection = rel.indexOf(QStringLiteral("cSection")),
              cSource = rel.indexOf(QStringLiteral("cSourceField")), cTarget = rel.indexOf(QStringLiteral("cTargetField"));
    if (cId < 0 || cSection < 0 || cSource < 0 || cTarget < 0) return true;

    struct Applied {
        QString id, target;
    };
    QList<Applied> applied;
    QStringList terms;
    db::Params params;
    for (const QVector<QVariant> &r : rel.rows()) {
        const QString source = r.value(cSource).toString().trimmed(), target = r.value(cTarget).toString().trimmed();
        if (r.value(cSection).toString().trimmed().compare(section, Qt::CaseInsensitive) != 0) continue;
        if (!changed.contains(source.toLower())) continue;
        // a target the card does not show (a key, a mark) is never written
        if (!headCard->showsField(row == 0 ? 0 : 1, target)) continue;
        // Sources are read before any target is written, so a target filled here does not set off
        // a further relation in the same call.
        const QString value = headCard->fillText(row, source);
        if (value.isEmpty()) continue;
        applied.append({r.value(cId).toString(), target});
        // Each term takes two parameters in this order. Two relations give two terms joined by OR
        // and the values id, source, id, source.
        terms << QStringLiteral("(cRelationID = ? AND cSourceValue = ?)");
        params << r.value(cId).toString() << value;
    }
    // Without this return the statement would end in a bare WHERE.
    if (applied.isEmpty()) return true;
    QHash<QString, QString> found;
    try {
        const db::Recordset rs = conn->query(QStringLiteral("SELECT cRelationID, cTargetValue FROM AutoFillRelationValue WHERE ") +
                                                 terms.join(QStringLiteral(" OR ")),
                                             params);
        // If several rows come back for one relation, the last one read is kept.
        for (const QVector<QVariant> &r : rs.rows()) found.insert(r.value(0).toString(), r.value(1).toString());
    } catch (const db::DbError &e) {
        text = QString::fromUtf8(e.what());
        return false;
    }
    // A listed value that is empty still overwrites the target, since the test is for a found row
    // and not for text.
    for (const Applied &a : applied)
        if (found.contains(a.id)) headCard->setFillText(row, a.target, found.value(a.id));
    return true;
}

// Gives a null connection until a login has been set.
db::ConnectionPtr DefaultDataSource::connection() const { return login_ ? login_->connection() : db::ConnectionPtr(); }

} // namespace voucherform
