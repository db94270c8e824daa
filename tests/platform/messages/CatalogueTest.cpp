// The catalogue against the code: every key the sources name must be there, once.
#include "messages/MessageService.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QRegularExpression>

using messages::MessageService;

namespace {

// Key literals of the sources, whatever their prefix: every "Y6..." literal, every dotted name of
// three or more parts ("Qv.Head.LoadFailed"), and the first literal handed to a text or box
// helper (GetText, GetTextWithArgs, showKey, msg, ...). A literal ending in "." is a prefix that
// the code completes, not a key.
const QRegularExpression &keyLiterals() {
    static const QRegularExpression re(QStringLiteral(
        "\"(Y6\\.[A-Za-z0-9_.()]*[A-Za-z0-9_)])\""
        "|\"([A-Z][A-Za-z0-9_]*(?:\\.[A-Za-z0-9_()]+){2,})\""
        "|\\b(?:GetText|GetTextWithArgs|GetTextByLang|showKey|msg|msgArgs|tr_|text|usage|refuse|info|box|Refusal)"
        "\\(\\s*(?:QStringLiteral\\(|QString::fromLatin1\\(|QString::fromUtf8\\()?\"([A-Za-z][A-Za-z0-9_.()]*[A-Za-z0-9_)])\""));
    return re;
}

// Names that the helpers above also take but that are no keys: result fields and columns. Every
// catalogue key has at least one dot.
bool isFieldName(const QString &literal) {
    static const QRegularExpression field(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return field.match(literal).hasMatch();
}

// "key" → "file:line" of its first use in the source tree.
QMap<QString, QString> keysInSources() {
    const QRegularExpression &literal = keyLiterals();
    QMap<QString, QString> keys;
    const QString root = QStringLiteral(COSTING_SOURCE_DIR);
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            auto m = literal.globalMatch(lines[i]);
            while (m.hasNext()) {
                const QRegularExpressionMatch hit = m.next();
                QString key;
                for (int g = 1; g <= 3 && key.isEmpty(); ++g) key = hit.captured(g);
                // a helper's single-word argument is a field or column name, not a key
                if (!hit.captured(3).isEmpty() && isFieldName(key)) continue;
                if (!keys.contains(key)) keys.insert(key, path.mid(root.size() + 1) + QLatin1Char(':') + QString::number(i + 1));
            }
        }
    }
    return keys;
}

} // namespace

TEST(Catalogue, EveryKeyTheSourcesNameIsDefined) {
    const auto keys = keysInSources();
    ASSERT_FALSE(keys.isEmpty()) << "no key found under " << COSTING_SOURCE_DIR;
    // keys of other prefixes and keys handed over in variables are seen too
    EXPECT_TRUE(keys.contains(QStringLiteral("Qv.Head.NotLoaded")));
    EXPECT_TRUE(keys.contains(QStringLiteral("Qv.Head.WhMissing")));
    QStringList missing;
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        if (!MessageService::instance().hasKey(it.key())) missing << it.key() + QStringLiteral("  (") + it.value() + QLatin1Char(')');
    EXPECT_TRUE(missing.isEmpty()) << "keys missing from resources/messages/zh_CN*.tsv:\n  "
                                   << qPrintable(missing.join(QStringLiteral("\n  ")));
}

TEST(Catalogue, NoKeyIsDefinedTwice) {
    const QStringList dups = MessageService::instance().duplicateKeys();
    EXPECT_TRUE(dups.isEmpty()) << qPrintable(dups.join(QLatin1Char('\n')));
}

// Windows find the totals row and the valuation method by these texts, so each language's
// catalogue must keep them consistent with one another.
TEST(Catalogue, TextsThatCodeComparesAgreeInEveryLanguage) {
    auto &ms = MessageService::instance();
    const QString saved = ms.language();
    ASSERT_TRUE(ms.languages().contains(QStringLiteral("zh-CN")));
    for (const QString &lang : ms.languages()) {
        SCOPED_TRACE(lang.toStdString());
        ms.setLanguage(lang);
        const QString term = ms.GetGroupText(QStringLiteral("Qv.Term"), QStringLiteral("合计"));
        EXPECT_FALSE(term.isEmpty());
        EXPECT_TRUE(ms.GetText(QStringLiteral("Y6.Qv.Kovin.00500")).contains(term));
        const QString label = ms.GetText(QStringLiteral("Y6.Qv.Kovin.00494"));
        EXPECT_EQ(label + ms.GetGroupText(QStringLiteral("Qv.ValueStyle"), QStringLiteral("先进先出法")),
                  ms.GetText(QStringLiteral("Y6.Qv.Kovin.00559")));
        // The window tells the valuation method from its label: every method's name is distinct.
        QSet<QString> names;
        for (const char *m : {"计划价法", "全月平均法", "移动平均法", "先进先出法", "后进先出法", "个别计价法", "售价法"})
            names.insert(ms.GetGroupText(QStringLiteral("Qv.ValueStyle"), QString::fromUtf8(m)));
        EXPECT_EQ(names.size(), 7);
        // The kind display names must lead back to their codes.
        for (const char *k : {"存货科目", "结算科目", "应付科目", "税金科目", "运费科目"}) {
            const QString code = QString::fromUtf8(k);
            EXPECT_EQ(ms.GroupEntry(QStringLiteral("Qv.Heading"), ms.GetGroupText(QStringLiteral("Qv.Heading"), code)), code);
        }
    }
    ms.setLanguage(saved);
}

// A text broken over two lines keeps only its first: the second has no key and is dropped.
TEST(Catalogue, EveryLineHoldsAKeyAndItsText) {
    const QStringList bad = MessageService::instance().malformedLines();
    EXPECT_TRUE(bad.isEmpty()) << "lines without key TAB text (write a line break as \\n):\n  "
                               << qPrintable(bad.join(QStringLiteral("\n  ")));
    // the help box's second line arrives with it
    EXPECT_TRUE(MessageService::instance().GetText(QStringLiteral("Y6.Qv.Desk.Help.Topic")).contains(QLatin1Char('\n')));
}
