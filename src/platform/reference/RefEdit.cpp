/*
 * A line edit that refuses a set of characters and, once bound to a reference id, can fill itself
 * from that source's pick list. The Bind forms all end in the one taking just an id and a
 * connection, which checks the id before it stores anything. A key goes first to the owner through
 * KeyDown, then to the F2 look-up, then to the bad-character check and last to QLineEdit; pasted
 * text is checked by the validator. RunReference hands the stored settings to an ArchiveReference
 * and writes one column of the picked row into the box.
 */
#include "reference/RefEdit.h"

#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "reference/ArchiveReference.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QValidator>

#include <pugixml.hpp>

namespace reference {

namespace {

// Refuses any text holding one of the box's bad characters, so a paste cannot bring them in.
class BadCharValidator : public QValidator {
public:
    // The box becomes the QObject parent and so deletes the validator; a parent has to be
    // non-const, hence the cast. The characters are read from the box at each check, so setBadstr
    // needs no new validator.
    BadCharValidator(const RefEdit *box) : QValidator(const_cast<RefEdit *>(box)), box_(box) {}
    State validate(QString &input, int &) const override {
        const QString bad = box_->badstr();
        for (QChar c : input)
            if (bad.contains(c)) return Invalid;
        return Acceptable;
    }

private:
    const RefEdit *box_;
};

} // namespace

QString RefEdit::defaultBadstr() { return QStringLiteral("<>'\"|&,"); }

RefEdit::RefEdit(QWidget *parent) : QLineEdit(parent), badstr_(defaultBadstr()) {
    setValidator(new BadCharValidator(this));
}

void RefEdit::setBadstr(const QString &chars) { badstr_ = chars; }

void RefEdit::setStyle(int style) {
    style_ = style;
    updateLookup();
}

void RefEdit::Bind(const QString &refId, std::shared_ptr<host::HostLogin> &login) {
    Bind(refId, login ? login->connection() : db::ConnectionPtr());
}

void RefEdit::Bind(const QString &refId, std::shared_ptr<host::HostLogin> &login, const QString &settingsXml) {
    Bind(refId, login ? login->connection() : db::ConnectionPtr(), settingsXml);
}

void RefEdit::Bind(const QString &refId, const db::ConnectionPtr &conn, const QString &settingsXml) {
    // Runs first because it throws on an unknown id, which then leaves the earlier settings
    // untouched.
    Bind(refId, conn);
    settingsXml_ = settingsXml;
    returnField_.clear();
    pugi::xml_document doc;
    // Blank or malformed XML, or a missing element or attribute, leaves the field empty, and
    // RunReference then uses the source's code column.
    if (!settingsXml.trimmed().isEmpty() && doc.load_string(settingsXml.toStdString().c_str()))
        returnField_ = QString::fromUtf8(doc.child("Ref").child("RefSet").attribute("cRetFld").value()).trimmed();
}

void RefEdit::Bind(const QString &refId, const db::ConnectionPtr &conn) {
    if (!findReferenceSource(refId))
        throw db::DbError(db::DbError::Kind::Usage,
                          messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Ref.UnknownSource"), {refId}));
    refId_ = refId;
    login_ = conn;
    updateLookup();
}

void RefEdit::updateLookup() {
    const bool show = style_ == 1 && isBound();
    // The action is created once, when it is first due, and afterwards only shown or hidden.
    if (show && !lookup_) {
        lookup_ = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
        lookup_->setObjectName(QStringLiteral("actLookup"));
        connect(lookup_, &QAction::triggered, this, [this] {
            bool handled = false;
            emit LookupRequested(handled);
            if (!handled) RunReference();
        });
    }
    if (lookup_) lookup_->setVisible(show);
}

bool RefEdit::RunReference() {
    // Bind takes a null login too, so a box can be bound and still have no connection to read the
    // list from.
    if (!isBound() || !login_) return false;
    ArchiveReference ref;
    ref.setReferenceId(refId_);
    ref.setStartText(text().trimmed());
    ref.setMetaXml(settingsXml_);
    if (authList_) ref.setAuthList(authList_);
    QString condition;
    db::Params params;
    emit ConditionRequest(refId_, condition, params);
    if (!condition.trimmed().isEmpty()) ref.setFilter(condition, params);
    if (!ref.Show(*login_)) {
        if (!ref.errorText().isEmpty()) messages::MessageService::instance().ShowBox(ref.errorText(), messages::IconError);
        return false;
    }
    const auto row = ref.selection();
    const ReferenceSource *src = findReferenceSource(refId_);
    if (!row || row->Eof() || !src) return false;
    setText(row->text(returnField_.isEmpty() ? src->codeColumn : returnField_));
    return true;
}

bool RefEdit::hasBad(const QString &text) const {
    for (QChar c : text)
        if (badstr_.contains(c)) return true;
    return false;
}

void RefEdit::keyPressEvent(QKeyEvent *event) {
    int shift = 0;
    if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (event->modifiers() & Qt::ControlModifier) shift |= 2;
    if (event->modifiers() & Qt::AltModifier) shift |= 4;
    // F-keys as the suite numbers them (F1 = 112), letters and digits as their own codes
    int code = event->key();
    // F2 becomes 112 + 1 = 113, the value tested below. Letters arrive as Qt's upper-case codes,
    // 65 to 90, so none of them is taken for it.
    if (code >= Qt::Key_F1 && code <= Qt::Key_F24) code = 112 + (code - Qt::Key_F1);
    // Qt gives key 0 for input without a known key, such as a compose sequence, so only a code
    // that has turned to 0 counts as swallowed.
    const int original = code;
    emit KeyDown(code, shift);
    if (code == 0 && original != 0) {
        event->accept();
        return;
    }
    if (code == 113 && f2Lookup_ && style_ == 1 && isBound()) {
        event->accept();
        RunReference();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && hasBad(typed)) {
        for (QChar c : typed)
            if (badstr_.contains(c)) emit Refused(c);
        messages::MessageService::instance().Beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RefEdit::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    emit GotFocus();
}

void RefEdit::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    emit LostFocus(QApplication::focusWidget());
}

} // namespace reference
