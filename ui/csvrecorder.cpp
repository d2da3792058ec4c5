/*
 * Appends measurement rows to a CSV file from start() until stop() or a failed write. addValues()
 * writes a row at once or, with an interval set, only stores the values in `latest` for
 * intervalElapsed() to write on the timer's tick; markGap() writes its row at once in either case.
 * These rows pass through writeRow(), which first lets rollOverIfDue() switch files and then hands
 * the text to writeLine(), where a failure ends the recording. The open file is itself the
 * recording state, so closing it makes later values and marks be ignored.
 */
#include "ui/csvrecorder.h"

#include "device/measurementcsv.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// rolledName() finds an old stamp by its pattern of eight digits, a hyphen and six digits, so a
// change here needs the same change there.
const QString stampFormat = QStringLiteral("yyyyMMdd-HHmmss");

} // namespace

CsvRecorder::CsvRecorder(QObject *parent)
    : QObject(parent), now([] { return QDateTime::currentDateTime(); })
{
    // Qt's default coarse timer may be off by 5 percent, which is 3 s in a 60 s interval.
    intervalTimer.setTimerType(Qt::PreciseTimer);
    connect(&intervalTimer, &QTimer::timeout, this, &CsvRecorder::intervalElapsed);
}

// Closed without a signal: whoever listened may be half destroyed by now
// (the window destroys the recorder among its children).
CsvRecorder::~CsvRecorder()
{
    file.close();
}

bool CsvRecorder::start(const QString &path)
{
    stop();
    rowCount = 0;
    lastMark.clear();
    lastError.clear();
    latest.clear();
    // Set before the first row, which would otherwise differ from the stored period and roll over
    // at once.
    period = periodOf(now());
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        lastError = tr("Cannot record to %1: %2").arg(path, file.errorString());
        return false;
    }
    if (!writeLine(header()))
        return false;
    if (intervalSeconds > 0)
        intervalTimer.start(intervalSeconds * 1000);
    emit recordingChanged(true);
    emit rowsWritten(rowCount);
    return true;
}

void CsvRecorder::stop()
{
    intervalTimer.stop();
    if (!file.isOpen())
        return;
    file.close();
    emit recordingChanged(false);
}

QString CsvRecorder::proposedName(const QString &serial, const QDateTime &time)
{
    const QString who = serial.isEmpty() ? QStringLiteral("board") : serial;
    return who + QLatin1Char('-') + time.toString(stampFormat) + QStringLiteral(".csv");
}

QString CsvRecorder::rolledName(const QString &path, const QDateTime &time)
{
    const QFileInfo info(path);
    QString stem = info.completeBaseName();
    stem.remove(QRegularExpression(QStringLiteral("-\\d{8}-\\d{6}$")));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(stem + QLatin1Char('-') + time.toString(stampFormat) + suffix);
}

QString CsvRecorder::header()
{
    return MeasurementCsv::header();
}

QString CsvRecorder::row(const QDateTime &time, const QVector<double> &values,
                         const QString &status)
{
    return MeasurementCsv::row(time, values, status);
}

void CsvRecorder::addValues(const QVector<double> &values)
{
    if (!isRecording())
        return;
    // Values end a run of marks: the next gap gets its row even with the same status as the last
    // one.
    lastMark.clear();
    if (intervalSeconds > 0) {
        latest = values;
        latestAt = now();
        return;
    }
    writeRow(now(), values, MeasurementCsv::ok());
}

// Values from before a gap are not the last ones of the intervals after it:
// those get no row until the board is read again.
void CsvRecorder::markGap(const QString &status)
{
    if (!isRecording() || status == lastMark)
        return;
    lastMark = status;
    latest.clear();
    writeRow(now(), {}, status);
}

void CsvRecorder::intervalElapsed()
{
    if (!isRecording() || latest.isEmpty())
        return;
    const QDateTime time = now();
    // Written values stay in `latest`, so a slow pass repeats them. At a 10 s interval, an age of
    // 10000 ms is still ok and 10001 ms is stale.
    const bool stale = latestAt.msecsTo(time) > qint64(intervalSeconds) * 1000;
    writeRow(time, latest, stale ? MeasurementCsv::stale() : MeasurementCsv::ok());
}

void CsvRecorder::writeRow(const QDateTime &time, const QVector<double> &values,
                           const QString &status)
{
    if (!rollOverIfDue(time) || !writeLine(row(time, values, status)))
        return;
    ++rowCount;
    emit rowsWritten(rowCount);
}

// The hour or day a row belongs to; an invalid time when files never roll.
QDateTime CsvRecorder::periodOf(const QDateTime &time) const
{
    switch (rolloverEvery) {
    case Hourly:
        return QDateTime(time.date(), QTime(time.time().hour(), 0));
    case Daily:
        return QDateTime(time.date(), QTime(0, 0));
    case NoRollover:
        break;
    }
    return QDateTime();
}

// The first row of a new hour or day opens the next file.
bool CsvRecorder::rollOverIfDue(const QDateTime &time)
{
    // Compared for any difference: with hourly files, a clock set back from 14:00 to 13:59 also
    // opens a new one. Without rollover both times are invalid and equal.
    const QDateTime due = periodOf(time);
    if (due == period)
        return true;
    period = due;
    const QString next = rolledName(file.fileName(), time);
    file.close();
    file.setFileName(next);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        lastError = tr("Recording to %1 stopped: %2").arg(next, file.errorString());
        // stop() would emit nothing here, as the file is already closed, so the timer and the
        // signals are handled in place.
        intervalTimer.stop();
        emit recordingChanged(false);
        emit failed(lastError);
        return false;
    }
    if (!writeLine(header()))
        return false;
    emit fileChanged(next);
    return true;
}

// Flushed at once: a crash or a pulled cable loses no row already written.
bool CsvRecorder::writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    // Worded before stop(), because closing the file resets its error text.
    lastError = tr("Recording to %1 stopped: %2").arg(file.fileName(), file.errorString());
    stop();
    emit failed(lastError);
    return false;
}
