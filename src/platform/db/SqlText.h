// Reading SQL text as tokens, so that a quote, a comment or a parenthesis inside a literal never
// passes for one outside it. Both engines' quoting: '...' literals and "..." names, each with
// its quote doubled inside; -- and /* */ comments.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace db::sqltext {

enum class TokenKind {
    Space,
    Comment,
    Word,         // a name or keyword: letters, digits, underscores, any non-ASCII character
    Number,       // begins with a digit (1, 1.5, 1e5)
    String,       // '...'
    QuotedName,   // "..."
    Placeholder,  // ?
    Symbol,       // any other single character
};

struct Token {
    TokenKind kind = TokenKind::Space;
    qsizetype start = 0;
    qsizetype length = 0;
    // Parentheses open around the token; "(" and its ")" both carry the level outside them.
    int depth = 0;
    bool closed = true;  // a literal, name or block comment has its closing mark
    QString text;        // as written

    // The literal's or name's content without its quotes, doubled quotes made single.
    QString value() const;
    bool isWord(QStringView word) const;  // a Word spelt so, in any case
    bool isSymbol(QChar ch) const;
};

QList<Token> tokenize(const QString &sql);

// The pieces between the commas outside literals, names and parentheses, trimmed; a blank last
// piece is left out.
QStringList splitTopLevel(const QString &sql);

// Where the word stands as a keyword outside literals, names and parentheses, from the given
// position on; -1 when it does not.
qsizetype findTopLevelWord(const QString &sql, QStringView word, qsizetype from = 0);

// The index of the next token after i that is neither space nor comment, or -1.
qsizetype nextSignificant(const QList<Token> &tokens, qsizetype i);

// The index of the ")" that closes the "(" at open, or -1.
qsizetype closingParen(const QList<Token> &tokens, qsizetype open);

} // namespace db::sqltext
