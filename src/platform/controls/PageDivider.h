// Stands in for the suite's page-division object of a list grid: the page state (current page,
// page size) and a bar under the grid to move between pages by buttons, by typing a page number
// and Enter, or by Ctrl+PageDown / Ctrl+PageUp in the attached grid. It only asks: the owner
// handles PageChange and sets the page it settled on with SetPage.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace controls {

class DocVouchList;

class PageDivider : public QWidget {
    Q_OBJECT
public:
    explicit PageDivider(QWidget *parent = nullptr);

    void Attach(DocVouchList *grid);
    int CurrentPage() const { return page_; }
    int PageSize() const { return size_; }
    void SetPage(int page, int pageSize);
    // The pages that the attached grid's total-row count fills (at least 1).
    int PageCount() const;

signals:
    // The user asked for page `page` of `pageSize` rows.
    void PageChange(int &pageSize, int &page);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void ask(int page);
    void refresh();

    QPointer<DocVouchList> grid_;
    int page_ = 1, size_ = 30;
    QToolButton *first_, *prev_, *next_, *last_;
    QLineEdit *txtPage_;
    QLabel *lblPages_;
};

} // namespace controls
