/*
 * Makes each further failed login wait longer: recordFailure() counts it and sets the time of the
 * next attempt, remainingMs() tells what is left, and recordSuccess() clears both.
 */
#include "ui/loginthrottle.h"

#include <QElapsedTimer>

namespace {

qint64 monotonicMs()
{
    // Started on the first call and shared by all throttles; changes to the system time do not
    // shorten a wait.
    static QElapsedTimer sinceStart = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return sinceStart.elapsed();
}

} // namespace

LoginThrottle::LoginThrottle() : LoginThrottle(&monotonicMs) {}

LoginThrottle::LoginThrottle(Clock clock) : clock(std::move(clock)) {}

int LoginThrottle::delaySeconds(int failures)
{
    if (failures <= 0)
        return 0;
    // 2^5 = 32 is past the cap already; stopping there also keeps the
    // shift small whatever the count.
    if (failures > 5)
        return MaxDelaySeconds;
    // Doubles per failure: 1, 2, 4 s for the first three, before the cap.
    return qMin(1 << (failures - 1), MaxDelaySeconds);
}

void LoginThrottle::recordFailure()
{
    ++failures;
    nextAttemptAt = clock() + 1000LL * delaySeconds(failures);
}

void LoginThrottle::recordSuccess()
{
    failures = 0;
    nextAttemptAt = 0;
}

qint64 LoginThrottle::remainingMs() const
{
    return qMax<qint64>(0, nextAttemptAt - clock());
}

void LoginThrottle::setClock(Clock newClock)
{
    clock = std::move(newClock);
}
