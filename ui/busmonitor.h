#pragma once

#include <QTimer>
#include <QWidget>

class BusMonitorModel;
class FrameTap;
class QCheckBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// The bus monitor: every frame sent and received with its outcome. Frames
// are taken from the engine's tap a few times a second, never one by one, and
// only while the monitor is shown; switched off, the engine records nothing.
// When the monitor falls behind, the tap drops the oldest frames and the
// monitor says how many.
class BusMonitor : public QWidget
{
    Q_OBJECT
public:
    explicit BusMonitor(FrameTap *tap, QWidget *parent = nullptr);

    BusMonitorModel *frames() const { return model; }
    // The rows shown (after the errors-only filter), as text.
    QString shownText() const;
    bool save(const QString &path, QString *error) const;

public slots:
    // Takes what the tap holds into the list, unless paused.
    void drain();
    void clear();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPushButton *button(const QString &text);
    void setPaused(bool paused);
    void setErrorsOnly(bool on);
    void copySelection();
    void saveToFile();
    void showDropped();

    FrameTap *tap;
    BusMonitorModel *model;
    QSortFilterProxyModel *filter;
    QTableView *table;
    QPushButton *pauseButton;
    QCheckBox *errorsOnlyBox;
    QLabel *droppedLabel;
    qint64 tapDropped = 0;
    QTimer drainTimer;
};
