#pragma once

#include <QThread>
#include <atomic>

class FSM;

// The engine's heartbeat: sleeps one tick period, then advances the machine
// by one step. Every timing figure of the engine is counted in these ticks.
// While the machine has nothing to do (not connected) the thread sleeps
// until it has, instead of waking 33 times a second for nothing.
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
