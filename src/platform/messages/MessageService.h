// Stands in for the suite's message catalogue, message boxes and caption service. Texts come
// from resources/messages/<language>*.tsv (key TAB text); boxes go through here so that tests
// answer them with a ScriptedResponder instead of a modal loop.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace messages {

// Box styles as the module passes them (sums of a button set, an icon and a default button).
enum BoxStyle {
    OkOnly = 0, OkCancel = 1, YesNoCancel = 3, YesNo = 4,
    IconError = 16, IconQuestion = 32, IconWarning = 48, IconInfo = 64,
    DefaultButton2 = 256
};
// Answers of a box.
enum Answer { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

class MessageService {
public:
    static MessageService &instance();

    QString language() const { return language_; }
    void setLanguage(const QString &lang);  // "zh-CN" (default), "zh-TW", "en-US"

    bool hasKey(const QString &key) const;
    // The text of a key; an unknown key gives the key itself and is remembered in missingKeys().
    QString GetText(const QString &key) const;
    // The text with its placeholders {0}, {1}, ... filled in order.
    QString GetTextWithArgs(const QString &key, const QStringList &args) const;

    // Resource groups: display text of an entry ("Qv.Heading", "存货科目") and back.
    QString GetGroupText(const QString &group, const QString &entry, const QString &fallback = {}) const;
    QString GroupEntry(const QString &group, const QString &display) const;

    // A box with the style's buttons and icon; the answer is 1, 2, 6 or 7.
    int ShowBox(const QString &text, int style = OkOnly, const QString &title = {}, QWidget *parent = nullptr);

    QString titleFontName() const;
    int titleFontSize() const;

    QStringList missingKeys() const { return missing_; }

    // Tests install a responder in place of the modal box (see ScriptedResponder).
    using Responder = std::function<int(const QString &text, int style, const QString &title)>;
    void setResponder(Responder r) { responder_ = std::move(r); }
    bool hasResponder() const { return static_cast<bool>(responder_); }

private:
    MessageService();
    void load();

    QString language_ = QStringLiteral("zh-CN");
    QHash<QString, QString> texts_;
    mutable QStringList missing_;
    Responder responder_;
};

// Answers message boxes in tests and records what was shown. Answers are used in order; when
// they run out, a box is answered with its default button (OK, or Yes, or Cancel for style 289).
class ScriptedResponder {
public:
    struct Shown {
        QString text;
        int style;
        QString title;
    };
    ScriptedResponder();
    ~ScriptedResponder();
    ScriptedResponder &answer(int a) {
        answers_ << a;
        return *this;
    }
    const QList<Shown> &shown() const { return shown_; }
    QString lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    void clear() { shown_.clear(); answers_.clear(); }

private:
    QList<int> answers_;
    QList<Shown> shown_;
};

} // namespace messages
