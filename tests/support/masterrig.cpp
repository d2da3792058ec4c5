/*
 * Owns a master and the thread that ticks it, from construction until stop(). Waiting for the
 * thread before closing means no tick can run during or after the close.
 */
#include "support/masterrig.h"

MasterRig::MasterRig()
{
    timer.start();
}

MasterRig::~MasterRig()
{
    stop();
}

void MasterRig::connectTo(const QString &devicePath)
{
    qputenv("QX57RV_COM4", devicePath.toLocal8Bit());
    master.setPort(QStringLiteral("COM4"));
    master.openConnection();
}

void MasterRig::disconnect()
{
    if (master.isConnected())
        master.closeConnection();
}

void MasterRig::stop()
{
    if (stopped)
        return;
    stopped = true;
    timer.requestStop();
    timer.wait();
    disconnect();
}
