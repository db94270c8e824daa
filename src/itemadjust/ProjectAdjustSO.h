// The service object of the itemized adjustment voucher: moves the current voucher id over the
// vouchers the user may see and fills the head, line and item documents from the views.
#pragma once

#include "db/RecordsetXml.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"

#include <QObject>

#include <memory>

namespace itemsway {

class EntityRows;

class ProjectAdjustSO : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString cJVCode READ cJVCode WRITE setCJVCode)
public:
    explicit ProjectAdjustSO(QObject *parent = nullptr);
    ~ProjectAdjustSO() override;

    // Extension fields and joins from the card's settings (code-built text, never user values): a
    // field list beginning with a comma, and joins pasted after the view's name.
    QString strExtendHeadField, strExtendHeadJoinSql, strExtendBodyField, strExtendBodyJoinSql;

    QString cJVCode() const { return code_; }
    void setCJVCode(const QString &code) { code_ = code; }
    qint64 curId() const { return curId_; }
    qint64 keptId() const { return keptId_; }
    const QString m_VouchType = QStringLiteral("21");

    // Kinds: 0 new (the current id is kept aside), 1 first, 2 previous, 3 next, 4 last, 5 current
    // (the voucher of cJVCode, else the one kept aside). Every kind keeps to the vouchers the
    // user's data rights show: a current code outside them raises DbError(Usage).
    void GetCurID(db::Connection &conn, int cType);

    // Each fills the three documents and gives whether a head row was found.
    bool LoadCurID(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items);
    // The same, the rows also handed to the entity builder as the documents are built.
    bool LoadCurID(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items, EntityRows &entities);
    bool Load(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items);
    bool LoadFirst(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items);
    bool LoadLast(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items);
    bool LoadPer(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items);
    bool LoadNext(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items);
    bool LoadForPrint(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items);

    // The data rights as conditions over the head view, and the session's table of the codes of
    // vouchers with a line whose inventory the user may not see (rebuilt at each call).
    struct Rights {
        QString exclusionTable;
        QString where;  // " AND ..." over the view's columns; exclusion included
    };
    Rights BuildRights(db::Connection &conn);
    // The search hits' table name of this session.
    static QString HitTableName();
    // Fills the session's hit table with the visible vouchers whose code or bar code holds the
    // key literally; the number of hits, and the code of the first.
    int SearchHits(db::Connection &conn, const QString &key, QString &firstCode);
    // Puts the ids back as they were before a load that failed.
    void restore(const QString &code, qint64 curId, qint64 keptId) {
        code_ = code;
        curId_ = curId;
        keptId_ = keptId;
    }

private:
    QString headSelect() const;
    bool loadHead(db::Connection &conn, db::XmlDoc &head, const QString &where, const db::Params &params, EntityRows *entities = nullptr);
    void loadLinesAndItems(db::Connection &conn, db::XmlDoc &body, db::XmlDoc &items, bool forPrint = false, EntityRows *entities = nullptr);
    bool step(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items, bool forward);
    bool edge(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items, const QString &order);
    void moveTo(db::XmlDoc &head, const db::XmlDoc &found);
    std::unique_ptr<db::WorkTables> &work(db::Connection &conn);

    QString code_;
    qint64 curId_ = 0;
    qint64 keptId_ = 0;
    std::unique_ptr<db::WorkTables> work_;
    db::Connection *workConn_ = nullptr;

    // ---- posting ----
public:
    // The ledger rows, item rows, summary and item-summary changes and line marks of the voucher
    // cJVCode, inside the caller's transaction. Raises DbError with the text of a changed voucher
    // when its head is no longer at version, or when the lines written are not the lines
    // expected (the voucher was emptied or changed since it was loaded).
    bool Account(db::Connection &conn, const host::HostLogin &login, qint64 version, int lines);
};

} // namespace itemsway
