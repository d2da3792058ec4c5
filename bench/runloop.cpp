/*
 * Waits by running a local event loop until a single-shot timer quits it.
 */
#include "runloop.h"

#include <QEventLoop>
#include <QTimer>

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
