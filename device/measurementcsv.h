#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// The one CSV layout of measurements, written by the window's recording and
// by qx57rv-cli read alike, so that a script reads both the same way: the
// time in ISO 8601 with milliseconds and its UTC offset, one column per
// value in MeasurementChannels order with its unit in the header, and a
// status column last. Numbers carry six significant digits in the C locale
// whatever the user's: more than the board's measurements resolve, and a
// column that lines up. A row whose values were not read carries its status
// and empty value columns, so an old value is never taken for a new one.
class MeasurementCsv
{
public:
    static constexpr int significantDigits = 6;

    // The status texts of a row: values read, or why there are none.
    static QString ok() { return QStringLiteral("ok"); }
    static QString offline() { return QStringLiteral("offline"); }
    static QString disconnected() { return QStringLiteral("disconnected"); }
    // Values written at a fixed interval that were read longer ago than the
    // interval: the last ones there are, not new ones.
    static QString stale() { return QStringLiteral("stale"); }

    static QString header();
    // values: MeasurementChannels::Count of them, or none for a gap.
    static QString row(const QDateTime &time, const QVector<double> &values, const QString &status);
    static QString number(double value);
};
