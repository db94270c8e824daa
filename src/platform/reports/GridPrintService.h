// Stands in for the suite's print, preview and export of a list grid: one service that takes
// the union of what the windows hand their print objects (company, user, date, database, function
// id, title label, grid, condition lines), prints through Qt's print support and writes the
// grid's visible columns to CSV or .xlsx. The function id keys the stored print format.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QPagedPaintDevice;
class QPrinter;

namespace controls {
class VouchList;
class SuperGrid;
}

namespace reports {

// What the service reads of the grid it prints.
class PrintSource {
public:
    virtual ~PrintSource() = default;
    virtual int Rows() const = 0;
    virtual int Cols() const = 0;
    virtual int ColWidth(int c) const = 0;
    virtual QString TextMatrix(int r, int c) const = 0;
    virtual QString GetColKey(int c) const = 0;
    virtual bool askOutputRight() = 0;
    virtual QWidget *widget() const = 0;  // null once the grid is gone
    // A column of numbers (written to a workbook as numbers) and the display format it shows them in.
    virtual bool isNumberColumn(int) const { return false; }
    virtual QString numberFormat(int) const { return {}; }
};

class GridPrintService : public QObject {
    Q_OBJECT
public:
    explicit GridPrintService(QObject *parent = nullptr);
    ~GridPrintService() override;

    void Reset();  // forgets everything but the attached grid

    void setCompanyName(const QString &name) { company_ = name; }
    QString companyName() const { return company_; }
    void setUserName(const QString &name) { userName_ = name; }
    QString userName() const { return userName_; }
    void setUserId(const QString &id) { userId_ = id; }
    void setLoginDate(const QDate &d) { loginDate_ = d; }
    QDate loginDate() const { return loginDate_; }
    // The database that keeps the print formats (prn_format).
    void setDatabase(std::shared_ptr<db::Connection> conn) { conn_ = std::move(conn); }
    void setFunctionId(const QString &id) { functionId_ = id; }
    QString functionId() const { return functionId_; }

    // Title: the set text, else the attached title label's caption, else the grid window's title.
    void setTitle(const QString &t) { title_ = t; }
    // Account and year printed under the title on every page.
    void setAccount(const QString &account, int year) {
        account_ = account;
        year_ = year;
    }
    // Columns repeated on every page when the grid runs across pages; by default the first printed one.
    void setKeyColumns(const QStringList &keys) { keyColumns_ = keys; }
    QString title() const;
    // Lines under the title ("label: value"; a label that ends in a colon keeps its own).
    void addConditionLine(const QString &label, const QString &value);
    void clearConditionLines() { conditions_.clear(); }
    QStringList conditionLines() const { return conditions_; }

    void setOrientation(QPageLayout::Orientation o) { orientation_ = o; }
    QPageLayout::Orientation orientation() const { return orientation_; }

    // Title label, grid and two slots the windows pass empty.
    void attach(QLabel *titleLabel, controls::VouchList *grid, QObject *extra1 = nullptr, QObject *extra2 = nullptr);
    // A line grid: a column's key is its number.
    void attach(QLabel *titleLabel, controls::SuperGrid *grid, QObject *extra1 = nullptr, QObject *extra2 = nullptr);
    // Any other grid, through what the service reads of it.
    void attach(QLabel *titleLabel, std::shared_ptr<PrintSource> source);
    controls::VouchList *grid() const { return grid_; }

    // Stored print format per function id and user: "<id>_Print_<user>".
    QString formatModuleId() const;
    bool LoadFormat();
    bool SaveFormat();

    bool Print();    // print dialog, then print
    bool Preview();  // print preview dialog
    // Renders onto the device in its own page layout; the number of pages.
    int render(QPagedPaintDevice *device);
    // The stored orientation when every printed column fits across it, else landscape.
    QPageLayout::Orientation pageOrientationFor(QPagedPaintDevice *device) const;
    bool PrintToPdf(const QString &path);

    // Asks the grid's output permission, then the file (by its suffix .xlsx or .csv); keys of
    // numericKeys (and the grid's own number columns) go into the workbook as numbers, dates as
    // dates, under the title and the condition lines. False when refused, cancelled or failed.
    bool Output(const QString &fileName = {}, const QStringList &numericKeys = {});
    // The suite's call: one type code per shown column in grid order ("7" a number, "10" text),
    // joined by commas; the two texts are unused.
    bool Output(const QString &columnTypes, const QString &, const QString &);
    bool ExportCsv(const QString &path);
    bool ExportXlsx(const QString &path, const QStringList &numericKeys = {});
    QString lastError() const { return error_; }

    // The save dialog's start: the documents folder and a file named after the title.
    QString suggestedOutputPath() const;
    // Where the output goes when no file name is given; the default asks with a save dialog.
    using FileChooser = std::function<QString(const QString &suggestedPath)>;
    static void setFileChooser(FileChooser chooser);

signals:
    void previewShown(QWidget *dialog);

private:
    QVector<int> visibleColumns() const;

    QString company_, userName_, userId_, functionId_, title_, error_, account_;
    int year_ = 0;
    QStringList keyColumns_;
    QDate loginDate_;
    QStringList conditions_;
    QPageLayout::Orientation orientation_ = QPageLayout::Landscape;
    std::shared_ptr<db::Connection> conn_;
    QPointer<QLabel> titleLabel_;
    QPointer<controls::VouchList> grid_;
    std::shared_ptr<PrintSource> src_;
    bool live() const;
};

// The account set-up window's print object: the same service under its set-up calls.
class PrintHelper : public GridPrintService {
    Q_OBJECT
public:
    using GridPrintService::GridPrintService;
    void SetLoginInfo(const QString &companyName, const QString &userName, const QDate &loginDate) {
        setCompanyName(companyName);
        setUserName(userName);
        setLoginDate(loginDate);
    }
    void SetDatabase(std::shared_ptr<db::Connection> conn) { setDatabase(std::move(conn)); }
    void SetFunctionId(const QString &id) {
        setFunctionId(id);
        LoadFormat();
    }
    void SetControls(QLabel *titleLabel, controls::VouchList *grid, QObject *a = nullptr, QObject *b = nullptr) {
        attach(titleLabel, grid, a, b);
    }
};

} // namespace reports
