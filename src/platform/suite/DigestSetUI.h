// Stands in for the suite's voucher-digest set-up: the digest elements of each document kind,
// in digest order, kept in Qv_DigestSet, and the dialog in which the user arranges them.
#pragma once

#include "db/Connection.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QListWidget;

namespace suite {

class DigestSetDialog : public QDialog {
    Q_OBJECT
public:
    DigestSetDialog(db::Connection &c, const QString &module, QWidget *parent = nullptr);

    QStringList kinds() const;
    void selectKind(const QString &kind);
    QString kind() const;
    // Fields offered (not yet chosen) and chosen, for the current kind.
    QStringList offered() const;
    QStringList chosen() const;
    void choose(const QString &field);
    void remove(const QString &field);
    void moveUp(const QString &field);
    // Writes every kind the user touched, whole or not at all; false (with the error shown) on failure.
    bool save();

    QString helpFile, helpId, authId;

    // Tests act on the live dialog from inside its modal loop.
    using Script = std::function<void(DigestSetDialog &)>;
    static void setScript(Script s);

    void accept() override;  // saves; stays open when the save fails

private:
    void showKind();
    void keepKind();
    db::Connection &c_;
    QString module_;
    QComboBox *cboKind_;
    QListWidget *lstOffered_;
    QListWidget *lstChosen_;
    QStringList allFields_;
    QHash<QString, QString> captions_;  // field -> caption
    QHash<QString, QStringList> edited_;  // kind -> chosen fields
    QString shownKind_;
};

class clsDigestSetUI : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // One row per element of the kind, in digest order, with the field cfield (possibly none).
    static db::Recordset GetDigestSet(db::Connection &c, const QString &module, const QString &kind);
    // The set text: <set helpfile='..' helpid='..' formcaption='..' cauthid='..' />. True when
    // the user saved.
    bool ShowSet(db::Connection &c, const QString &module, const QString &setText, QWidget *parent = nullptr);
};

} // namespace suite
