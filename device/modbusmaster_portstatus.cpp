// What the serial link reports about opening the port, turned into the
// connection text and the messages the main window shows.
#include "device/modbusmaster.h"
#include "device/portfailure.h"

// Runs in the GUI thread (the report is queued). A report of a link that has
// since been closed or replaced is stale and changes nothing.
void ModbusMaster::showPortStatus(int link, int error, const QString &path)
{
    if (!connected || link != linkNumber)
        return;
    if (error == 0) {
        // The settings the link runs with, not those changed since on the
        // Connection tab, which apply at the next Connect.
        emit setConnectionInfo(connectedText);
        emit portOpened();
        return;
    }
    const PortFailure failure(portLabel(path), error);
    emit setConnectionInfo(failure.connectionText());
    emit portFailed(failure.message());
}

void ModbusMaster::setPortPath(const QString &path)
{
    portPath = path.toStdString();
}
