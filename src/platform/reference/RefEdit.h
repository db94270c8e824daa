// Stands in for the suite's reference edit box: a text box that can be bound to a reference id
// ("Warehouse_Vx", ...) and then offers that source's pick list from a small button inside the
// box. It refuses the characters of its badstr, reports focus changes with the control that
// takes the focus next, and lets its owner see (and cancel) key presses before it acts on them.
#pragma once

#include "db/Connection.h"
#include "reference/ArchiveReference.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

class QAction;

namespace host { class HostLogin; }

namespace reference {

class RefEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString badstr READ badstr WRITE setBadstr)
    Q_PROPERTY(int Style READ Style WRITE setStyle)
    Q_PROPERTY(QString RefId READ RefId)
public:
    // Less-than, greater-than, apostrophe, double quote, vertical bar, ampersand, comma.
    static QString defaultBadstr();

    explicit RefEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    void setTextValue(const QString &t) { setText(t); }

    // Characters the box does not take, typed or pasted.
    QString badstr() const { return badstr_; }
    void setBadstr(const QString &chars);

    // 0 plain text, 1 reference, 2 date. The look-up button shows for a bound reference box.
    int Style() const { return style_; }
    void setStyle(int style);

    // Binds the box to a reference id; an unknown id raises DbError(Usage). The login comes back
    // unchanged: the caller stores it back all the same. The list reads the login's connection.
    void Bind(const QString &refId, std::shared_ptr<host::HostLogin> &login);
    // The same for callers that hold only the session connection.
    void Bind(const QString &refId, const db::ConnectionPtr &conn);
    // With the reference's settings XML ("<Ref><RefSet bAuth='1' cRetFld='cUser_Name' /></Ref>"):
    // bAuth keeps the list to the codes the auth list grants, cRetFld names the column a pick
    // writes (the source's code column otherwise).
    void Bind(const QString &refId, const db::ConnectionPtr &conn, const QString &settingsXml);
    void Bind(const QString &refId, std::shared_ptr<host::HostLogin> &login, const QString &settingsXml);
    // Where bAuth reads the granted codes of a rights kind.
    void setAuthList(ArchiveReference::AuthList f) { authList_ = std::move(f); }
    // F2 in the box opens its list (off by default: many owners give F2 a meaning of their own).
    void setF2Lookup(bool on) { f2Lookup_ = on; }
    QString RefId() const { return refId_; }
    bool isBound() const { return !refId_.isEmpty(); }

    // Opens the bound source's pick list with the box's trimmed text as the start text; a pick
    // writes the picked code. False when nothing was picked or the box is not bound.
    bool RunReference();

    // The box's own look-up button (null before the first bind).
    QAction *lookupAction() const { return lookup_; }

signals:
    void GotFocus();
    // next: the control that has the focus now (null when the focus left the window).
    void LostFocus(QWidget *next);
    // Before the box acts on a key; setting keyCode to 0 swallows it. shift: 1 Shift, 2 Ctrl, 4 Alt.
    void KeyDown(int &keyCode, int shift);
    // The look-up button was pressed: an owner that sets handled runs a list of its own instead.
    void LookupRequested(bool &handled);
    // Raised after the character was refused.
    void Refused(QChar c);
    // Before the list opens: the owner may narrow it by a condition on the source's columns,
    // each written "#FN[column]", with its values bound in order.
    void ConditionRequest(const QString &refId, QString &condition, db::Params &params);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateLookup();
    bool hasBad(const QString &text) const;

    QString badstr_;
    int style_ = 0;
    QString refId_;
    db::ConnectionPtr login_;
    QAction *lookup_ = nullptr;
    QString settingsXml_;
    QString returnField_;
    ArchiveReference::AuthList authList_;
    bool f2Lookup_ = false;
};

} // namespace reference
