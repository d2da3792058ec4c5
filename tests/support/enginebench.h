#pragma once

#include "protocol/pollingmaster.h"
#include "support/enginedriver.h"
#include "support/registerimage.h"

#include <QObject>
#include <QSignalSpy>
#include <QtTest>

// A master whose poll list is replaced by the test's own requests, driven
// tick by tick, with its status texts and online reports recorded.
template <typename Master> class EngineBench
{
public:
    EngineBench()
        : driver(master), info(&master, &Modbus::setModbusInfo),
          online(&master, &PollingMaster::isOnline)
    {
    }

    ModbusRequest *read(int address, unsigned count, int format = ModbusRequest::Registers16,
                        int tab = 0)
    {
        return own(
            new ModbusRequest(ModbusRequest::ReadHoldingRegisters, 1, address, count, format, tab));
    }
    ModbusRequest *single(int address, int tab = 0)
    {
        return own(new ModbusRequest(ModbusRequest::WriteSingleRegister, 1, address, tab));
    }
    ModbusRequest *block(int address, int format, int tab = 0)
    {
        return own(
            new ModbusRequest(ModbusRequest::WriteMultipleRegisters, 1, address, format, tab));
    }

    // Installs the list and enters idle, as a pass would start.
    void start(const QList<ModbusRequest *> &list, int tab = 0)
    {
        requests = list;
        master.replacePollList(list);
        start(tab);
    }
    // Enters idle on the master's own poll list, from its first entry.
    void start(int tab)
    {
        master.showTab(tab);
        driver.connect();
        master.setState(PollingMaster::Idle);
    }

    // Six reads of one register each, sent at once and timing out after two
    // ticks, so a whole pass of failures takes few ticks.
    void startSixQuickReads()
    {
        master.setScanWaitTicks(0);
        master.setResponseTimeoutTicks(2);
        QList<ModbusRequest *> list;
        for (int i = 0; i < 6; ++i)
            list << read(i, 1);
        start(list);
    }

    // Sends the current request and lets it time out.
    void timeOutOne()
    {
        QVERIFY(!driver.tickUntilSent().isEmpty());
        driver.tickUntilIdle(master.responseTimeoutTicks() + 5);
    }

    void answerOne(RegisterImage &image)
    {
        const QByteArray request = driver.tickUntilSent();
        QVERIFY(!request.isEmpty());
        driver.feed(image.answer(request));
        driver.tickUntilIdle();
    }

    static QString lastText(const QSignalSpy &spy)
    {
        return spy.isEmpty() ? QString() : spy.last().at(0).toString();
    }

    Master master;
    // The list start() installed: the test's own requests, which it may
    // change between ticks as a page would.
    QList<ModbusRequest *> requests;
    EngineDriver driver;
    QSignalSpy info;
    QSignalSpy online;

private:
    ModbusRequest *own(ModbusRequest *r)
    {
        r->setParent(&owner);
        return r;
    }
    QObject owner;
};
