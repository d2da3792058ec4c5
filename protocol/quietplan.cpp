#include "protocol/quietplan.h"

#include "protocol/pollingmaster.h"

#include <algorithm>

bool QuietPlan::Step::operator==(const Step &o) const
{
    return pollIndex == o.pollIndex && request == o.request && entering == o.entering &&
           scan == o.scan && guard == o.guard && timeout == o.timeout;
}

QuietPlan::Step QuietPlan::capture(const PollingMaster &m)
{
    Step s;
    s.pollIndex = m.pollIndex;
    s.request = m.currentRequest;
    s.entering = m.nextState == m.idleState.id;
    s.scan = m.scanCountdown;
    s.guard = m.guardCountdown;
    s.timeout = m.timeoutCountdown;
    return s;
}

// Bytes to take or throw away are work for the very next tick, and so is a
// port opened again, except to a write waiting out its time-out, and a
// connection the idle state has not chosen a request on yet.
bool QuietPlan::hasInput(PollingMaster &m)
{
    const bool writing = m.currentState == &m.waitingState && m.functionCode != 3;
    if (m.portReopenedSinceTransaction() && !writing)
        return true;
    if (m.currentState == &m.idleState && m.connectionChangedSinceIdleChose())
        return true;
    ByteQueueLocker locker(m.rxQueue);
    return !m.rxQueue.isEmpty();
}

int QuietPlan::make(PollingMaster &m, FSM::Clock::time_point first, FSM::Clock::duration apart)
{
    steps.clear();
    passed = 0;
    firstTick = first;
    spacing = apart;
    if (!m.connected || hasInput(m))
        return 0;
    start = capture(m);
    state = m.currentState;
    connection = m.connectionId;
    if (state == &m.waitingState && m.nextState == 0)
        planWaiting(m);
    else if (state == &m.idleState && (m.nextState == 0 || start.entering))
        planIdle(m);
    return steps.size();
}

// Each waiting tick with nothing come only counts the time-out down; the
// tick on which it runs out is work.
void QuietPlan::planWaiting(const PollingMaster &m)
{
    if (!m.transactionIsCurrent() || m.frameLength == m.expectedLength)
        return;
    Step s = start;
    while (steps.size() < MaxTicks && !mbmWaitingForReply::timeRunsOut(s.timeout))
        steps.append(s);
}

// The idle state's ticks as mbmIdle runs them, up to the one that sends or
// that finds work it must do in person: a queued write or a jump to take,
// the end of a pass to report.
void QuietPlan::planIdle(const PollingMaster &m)
{
    const int tabs = m.polledTabs();
    bool queued = m.currentIsQueued;
    Step s = start;
    s.entered = false;
    while (steps.size() < MaxTicks) {
        if (s.entering) {
            if (!enterIdle(m, s, tabs))
                return;
            queued = false;
        }
        if (s.request == nullptr || !mbmIdle::forTab(s.request, tabs, queued)) {
            ++s.pollIndex;
            s.entering = true;
            steps.append(s);
            continue;
        }
        if (mbmIdle::countDown(s.scan, s.guard))
            return;
        steps.append(s);
    }
}

bool QuietPlan::enterIdle(const PollingMaster &m, Step &s, int tabs)
{
    if (s.pollIndex >= m.pollList.size() || m.jumpIndex >= 0 || !m.pendingWrites.isEmpty())
        return false;
    ModbusRequest *r = m.pollList.at(s.pollIndex);
    const bool due = mbmIdle::isDue(r, tabs, false);
    s.request = due ? r : nullptr;
    if (due)
        s.scan = m.scanTicks;
    s.entering = false;
    s.entered = true;
    return true;
}

bool QuietPlan::matches(const PollingMaster &m) const
{
    return m.currentState == state && m.connectionId == connection &&
           capture(m) == (passed == 0 ? start : steps.at(passed - 1));
}

int QuietPlan::pass(PollingMaster &m, FSM::Clock::time_point now)
{
    if (steps.isEmpty() || now < firstTick)
        return passed;
    const auto due = std::min<qint64>((now - firstTick) / spacing + 1, steps.size());
    if (due <= passed)
        return passed;
    if (!matches(m)) {
        steps.clear();
        return passed;
    }
    apply(m, steps.at(int(due) - 1));
    passed = int(due);
    return passed;
}

void QuietPlan::apply(PollingMaster &m, const Step &s) const
{
    m.pollIndex = s.pollIndex;
    m.currentRequest = s.request;
    m.scanCountdown = s.scan;
    m.guardCountdown = s.guard;
    m.timeoutCountdown = s.timeout;
    m.nextState = s.entering ? m.idleState.id : 0;
    if (s.entered) {
        mbmIdle::clearTransaction(m);
        m.currentIsQueued = false;
    }
}
