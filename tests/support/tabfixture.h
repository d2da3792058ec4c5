#pragma once

#include "device/modbusmaster.h"
#include "support/enginedriver.h"
#include "support/registerimage.h"

#include <QSignalSpy>
#include <QStringList>

// A master connected on one tab, its engine driven by hand and answered from
// an in-test register image, with the status texts and messages recorded.
class TabFixture
{
public:
    explicit TabFixture(int tab);

    // Serves `count` transactions; the request frames in upper-case hex.
    QStringList serve(int count);
    // Serves requests until a block write has gone out; returns it.
    QString nextBlockWrite();

    ModbusMaster master;
    EngineDriver driver;
    RegisterImage board;
    QSignalSpy info{&master, &Modbus::setModbusInfo};
    QSignalSpy message{&master, &ModbusMaster::modbusOKMessage};
    QSignalSpy refused{&master, &ModbusMaster::saveRefused};
};

// "slot=text" edits, applied in order through the master's slots.
void applyEdits(ModbusMaster &master, const QStringList &edits);
