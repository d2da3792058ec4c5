#include "ui/csvrecorder.h"

#include "device/measurementcsv.h"

CsvRecorder::CsvRecorder(QObject *parent)
    : QObject(parent), now([] { return QDateTime::currentDateTime(); })
{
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
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        lastError = tr("Cannot record to %1: %2").arg(path, file.errorString());
        return false;
    }
    rowCount = 0;
    lastMark.clear();
    lastError.clear();
    if (!writeLine(header()))
        return false;
    emit recordingChanged(true);
    emit rowsWritten(rowCount);
    return true;
}

void CsvRecorder::stop()
{
    if (!file.isOpen())
        return;
    file.close();
    emit recordingChanged(false);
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
    lastMark.clear();
    writeRow(row(now(), values, MeasurementCsv::ok()));
}

void CsvRecorder::markGap(const QString &status)
{
    if (!isRecording() || status == lastMark)
        return;
    lastMark = status;
    writeRow(row(now(), {}, status));
}

void CsvRecorder::writeRow(const QString &line)
{
    if (!writeLine(line))
        return;
    ++rowCount;
    emit rowsWritten(rowCount);
}

// Flushed at once: a crash or a pulled cable loses no row already written.
bool CsvRecorder::writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    lastError = tr("Recording to %1 stopped: %2").arg(file.fileName(), file.errorString());
    stop();
    emit failed(lastError);
    return false;
}
