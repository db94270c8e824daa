/*
 * Checks the SQL tokenizer and the helpers that split text and find words outside parentheses,
 * quotes and comments. The tests run tables of inputs and print the SQL on a mismatch. shape()
 * flattens the tokens to short strings, so kind, text, nesting and unclosed tokens are compared at
 * once.
 */
#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace db::sqltext;

namespace {

// The tokens other than spaces as kind:text, with the level of each parenthesis.
QStringList shape(const QString &sql) {
    // Indexed by the numeric value of TokenKind, so the order must follow the enum; a kind
    // inserted in the middle shifts the labels after it.
    static const char *names[] = {"sp", "cm", "w", "n", "s", "q", "?", "y"};
    QStringList out;
    for (const Token &t : tokenize(sql)) {
        if (t.kind == TokenKind::Space) continue;
        QString s = QString::fromLatin1(names[static_cast<int>(t.kind)]) + QLatin1Char(':') + t.text;
        // Both parentheses of a pair carry the same level. An unmatched closing one gets -1, and
        // in "x) (" the next opening one starts there.
        if (t.isSymbol(QLatin1Char('(')) || t.isSymbol(QLatin1Char(')'))) s += QString::number(t.depth);
        if (!t.closed) s += QLatin1Char('!');
        out << s;
    }
    return out;
}

} // namespace

TEST(SqlText, Tokens) {
    const struct {
        const char *sql;
        QStringList tokens;
    } cases[] = {
        {"a.b = ?", {"w:a", "y:.", "w:b", "y:=", "?:?"}},
        {"'it''s' x", {"s:'it''s'", "w:x"}},
        {"'a\"b'\"c'd\"", {"s:'a\"b'", "q:\"c'd\""}},
        {"\"say \"\"hi\"\"\"", {"q:\"say \"\"hi\"\"\""}},
        {"'open", {"s:'open!"}},
        {"f((a),'(')", {"w:f", "y:(0", "y:(1", "w:a", "y:)1", "y:,", "s:'('", "y:)0"}},
        {"x) (", {"w:x", "y:)-1", "y:(-1"}},
        {"1e5 1.5e-3 2abc", {"n:1e5", "n:1.5e-3", "n:2abc"}},
        {"a -- it's\nb", {"w:a", "cm:-- it's", "w:b"}},
        {"a /* 'x */ b /* open", {"w:a", "cm:/* 'x */", "w:b", "cm:/* open!"}},
        {"a-b/c", {"w:a", "y:-", "w:b", "y:/", "w:c"}},
        {"存货iif(a)", {"w:存货iif", "y:(0", "w:a", "y:)0"}},
        {"N'x'", {"w:N", "s:'x'"}},
    };
    for (const auto &c : cases) EXPECT_EQ(shape(QString::fromUtf8(c.sql)), c.tokens) << c.sql;
    // values lose their quotes and their doubled quotes; an open literal keeps what it has
    const QList<Token> t = tokenize(QStringLiteral("'it''s' \"a\"\"b\" 'open''"));
    // Spaces are tokens too, so the literals sit at 0, 2 and 4. The last two quotes of 'open''
    // read as one doubled quote, which leaves it unclosed.
    EXPECT_EQ(t[0].value(), "it's");
    EXPECT_EQ(t[2].value(), "a\"b");
    EXPECT_EQ(t[4].value(), "open'");
}

TEST(SqlText, TopLevelSplitsAndKeywords) {
    const struct {
        const char *sql;
        QStringList pieces;
    } splits[] = {
        {"a, b ,c", {"a", "b", "c"}},
        {"f(a, b), 'x, y', \"p,q\" AS n", {"f(a, b)", "'x, y'", "\"p,q\" AS n"}},
        {"a,,b,", {"a", "", "b"}},
        {"'it''s, here', z -- c, d", {"'it''s, here'", "z -- c, d"}},
        {"", {}},
    };
    // Pieces come back trimmed. An empty piece between commas is kept, one after the last comma is
    // dropped: "a,,b," gives a, empty, b.
    for (const auto &c : splits) EXPECT_EQ(splitTopLevel(QString::fromUtf8(c.sql)), c.pieces) << c.sql;

    const struct {
        const char *sql;
        const char *word;
        qsizetype from;
        qsizetype at;
    } words[] = {
        {"SELECT a FROM t", "from", 0, 9},
        {"select 'from' x, (select 1 from u) y from t", "from", 0, 37},
        {"select \"from\" from t", "from", 0, 14},
        {"select a_from, fromage from t", "from", 0, 23},
        {"select a from t", "select", 1, -1},
        {"select a -- from\n, b", "from", 0, -1},
    };
    // Whole words count, so a_from and fromage are passed over and the match is at 23. Starting at
    // 1 misses the select at 0.
    for (const auto &c : words)
        EXPECT_EQ(findTopLevelWord(QString::fromUtf8(c.sql), QString::fromLatin1(c.word), c.from), c.at) << c.sql;
}
