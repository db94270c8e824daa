/*
 * Walks a script line by line and gathers lines until one completes a statement. Two flags, for an
 * open literal and an open $$ body, carry over line ends, so a function body with its own
 * semicolons stays in one piece.
 */
#include "db/SqlScript.h"

namespace db {

QStringList splitSqlScript(const QString &text) {
    QStringList out;
    QString current;
    bool inQuote = false;
    bool inDollar = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        QString line = rawLine;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Inside a literal or a $$ body such a line is content and has to be kept.
        if (!inQuote && !inDollar && line.trimmed().startsWith(QLatin1String("--"))) continue;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (inDollar) {
                if (c == QLatin1Char('$') && i + 1 < line.size() && line[i + 1] == QLatin1Char('$')) {
                    inDollar = false;
                    ++i;
                }
            } else if (inQuote) {
                if (c == QLatin1Char('\'')) inQuote = false;  // '' re-enters on the next char
            } else if (c == QLatin1Char('\'')) {
                inQuote = true;
            } else if (c == QLatin1Char('$') && i + 1 < line.size() && line[i + 1] == QLatin1Char('$')) {
                inDollar = true;
                ++i;
            }
        }
        current += line;
        current += QLatin1Char('\n');
        const QString t = line.trimmed();
        if (!inQuote && !inDollar && t.endsWith(QLatin1Char(';'))) {
            QString stmt = current.trimmed();
            // The closing semicolon is removed; a line holding nothing else leaves an empty text,
            // which is dropped.
            stmt.chop(1);
            stmt = stmt.trimmed();
            if (!stmt.isEmpty()) out << stmt;
            current.clear();
        }
    }
    // The last statement may come without a semicolon.
    const QString rest = current.trimmed();
    if (!rest.isEmpty()) out << rest;
    return out;
}

} // namespace db
