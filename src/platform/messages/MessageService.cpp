/*
 * Reads the tab-separated message catalogues from the program's resources when the singleton is
 * first used, then answers look-ups from memory. Keys are folded to lower case on loading and on
 * asking; plain texts, filled texts and group texts all go through findWithFallback, which tries
 * the asked language and then zh-CN. GroupEntry goes the other way, from a display text back to
 * its entry, over an index built per language. That index and the list of missing keys change
 * inside const methods, so a const look-up is not a pure read.
 */
#include "messages/MessageService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace messages {

namespace {

const QString kResourceDir = QStringLiteral(":/resources/messages");
const QString kTermGroup = QStringLiteral("Qv.Term");
const QString kTotalTerm = QStringLiteral("合计");

// Group entries live in the catalogue under "@group/entry".
QString groupKey(const QString &group, const QString &entry) {
    // With an empty entry this gives the bare prefix of a group, such as "@Qv.Term/", which
    // GroupEntry uses to tell the groups apart.
    return QLatin1Char('@') + group + QLatin1Char('/') + entry;
}

// "zh_cn", "ZH-CN" → "zh-CN"
QString normalLanguage(const QString &lang) {
    // Only the first dash divides; all that follows it becomes upper case, so "zh_hans_cn" gives
    // "zh-HANS-CN".
    QString l = lang.trimmed();
    l.replace(QLatin1Char('_'), QLatin1Char('-'));
    const int dash = l.indexOf(QLatin1Char('-'));
    if (dash < 0) return l.toLower();
    return l.left(dash).toLower() + QLatin1Char('-') + l.mid(dash + 1).toUpper();
}

} // namespace

// The low three bits choose the button set. Style 289 is 1 + 32 + 256: the answers are OK and
// Cancel, the index is 1, and so Cancel is the default.
BoxButtons boxButtons(int style) {
    BoxButtons b;
    switch (style & 0x7) {
    case OkCancel: b.answers = {AnswerOk, AnswerCancel}; b.escapeAnswer = AnswerCancel; break;
    case YesNoCancel: b.answers = {AnswerYes, AnswerNo, AnswerCancel}; b.escapeAnswer = AnswerCancel; break;
    // A Yes/No box has no cancelling button: Escape means No.
    case YesNo: b.answers = {AnswerYes, AnswerNo}; b.escapeAnswer = AnswerNo; break;
    default: b.answers = {AnswerOk}; b.escapeAnswer = AnswerOk; break;
    }
    int index = 0;
    if (style & DefaultButton3) index = 2;
    else if (style & DefaultButton2) index = 1;
    // A default position beyond the last button falls back to the first: YesNo with DefaultButton3
    // asks for index 2 of two answers and gets Yes.
    b.defaultAnswer = b.answers.value(index, b.answers.first());
    return b;
}

MessageService &MessageService::instance() {
    static MessageService s;
    return s;
}

MessageService::MessageService() { load(); }

// A language without a catalogue is accepted; its look-ups then end at zh-CN.
void MessageService::setLanguage(const QString &lang) { language_ = normalLanguage(lang); }

QStringList MessageService::languages() const {
    QStringList l = catalogues_.keys();
    l.sort();
    return l;
}

// The text index is cleared with the catalogues because it is derived from them.
void MessageService::load() {
    catalogues_.clear();
    keysByText_.clear();
    duplicates_.clear();
    malformed_.clear();
    const QDir dir(kResourceDir);
    // Sorting by name fixes which file wins when two files of one language define the same key:
    // the later one.
    const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        // zh_CN.tsv, zh_CN.host.tsv → zh-CN
        const QString lang = normalLanguage(name.section(QLatin1Char('.'), 0, 0));
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The subscript creates the catalogue on first use, so several files of one language merge
        // into it.
        Catalogue &cat = catalogues_[lang];
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n) {
            QString line = lines.at(n);
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const int tab = line.indexOf(QLatin1Char('\t'));
            // Covers both a line without a tab (-1) and one that begins with a tab (0), whose key
            // would be empty.
            if (tab <= 0) {
                malformed_ << name + QLatin1Char(':') + QString::number(n + 1);
                qWarning("message catalogue: %s:%d holds no key", qPrintable(name), n + 1);
                continue;
            }
            const QString key = line.left(tab).trimmed();
            // Unlike the key, the text is not trimmed: its outer spaces and any further tabs
            // belong to it.
            QString text = line.mid(tab + 1);
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            const QString folded = key.toLower();
            if (cat.contains(folded)) {
                duplicates_ << lang + QStringLiteral(": ") + key + QStringLiteral(" (") + name + QLatin1Char(')');
                qWarning("message catalogue: %s defined twice (%s)", qPrintable(key), qPrintable(name));
            }
            // Replaces an earlier entry, so the last definition counts. The key as written is kept
            // beside the folded one because GroupEntry returns it in its original case.
            cat.insert(folded, Entry{key, text});
        }
    }
}

const MessageService::Catalogue *MessageService::catalogue(const QString &lang) const {
    const auto it = catalogues_.constFind(lang);
    // The pointer leads into the hash itself and holds only while catalogues_ is unchanged; load,
    // the one place that fills it, runs in the constructor.
    return it == catalogues_.constEnd() ? nullptr : &*it;
}

const MessageService::Entry *MessageService::find(const QString &lang, const QString &key) const {
    const Catalogue *cat = catalogue(lang);
    if (!cat) return nullptr;
    const auto it = cat->constFind(key.toLower());
    return it == cat->constEnd() ? nullptr : &*it;
}

const MessageService::Entry *MessageService::findWithFallback(const QString &lang, const QString &key) const {
    if (const Entry *e = find(lang, key)) return e;
    return find(QString::fromLatin1(DefaultLanguage), key);
}

bool MessageService::hasKey(const QString &key) const { return findWithFallback(language_, key) != nullptr; }

QString MessageService::GetText(const QString &key) const { return GetTextByLang(key, language_); }

QString MessageService::GetTextByLang(const QString &key, const QString &lang) const {
    if (const Entry *e = findWithFallback(normalLanguage(lang), key)) return e->text;
    // Each unknown key is noted once, in the spelling in which it was asked for.
    if (!missing_.contains(key)) missing_ << key;
    return key;
}

QString text(const char *key, const QStringList &args) {
    // The key is read as Latin-1, so a key with Chinese characters needs the QString overload.
    return MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args);
}

QString text(const QString &key, const QStringList &args) { return MessageService::instance().GetTextWithArgs(key, args); }

QString MessageService::GetTextWithArgs(const QString &key, const QStringList &args) const {
    // One pass over the text, so an argument holding "{1}" (a condition text, say) stays as it is.
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)\\}"));
    const QString t = GetText(key);
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        const int n = m.captured(1).toInt();
        // Skipping without moving `last` leaves the placeholder in the text. "{0} of {1}" with the
        // single argument "3" gives "3 of {1}": the tail from `last` is copied whole.
        if (n >= args.size()) continue;
        out += QStringView(t).mid(last, m.capturedStart() - last);
        out += args[n];
        last = m.capturedEnd();
    }
    out += QStringView(t).mid(last);
    return out;
}

QString MessageService::GetGroupText(const QString &group, const QString &entry, const QString &fallback) const {
    const QString e = (entry.isEmpty() && group == kTermGroup) ? kTotalTerm : entry;
    // A miss here is not noted in missingKeys(), since the fallback or the entry itself is a valid
    // answer.
    if (const Entry *found = findWithFallback(language_, groupKey(group, e))) return found->text;
    return fallback.isEmpty() ? e : fallback;
}

QString MessageService::GroupEntry(const QString &group, const QString &display) const {
    if (display.isEmpty()) return display;
    const QString prefix = groupKey(group, QString()).toLower();
    auto search = [&](const QString &lang) -> QString {
        const Catalogue *cat = catalogue(lang);
        if (!cat) return {};
        auto index = keysByText_.find(lang);
        if (index == keysByText_.end()) {
            // Built once per language and then kept, with keys in folded form; this is why the
            // prefix is lower-cased too.
            index = keysByText_.insert(lang, {});
            for (auto it = cat->constBegin(); it != cat->constEnd(); ++it) (*index)[it->text] << it.key();
            // A hash has no fixed order; sorting makes the same entry win every time when several
            // share a display text.
            for (QStringList &keys : *index) keys.sort();
        }
        // One display text may occur in several groups or as a plain message, so the prefix picks
        // the right key. For "Qv.Term" the prefix is "@qv.term/", and the entry starts at
        // character 9 of the key as written.
        for (const QString &folded : index->value(display))
            if (folded.startsWith(prefix)) return cat->value(folded).key.mid(prefix.size());
        return {};
    };
    // A language may stand in this list twice; the repeated search only reads the index already
    // built.
    QStringList order{language_, QString::fromLatin1(DefaultLanguage)};
    if (group == QLatin1String("Qv.BillforVch")) order << languages();
    for (const QString &lang : order) {
        const QString found = search(lang);
        if (!found.isEmpty()) return found;
    }
    return display;
}

QString MessageService::titleFontName() const { return GetText(QStringLiteral("Y6.Qv.TitleFont")); }

int MessageService::titleFontSize() const {
    bool ok = false;
    // A missing key comes back as its own name, which is no number, so the size falls to 14.
    const int size = GetText(QStringLiteral("Y6.Qv.TitleFontSize")).toInt(&ok);
    return ok && size > 0 ? size : 14;
}

QString LangHelper::GetLocalID() const { return MessageService::instance().language(); }

} // namespace messages
