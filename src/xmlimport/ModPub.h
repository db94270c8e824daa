// The frame every import class shares: Transact with its error replies, the safe intake, the
// connection of the login, the record loop with its result items, and the shared procedures
// GetNodeText and IsDecemberOpen. One document is one transaction: each record runs in a
// savepoint, so a refused or failed record leaves nothing of itself and the document goes on;
// an error that escapes the loop, or a failing commit, leaves nothing of the document.
#pragma once

#include "db/Connection.h"
#include "db/RowView.h"
#include "db/Tuning.h"
#include "host/HostLogin.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace bridgewell {

// Fault points consulted at each write of a document (host::faultAt), for atomicity tests.
inline constexpr char kFaultWrite[] = "bridgewell.write";    // a record's insert or update
inline constexpr char kFaultEmpty[] = "bridgewell.empty";    // the "EMPTY" delete
inline constexpr char kFaultCommit[] = "bridgewell.commit";  // the document's commit

// The text of the first child element `name` of node (its descendant text, trimmed); "" when
// there is none. Names are matched exactly.
QString GetNodeText(const pugi::xml_node &node, const QString &name);
QString GetNodeText(const pugi::xml_node &node, const char *name);
// The texts of a record's child elements, each read once (as GetNodeText reads it, the first
// element of a name counting); the record's document must outlive it.
class RecordTexts {
public:
    RecordTexts() = default;
    explicit RecordTexts(const pugi::xml_node &record);
    const pugi::xml_node &node() const { return node_; }
    // "" when the record has no such element
    const QString &text(const char *name) const;
    bool given(const char *name) const { return !text(name).isEmpty(); }

private:
    pugi::xml_node node_;
    std::vector<std::pair<const char *, QString>> fields_;
};

// True when December of the year is not closed for costing.
bool IsDecemberOpen(int year, db::Connection &c);
// A database error as a reply may carry it: its first line.
QString firstLine(const QString &text);
// ErrorResult of the integration helper.
QString errorReply(const QString &code, const QString &text);

// Rows of `sql` (its first column the key, "%1" where the IN list of bound codes goes) for
// the given codes, in the statements db::codeSlices gives; the first row of each key is kept.
QHash<QString, QVector<QVariant>> rowsByCode(db::Connection &c, const QString &sql, const QStringList &codes,
                                             const db::Params &before = {});
// The same, every row handed to f.
void eachRowByCode(db::Connection &c, const QString &sql, const QStringList &codes, const std::function<void(QVector<QVariant> &)> &f,
                   const db::Params &before = {});
// The same in one statement for all the codes (db::codeSetOf): "%1" in sql is where the
// condition that `column` holds one of the codes goes.
void eachRowOfCodes(db::Connection &c, const QString &sql, const QString &column, const QStringList &codes,
                    const std::function<void(const QVector<QVariant> &)> &f, const db::Params &before = {});

// The same, each row read as the engine holds it, without a QVariant for every value: for a
// look-up of many codes whose rows go straight into the caller's structures.
void eachRowViewOfCodes(db::Connection &c, const QString &sql, const QString &column, const QStringList &codes,
                        const std::function<void(const db::RowView &)> &f, const db::Params &before = {});

// Which of the records' codes a table holds (db::codesMissing: table alias t, condition and its
// values in after); only the missing codes are kept.
struct KnownCodes {
    QSet<QString> missing;
    // for a code among those asked only
    bool contains(const QString &code) const { return !missing.contains(code); }
    void load(db::Connection &c, const QString &table, const QString &column, const QString &condition, const QStringList &codes,
              const db::Params &after = {}) {
        missing = db::codesMissing(c, table, column, condition, codes, after);
    }
};

// Project classes and the projects the records name, read once per document. A class whose
// table is not a known item table has no projects.
struct ItemArchive {
    struct ItemClass {
        QVariant name;
        QString table;
        bool tableKnown = false;
    };
    QHash<QString, ItemClass> classes;
    QHash<QString, QVariant> projects;  // table (lower) + '\n' + code -> name

    // codes: project class -> the project codes given with it
    void load(db::Connection &c, const QHash<QString, QSet<QString>> &codes);
    const ItemClass *itemClass(const QString &code) const;
    // The project's entry; nullptr when the class's table does not hold it.
    const QVariant *project(const ItemClass &cls, const QString &code) const;
};

class ImportFrame : public QObject {
    Q_OBJECT
public:
    explicit ImportFrame(QObject *parent = nullptr) : QObject(parent) {}
    ~ImportFrame() override;

    // The entry of every class: the document and the host's login; the reply text.
    Q_INVOKABLE QVariant Transact(const QString &sXml, QObject *login);
    // The option reader of the import classes: only a NULL value falls back to the default,
    // and a stored value is trimmed.
    QString GetAccOption(const QString &module, const QString &name);

    // Test switches: the nth statement on the document's connection from its opening (1 the
    // first) fails once; and the number of statements run so far on it.
    void failStatement(qint64 nth) { failStatement_ = nth; }
    qint64 statementsRun() const { return conn_ ? conn_->statementCount() - statementsBefore_ : 0; }

signals:
    // Records done of the document's total, now and then during the loop.
    void progress(int done, int total);

protected:
    // Class steps. gate: an error reply that ends the call, "" to go on (after the document
    // element is found). preCheck: a refusal text that ends the call with "101".
    virtual QString gate() { return {}; }
    virtual QString preCheck() { return {}; }
    virtual bool supportsEmpty() const { return false; }
    virtual void emptyTable() {}
    // Reads what the records need, set-based, once per document.
    virtual void prepare(const std::vector<pugi::xml_node> &records) { Q_UNUSED(records); }
    // One record: adds exactly one result item.
    virtual void importRecord(const pugi::xml_node &record) = 0;
    // A class that dispatches its operations itself answers with the reply of the records the
    // root tag selected; the others run the shared loop.
    virtual bool ownsDispatch() const { return false; }
    virtual QString dispatch(const std::vector<pugi::xml_node> &records) { Q_UNUSED(records); return {}; }
    // The texts of the error replies "100" and "101".
    virtual QString parseErrorText() const;
    virtual QString noRootText() const;
    // The reply document as it stands, and without its success items (after a rollback).
    QString replyXml() const;
    void dropSuccessItems();
    const host::HostLogin *hostLogin() const { return login_.data(); }

    // Result items go out in record order, after the writes queued before them have run.
    void addItem(const QString &key, int code, const QString &text);
    // Queues a record's write. Writes run in batches, each batch in one savepoint; when one of
    // them fails the batch is undone and run again a record to a savepoint, so a failing record
    // leaves nothing of itself (its item: 101 and the error's first line) and the others are
    // written. done(ok) follows each record's outcome; its item ("ok" when written) is added.
    void queueWrite(const QString &key, std::function<void()> f, std::function<void(bool)> done = {});
    // Runs the queued writes now (a record that depends on an earlier one's row asks first).
    void flushWrites();
    // Raises a database error when the fault point is to fail now.
    static void faultPoint(const char *point);

    db::Connection &conn() { return *conn_; }
    bool conn_ready() const { return static_cast<bool>(conn_); }
    host::HostLogin &login() { return *login_; }
    int year() const { return year_; }
    const QString &operation() const { return operation_; }

private:
    QString transact(const QString &sXml, QObject *loginObject);
    QString recordLoop(const std::vector<pugi::xml_node> &records);

    struct Pending {
        QString key;
        int code = 0;
        QString text;
        std::function<void()> write;  // empty: an item without a write
        std::function<void(bool)> done;
    };
    std::vector<Pending> pending_;
    int pendingWrites_ = 0;
    void emitItem(const QString &key, int code, const QString &text);
    QString errorText(const QString &text) const;

    QPointer<host::HostLogin> login_;
    std::unique_ptr<db::Connection> conn_;
    pugi::xml_document reply_;
    QString roottag_;
    QString operation_;
    int year_ = 0;
    qint64 failStatement_ = 0;
    qint64 statementsBefore_ = 0;
};

} // namespace bridgewell
