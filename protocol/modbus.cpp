/*
 * Keeps the port settings within the values the class can use and turns them into text for the log
 * and the window. configure stores every setting before it emits connectionText, which reads the
 * members back. Port results from the link are passed on as a signal.
 */
#include "protocol/modbus.h"

#include "protocol/protocollog.h"

Modbus::Modbus() = default;

void Modbus::configure(int slaveId, unsigned baudRate, unsigned parity, int portNumber,
                       unsigned dataBits, unsigned stopBits)
{
    errorCode = 0;
    configuredSlave = slaveId;
    this->baudRate = baudRate == 0 ? 19200 : static_cast<int>(baudRate);
    // Parity indexes the letters in connectionText, so anything above 2 becomes 2: a 7 is shown as
    // E.
    this->parity = parity <= 2 ? static_cast<int>(parity) : 2;
    this->portNumber = portNumber >= 1 && portNumber <= 4 ? portNumber : 4;
    // An unsupported value here or in stopBits keeps the earlier setting instead of taking a
    // default.
    if (dataBits == 7 || dataBits == 8)
        this->dataBits = static_cast<int>(dataBits);
    if (stopBits == 1 || stopBits == 2)
        this->stopBits = static_cast<int>(stopBits);

    qCDebug(lcSerial) << "MODBUS" << name << " (BaudRate:" << this->baudRate
                      << "Parity:" << this->parity << "Port: COM" << this->portNumber << ")";
    emit setConnectionInfo(connectionText());
}

QString Modbus::connectionText() const
{
    static const char letters[] = {'N', 'O', 'E'};
    const QChar parityLetter = parity >= 0 && parity <= 2 ? QChar(letters[parity]) : QChar('?');
    const QString port = portPath.empty() ? QStringLiteral("COM%1").arg(portNumber)
                                          : QString::fromStdString(portPath);
    QString text =
        QStringLiteral("%1: %2-%3-%4").arg(port).arg(baudRate).arg(dataBits).arg(parityLetter);
    if (stopBits == 1)
        text += QStringLiteral("-1");
    else if (stopBits == 2)
        text += QStringLiteral("-2");
    return text;
}

QString Modbus::portLabel(const QString &path) const
{
    if (!portPath.empty())
        return QString::fromStdString(portPath);
    // A path equal to the numbered name is not repeated: COM4 on COM4 stays COM4.
    const QString name = QStringLiteral("COM%1").arg(portNumber);
    return path.isEmpty() || path == name ? name : QStringLiteral("%1 (%2)").arg(name, path);
}

void Modbus::portStatusChanged(int link, int error, const std::string &path)
{
    emit portStatus(link, error, QString::fromStdString(path));
}
