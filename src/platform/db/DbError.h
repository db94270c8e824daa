// Stands in for the database and run-time errors the module branches on: one exception type
// whose kind is decided from the engine's own error code, never from its message text.
#pragma once

#include <QString>
#include <QtGlobal>
#include <stdexcept>

class QSqlError;

namespace db {

class DbError : public std::runtime_error {
public:
    enum class Kind {
        Constraint,   // unique, foreign-key, not-null or check violation
        Conflict,     // lock, busy, deadlock or serialization failure
        Truncated,    // text longer than its column
        Connection,   // cannot reach or open the database
        Usage,        // the caller asked for something the layer refuses (bad name, bad URL)
        Other
    };

    DbError(Kind kind, const QString &text, const QString &nativeCode = {});

    // An error the module raises with its own number: source and description as the suite's
    // error object carries them (the refusal of a voucher's source check, the ledger-voucher
    // component's refusals).
    static DbError raised(long number, const QString &source, const QString &description);
    // As the suite shows them: signed 32-bit (0x80040212 is -2147220974).
    static constexpr long SourceRefused = static_cast<qint32>(0x80040212u);     // write-back source check
    static constexpr long ComponentRefused = static_cast<qint32>(0x80040201u);  // ledger-voucher component

    const QString &source() const { return source_; }

    Kind kind() const { return kind_; }
    const QString &text() const { return text_; }
    const QString &nativeCode() const { return native_; }

    // A deadlock or serialization failure: the engine rolled the whole transaction back, and the
    // unit of work may run again from its start.
    bool worthRetryingWhole() const;

    // The error numbers the module's windows compare with (integrity constraint and so on).
    long number() const;

    static DbError fromSql(const QSqlError &e, bool postgres, const QString &context = {});

private:
    Kind kind_;
    QString text_;
    QString native_;
    QString source_;
    long number_ = 0;  // set by raised()
};

QString kindName(DbError::Kind k);

} // namespace db
