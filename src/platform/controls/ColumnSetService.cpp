/*
 * Keeps grid column sets: a process-wide registry of defaults, each user's own rows in column_sets
 * and column_set_cols, and a dialog to edit them. RegisterDefault fills the registry; after Init,
 * Load merges the default with the stored rows into key_, columns_ and sort_, from which the
 * getters, Save, ResetToDefault and Setup work. Setup runs ColumnSetDialog on the loaded set and
 * hands its result to Save, which replaces the stored rows in one transaction and loads the set
 * again. Sort texts that are registered, loaded or saved pass through checkSortText, which
 * rebuilds them from known column keys.
 */
#include "controls/ColumnSetService.h"

#include "messages/MessageService.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace controls {

namespace {

// A default as registered: columns in display order, sort already in the form checkSortText gives
// it.
struct DefaultSet {
    QVector<ColumnDef> columns;
    QString sort;
};

// Guards registry(), which all service instances share. QMutex is not recursive, so HasDefault and
// defaultsOf must not be called while it is held.
QMutex registryLock;
// Built on the first call, so it does not depend on the order of static initialisation. It hands
// out a bare reference: take registryLock first and hold it until done. Keys are stored in upper
// case, which makes lookups ignore case.
QHash<QString, DefaultSet> &registry() {
    static QHash<QString, DefaultSet> r;
    return r;
}

QString text(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// Shared by Save and the dialog's collect, so that a width accepted in the dialog is not refused
// on saving; both take 1 to 2000.
const int kMaxWidth = 2000;

} // namespace

ColumnSetService::ColumnSetService(QObject *parent) : QObject(parent) {}
ColumnSetService::~ColumnSetService() = default;

// A DbError thrown while the connection is built becomes false plus lastError(). The other
// overload is then not entered, so conn_ and user_ keep their former values.
bool ColumnSetService::Init(const QString &connectionString, const QString &userId) {
    try {
        return Init(std::make_shared<db::Connection>(connectionString), userId);
    } catch (const db::DbError &e) {
        error_ = e.text();
        return false;
    }
}

// A null connection returns false but still replaces the former one; Load then has only registered
// defaults to work from, and Save and ResetToDefault refuse. A set already loaded stays in place,
// so call Load again after changing the user.
bool ColumnSetService::Init(std::shared_ptr<db::Connection> conn, const QString &userId) {
    conn_ = std::move(conn);
    user_ = userId;
    error_.clear();
    return conn_ != nullptr;
}

// The checks run before the lock is taken, so a refused sort text throws with the registry
// untouched. Registering a key again, in whatever letter case, replaces its earlier default.
void ColumnSetService::RegisterDefault(const QString &key, const QVector<ColumnDef> &columns, const QString &sortText) {
    db::requirePlainIdentifier(key);
    for (const ColumnDef &c : columns) db::requirePlainIdentifier(c.key);
    QString sort, err;
    if (!checkSortText(sortText, columns, &sort, &err)) throw db::DbError(db::DbError::Kind::Usage, err);
    QMutexLocker lock(&registryLock);
    registry().insert(key.toUpper(), DefaultSet{columns, sort});
}

bool ColumnSetService::HasDefault(const QString &key) {
    QMutexLocker lock(&registryLock);
    return registry().contains(key.toUpper());
}

// Returns a copy, so callers can use it without the lock. An unregistered key yields an empty
// vector, which callers read as "no default".
QVector<ColumnDef> ColumnSetService::defaultsOf(const QString &key) const {
    QMutexLocker lock(&registryLock);
    return registry().value(key.toUpper()).columns;
}

// A registered default answers at once, without the database; other keys are looked up among this
// user's stored sets. The key comes back as the caller spelled it. An empty result can also mean a
// failed read, which the mutable readFailed_ and readError_ record for readFailed() and the next
// Load.
QString ColumnSetService::SelectSet(const QString &key) const {
    if (!db::isPlainIdentifier(key)) return {};
    if (HasDefault(key)) return key;
    readFailed_ = false;
    readError_.clear();
    if (!conn_) return {};
    try {
        const int n = conn_->scalar(QStringLiteral("SELECT COUNT(*) FROM column_sets WHERE set_key = ? AND user_id = ?"),
                                    {key, user_}).toInt();
        return n > 0 ? key : QString();
    } catch (const db::DbError &e) {
        readFailed_ = true;
        readError_ = e.text();
        return {};
    }
}

// The members key_, columns_ and sort_ are assigned only after the last exit that returns false,
// so a failed load leaves the previous set in place. True does not rule out an error: a failed
// read or a refused sort text is still reported through lastError().
bool ColumnSetService::Load(const QString &reference) {
    // a SelectSet that failed just before keeps its reason
    readFailed_ = !readError_.isEmpty();
    error_ = readError_;
    readError_.clear();
    if (!db::isPlainIdentifier(reference)) {
        if (error_.isEmpty()) error_ = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Ctl.ColSet.Unknown"));
        return false;
    }
    const QVector<ColumnDef> defaults = defaultsOf(reference);
    QString defaultSort;
    {
        // Locked in a block of its own, so that the mutex is free again before the queries below
        // run.
        QMutexLocker lock(&registryLock);
        defaultSort = registry().value(reference.toUpper()).sort;
    }
    QVector<ColumnDef> stored;
    QString storedSort;
    bool haveStored = false;
    if (conn_) {
        try {
            db::Recordset head = conn_->query(
                QStringLiteral("SELECT sort_text FROM column_sets WHERE set_key = ? AND user_id = ?"), {reference, user_});
            if (!head.isEmpty()) {
                haveStored = true;
                storedSort = head.text(QStringLiteral("sort_text"));
                db::Recordset rs = conn_->query(
                    QStringLiteral("SELECT col_key, caption, width, visible FROM column_set_cols "
                                   "WHERE set_key = ? AND user_id = ? ORDER BY col_order"),
                    {reference, user_});
                for (int r = 0; r < rs.RecordCount(); ++r) {
                    ColumnDef c;
                    c.key = rs.at(r, 0).toString();
                    c.caption = rs.at(r, 1).toString();
                    c.width = rs.at(r, 2).toInt();
                    c.visible = rs.at(r, 3).toInt() != 0;
                    stored << c;
                }
            }
        } catch (const db::DbError &e) {
            // The load goes on after a failed read. With a registered default it still returns
            // true, and readFailed() tells the caller that the stored arrangement could not be
            // read in full.
            error_ = e.text();
            readFailed_ = true;
        }
    }
    if (!haveStored && defaults.isEmpty()) {
        // A read error noted above is more precise than this general message, so it is kept.
        if (error_.isEmpty()) error_ = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Ctl.ColSet.Unknown"));
        return false;
    }

    QVector<ColumnDef> cols;
    if (haveStored && !defaults.isEmpty()) {
        // The window's default decides which keys exist; the user's rows decide their look.
        QHash<QString, ColumnDef> byKey;
        for (const ColumnDef &d : defaults) byKey.insert(d.key.toUpper(), d);
        QSet<QString> taken;
        for (const ColumnDef &s : stored) {
            const QString k = s.key.toUpper();
            // Skips rows whose key the default does not have, and repeats of a key already placed.
            if (!byKey.contains(k) || taken.contains(k)) continue;
            // Starting from the default's entry brings in readOnly and reference, which the query
            // on column_set_cols does not deliver.
            ColumnDef c = byKey.value(k);
            c.caption = s.caption.isEmpty() ? c.caption : s.caption;
            // A stored width of 0 or less counts as not set and gives way to the default's, as an
            // empty caption does.
            c.width = s.width > 0 ? s.width : c.width;
            c.visible = s.visible;
            cols << c;
            taken.insert(k);
        }
        // Columns without a stored row go to the end with their default look. Default A, B, C and
        // stored rows C, X, A give C, A, B.
        for (const ColumnDef &d : defaults)
            if (!taken.contains(d.key.toUpper())) cols << d;
    } else {
        // Without a default the stored rows are taken as they are, so readOnly and reference stay
        // false.
        cols = haveStored ? stored : defaults;
    }

    key_ = reference;
    columns_ = cols;
    sort_.clear();
    // The stored text wins even when it is empty; otherwise a user who cleared the sort would get
    // the default's back.
    const QString wanted = haveStored ? storedSort : defaultSort;
    QString checked, err;
    // Checked against the merged columns: one unknown key refuses the whole text, and the set
    // loads unsorted.
    if (checkSortText(wanted, columns_, &checked, &err)) sort_ = checked;
    else error_ = err;
    return true;
}

// Follows the order of columns_; with no visible column the result is an empty string.
QString ColumnSetService::SelectList() const {
    QStringList keys;
    for (const ColumnDef &c : columns_)
        if (c.visible) keys << c.key;
    return keys.join(QLatin1Char(','));
}

// Checks all input before the first statement runs, so a bad key, width or sort leaves the tables
// as they were.
bool ColumnSetService::Save(const QVector<ColumnDef> &columns, const QString &sortText) {
    error_.clear();
    if (key_.isEmpty() || !conn_) {
        error_ = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Ctl.ColSet.NoneLoaded"));
        return false;
    }
    // Only keys of the set, each once, with sane widths.
    const QVector<ColumnDef> allowed = defaultsOf(key_).isEmpty() ? columns_ : defaultsOf(key_);
    QSet<QString> allowedKeys, seen;
    for (const ColumnDef &c : allowed) allowedKeys.insert(c.key.toUpper());
    for (const ColumnDef &c : columns) {
        const QString k = c.key.toUpper();
        // Widths 1 and 2000 pass, 0 and 2001 do not. Keys compare without case, so "qty" followed
        // by "QTY" is refused as a repeat.
        if (!allowedKeys.contains(k) || seen.contains(k) || c.width < 1 || c.width > kMaxWidth) {
            error_ = messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Ctl.ColSet.BadColumn"), {c.key, key_});
            return false;
        }
        seen.insert(k);
    }
    QString sort;
    // Checked against the columns being saved, hidden ones included, so a sort key must be in that
    // list.
    if (!checkSortText(sortText, columns, &sort, &error_)) return false;
    try {
        // Deleting and inserting anew means that dropped or reordered columns leave no old rows
        // behind. The commit comes after the last insert, so a DbError on the way skips it.
        db::Transaction tx(*conn_);
        conn_->execute(QStringLiteral("DELETE FROM column_set_cols WHERE set_key = ? AND user_id = ?"), {key_, user_});
        conn_->execute(QStringLiteral("DELETE FROM column_sets WHERE set_key = ? AND user_id = ?"), {key_, user_});
        conn_->execute(QStringLiteral("INSERT INTO column_sets (set_key, user_id, sort_text, updated_at) VALUES (?, ?, ?, ?)"),
                       {key_, user_, sort, db::dateTimeParam(QDateTime::currentDateTime())});
        db::Statement ins(*conn_, QStringLiteral("INSERT INTO column_set_cols (set_key, user_id, col_key, col_order, caption, "
                                                 "width, visible) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < columns.size(); ++i) {
            const ColumnDef &c = columns[i];
            // The order number counts from 1 and is what Load sorts by. The flags readOnly and
            // reference are not written, as they come from the default.
            ins.execute({key_, user_, c.key, i + 1, c.caption, c.width, c.visible ? 1 : 0});
        }
        tx.commit();
    } catch (const db::DbError &e) {
        error_ = e.text();
        return false;
    }
    // Reading back applies Load's merge, so columns_ can end up with more columns than were passed
    // in. The argument is key_ itself: Load must not clear key_ while it still needs its
    // parameter.
    return Load(key_);
}

// Deletes the user's rows and loads again, which then finds the registered default. If none is
// registered, the reload finds no set and returns false.
bool ColumnSetService::ResetToDefault() {
    if (key_.isEmpty() || !conn_) return false;
    try {
        db::Transaction tx(*conn_);
        conn_->execute(QStringLiteral("DELETE FROM column_set_cols WHERE set_key = ? AND user_id = ?"), {key_, user_});
        conn_->execute(QStringLiteral("DELETE FROM column_sets WHERE set_key = ? AND user_id = ?"), {key_, user_});
        tx.commit();
    } catch (const db::DbError &e) {
        error_ = e.text();
        return false;
    }
    return Load(key_);
}

// False covers no loaded set, a cancelled dialog and a failed save; only the failed save shows a
// message.
bool ColumnSetService::Setup(QWidget *parent) {
    if (key_.isEmpty()) return false;
    QVector<ColumnDef> defaults = defaultsOf(key_);
    // With nothing registered, the dialog's Default button goes back to the set as it is loaded
    // now.
    if (defaults.isEmpty()) defaults = columns_;
    ColumnSetDialog dlg(columns_, defaults, sort_, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    if (!Save(dlg.columns(), dlg.sortText())) {
        messages::MessageService::instance().ShowBox(
            messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Ctl.ColSet.SaveFailed"), {error_}),
            messages::IconWarning, {}, parent);
        return false;
    }
    return true;
}

// Writes compact JSON that parseDefinition reads back. The sort text goes in as given, without a
// check.
QString ColumnSetService::definitionText(const QString &key, const QVector<ColumnDef> &columns, const QString &sortText) {
    QJsonArray cols;
    for (const ColumnDef &c : columns) {
        QJsonObject o;
        o.insert(QStringLiteral("key"), c.key);
        o.insert(QStringLiteral("caption"), c.caption);
        o.insert(QStringLiteral("width"), c.width);
        o.insert(QStringLiteral("visible"), c.visible);
        // The two flags are written only when true; parseDefinition takes a missing one as false.
        if (c.readOnly) o.insert(QStringLiteral("readOnly"), true);
        if (c.reference) o.insert(QStringLiteral("reference"), true);
        cols.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("set"), key);
    root.insert(QStringLiteral("columns"), cols);
    root.insert(QStringLiteral("sort"), sortText);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// Fills the outputs only once the whole text has been read, so on false they are untouched. Each
// of them may be null.
bool ColumnSetService::parseDefinition(const QString &text, QVector<VouchColumn> *grid, QVector<ColumnDef> *defs,
                                       QString *sortText, QString *key) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject root = doc.object();
    const QJsonValue colsV = root.value(QStringLiteral("columns"));
    if (!colsV.isArray()) return false;
    QVector<VouchColumn> g;
    QVector<ColumnDef> s;
    for (const QJsonValue &v : colsV.toArray()) {
        const QJsonObject o = v.toObject();
        ColumnDef c;
        c.key = o.value(QStringLiteral("key")).toString();
        // An array entry that is not an object turns into an empty one, so it has no key and fails
        // here too.
        if (c.key.isEmpty()) return false;
        c.caption = o.value(QStringLiteral("caption")).toString();
        c.width = o.value(QStringLiteral("width")).toInt(80);
        c.visible = o.value(QStringLiteral("visible")).toBool(true);
        c.readOnly = o.value(QStringLiteral("readOnly")).toBool(false);
        c.reference = o.value(QStringLiteral("reference")).toBool(false);
        s << c;
        // In the grid form width 0 stands for hidden, so a visible column gets at least 1. A
        // hidden column of width 120 becomes 0 here but keeps 120 in defs.
        g << VouchColumn{c.key, c.caption, c.visible ? std::max(1, c.width) : 0, c.readOnly, c.reference};
    }
    if (grid) *grid = g;
    if (defs) *defs = s;
    if (sortText) *sortText = root.value(QStringLiteral("sort")).toString();
    if (key) *key = root.value(QStringLiteral("set")).toString();
    return true;
}

// Splits at commas and rebuilds each item from the matching column's key, so the caller's spelling
// does not reach the result. With columns Qty and Name, "qty desc, NAME asc" becomes "Qty DESC,
// Name". Empty text is valid and gives an empty result, while "Qty,,Name" fails on its empty item.
// Repeated keys are kept. Both out and error may be null, and out is written only on success.
bool ColumnSetService::checkSortText(const QString &text, const QVector<ColumnDef> &columns, QString *out, QString *error) {
    static const QRegularExpression item(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList parts;
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        for (const QString &raw : t.split(QLatin1Char(','))) {
            const QRegularExpressionMatch m = item.match(raw.trimmed());
            const ColumnDef *hit = nullptr;
            if (m.hasMatch())
                for (const ColumnDef &c : columns)
                    if (c.key.compare(m.captured(1), Qt::CaseInsensitive) == 0) hit = &c;
            // The column's own key goes into the result, so it must be a plain identifier as well
            // as match the item.
            if (!hit || !db::isPlainIdentifier(hit->key)) {
                if (error)
                    *error = messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Ctl.ColSet.BadSort"),
                                                                                  {raw.trimmed()});
                return false;
            }
            QString p = hit->key;
            // Ascending is the SQL default, so ASC is dropped.
            if (m.captured(2).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0) p += QStringLiteral(" DESC");
            parts << p;
        }
    }
    if (out) *out = parts.join(QStringLiteral(", "));
    return true;
}

// ---------------------------------------------------------------------------------------------

ColumnSetDialog::ColumnSetDialog(const QVector<ColumnDef> &columns, const QVector<ColumnDef> &defaults,
                                 const QString &sortText, QWidget *parent)
    : QDialog(parent), defaults_(defaults) {
    setObjectName(QStringLiteral("ColumnSetDialog"));
    setWindowTitle(text("Y6.Qv.Ctl.ColSet.Title"));
    auto *lay = new QVBoxLayout(this);

    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("tblColumns"));
    table_->setHorizontalHeaderLabels({text("Y6.Qv.Ctl.ColSet.Visible"), text("Y6.Qv.Ctl.ColSet.Key"),
                                       text("Y6.Qv.Ctl.ColSet.Caption"), text("Y6.Qv.Ctl.ColSet.Width")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(table_);

    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const char *name, const char *key, const QKeySequence &ks) {
        auto *b = new QPushButton(text(key), this);
        b->setObjectName(QString::fromLatin1(name));
        if (!ks.isEmpty()) b->setShortcut(ks);
        // Push buttons in a QDialog are auto-default, so without this Enter in the sort field
        // could trigger one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(addButton("btnUp", "Y6.Qv.Ctl.ColSet.Up", QKeySequence(Qt::CTRL | Qt::Key_Up)), &QPushButton::clicked, this,
            [this] { moveRow(-1); });
    connect(addButton("btnDown", "Y6.Qv.Ctl.ColSet.Down", QKeySequence(Qt::CTRL | Qt::Key_Down)), &QPushButton::clicked,
            this, [this] { moveRow(1); });
    // Replaces the table rows only: the sort field keeps its text, and nothing is stored until the
    // dialog is accepted and saved.
    connect(addButton("btnDefault", "Y6.Qv.Ctl.ColSet.Default", {}), &QPushButton::clicked, this,
            [this] { fill(defaults_); });
    buttons->addStretch();
    lay->addLayout(buttons);

    auto *sortRow = new QHBoxLayout;
    auto *sortLabel = new QLabel(text("Y6.Qv.Ctl.ColSet.Sort"), this);
    sortEdit_ = new QLineEdit(sortText, this);
    sortEdit_->setObjectName(QStringLiteral("edtSort"));
    sortLabel->setBuddy(sortEdit_);
    sortRow->addWidget(sortLabel);
    sortRow->addWidget(sortEdit_);
    lay->addLayout(sortRow);

    auto *box = new QDialogButtonBox(this);
    QPushButton *ok = box->addButton(text("Y6.Qv.Button.OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton *cancel = box->addButton(text("Y6.Qv.Button.Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(box, &QDialogButtonBox::accepted, this, &ColumnSetDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &ColumnSetDialog::reject);
    lay->addWidget(box);

    fill(columns);
    resize(520, 480);
}

// Rebuilds the table from scratch, dropping unsaved edits in it. Row order is display order, and
// collect reads the cells back by the same column numbers: 0 visible, 1 key, 2 caption, 3 width.
void ColumnSetDialog::fill(const QVector<ColumnDef> &cols) {
    table_->setRowCount(0);
    for (const ColumnDef &c : cols) {
        const int r = table_->rowCount();
        table_->insertRow(r);
        auto *vis = new QTableWidgetItem;
        vis->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        vis->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
        table_->setItem(r, 0, vis);
        auto *key = new QTableWidgetItem(c.key);
        // No editable flag: collect and Save identify the column by this text.
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(r, 1, key);
        table_->setItem(r, 2, new QTableWidgetItem(c.caption));
        table_->setItem(r, 3, new QTableWidgetItem(QString::number(c.width)));
    }
    // Makes a row current at once, so that the move buttons have one to act on.
    if (table_->rowCount() > 0) table_->setCurrentCell(0, 2);
}

// Swaps the current row with its neighbour. Moving the first row up or the last one down does
// nothing, and neither does a call with no current row.
void ColumnSetDialog::moveRow(int delta) {
    const int r = table_->currentRow();
    const int to = r + delta;
    if (r < 0 || to < 0 || to >= table_->rowCount()) return;
    const int col = table_->currentColumn();
    for (int c = 0; c < table_->columnCount(); ++c) {
        // Both items are taken out before either is put back, because a table widget does not
        // accept an item it already owns and deletes one that is overwritten.
        QTableWidgetItem *a = table_->takeItem(r, c);
        QTableWidgetItem *b = table_->takeItem(to, c);
        table_->setItem(r, c, b);
        table_->setItem(to, c, a);
    }
    // The current cell follows the moved row, so repeated presses carry the same column further.
    table_->setCurrentCell(to, col < 0 ? 2 : col);
}

// Reads the table into column definitions and stops at the first problem with a message. The
// output list is written only when everything passed.
bool ColumnSetDialog::collect(QVector<ColumnDef> *out, QString *sort) {
    auto &ms = messages::MessageService::instance();
    QVector<ColumnDef> cols;
    int visible = 0;
    for (int r = 0; r < table_->rowCount(); ++r) {
        ColumnDef c;
        c.key = table_->item(r, 1)->text();
        // The table does not show readOnly and reference, so they are looked up again by key.
        for (const ColumnDef &d : defaults_)
            if (d.key.compare(c.key, Qt::CaseInsensitive) == 0) {
                c.readOnly = d.readOnly;
                c.reference = d.reference;
            }
        c.visible = table_->item(r, 0)->checkState() == Qt::Checked;
        // An emptied caption is allowed; Load later puts the registered default's caption in its
        // place.
        c.caption = table_->item(r, 2) ? table_->item(r, 2)->text().trimmed() : QString();
        bool ok = false;
        // Text such as "12px" or an empty cell leaves ok false, as does a missing item, so all
        // three end in the width message.
        c.width = table_->item(r, 3) ? table_->item(r, 3)->text().trimmed().toInt(&ok) : 0;
        if (!ok || c.width < 1 || c.width > kMaxWidth) {
            ms.ShowBox(ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Ctl.ColSet.BadWidth"), {QString::number(r + 1)}),
                       messages::IconWarning, {}, this);
            table_->setCurrentCell(r, 3);
            return false;
        }
        if (c.visible) ++visible;
        cols << c;
    }
    // Only the dialog insists on a visible column; Save does not check for one.
    if (visible == 0) {
        ms.ShowBox(text("Y6.Qv.Ctl.ColSet.NoneVisible"), messages::IconWarning, {}, this);
        return false;
    }
    QString err;
    if (!ColumnSetService::checkSortText(sortEdit_->text(), cols, sort, &err)) {
        ms.ShowBox(err, messages::IconWarning, {}, this);
        sortEdit_->setFocus();
        return false;
    }
    *out = cols;
    return true;
}

// The results are set before the base call closes the dialog, so columns() and sortText() are
// ready when exec returns Accepted. After a cancel, columns() is empty.
void ColumnSetDialog::accept() {
    QVector<ColumnDef> cols;
    QString sort;
    if (!collect(&cols, &sort)) return;  // the dialog stays open with what the user entered
    result_ = cols;
    sort_ = sort;
    QDialog::accept();
}

} // namespace controls
