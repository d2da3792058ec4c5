#pragma once

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

// Writes one CSV row per measurement pass, in the layout of MeasurementCsv
// (the one qx57rv-cli read prints too), stamped with the local time. A row
// where the board was offline or polling stopped carries no values, only its
// status, so old values are never read as new. Every row is flushed to the
// file as it is written; a write that fails (disk full, file gone) ends the
// recording with a message.
class CsvRecorder : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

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

    static QString header();
    static QString row(const QDateTime &time, const QVector<double> &values, const QString &status);

public slots:
    void addValues(const QVector<double> &values);
    // A row without values: "offline", "disconnected", "not measuring". Only
    // the first of a run of equal marks is written.
    void markGap(const QString &status);

signals:
    void rowsWritten(qint64 rows);
    void recordingChanged(bool recording);
    // The recording stopped on its own; the reason in words.
    void failed(const QString &message);

private:
    void writeRow(const QString &line);
    bool writeLine(const QString &line);

    QFile file;
    qint64 rowCount = 0;
    QString lastMark;
    QString lastError;
    Clock now;
};
