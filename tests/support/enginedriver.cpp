#include "support/enginedriver.h"

#include "protocol/pollingmaster.h"
#include "support/registerimage.h"

EngineDriver::EngineDriver(PollingMaster &master) : m(master) {}

void EngineDriver::connect()
{
    m.connected = true;
}

void EngineDriver::tick(int count)
{
    for (int i = 0; i < count; ++i)
        m.tick();
}

QByteArray EngineDriver::takeTx()
{
    QByteArray out;
    ByteQueueLocker locker(m.txQueue);
    while (!m.txQueue.isEmpty())
        out.append(char(m.txQueue.pop()));
    return out;
}

void EngineDriver::feed(const QByteArray &bytes)
{
    ByteQueueLocker locker(m.rxQueue);
    for (char c : bytes)
        m.rxQueue.push(quint8(c));
}

QByteArray EngineDriver::tickUntilSent(int maxTicks, int *ticksTaken)
{
    for (int i = 1; i <= maxTicks; ++i) {
        m.tick();
        if (!m.txQueue.isEmpty()) {
            if (ticksTaken != nullptr)
                *ticksTaken = i;
            return takeTx();
        }
    }
    if (ticksTaken != nullptr)
        *ticksTaken = maxTicks;
    return {};
}

bool EngineDriver::isIdle() const
{
    return m.currentState == &m.idleState;
}

void EngineDriver::tickUntilIdle(int maxTicks)
{
    for (int i = 0; i < maxTicks && !isIdle(); ++i)
        m.tick();
}

QList<QByteArray> EngineDriver::serve(RegisterImage &image, int count)
{
    QList<QByteArray> frames;
    while (frames.size() < count) {
        const QByteArray request = tickUntilSent();
        if (request.isEmpty())
            break;
        frames.append(request);
        feed(image.answer(request));
        m.tick(); // waiting: drains and accepts the complete reply
        tickUntilIdle();
    }
    return frames;
}
