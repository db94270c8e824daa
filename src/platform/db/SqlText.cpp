/*
 * Cuts SQL into tokens that together cover every character, each with its offset in the text and
 * its parenthesis depth. tokenize does all the reading; splitTopLevel and findTopLevelWord run it
 * afresh on each call and look at depth 0, while nextSignificant and closingParen walk a list the
 * caller already has. An unfinished literal or block comment raises no error but runs to the end
 * of the text with closed false.
 */
#include "db/SqlText.h"

namespace db::sqltext {

namespace {

bool isNameChar(QChar ch) { return ch.unicode() > 0x7F || ch.isLetterOrNumber() || ch == QLatin1Char('_'); }

// The end of a quoted run that began at start; closed says whether its quote came back.
qsizetype endOfQuoted(const QString &s, qsizetype start, bool &closed) {
    const QChar q = s[start];
    for (qsizetype i = start + 1; i < s.size(); ++i) {
        if (s[i] != q) continue;
        // A doubled quote is content, so both are passed over: 'it''s' ends at its seventh
        // character, not its fourth.
        if (i + 1 < s.size() && s[i + 1] == q) {
            ++i;
            continue;
        }
        closed = true;
        return i + 1;
    }
    closed = false;
    return s.size();
}

} // namespace

QString Token::value() const {
    if (kind != TokenKind::String && kind != TokenKind::QuotedName) return text;
    const QChar q = text.front();
    // An unclosed literal has only its opening quote to remove.
    QString inner = text.mid(1, text.size() - (closed ? 2 : 1));
    inner.replace(QString(2, q), QString(q));
    return inner;
}

// Quoted names never match, so a column written "from" is not taken for the keyword.
bool Token::isWord(QStringView word) const { return kind == TokenKind::Word && QStringView(text).compare(word, Qt::CaseInsensitive) == 0; }

bool Token::isSymbol(QChar ch) const { return kind == TokenKind::Symbol && text.front() == ch; }

QList<Token> tokenize(const QString &s) {
    QList<Token> out;
    int depth = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        Token t;
        t.start = i;
        const QChar ch = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        qsizetype end = i + 1;
        if (ch.isSpace()) {
            t.kind = TokenKind::Space;
            while (end < s.size() && s[end].isSpace()) ++end;
        } else if (ch == QLatin1Char('-') && next == QLatin1Char('-')) {
            t.kind = TokenKind::Comment;
            // The newline stays outside the comment and starts a Space token.
            end = s.indexOf(QLatin1Char('\n'), i);
            if (end < 0) end = s.size();
        } else if (ch == QLatin1Char('/') && next == QLatin1Char('*')) {
            t.kind = TokenKind::Comment;
            end = s.indexOf(QStringLiteral("*/"), i + 2);
            t.closed = end >= 0;
            end = end < 0 ? s.size() : end + 2;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            t.kind = ch == QLatin1Char('\'') ? TokenKind::String : TokenKind::QuotedName;
            end = endOfQuoted(s, i, t.closed);
        } else if (ch.isDigit()) {
            t.kind = TokenKind::Number;
            while (end < s.size()) {
                const QChar c = s[end];
                // A sign belongs to the number only between an e and a digit: 1e-5 is one token,
                // 1-5 is three.
                const bool exponentSign = (c == QLatin1Char('+') || c == QLatin1Char('-')) &&
                                          (s[end - 1] == QLatin1Char('e') || s[end - 1] == QLatin1Char('E')) &&
                                          end + 1 < s.size() && s[end + 1].isDigit();
                if (!(isNameChar(c) || c == QLatin1Char('.') || exponentSign)) break;
                ++end;
            }
        } else if (isNameChar(ch)) {
            t.kind = TokenKind::Word;
            while (end < s.size() && isNameChar(s[end])) ++end;
        } else if (ch == QLatin1Char('?')) {
            t.kind = TokenKind::Placeholder;
        } else {
            t.kind = TokenKind::Symbol;
        }
        t.length = end - i;
        t.text = s.mid(i, t.length);
        // Lowering the depth before it is recorded and raising it after gives both parentheses the
        // outer level: the tokens of f(a) carry 0, 0, 1, 0.
        if (t.isSymbol(QLatin1Char(')'))) --depth;
        t.depth = depth;
        if (t.isSymbol(QLatin1Char('('))) ++depth;
        out << t;
        i = end;
    }
    return out;
}

QStringList splitTopLevel(const QString &sql) {
    QStringList out;
    qsizetype from = 0;
    for (const Token &t : tokenize(sql)) {
        if (t.depth != 0 || !t.isSymbol(QLatin1Char(','))) continue;
        // Pieces are cut from the original text, so their inner spacing and comments survive. A
        // blank piece between two commas is kept as an empty string, which preserves the positions
        // of the others.
        out << sql.mid(from, t.start - from).trimmed();
        from = t.start + 1;
    }
    const QString last = sql.mid(from).trimmed();
    if (!last.isEmpty()) out << last;
    return out;
}

// The whole text is tokenized even when from is further on, since the depth and any open quote at
// that point depend on what comes before.
qsizetype findTopLevelWord(const QString &sql, QStringView word, qsizetype from) {
    for (const Token &t : tokenize(sql))
        if (t.start >= from && t.depth == 0 && t.isWord(word)) return t.start;
    return -1;
}

qsizetype nextSignificant(const QList<Token> &tokens, qsizetype i) {
    // The search begins after i, so passing -1 finds the first significant token.
    for (++i; i < tokens.size(); ++i)
        if (tokens[i].kind != TokenKind::Space && tokens[i].kind != TokenKind::Comment) return i;
    return -1;
}

qsizetype closingParen(const QList<Token> &tokens, qsizetype open) {
    // open must be a valid index of a "(" token; as a pair shares one depth, the first ")" at that
    // depth is its partner.
    const int depth = tokens[open].depth;
    for (qsizetype i = open + 1; i < tokens.size(); ++i)
        if (tokens[i].depth == depth && tokens[i].isSymbol(QLatin1Char(')'))) return i;
    return -1;
}

} // namespace db::sqltext
