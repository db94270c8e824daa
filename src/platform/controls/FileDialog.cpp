/*
 * ShowOpen takes its answer from a process-wide chooser when one is set, otherwise from Qt's file
 * dialog, and keeps it in FileName.
 */
#include "controls/FileDialog.h"

#include <QFileDialog>

namespace controls {

namespace {
FileDialog::Chooser &chooser() {
    static FileDialog::Chooser c;
    return c;
}
} // namespace

void FileDialog::setChooser(Chooser c) { chooser() = std::move(c); }

QString FileDialog::ShowOpen(QWidget *owner) {
    FileName = chooser() ? chooser()(InitDir) : QFileDialog::getOpenFileName(owner, DialogTitle, InitDir, Filter);
    return FileName;
}

} // namespace controls
