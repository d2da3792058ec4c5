#include "device/measurementcsv.h"

#include "device/measurementchannels.h"

#include <QStringList>

QString MeasurementCsv::header()
{
    QStringList columns{QStringLiteral("Time")};
    for (int i = 0; i < MeasurementChannels::Count; ++i)
        columns.append(MeasurementChannels::label(i));
    columns.append(QStringLiteral("Status"));
    return columns.join(QLatin1Char(','));
}

// The offset written is the one the time carries: a local time keeps its
// zone's, so a recording across a clock change stays in order.
QString MeasurementCsv::row(const QDateTime &time, const QVector<double> &values,
                            const QString &status)
{
    const QDateTime withOffset = time.toOffsetFromUtc(time.offsetFromUtc());
    QStringList columns{withOffset.toString(Qt::ISODateWithMs)};
    for (int i = 0; i < MeasurementChannels::Count; ++i)
        columns.append(i < values.size() ? number(values.at(i)) : QString());
    columns.append(status);
    return columns.join(QLatin1Char(','));
}

// QString::number always writes the C locale's dot.
QString MeasurementCsv::number(double value)
{
    return QString::number(value, 'g', significantDigits);
}
