// The year-opening dialog: explains the three actions, shows the account, the year and its
// opening state, starts the open, adjust-open and cancel runs, follows their progress and says
// how each ended.
#pragma once

#include <QDialog>

namespace controls {
class ProgressBar;
class StatusBar;
class ZkCommandButton;
class ZkLabel;
} // namespace controls

namespace yearhinge {

class frmOpenAcc : public QDialog {
    Q_OBJECT
public:
    explicit frmOpenAcc(QWidget *parent = nullptr);
    ~frmOpenAcc() override;

    // Progress of a run: painted at once, without letting other events in while the run's
    // transaction is open.
    void DoPBar(int value, const QString &info = {});

private:
    void Form_Load();
    void RefreshState();
    void runCommand(int which);
    void cmdExit_Click();

    controls::ZkLabel *lblOpen_ = nullptr;
    controls::ZkLabel *lblJust_ = nullptr;
    controls::ZkLabel *lblCancel_ = nullptr;
    controls::ZkCommandButton *cmdOpen_ = nullptr;
    controls::ZkCommandButton *cmdJustOpen_ = nullptr;
    controls::ZkCommandButton *cmdCancelAcc_ = nullptr;
    controls::ZkCommandButton *cmdExit_ = nullptr;
    controls::ProgressBar *pbar_ = nullptr;
    controls::StatusBar *status_ = nullptr;
};

} // namespace yearhinge
