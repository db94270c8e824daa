// Small window utilities: toolbar style, grid column widths and their saved layouts, the
// company name, portal toolbar tags, null/empty converters for bound values, the F9
// calculator, thousands separators, per-user print formats and the progress hook.
#pragma once

#include <QPoint>
#include <optional>

#include <QString>
#include <QVariant>

class QObject;
class QTableView;
class QHeaderView;
class QWidget;

namespace ledgerwick {

short GetToolbarStyle();
// The settings store the desktop keeps its appearance in (tests point it at a file).
void setAppearanceSettingsFile(const QString &iniPath);

void SetGridColWidth(QTableView *grid, QHeaderView *header, int column, int width);
void SaveGridColWidths(short tableNumber, QTableView *grid);
QString GetUnitName();
QString MakeToolTag(const QString &image, const QString &actionSet, const QString &toolbarType);
QString NewToolKey();

// Bound values, not SQL text: "" -> NULL, anything else the text itself.
QVariant StrToNull(const QString &text);
QVariant SqlStrOrNull(const QVariant &value);

// Shows the calculator centred on the screen; its result goes into owner's "text" property.
void ShowCalculator(QObject *owner, int width, int height);
// The calculator at `at` (global pixels), started on `initial`: the number computed, or none
// when the user cancelled.
std::optional<double> RunCalculator(const QString &initial, const QPoint &at, const QString &caption, QWidget *parent = nullptr);
QString DelComma(QString &text);

void SavePrnFormat(const QString &format, const QString &key);
QString GetPrnFormat(const QString &key);
void ShowProcessMsg(const QString &text);

// list: a QListWidget or a QComboBox, emptied and then given WarehouseListEntries.
void FillWarehouseList(QWidget *list, const QString &depCode, const QString &source = {});

// Evaluates + - * / and parentheses; false for anything else (used by the calculator).
bool evaluateArithmetic(const QString &expr, double &result);

} // namespace ledgerwick
