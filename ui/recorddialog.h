#pragma once

#include "ui/csvrecorder.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

// Asks where and how to record: the file (a name proposed from the board
// and the time), one row per pass or per interval, and whether to go on in
// a new file every hour or day.
class RecordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RecordDialog(const QString &proposedPath, QWidget *parent = nullptr);

    // The path as typed, with ".csv" added when it has no suffix.
    QString path() const;
    // 0: every pass.
    int interval() const;
    CsvRecorder::Rollover rollover() const;
    void setInterval(int seconds);
    void setRollover(CsvRecorder::Rollover rollover);

private:
    void browse();

    QLineEdit *pathEdit;
    QSpinBox *intervalBox;
    QComboBox *rolloverBox;
};
