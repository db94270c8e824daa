// The opening grid's column format dialog: the user ticks the columns to show and sets their
// widths; Confirm stores every row. Confirm and Cancel hide the dialog, so the next Format finds
// it as it was left; the close button unloads it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <functional>

class QFrame;

namespace controls {
class SuperGrid;
class ZkCommandButton;
}

namespace ledgerwick {

class FrmSetFormat : public QDialog {
    Q_OBJECT
public:
    // source: the opening grid whose current widths the by-grid mode shows.
    explicit FrmSetFormat(controls::SuperGrid *source, QWidget *parent = nullptr);
    ~FrmSetFormat() override;

    // Columns of GrdStyle.
    enum Column { ColDisplay = 0, ColFixed = 1, ColCaption = 2, ColWidth = 3 };

    // Shows the dialog modally; True when the user confirmed. bByGrid takes the Width column from
    // the opening grid's current widths, otherwise from the stored format.
    bool SetGridStyle(bool bByGrid);
    // One position's width, and its display flag (nDisp 1 shown) unless bByExitSave. A failure
    // raises to the caller.
    QVariant SaveGridStyle(const QString &nColPos, qint32 nValue, bool bByExitSave, qint32 nDisp = 0);

    controls::SuperGrid *GrdStyle() const { return grdStyle_; }
    bool isFormLoaded() const { return loaded_; }

    void CmdSelAll_Click();
    void CmdSelNone_Click();
    void CmdConfirm_Click();
    void cmdCancel_Click();
    void GrdStyle_Click(int row, int col);
    void GrdStyle_ValidateCell(QString &newText, int &answer, int row, int col);

    // Tests drive the dialog in place of the modal loop.
    using Driver = std::function<void(FrmSetFormat &)>;
    static void setDriver(Driver d);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Load();
    void Form_Resize();
    void fill();
    bool isFixedRow(int row) const;

    QPointer<controls::SuperGrid> source_;
    QFrame *fraStyle_;
    controls::SuperGrid *grdStyle_;
    QWidget *picStyle_;
    controls::ZkCommandButton *cmdSelAll_;
    controls::ZkCommandButton *cmdSelNone_;
    controls::ZkCommandButton *cmdConfirm_;
    controls::ZkCommandButton *cmdCancel_;
    bool confirmed_ = false;
    bool byGrid_ = false;
    bool reused_ = false;
    bool loaded_ = false;
};

} // namespace ledgerwick
