// Stands in for the common open-file dialog: an initial folder, a filter, a title; ShowOpen
// answers the chosen file name, empty when cancelled. Tests script the choice with setChooser.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace controls {

class FileDialog {
public:
    QString InitDir;
    QString Filter;  // "Excel (*.xlsx *.xls)": Qt's name filter text
    QString DialogTitle;
    QString FileName;  // the last choice; empty after a cancel

    // Shows the dialog over owner; the chosen file or empty.
    QString ShowOpen(QWidget *owner);
    void Clear() { FileName.clear(); }

    // A scripted choice instead of the dialog (tests): called with the initial folder.
    using Chooser = std::function<QString(const QString &initialDir)>;
    static void setChooser(Chooser chooser);
};

} // namespace controls
