#include "runloop.h"

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

namespace {

void discard(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void silenceDebugLog()
{
    qInstallMessageHandler(discard);
}
