/*
 * Buttons, the page box and the grid's key presses all end in ask, which emits PageChange and then
 * redraws the bar from the stored state. The current page changes only through SetPage, so an
 * owner that ignores a request leaves the bar on the old page. The page count is worked out from
 * the attached grid's total each time it is needed.
 */
#include "controls/PageDivider.h"

#include "controls/DocVouchList.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace controls {

PageDivider::PageDivider(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PageDivider"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        lay->addWidget(b);
        return b;
    };
    first_ = button("btnFirst", QStringLiteral("|<"));
    prev_ = button("btnPrev", QStringLiteral("<"));
    txtPage_ = new QLineEdit(this);
    txtPage_->setObjectName(QStringLiteral("txtPage"));
    txtPage_->setValidator(new QIntValidator(1, 1000000000, txtPage_));
    txtPage_->setMaximumWidth(60);
    lay->addWidget(txtPage_);
    lblPages_ = new QLabel(this);
    lblPages_->setObjectName(QStringLiteral("lblPages"));
    lay->addWidget(lblPages_);
    next_ = button("btnNext", QStringLiteral(">"));
    last_ = button("btnLast", QStringLiteral(">|"));
    lay->addStretch();
    connect(first_, &QToolButton::clicked, this, [this] { ask(1); });
    // On page 1 this asks for page 0, which ask raises to 1.
    connect(prev_, &QToolButton::clicked, this, [this] { ask(page_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { ask(page_ + 1); });
    connect(last_, &QToolButton::clicked, this, [this] { ask(PageCount()); });
    connect(txtPage_, &QLineEdit::returnPressed, this, [this] { ask(txtPage_->text().toInt()); });
    refresh();
}

void PageDivider::Attach(DocVouchList *grid) {
    // The filter is taken off the former grid first, or its keys would go on turning pages here. A
    // null grid detaches the bar, which then counts one page.
    if (grid_) grid_->removeEventFilter(this);
    grid_ = grid;
    if (grid_) grid_->installEventFilter(this);
    refresh();
}

void PageDivider::SetPage(int page, int pageSize) {
    page_ = page;
    size_ = pageSize;
    refresh();
}

int PageDivider::PageCount() const {
    const int total = grid_ ? grid_->TotalRowCount() : 0;
    if (total <= 0 || size_ <= 0) return 1;
    // Rounds up: 61 rows at 30 a page give (61 + 29) / 30 = 3 pages, while 60 rows give 2. The sum
    // is made in 64 bits so that a large total cannot overflow.
    return int((qint64(total) + size_ - 1) / size_);
}

void PageDivider::ask(int page) {
    if (page < 1) page = 1;
    int size = size_;
    // The signal takes references, so handlers get local copies to change; neither copy is written
    // back to the members. Only the lower bound is applied before this, so a page past the last is
    // passed on as asked.
    emit PageChange(size, page);
    refresh();
}

void PageDivider::refresh() {
    txtPage_->setText(QString::number(page_));
    lblPages_->setText(QStringLiteral("/ %1").arg(PageCount()));
}

bool PageDivider::eventFilter(QObject *o, QEvent *e) {
    // compared as objects: a grid going away is no longer a list grid when its last events come
    if (e->type() == QEvent::KeyPress && grid_ && o == static_cast<QObject *>(grid_.data())) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->modifiers() & Qt::ControlModifier) {
            if (k->key() == Qt::Key_PageDown) {
                ask(page_ + 1);
                // Consumes the key so that the grid does not also act on it.
                return true;
            }
            if (k->key() == Qt::Key_PageUp) {
                ask(page_ - 1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace controls
