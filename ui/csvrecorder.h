#pragma once

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>

// Writes one CSV row per measurement pass, in the layout of MeasurementCsv
// (the one qx57rv-cli read prints too), stamped with the local time. A row
// where the board was offline or polling stopped carries no values, only its
// status, so old values are never read as new. Every row is flushed to the
// file as it is written; a write that fails (disk full, file gone) ends the
// recording with a message.
//
// At a fixed interval instead of every pass, each interval's row carries the
// last values read, marked stale when they were read longer ago than the
// interval (the passes come more slowly). A recording can go on in a new
// file, with its own header, every hour or every day.
class CsvRecorder : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    enum Rollover { NoRollover, Hourly, Daily };

    explicit CsvRecorder(QObject *parent = nullptr);
    ~CsvRecorder() override;

    // Opens (truncates) the file and writes the header; false, with
    // errorString() set, when it cannot.
    bool start(const QString &path);
    void stop();
    bool isRecording() const { return file.isOpen(); }
    qint64 rows() const { return rowCount; }
    QString fileName() const { return file.fileName(); }
    QString errorString() const { return lastError; }
    void setClock(Clock clock) { now = std::move(clock); }
    // 0: one row per pass. Takes effect at the next start().
    void setInterval(int seconds) { intervalSeconds = seconds; }
    int interval() const { return intervalSeconds; }
    void setRollover(Rollover rollover) { rolloverEvery = rollover; }

    static QString header();
    // "SERIAL-YYYYMMDD-HHMMSS.csv", or "board-..." while the serial number
    // is not known.
    static QString proposedName(const QString &serial, const QDateTime &time);
    // The file a recording rolls over to at `time`: the time stamp of `path`
    // replaced by that time, or added when it has none.
    static QString rolledName(const QString &path, const QDateTime &time);
    static QString row(const QDateTime &time, const QVector<double> &values, const QString &status);

public slots:
    void addValues(const QVector<double> &values);
    // A row without values: "offline", "disconnected", "not measuring". Only
    // the first of a run of equal marks is written.
    void markGap(const QString &status);
    // One interval has passed: its row, when values have been read.
    void intervalElapsed();

signals:
    void rowsWritten(qint64 rows);
    void recordingChanged(bool recording);
    // The recording stopped on its own; the reason in words.
    void failed(const QString &message);
    // A rollover goes on in this file.
    void fileChanged(const QString &path);

private:
    void writeRow(const QDateTime &time, const QVector<double> &values, const QString &status);
    bool rollOverIfDue(const QDateTime &time);
    QDateTime periodOf(const QDateTime &time) const;
    bool writeLine(const QString &line);

    QFile file;
    qint64 rowCount = 0;
    QString lastMark;
    QString lastError;
    Clock now;
    int intervalSeconds = 0;
    Rollover rolloverEvery = NoRollover;
    QDateTime period;
    QTimer intervalTimer;
    QVector<double> latest;
    QDateTime latestAt;
};
