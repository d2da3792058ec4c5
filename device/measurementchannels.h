#pragma once

#include <QList>
#include <QString>
#include <QVector>

// The values of one pass over the Measurement tab's reads, as numbers, in a
// fixed order: currents 1 to 12 [A], powers 1 to 12 [kW], voltages 1 to 3
// [V], frequency [Hz]. The trend plot and the recorder name and label the
// positions of a Measurement_Values list by this class.
class MeasurementChannels
{
public:
    enum : int { Currents = 0, Powers = 12, Voltages = 24, Frequency = 27, Count = 28 };

    // "I3", "P12", "V1", "f".
    static QString name(int channel);
    // "A", "kW", "V", "Hz".
    static QString unit(int channel);
    // "I3 [A]".
    static QString label(int channel)
    {
        return name(channel) + QStringLiteral(" [") + unit(channel) + QStringLiteral("]");
    }
    // The pass in channel order, from the reads' stored floats.
    static QVector<double> fromReads(const QList<float> &currents, const QList<float> &powers,
                                     const QList<float> &frequency);
};
