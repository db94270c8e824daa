// Stands in for the suite's window caption holder and the small controls the windows place:
// title label, command button, check box, progress bar and status bar.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace controls {

// Holds a window's caption and shows it as the window title; open windows are found by it.
class ZkFrmCaption : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption NOTIFY CaptionChanged)
public:
    explicit ZkFrmCaption(QWidget *window = nullptr);
    ~ZkFrmCaption() override;
    QString Caption() const { return caption_; }
    void setCaption(const QString &text);
    QWidget *window() const { return window_; }
    // Caption managers of the windows still open.
    static QList<ZkFrmCaption *> all();
    static ZkFrmCaption *find(const QString &caption);

signals:
    void CaptionChanged(const QString &caption);

private:
    QPointer<QWidget> window_;
    QString caption_;
};

class ZkLabel : public QLabel {
    Q_OBJECT
public:
    explicit ZkLabel(QWidget *parent = nullptr) : QLabel(parent) { setWordWrap(false); }
    QString Caption() const { return text(); }
    void setCaption(const QString &t) { setText(t); }
    void setFontName(const QString &name) {
        QFont f = font();
        f.setFamily(name);
        setFont(f);
    }
    void setFontSize(int pt) {
        QFont f = font();
        if (pt > 0) f.setPointSize(pt);
        setFont(f);
    }
};

class ZkCommandButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QString Caption() const { return text(); }
    void setCaption(const QString &t) { setText(t); }
};

class ZkCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    // 0 unticked, 1 ticked
    int Value() const { return isChecked() ? 1 : 0; }
    void setValue(int v) { setChecked(v != 0); }
};

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr) : QProgressBar(parent) { setRange(0, 100); }
    int Value() const { return value(); }
    void setValue(int v) { QProgressBar::setValue(qBound(0, v, 100)); }
};

// Status bar with numbered text panels.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    using QStatusBar::QStatusBar;
    void setPanelCount(int n);
    int PanelCount() const { return panels_.size(); }
    QString PanelText(int i) const;
    void setPanelText(int i, const QString &text);
    void setPanelWidth(int i, int width);

private:
    QList<QLabel *> panels_;
};

} // namespace controls
