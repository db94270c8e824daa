// Splits a script into single statements: the engines take one statement per call.
#pragma once

#include <QString>
#include <QStringList>

namespace db {

// A statement ends with ';' at the end of a line, outside quotes and $$ bodies; lines that
// start with "--" are comments.
QStringList splitSqlScript(const QString &text);

} // namespace db
