#include "device/typedreads.h"

#include "protocol/modbusrequest.h"

qint64 TypedReads::valueOf(const ModbusRequest &read, BoardMap::Format format,
                           const BoardMap::Value &value)
{
    if (format == BoardMap::UInt32)
        return read.uintValues.value(value.offset);
    const int raw = read.registerValues.value(value.offset);
    return value.isSigned && raw > 32767 ? raw - 65536 : raw;
}

qint64 TypedReads::number(const ModbusRequest &read, BoardMap::Block block, const QString &name)
{
    const BoardMap::Value *value = BoardMap::value(block, name);
    Q_ASSERT(value);
    return value ? valueOf(read, BoardMap::block(block).format, *value) : 0;
}

QList<int> TypedReads::family(const ModbusRequest &read, BoardMap::Block block,
                              const QString &family)
{
    const BoardMap::Format format = BoardMap::block(block).format;
    QList<int> values;
    const QList<BoardMap::Value> members = BoardMap::family(block, family);
    for (const BoardMap::Value &v : members)
        values.append(int(valueOf(read, format, v)));
    return values;
}

Sensitivities TypedReads::sensitivities(const ModbusRequest &read)
{
    return {family(read, BoardMap::Sensitivities, QStringLiteral("sensitivity"))};
}

VscrCodes TypedReads::vscrCodes(const ModbusRequest &read)
{
    return {family(read, BoardMap::VscrCodes, QStringLiteral("Vscr code"))};
}

Configuration TypedReads::configuration(const ModbusRequest &read)
{
    const auto n = [&read](const char *name) {
        return int(number(read, BoardMap::Configuration, QLatin1String(name)));
    };
    Configuration c;
    c.mode = n("mode");
    c.delayBefore = n("delay before");
    c.delayAfter = n("delay after");
    c.runningModeFlag = n("running-mode flag");
    c.periods = n("periods");
    return c;
}

CommSettings TypedReads::commSettings(const ModbusRequest &read)
{
    const auto n = [&read](const char *name) {
        return number(read, BoardMap::CommSettings, QLatin1String(name));
    };
    CommSettings c;
    c.unitId = int(n("unit ID"));
    c.baudRate = unsigned(n("baud rate"));
    c.parity = int(n("parity"));
    c.stopBits = int(n("stop bits"));
    c.mode = int(n("mode"));
    c.delayBefore = int(n("delay before"));
    c.delayAfter = int(n("delay after"));
    return c;
}

Registration TypedReads::registration(const ModbusRequest &read)
{
    const auto n = [&read](const char *name) {
        return quint32(number(read, BoardMap::RegistrationData, QLatin1String(name)));
    };
    return {n("serial number"), n("firmware version"), n("configuration code")};
}
