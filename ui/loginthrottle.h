#pragma once

#include <QtGlobal>

#include <functional>

// Slows down guessing the calibration password through the login dialog:
// each wrong password makes the next attempt wait twice as long as the one
// before, from 1 s up to 30 s. The clock is injectable, so that the waits
// can be checked without waiting.
class LoginThrottle
{
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;
    static constexpr int MaxDelaySeconds = 30;

    LoginThrottle();
    explicit LoginThrottle(Clock clock);

    // The wait after `failures` wrong passwords in a row: 0, 1, 2, 4 ... 30 s.
    static int delaySeconds(int failures);

    void recordFailure();
    void recordSuccess();
    // Milliseconds until the next attempt may be checked; 0 when it may.
    qint64 remainingMs() const;
    void setClock(Clock clock);

private:
    Clock clock;
    int failures = 0;
    qint64 nextAttemptAt = 0;
};
