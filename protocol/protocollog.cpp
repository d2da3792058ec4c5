/*
 * Defines the protocol layer's log categories and writes frames to the wire category as spaced
 * upper-case hex, after the time and direction.
 */
#include "protocol/protocollog.h"

#include <QByteArray>
#include <QTime>

Q_LOGGING_CATEGORY(lcSerial, "qx57rv.serial")
Q_LOGGING_CATEGORY(lcEngine, "qx57rv.engine")
Q_LOGGING_CATEGORY(lcWire, "qx57rv.wire", QtInfoMsg)

void logWireFrame(const char *direction, const unsigned char *bytes, int length)
{
    // Tested before the bytes are copied, so a disabled dump costs next to nothing.
    if (!lcWire().isDebugEnabled())
        return;
    const QByteArray frame(reinterpret_cast<const char *>(bytes), length);
    qCDebug(lcWire).noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))
                              << direction << frame.toHex(' ').toUpper();
}
