// Stands in for the suite's message catalogue, message boxes, language resources and caption
// service. Texts come from resources/messages/<language>*.tsv (key TAB text; group entries as
// "@group/entry TAB display"); every language is loaded at start and a key missing in the
// current language falls back to zh-CN. Keys are matched without regard to case.
// Boxes go through here, so that a responder installed in place of the modal box can answer them.
// The members that need widgets (boxes, captions, the bell, the responder) are defined in
// MessageBoxes.cpp, part of the UI library; this header names no widget class but QWidget.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace messages {

// Box styles as the module passes them: a button set plus an icon plus a default button.
// In use: 0, 1, 4, 16, 33, 35, 36, 48, 64, 68, 289, 291, 292.
enum BoxStyle {
    OkOnly = 0, OkCancel = 1, YesNoCancel = 3, YesNo = 4,
    IconError = 16, IconQuestion = 32, IconWarning = 48, IconInfo = 64,
    DefaultButton2 = 256, DefaultButton3 = 512
};
// Answers of a box.
enum Answer { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

// What a box of a style offers: its answers in button order, the default and the Escape answer.
struct BoxButtons {
    QList<int> answers;
    int defaultAnswer;
    int escapeAnswer;
};
BoxButtons boxButtons(int style);

class MessageService;

// The text of a catalogue key in the current language with its placeholders filled.
QString text(const char *key, const QStringList &args = {});
QString text(const QString &key, const QStringList &args = {});

class MessageService {
public:
    static MessageService &instance();

    static constexpr const char *DefaultLanguage = "zh-CN";

    QString language() const { return language_; }
    // "zh-CN" (default), "zh-TW", "en-US"; "zh_CN" is taken as "zh-CN".
    void setLanguage(const QString &lang);
    // Languages that have a catalogue file.
    QStringList languages() const;

    bool hasKey(const QString &key) const;
    // The text of a key in the current language; an unknown key gives the key itself and is
    // remembered in missingKeys().
    QString GetText(const QString &key) const;
    // The text of a key in a named language, zh-CN where that language lacks it.
    QString GetTextByLang(const QString &key, const QString &lang) const;
    // The text with its placeholders {0}, {1}, ... filled; arguments are not scanned again.
    QString GetTextWithArgs(const QString &key, const QStringList &args) const;

    // Resource groups ("Qv.Heading", "Qv.Term", "Qv.ValueStyle", "Qv.Field", "Qv.Codetype",
    // "Qv.VchType", "Qv.Bustype", "Qv.BillforVch", "Qv.FltField"); entries are their Chinese codes.
    // Display text of an entry: current language, then zh-CN, then the fallback, then the entry.
    // An empty entry of "Qv.Term" stands for "合计".
    QString GetGroupText(const QString &group, const QString &entry, const QString &fallback = {}) const;
    // The entry of a display text; a text that is no display text passes unchanged (so an entry
    // code, or the grade numbers "1".."9", come back as given). "Qv.BillforVch" is searched in
    // every language, so any language's display text gives the Chinese entry.
    QString GroupEntry(const QString &group, const QString &display) const;

    // A box with the style's buttons, icon and default button; the answer is 1, 2, 6 or 7.
    // An empty title gives the module's caption.
    int ShowBox(const QString &text, int style = OkOnly, const QString &title = {}, QWidget *parent = nullptr);
    // The suite's call form: two unused zeros and the answer by reference.
    void ShowBox(const QString &text, int style, const QString &title, int, int, int &answer);

    // Title font for the current language.
    QString titleFontName() const;
    int titleFontSize() const;

    // Puts language texts on a window's captions: the window title from the key `prefix` itself
    // (without a trailing dot), each named control's caption from prefix + "." + objectName when
    // the catalogue has that key. Controls without a key keep their captions. Returns how many
    // captions were set.
    int ApplyFormResource(QWidget *window, const QString &prefix) const;

    // Hand-over of the session login: the same login is kept; a null handle is a failure.
    template <class Login>
    bool HandOverLogin(Login &login) const { return static_cast<bool>(login); }

    void Beep() const;

    QStringList missingKeys() const { return missing_; }
    // For tests that ask for unknown keys on purpose.
    void clearMissingKeys() { missing_.clear(); }
    // Keys defined more than once across one language's catalogue files ("zh-CN: key").
    QStringList duplicateKeys() const { return duplicates_; }
    // Lines that hold no "key TAB text" ("file:line"): a text broken over two lines loses its
    // second line, which is to be written as \n.
    QStringList malformedLines() const { return malformed_; }

    // A responder answers boxes in place of the modal box (tests script their answers with it).
    using Responder = std::function<int(const QString &text, int style, const QString &title, QWidget *parent)>;
    void setResponder(Responder r) { responder_ = std::move(r); }
    Responder responder() const { return responder_; }
    bool hasResponder() const { return static_cast<bool>(responder_); }

private:
    MessageService();
    void load();

    struct Entry {
        QString key;  // as written in the file
        QString text;
    };
    using Catalogue = QHash<QString, Entry>;  // by lower-cased key

    const Catalogue *catalogue(const QString &lang) const;
    const Entry *find(const QString &lang, const QString &key) const;
    const Entry *findWithFallback(const QString &lang, const QString &key) const;

    QString language_ = QString::fromLatin1(DefaultLanguage);
    QHash<QString, Catalogue> catalogues_;  // by language "zh-CN"
    // Per language, the lower-cased keys of each text, built on first use: GroupEntry is asked
    // for every line of a run and the catalogue holds thousands of entries.
    mutable QHash<QString, QHash<QString, QStringList>> keysByText_;
    QStringList duplicates_;
    QStringList malformed_;
    mutable QStringList missing_;
    Responder responder_;
};

inline MessageService &ms() { return MessageService::instance(); }

// Lays a box out as ShowBox shows it: caption, text, icon, the style's buttons (named
// "answer<n>"), default and Escape button. Gives the answer of each button.
QHash<QAbstractButton *, int> layOutBox(QMessageBox &box, const QString &text, int style, const QString &caption);
// What a window manager does when a modal window closes and the offscreen platform does not: the
// window active before it is active again at once, as the next key finds it.
void giveActivationBack(QWidget *before);

// The suite's language helper (gLangHelper).
class LangHelper {
public:
    // The name of a window as used after "Y6.Qv.kovin." / "Y6.Qv.dorvel." in its caption keys.
    QString GetFormName(const QWidget *window) const;
    // "zh-CN", "zh-TW" or another language name.
    QString GetLocalID() const;
};

// The language package's resource log, created by name when a window unloads. Nothing to
// release here: the catalogue stays loaded for the whole process.
class ResLog : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit ResLog(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE void Unload() {}
};

} // namespace messages
