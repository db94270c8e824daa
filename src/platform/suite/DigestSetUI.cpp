/*
 * Lets the user pick and order the digest fields of each voucher kind for one module and stores
 * them in Qv_DigestSet. The dialog shows one kind at a time: showKind fills both lists from the
 * pending edits or, where there are none, from the database, and each change to the chosen fields
 * goes into those edits before the lists are redrawn. Switching kinds first keeps the list on
 * screen, so work on several kinds gathers in memory until save writes it in one transaction.
 * ShowSet runs the dialog after taking its ids from an XML text.
 */
#include "suite/DigestSetUI.h"

#include "messages/MessageService.h"
#include "suite/DigestSet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QXmlStreamReader>

namespace suite {

namespace {

// One script serves the whole process and stays set until setScript replaces it; an empty function
// switches it off.
DigestSetDialog::Script &script() {
    static DigestSetDialog::Script s;
    return s;
}

QString msg(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

} // namespace

void DigestSetDialog::setScript(Script s) { script() = std::move(s); }

// The connection is held by reference, so it must outlive the dialog.
DigestSetDialog::DigestSetDialog(db::Connection &c, const QString &module, QWidget *parent)
    : QDialog(parent), c_(c), module_(module) {
    setObjectName(QStringLiteral("DigestSetDialog"));
    setWindowTitle(msg("Y6.Qv.Digest.Title"));
    cboKind_ = new QComboBox(this);
    cboKind_->setObjectName(QStringLiteral("cboKind"));
    lstOffered_ = new QListWidget(this);
    lstOffered_->setObjectName(QStringLiteral("lstOffered"));
    lstChosen_ = new QListWidget(this);
    lstChosen_->setObjectName(QStringLiteral("lstChosen"));
    auto *add = new QPushButton(msg("Y6.Qv.Digest.Add"), this);
    auto *del = new QPushButton(msg("Y6.Qv.Digest.Remove"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(msg("Y6.Qv.Digest.Kind"), this), 0, 0);
    lay->addWidget(cboKind_, 0, 1, 1, 3);
    lay->addWidget(lstOffered_, 1, 0, 2, 2);
    lay->addWidget(add, 1, 2);
    lay->addWidget(del, 2, 2);
    lay->addWidget(lstChosen_, 1, 3, 2, 1);
    lay->addWidget(buttons, 3, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &DigestSetDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DigestSetDialog::reject);
    // Without a current item the click does nothing. The field code is read from UserRole because
    // the visible text is the caption.
    connect(add, &QPushButton::clicked, this, [this] {
        if (auto *i = lstOffered_->currentItem()) choose(i->data(Qt::UserRole).toString());
    });
    connect(del, &QPushButton::clicked, this, [this] {
        if (auto *i = lstChosen_->currentItem()) remove(i->data(Qt::UserRole).toString());
    });

    const db::Recordset kinds = c_.query(QStringLiteral("SELECT cVouchType, cVouchName FROM VouchType ORDER BY cVouchType"));
    // The entry reads as code and name together, while its data holds the bare code that kind()
    // and selectKind work with.
    for (const auto &row : kinds.rows())
        cboKind_->addItem(row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString(), row.value(0));
    // Grouping yields one row per field even when the view defines it several times, and min
    // settles on one caption for it.
    const db::Recordset fields = c_.query(
        QStringLiteral("SELECT cField, min(cFieldValue) FROM Vx_VouchersDigestDefine WHERE cSubID = ? GROUP BY cField "
                       "ORDER BY cField"),
        {module_});
    for (const auto &row : fields.rows()) {
        allFields_ << row.value(0).toString();
        captions_.insert(row.value(0).toString(), row.value(1).toString());
    }
    // Connected only now because adding the first entry to an empty combo box makes it current and
    // emits this signal, which would run showKind before the fields and captions are loaded. The
    // first display therefore needs the explicit call below.
    connect(cboKind_, &QComboBox::currentIndexChanged, this, [this] {
        keepKind();
        showKind();
    });
    showKind();
}

QStringList DigestSetDialog::kinds() const {
    QStringList out;
    for (int i = 0; i < cboKind_->count(); ++i) out << cboKind_->itemData(i).toString();
    return out;
}

void DigestSetDialog::selectKind(const QString &kind) {
    const int i = cboKind_->findData(kind);
    // Moving to another index runs keepKind and showKind through the signal; an unknown kind
    // leaves the selection alone.
    if (i >= 0) cboKind_->setCurrentIndex(i);
}

QString DigestSetDialog::kind() const { return cboKind_->currentData().toString(); }

QStringList DigestSetDialog::offered() const {
    QStringList out;
    for (int i = 0; i < lstOffered_->count(); ++i) out << lstOffered_->item(i)->data(Qt::UserRole).toString();
    return out;
}

QStringList DigestSetDialog::chosen() const {
    QStringList out;
    for (int i = 0; i < lstChosen_->count(); ++i) out << lstChosen_->item(i)->data(Qt::UserRole).toString();
    return out;
}

// Must run before showKind moves shownKind_ on: the combo box already reports the new kind while
// the lists still hold the old one. A kind that was merely displayed also enters edited_ here, so
// save rewrites its rows too.
void DigestSetDialog::keepKind() {
    if (!shownKind_.isEmpty()) edited_.insert(shownKind_, chosen());
}

void DigestSetDialog::showKind() {
    shownKind_ = kind();
    QStringList picked;
    // Tests for the key and not for an empty list, so a kind the user has emptied stays empty
    // instead of being loaded again from the database.
    if (edited_.contains(shownKind_)) {
        picked = edited_.value(shownKind_);
    } else if (!shownKind_.isEmpty()) {
        const db::Recordset rs = clsDigestSetUI::GetDigestSet(c_, module_, shownKind_);
        for (const auto &row : rs.rows()) picked << row.value(0).toString();
    }
    lstOffered_->clear();
    lstChosen_->clear();
    const auto item = [this](const QString &f) {
        // A field without a caption shows its code. The item is built without a parent; the list
        // that receives it becomes its owner.
        auto *i = new QListWidgetItem(captions_.value(f, f));
        i->setData(Qt::UserRole, f);
        return i;
    };
    for (const QString &f : picked) lstChosen_->addItem(item(f));
    for (const QString &f : allFields_)
        if (!picked.contains(f)) lstOffered_->addItem(item(f));
}

void DigestSetDialog::choose(const QString &field) {
    // Keeps unknown fields and duplicates out of the chosen list; a new field goes to its end.
    if (!allFields_.contains(field) || chosen().contains(field)) return;
    QStringList now = chosen();
    now << field;
    edited_.insert(kind(), now);
    showKind();
}

void DigestSetDialog::remove(const QString &field) {
    QStringList now = chosen();
    // removeAll returns how many entries it took out, so 0 means the field was not chosen and
    // nothing changes.
    if (!now.removeAll(field)) return;
    edited_.insert(kind(), now);
    showKind();
}

void DigestSetDialog::moveUp(const QString &field) {
    QStringList now = chosen();
    const int i = int(now.indexOf(field));
    // Covers both -1 for a field that is not chosen and 0 for one already on top. With A, B, C,
    // moving C up finds index 2 and gives A, C, B.
    if (i <= 0) return;
    now.swapItemsAt(i, i - 1);
    edited_.insert(kind(), now);
    showKind();
}

bool DigestSetDialog::save() {
    keepKind();
    try {
        db::Transaction tx(c_);
        for (auto it = edited_.cbegin(); it != edited_.cend(); ++it) {
            // Replacing all rows of the kind drops removed fields and numbers the rest afresh from
            // 1. An emptied kind gets the delete and no insert.
            c_.execute(QStringLiteral("DELETE FROM Qv_DigestSet WHERE cModule = ? AND cKind = ?"), {module_, it.key()});
            int order = 0;
            for (const QString &f : it.value())
                c_.execute(QStringLiteral("INSERT INTO Qv_DigestSet (cModule, cKind, iOrder, cField) VALUES (?, ?, ?, ?)"),
                           {module_, it.key(), ++order, f});
        }
        tx.commit();
    } catch (const db::DbError &e) {
        messages::MessageService::instance().ShowBox(e.text(), messages::IconError, windowTitle(), this);
        // edited_ is left as it was, so the user can try again without losing the arrangement.
        return false;
    }
    return true;
}

void DigestSetDialog::accept() {
    if (save()) QDialog::accept();
}

db::Recordset clsDigestSetUI::GetDigestSet(db::Connection &c, const QString &module, const QString &kind) {
    return ReadDigestSet(c, module, kind);
}

bool clsDigestSetUI::ShowSet(db::Connection &c, const QString &module, const QString &setText, QWidget *parent) {
    DigestSetDialog dlg(c, module, parent);
    QXmlStreamReader r(setText);
    // Text that does not parse, or whose root is not "set", leaves the three ids empty and the
    // dialog still opens.
    if (r.readNextStartElement() && r.name() == QLatin1String("set")) {
        dlg.helpFile = r.attributes().value(QLatin1String("helpfile")).toString();
        dlg.helpId = r.attributes().value(QLatin1String("helpid")).toString();
        dlg.authId = r.attributes().value(QLatin1String("cauthid")).toString();
    }
    // A script takes the place of exec, so the result stays Rejected unless the script gets
    // accept() through a successful save.
    if (script()) {
        script()(dlg);
        return dlg.result() == QDialog::Accepted;
    }
    return dlg.exec() == QDialog::Accepted;
}

} // namespace suite
