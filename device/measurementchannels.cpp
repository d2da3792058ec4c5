/*
 * Maps a position in the fixed channel order to its name and unit, and builds a list in that order
 * from three reads.
 */
#include "device/measurementchannels.h"

#include <QList>

QString MeasurementChannels::name(int channel)
{
    // The tests climb through the block starts, so order matters: channel 14 fails here, passes
    // the next and gives 14 - 12 + 1, "P3".
    if (channel < Powers)
        return QStringLiteral("I%1").arg(channel - Currents + 1);
    if (channel < Voltages)
        return QStringLiteral("P%1").arg(channel - Powers + 1);
    if (channel < Frequency)
        return QStringLiteral("V%1").arg(channel - Voltages + 1);
    return QStringLiteral("f");
}

QString MeasurementChannels::unit(int channel)
{
    if (channel < Powers)
        return QStringLiteral("A");
    if (channel < Voltages)
        return QStringLiteral("kW");
    if (channel < Frequency)
        return QStringLiteral("V");
    return QStringLiteral("Hz");
}

// The powers read carries the twelve powers and then the three voltages.
QVector<double> MeasurementChannels::fromReads(const QList<float> &currents,
                                               const QList<float> &powers,
                                               const QList<float> &frequency)
{
    QVector<double> values(Count, 0.0);
    for (int i = 0; i < 12 && i < currents.size(); ++i)
        values[Currents + i] = double(currents.at(i));
    // Index 12 of this read lands on 24, the first voltage; a short read leaves 0.0 in the rest.
    for (int i = 0; i < 15 && i < powers.size(); ++i)
        values[Powers + i] = double(powers.at(i));
    if (!frequency.isEmpty())
        values[Frequency] = double(frequency.at(0));
    return values;
}
