/*
 * Plays both the tick thread and the serial link for an engine, on a clock that exists only in
 * `now`. Every call that needs a time gets it from there, and it moves only in step() and
 * holdUp(), so results do not depend on the machine's speed.
 */
#include "support/enginedriver.h"

#include "protocol/pollingmaster.h"
#include "support/registerimage.h"

EngineDriver::EngineDriver(PollingMaster &master) : m(master), now(FSM::Clock::now()) {}

void EngineDriver::step()
{
    now += m.tickPeriod();
    m.tick(now);
}

void EngineDriver::connect()
{
    m.markConnected(true);
}

void EngineDriver::tick(int count)
{
    for (int i = 0; i < count; ++i)
        step();
}

// As the link does: the frame taken has left the line at once.
QByteArray EngineDriver::takeTx()
{
    return m.takeSealedFrame(now);
}

void EngineDriver::feed(const QByteArray &bytes)
{
    m.feedReceived(bytes);
}

void EngineDriver::holdUp(FSM::Clock::duration span, const QByteArray &arriving)
{
    // The quiet ticks are planned before the bytes are fed and the clock jumps, because the
    // arrival has to fall inside a sleep already begun.
    m.planQuietTicks(now + m.tickPeriod(), m.tickPeriod());
    if (!arriving.isEmpty())
        feed(arriving);
    now += span;
    m.passQuietTicks(now);
}

QByteArray EngineDriver::tickUntilSent(int maxTicks, int *ticksTaken)
{
    for (int i = 1; i <= maxTicks; ++i) {
        step();
        if (m.hasSealedFrame()) {
            if (ticksTaken != nullptr)
                *ticksTaken = i;
            return takeTx();
        }
    }
    // A frame sealed in the third tick reports 3. Without any frame the count is maxTicks, which a
    // frame in the last tick reports too; the empty array tells them apart.
    if (ticksTaken != nullptr)
        *ticksTaken = maxTicks;
    return {};
}

bool EngineDriver::isIdle() const
{
    return m.currentStateId() == PollingMaster::Idle;
}

void EngineDriver::tickUntilIdle(int maxTicks)
{
    for (int i = 0; i < maxTicks && !isIdle(); ++i)
        step();
}

QList<QByteArray> EngineDriver::serve(RegisterImage &image, int count)
{
    QList<QByteArray> frames;
    while (frames.size() < count) {
        const QByteArray request = tickUntilSent();
        // No request came within the tick limit, so the list returned is shorter than `count`.
        if (request.isEmpty())
            break;
        frames.append(request);
        feed(image.answer(request));
        step(); // waiting: drains and accepts the complete reply
        tickUntilIdle();
    }
    return frames;
}
