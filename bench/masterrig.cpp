/*
 * Keeps one master ticking from construction to destruction.
 */
#include "masterrig.h"

MasterRig::MasterRig() : timer(&master)
{
    timer.start();
}

MasterRig::~MasterRig()
{
    disconnect();
    timer.requestStop();
    // The tick thread must have ended before the master it uses is destroyed.
    timer.wait();
}

void MasterRig::connectTo(const QString &devicePath)
{
    qputenv("QX57RV_COM4", devicePath.toLocal8Bit());
    master.setPort(QStringLiteral("COM4"));
    master.openConnection();
}

void MasterRig::disconnect()
{
    if (master.connected)
        master.closeConnection();
}
