#pragma once

#include "device/boardmap.h"
#include "device/boardsettings.h"

#include <QList>
#include <QString>

// The registers a typed value goes out as, each at its value's place in its
// block of the register map, and the typed value made back from a block's
// registers. The Board's saves, the restorer and the pages' own saves all
// convert here, so what they send for the same value cannot drift apart.
class BoardRegisters
{
public:
    static QList<int> of(const Sensitivities &sensitivities);
    static QList<int> of(const VscrCodes &codes);
    static QList<int> of(const Configuration &configuration);
    static QList<int> of(const CommSettings &settings);
    static QList<int> of(const Counters &counters);
    static QList<int> of(const RollValues &rollValues);
    static QList<int> of(const CounterModes &modes);
    static QList<quint32> of(const Registration &registration);

    static Configuration configurationOf(const QList<int> &registers);
    static CommSettings commSettingsOf(const QList<int> &registers);

    // Why these registers cannot be written to the block: not one for each
    // of its values, or a value outside the numbers its register holds
    // (a 16-bit register would carry another number). Empty when they fit.
    static QString misfit(BoardMap::Block block, const QList<int> &registers);
    // The same for references starting at value `first` (from 1) of a
    // reference block; a reference the board cannot compute from (not a
    // number, or zero) does not fit either.
    static QString misfit(BoardMap::Block block, int first, const QList<float> &references);
};
