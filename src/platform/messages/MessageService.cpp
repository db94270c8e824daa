#include "messages/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace messages {

namespace {

// Group entries live in the catalogue under "@group/entry".
QString groupKey(const QString &group, const QString &entry) {
    return QLatin1Char('@') + group + QLatin1Char('/') + entry;
}

int defaultAnswer(int style) {
    const int buttons = style & 0x7;
    const bool second = style & DefaultButton2;
    switch (buttons) {
    case OkCancel: return second ? AnswerCancel : AnswerOk;
    case YesNoCancel: return second ? AnswerNo : AnswerYes;
    case YesNo: return second ? AnswerNo : AnswerYes;
    default: return AnswerOk;
    }
}

} // namespace

MessageService &MessageService::instance() {
    static MessageService s;
    return s;
}

MessageService::MessageService() { load(); }

void MessageService::setLanguage(const QString &lang) {
    if (lang == language_) return;
    language_ = lang;
    load();
}

void MessageService::load() {
    texts_.clear();
    QString prefix = language_;
    prefix.replace(QLatin1Char('-'), QLatin1Char('_'));
    QDir dir(QStringLiteral(":/resources/messages"));
    QStringList files = dir.entryList({prefix + QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) files = dir.entryList({QStringLiteral("zh_CN*.tsv")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const int tab = line.indexOf(QLatin1Char('\t'));
            if (tab <= 0) continue;
            QString text = line.mid(tab + 1);
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            texts_.insert(line.left(tab), text);
        }
    }
}

bool MessageService::hasKey(const QString &key) const { return texts_.contains(key); }

QString MessageService::GetText(const QString &key) const {
    const auto it = texts_.constFind(key);
    if (it != texts_.constEnd()) return *it;
    if (!missing_.contains(key)) missing_ << key;
    return key;
}

QString MessageService::GetTextWithArgs(const QString &key, const QStringList &args) const {
    QString t = GetText(key);
    for (int i = 0; i < args.size(); ++i) t.replace(QStringLiteral("{%1}").arg(i), args[i]);
    return t;
}

QString MessageService::GetGroupText(const QString &group, const QString &entry, const QString &fallback) const {
    const auto it = texts_.constFind(groupKey(group, entry));
    if (it != texts_.constEnd()) return *it;
    return fallback.isNull() ? entry : fallback;
}

QString MessageService::GroupEntry(const QString &group, const QString &display) const {
    const QString prefix = QLatin1Char('@') + group + QLatin1Char('/');
    for (auto it = texts_.constBegin(); it != texts_.constEnd(); ++it)
        if (it.key().startsWith(prefix) && it.value() == display) return it.key().mid(prefix.size());
    return display;
}

int MessageService::ShowBox(const QString &text, int style, const QString &title, QWidget *parent) {
    const QString caption = title.isEmpty() ? GetText(QStringLiteral("Y6.Qv.Caption")) : title;
    if (responder_) return responder_(text, style, caption);

    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (style & 0x70) {
    case IconError: box.setIcon(QMessageBox::Critical); break;
    case IconQuestion: box.setIcon(QMessageBox::Question); break;
    case IconWarning: box.setIcon(QMessageBox::Warning); break;
    case IconInfo: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QList<QPair<QAbstractButton *, int>> buttons;
    auto add = [&](const QString &key, QMessageBox::ButtonRole role, int answer) {
        buttons << qMakePair(static_cast<QAbstractButton *>(box.addButton(GetText(key), role)), answer);
    };
    switch (style & 0x7) {
    case OkCancel:
        add(QStringLiteral("Y6.Qv.Button.OK"), QMessageBox::AcceptRole, AnswerOk);
        add(QStringLiteral("Y6.Qv.Button.Cancel"), QMessageBox::RejectRole, AnswerCancel);
        break;
    case YesNoCancel:
        add(QStringLiteral("Y6.Qv.Button.Yes"), QMessageBox::YesRole, AnswerYes);
        add(QStringLiteral("Y6.Qv.Button.No"), QMessageBox::NoRole, AnswerNo);
        add(QStringLiteral("Y6.Qv.Button.Cancel"), QMessageBox::RejectRole, AnswerCancel);
        break;
    case YesNo:
        add(QStringLiteral("Y6.Qv.Button.Yes"), QMessageBox::YesRole, AnswerYes);
        add(QStringLiteral("Y6.Qv.Button.No"), QMessageBox::NoRole, AnswerNo);
        break;
    default: add(QStringLiteral("Y6.Qv.Button.OK"), QMessageBox::AcceptRole, AnswerOk); break;
    }
    const int def = defaultAnswer(style);
    for (const auto &b : buttons)
        if (b.second == def) box.setDefaultButton(static_cast<QPushButton *>(b.first));
    box.exec();
    for (const auto &b : buttons)
        if (box.clickedButton() == b.first) return b.second;
    // closed with Escape or the title bar: the cancelling answer
    return (style & 0x7) == OkOnly ? AnswerOk : ((style & 0x7) == YesNo ? AnswerNo : AnswerCancel);
}

QString MessageService::titleFontName() const { return GetText(QStringLiteral("Y6.Qv.TitleFont")); }
int MessageService::titleFontSize() const { return GetText(QStringLiteral("Y6.Qv.TitleFontSize")).toInt(); }

ScriptedResponder::ScriptedResponder() {
    MessageService::instance().setResponder([this](const QString &text, int style, const QString &title) {
        shown_ << Shown{text, style, title};
        return answers_.isEmpty() ? defaultAnswer(style) : answers_.takeFirst();
    });
}

ScriptedResponder::~ScriptedResponder() { MessageService::instance().setResponder({}); }

} // namespace messages
