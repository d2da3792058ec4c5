#pragma once

#include <QThread>
#include <atomic>

class FSM;

// The engine's heartbeat: sleeps one tick period (the machine's own, as it
// stands when the thread starts), then advances the machine by one step.
// Every timing figure of the engine is counted in these ticks.
// Ticks that would only count down are not woken for: the thread sleeps
// through them to the next tick with work and passes them in one go, unless
// something from outside (a byte, a tab change, a queued write) wakes it to
// plan again. While the machine has nothing to do at all (not connected)
// it sleeps until it has.
class Timer : public QThread
{
    Q_OBJECT
public:
    explicit Timer(FSM *machine, QObject *parent = nullptr);

    // Orderly end at exit: the loop tests the flag once per pass, so the
    // caller's wait() returns within one tick.
    void requestStop();

protected:
    void run() override;

private:
    FSM *machine;
    std::atomic<bool> stopRequested{false};
};
