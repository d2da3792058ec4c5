#pragma once

#include "device/modbusmaster.h"
#include "fuzzplan.h"
#include "support/enginedriver.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

// One transaction of a real master engine, driven tick by tick with no
// serial thread: the request of the plan's kind is sent, the plan's pieces
// arrive one per tick, and the outcome is checked against the wire format.
// Any broken rule ends the process with a message, which libFuzzer reports.
class FuzzedTransaction
{
public:
    explicit FuzzedTransaction(FuzzPlan plan);
    void run();

private:
    struct Values
    {
        QList<int> registers;
        QList<quint32> floatBits;
        QList<quint32> quads;
        bool operator==(const Values &o) const
        {
            return registers == o.registers && floatBits == o.floatBits && quads == o.quads;
        }
    };

    void stage();
    void stageWrite();
    static void fillSentinels(PollingMaster::RequestValues &r);
    void send();
    void feed();
    void tick();
    void checkInvariants();
    void checkOutcome();
    void checkAccepted();
    void checkStoredRead();
    void checkUnchangedExcept(int keep);
    bool replyIsValid(const QByteArray &reply) const;
    bool mustBeAccepted() const;
    static Values valuesOf(const PollingMaster::RequestValues &r);
    [[noreturn]] static void fail(const char *what);

    FuzzPlan plan;
    ModbusMaster m;
    // Ticks the engine by hand, one tick period a tick, so that a response
    // time-out counted from when the request left runs out as on the line.
    EngineDriver driver;
    int index = 0;
    // The request as it was before the transaction: its kind and size, and
    // the values staged for a write.
    PollingMaster::RequestValues request;
    bool isRead = false;
    QByteArray sent;
    QByteArray fed;       // every reply byte given to the engine
    int lastByteTick = 0; // waiting tick in which the last of them was given
    QVector<Values> before;
    QList<Outcome> outcomes;
    int reportedFunction = 0;
    QByteArray frameAtStatus;
};
