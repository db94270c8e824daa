// The itemized opening input window: the opening rows of a page above, the cost items of the
// current row below left and the item details of the current item below right, two splitter
// bars, the pager of the upper grid and the toolbar "Qv_ProjectBeginning". All data belong to the
// view object; the window keeps grid layouts, saved rows and two flags.
#pragma once

#include "controls/FileDialog.h"
#include "itemopening/SeedbookVO.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <memory>

class QProgressBar;

namespace controls {
class ColumnSetService;
class PageDivider;
class PlainToolbar;
class DocVouchList;
class ZkToolbar;
}

namespace seedbook {

// A splitter bar: pressed and released by the mouse, it moves nothing itself.
class SplitBar : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    void pressed(QPoint at);
    void released(QPoint at);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

class FrmKovin : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int HelpContextID READ helpContextId)
public:
    static constexpr int kHelpTopic = 39211005;
    static constexpr int kBar = 4;  // splitter thickness in pixels (40 twips)
    static constexpr int kMarked = 13104119, kWhite = 16777215;

    explicit FrmKovin(QWidget *parent = nullptr);
    ~FrmKovin() override;

    // The filter dialog; True when confirmed (the view object then holds its values).
    bool OpenFilter();
    // Page 1 of 30 rows, a first load and the three grids; always False.
    bool LoadData();
    void ExitForm() { close(); }
    void Form_Load();
    void RefreshButtons();
    void DoToolbarCommand(const QString &key);
    void DoMenuCommand(const QString &key);
    void ShowData();
    void RefreshGridTitles();

    int helpContextId() const { return kHelpTopic; }
    SeedbookVO *vo() const { return vo_.get(); }
    controls::PlainToolbar *Toolbar1() const { return toolbar1_; }
    controls::ZkToolbar *ZkToolbar1() const { return zkToolbar1_; }
    controls::DocVouchList *VouchList1() const { return list1_; }
    controls::DocVouchList *VouchList2() const { return list2_; }
    controls::DocVouchList *VouchList3() const { return list3_; }
    controls::PageDivider *pager() const { return pagediv_; }
    SplitBar *ZkFrame1() const { return frame1_; }
    SplitBar *ZkFrame2() const { return frame2_; }
    // The order and sum lists the column sets gave (only the documents' own columns).
    QString orderSql1() const { return order1_; }
    QString sumSql() const;

signals:
    void helpRequested(int contextId);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void Form_Unload();
    void InitToolbar();
    void InitGrids();
    void InitPager();
    void SetGridFormats();
    void runButton(const QString &key);
    void runMenu(const QString &key);
    void ToolbarClick(int kind, const QString &buttonKey, const QString &menuKey);
    void Split(int type);
    void ChooseColumns();
    void GridCommand(int kind);  // 0 print, 1 preview, 2 export
    void ColorGridRow(controls::DocVouchList *grid, int colour, const QString &key1, const QString &value1, const QString &key2,
                      const QString &value2);
    void List1RowChanged(int row);
    void List2RowChanged(int row);
    void PageChange(int &pageSize, int &page);
    void Mark(bool all, bool on);
    void CellEdit(controls::DocVouchList *grid, int row, int col, QVariant &value, const QVariant &oldValue);
    void Bar1Released(QPoint at);
    void Bar2Released(QPoint at);
    void info(const QString &text);
    // Runs a long command with the busy pointer and the progress bar.
    bool busy(const std::function<bool()> &work);
    controls::DocVouchList *activeGrid() const;
    QString setOrder(const QString &sortText, const QStringList &columns) const;

    std::unique_ptr<SeedbookVO> vo_;
    controls::ColumnSetService *colset_ = nullptr;
    controls::PageDivider *pagediv_;
    controls::PlainToolbar *toolbar1_;
    controls::ZkToolbar *zkToolbar1_;
    controls::DocVouchList *list1_, *list2_, *list3_;
    SplitBar *frame1_, *frame2_;
    QProgressBar *progress_;
    controls::FileDialog CommonDialog1;
    QString layout1_, layout2_, layout3_, order1_;
    int row1_ = 0, row2_ = 0, row3_ = 0;
    bool dragging_ = false, keepRows_ = false, cascaded_ = false, loaded_ = false, unloaded_ = false;
    QPointer<QWidget> lastGrid_;
};

} // namespace seedbook
