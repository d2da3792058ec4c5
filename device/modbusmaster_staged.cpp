// The pages' staging as typed values, copied out for whoever checks it.
#include "device/modbusmaster.h"

// The result is a snapshot of copies: edits staged afterwards do not reach it, and changing it
// stages nothing.
ModbusMaster::Staged ModbusMaster::staged() const
{
    Staged s;
    s.comm.unitId = newUnitId;
    s.comm.baudRate = newBaudRate;
    s.comm.parity = newParity;
    s.comm.stopBits = static_cast<int>(newStopBits);
    s.comm.mode = newMode;
    s.comm.delayBefore = delayBefore;
    s.comm.delayAfter = delayAfter;
    // One staged mode feeds both the communication settings and the configuration.
    s.configuration.mode = newMode;
    s.configuration.periods = newAvgTime;
    s.onBoard.delayBefore = cfgDelayBefore;
    s.onBoard.delayAfter = cfgDelayAfter;
    s.onBoard.runningModeFlag = defaultConfigFlag;
    s.sensitivities.values = sensitivities;
    s.vscrCodes.values = vscrCodes;
    s.counters.values = counterValues;
    s.rollValues.values = rollValues;
    s.counterModes.values = counterModes;
    s.currentReferences = iCalValues;
    s.voltageReferences = vCalValues;
    // The texts go out as typed, in this fixed order; saveRegData() is where the parts are joined
    // and turned into numbers.
    s.registrationTexts = QStringList{serialNumber1, serialNumber2, firmwareVersion1,
                                      firmwareVersion2, configurationCode};
    return s;
}
