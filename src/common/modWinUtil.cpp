/*
 * Helpers for windows: toolbar style and tool tags, grid column widths, a small calculator, print
 * formats per user and the warehouse list. The calculator runs from ShowCalculator through
 * RunCalculator to a modal dialog, whose OK button accepts only what evaluateArithmetic can read.
 * Widths and formats go to the session's database, while the toolbar style comes from QSettings.
 * Window sizes and stored widths are in twips, 15 to a pixel, and are converted at the edges.
 */
#include "common/modWinUtil.h"

#include "common/ErrorBox.h"

#include "common/Session.h"
#include "common/modRights.h"
#include "messages/MessageService.h"
#include "reports/PrintFormats.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

#include <memory>

namespace ledgerwick {

namespace {

QString &settingsFile() {
    static QString f;
    return f;
}

// A file set through setAppearanceSettingsFile takes the place of the platform's own settings
// store, from the next read on.
std::unique_ptr<QSettings> appearance() {
    if (!settingsFile().isEmpty()) return std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("ZkSoft"), QStringLiteral("Rt"));
}

const QString kStyleKey = QStringLiteral("V6.300/Appearance/Toolbar Style");

constexpr int kTwipsPerPixel = 15;

// Recursive descent over + - * / ( ).
struct Parser {
    // expr, term and factor share the position i and the mark ok. Once ok is false the loops stop
    // and the returned numbers mean nothing, so the caller must test ok and also that i reached
    // the end.
    QString s;
    int i = 0;
    bool ok = true;
    void blanks() {
        while (i < s.size() && s[i].isSpace()) ++i;
    }
    // Works from left to right: 8-3-2 goes 8, 5, 3. Products are read by term first, so 2+3*4
    // gives 14.
    double expr() {
        double v = term();
        for (blanks(); ok && i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')); blanks()) {
            const QChar op = s[i++];
            const double r = term();
            v = op == QLatin1Char('+') ? v + r : v - r;
        }
        return v;
    }
    double term() {
        double v = factor();
        for (blanks(); ok && i < s.size() && (s[i] == QLatin1Char('*') || s[i] == QLatin1Char('/')); blanks()) {
            const QChar op = s[i++];
            const double r = factor();
            // Division by zero fails the whole expression instead of giving an infinite value.
            if (op == QLatin1Char('/') && r == 0) ok = false;
            else v = op == QLatin1Char('*') ? v * r : v / r;
        }
        return v;
    }
    double factor() {
        blanks();
        // The sign belongs to the factor that follows, so 2--3 gives 5. There is no such branch
        // for a plus, so +3 fails.
        if (i < s.size() && s[i] == QLatin1Char('-')) {
            ++i;
            return -factor();
        }
        if (i < s.size() && s[i] == QLatin1Char('(')) {
            ++i;
            const double v = expr();
            blanks();
            if (i < s.size() && s[i] == QLatin1Char(')')) ++i;
            else ok = false;
            return v;
        }
        const int start = i;
        while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.'))) ++i;
        bool good = false;
        // An empty stretch or one such as 1.2.3 is no number, which is how a missing operand in
        // "2*" is found.
        const double v = s.mid(start, i - start).toDouble(&good);
        if (!good) ok = false;
        return v;
    }
};

class CalculatorDialog : public QDialog {
public:
    CalculatorDialog() {
        setObjectName(QStringLiteral("frmCalculator"));
        txtExpr = new QLineEdit(this);
        txtExpr->setObjectName(QStringLiteral("txtExpr"));
        auto *ok = new QPushButton(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Button.OK")), this);
        ok->setObjectName(QStringLiteral("btnOK"));
        ok->setDefault(true);
        auto *cancel = new QPushButton(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Button.Cancel")), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(ok);
        row->addWidget(cancel);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(txtExpr);
        lay->addLayout(row);
        connect(ok, &QPushButton::clicked, this, [this] {
            double v = 0;
            // On a bad expression the dialog stays open with the text unchanged, so the user can
            // correct it; result is set only just before accept.
            if (!evaluateArithmetic(txtExpr->text(), v)) {
                messages::MessageService::instance().ShowBox(
                    messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Svc.BadExpression")), messages::IconWarning);
                return;
            }
            result = v;
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QLineEdit *txtExpr;
    double result = 0;
};

} // namespace

void setAppearanceSettingsFile(const QString &iniPath) { settingsFile() = iniPath; }

// Gives 1 when the value is missing, too long or starts with a capital T, and 2 for any other
// text, the empty one included.
short GetToolbarStyle() {
    auto s = appearance();
    const QVariant v = s->value(kStyleKey);
    if (!v.isValid()) return 1;
    const QString text = v.toString();
    // The limit counts bytes in the local encoding plus one terminator, so 127 bytes still fit and
    // 128 do not.
    if (text.toLocal8Bit().size() + 1 > 128) return 1;  // would not fit the value buffer
    return (!text.isEmpty() && text.startsWith(QLatin1Char('T'))) ? 1 : 2;
}

void SetGridColWidth(QTableView *grid, QHeaderView *header, int column, int width) {
    if (!grid) return;
    // columnAt(0) is the column at the left edge of the view. If the new width brings another
    // column there, the separate header is moved to start at it, so that both stay in line.
    const int leftBefore = grid->columnAt(0);
    grid->setColumnWidth(column, width);
    const int leftAfter = grid->columnAt(0);
    if (header && leftAfter != leftBefore) header->setOffsetToSectionPosition(leftAfter);
}

void SaveGridColWidths(short tableNumber, QTableView *grid) {
    if (!grid || !grid->model()) return;
    db::Connection &c = session().db();
    // one layout is written whole or not at all
    db::Transaction tx(c);
    // The old rows go first, so columns the grid no longer has leave nothing behind. A width of
    // 100 pixels is stored as 1500.
    c.execute(QStringLiteral("DELETE FROM Qv_tblRCsetM WHERE ctblNum = ?"), {static_cast<int>(tableNumber)});
    db::Statement ins(c, QStringLiteral("INSERT INTO Qv_tblRCsetM (ctblNum, cCNum, cCWidth) VALUES (?, ?, ?)"));
    for (int col = 0; col < grid->model()->columnCount(); ++col)
        ins.execute({static_cast<int>(tableNumber), col, grid->columnWidth(col) * kTwipsPerPixel});
    tx.commit();
}

QString GetUnitName() {
    const db::Recordset rs =
        session().db().query(QStringLiteral("SELECT cUnitName FROM Oq_Account WHERE cAcc_Id = ?"), {session().account()});
    return rs.Eof() ? QString() : rs.text(QStringLiteral("cUnitName"));
}

// 32 hexadecimal digits in capitals, without braces or hyphens.
QString NewToolKey() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

// Each call makes a new key, so two tags with the same arguments still differ. The parts are
// joined by &&&, which the arguments are not checked for.
QString MakeToolTag(const QString &image, const QString &actionSet, const QString &toolbarType) {
    return QStringLiteral("ID:") + NewToolKey() + QStringLiteral("&&&IMAGE:") + image + QStringLiteral("&&&ACTIONSET:") + actionSet +
           QStringLiteral("&&&TOOLBARTYPE:") + toolbarType;
}

// Only a text of length 0 becomes null; blanks are kept as text.
QVariant StrToNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

QVariant SqlStrOrNull(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return {};
    return value.toString();
}

bool evaluateArithmetic(const QString &expr, double &result) {
    QString t = expr;
    // Commas are taken as thousands separators: 1,234+1 gives 1235.
    t.remove(QLatin1Char(','));
    Parser p{t};
    const double v = p.expr();
    p.blanks();
    // The position test refuses leftovers: in "2 3" parsing stops before the 3. On failure result
    // keeps its old value.
    if (!p.ok || p.i != p.s.size() || t.trimmed().isEmpty()) return false;
    result = v;
    return true;
}

std::optional<double> RunCalculator(const QString &initial, const QPoint &at, const QString &caption, QWidget *parent) {
    CalculatorDialog dlg;
    // The flags are passed along because the plain setParent clears the window type, which would
    // embed the dialog in its parent.
    if (parent) dlg.setParent(parent, dlg.windowFlags() | Qt::Dialog);
    dlg.setWindowTitle(caption);
    dlg.move(at);
    dlg.txtExpr->setText(initial);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.result;
}

// Width and height are twips of the area to centre: on a screen 1920 pixels wide, a width of 6000
// gives (1920 - 400) / 2 = 760.
void ShowCalculator(QObject *owner, int width, int height) {
    auto &ms = messages::MessageService::instance();
    try {
        QPoint at;
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->geometry();
            at = QPoint((r.width() - width / kTwipsPerPixel) / 2, (r.height() - height / kTwipsPerPixel) / 2);
        }
        const std::optional<double> v =
            RunCalculator(owner ? owner->property("text").toString() : QString(), at, ms.GetText(QStringLiteral("Y6.Qv.Kovin.00003")));
        // Cancel leaves the owner's text alone. Fifteen digits hide binary rounding, so 0.1+0.2 is
        // written as 0.3.
        if (v && owner) owner->setProperty("text", QString::number(*v, 'g', 15));
    } catch (const std::exception &e) {
        ms.ShowBox(ErrorText(e), messages::OkOnly | messages::IconError, ms.GetText(QStringLiteral("Y6.Qv.Kovin.00004")));
    }
}

// Changes the caller's string as well as returning it.
QString DelComma(QString &text) {
    text.remove(QLatin1Char(','));
    return text;
}

namespace {
// Saving and reading must build the same key: "Stock" for user "demo" gives "Stock_Print_demo", so
// each user has a format of their own.
QString formatKey(const QString &key) { return key + QStringLiteral("_Print_") + session().userId(); }
} // namespace

void SavePrnFormat(const QString &format, const QString &key) {
    db::Connection &c = session().db();
    reports::savePrintFormat(c, formatKey(key), format);
}

QString GetPrnFormat(const QString &key) {
    const db::Recordset rs =
        session().db().query(QStringLiteral("SELECT FormatXml FROM prn_format WHERE ModuleID = ?"), {formatKey(key)});
    return rs.Eof() ? QString() : rs.text(QStringLiteral("FormatXml"));
}

void ShowProcessMsg(const QString &text) {
    // The hook shows nothing; the default text is still looked up as callers expect.
    if (text.isEmpty()) (void)messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.06914"));
}

void FillWarehouseList(QWidget *list, const QString &depCode, const QString &source) {
    auto *lw = qobject_cast<QListWidget *>(list);
    auto *cb = qobject_cast<QComboBox *>(list);
    // Cleared before the query, so an exception from WarehouseListEntries leaves an empty list and
    // not the old entries. A widget of another type is left as it is.
    if (lw) lw->clear();
    if (cb) cb->clear();
    const QStringList entries = WarehouseListEntries(depCode, source);
    if (lw) lw->addItems(entries);
    if (cb) cb->addItems(entries);
}

} // namespace ledgerwick
