#pragma once

#include "ui/buscounters.h"

#include <QTimer>
#include <QWidget>

class BusMonitorModel;
class FrameTap;
class QCheckBox;
class QLabel;
class QLineEdit;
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
    const BusCounters &counters() const { return tally; }
    // The rows shown (after the errors-only filter), as text.
    QString shownText() const;
    bool save(const QString &path, QString *error) const;

public slots:
    // Takes what the tap holds into the list, unless paused.
    void drain();
    void clear();
    void resetCounters();
    // The selected rows, or every row shown when none is selected.
    void copySelection();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *button(const QString &text);
    void setPaused(bool paused);
    void setErrorsOnly(bool on);
    void saveToFile();
    void showDropped();
    void showCounters();
    void arrangeColumns();
    void followScrolling();
    void showNewest();

    FrameTap *tap;
    BusMonitorModel *model;
    QSortFilterProxyModel *filter;
    QTableView *table;
    QPushButton *pauseButton;
    QCheckBox *errorsOnlyBox;
    QLabel *droppedLabel;
    QLineEdit *countersField;
    BusCounters tally;
    bool followNewest = true;
    bool movingView = false;
    qint64 tapDropped = 0;
    QTimer drainTimer;
    QTimer countersTimer;
    bool countersChanged = false;
};
