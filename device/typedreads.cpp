/*
 * Turns a stored reply into typed values, either through valueOf() and the register map or, for
 * the two plain 16-bit blocks, through BoardRegisters. The caller must pass the read of the
 * matching block, as the block is named here and not taken from the reply.
 */
#include "device/typedreads.h"

#include "device/boardregisters.h"

#include "protocol/modbusrequest.h"

qint64 TypedReads::valueOf(const ModbusRequest &read, BoardMap::Format format,
                           const BoardMap::Value &value)
{
    if (format == BoardMap::UInt32)
        return read.uintValues.value(value.offset);
    const int raw = read.registerValues.value(value.offset);
    // Two's complement in 16 bits: 32767 stays as it is, 32768 becomes -32768.
    return value.isSigned && raw > 32767 ? raw - 65536 : raw;
}

qint64 TypedReads::number(const ModbusRequest &read, BoardMap::Block block, const QString &name)
{
    const BoardMap::Value *value = BoardMap::value(block, name);
    // A name the map does not have is a programming error: it stops a debug build, while a release
    // build reads 0.
    Q_ASSERT(value);
    return value ? valueOf(read, BoardMap::block(block).format, *value) : 0;
}

QList<int> TypedReads::family(const ModbusRequest &read, BoardMap::Block block,
                              const QString &family)
{
    const BoardMap::Format format = BoardMap::block(block).format;
    QList<int> values;
    const QList<BoardMap::Value> members = BoardMap::family(block, family);
    // An int holds any 16-bit register, signed or not; a family of 32-bit values would need a
    // wider list.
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

// Both blocks hold unsigned 16-bit registers only: their values are the
// registers as stored, placed by the same map as the saves use.
Configuration TypedReads::configuration(const ModbusRequest &read)
{
    return BoardRegisters::configurationOf(read.registerValues);
}

CommSettings TypedReads::commSettings(const ModbusRequest &read)
{
    return BoardRegisters::commSettingsOf(read.registerValues);
}

Registration TypedReads::registration(const ModbusRequest &read)
{
    const auto n = [&read](const char *name) {
        return quint32(number(read, BoardMap::RegistrationData, QLatin1String(name)));
    };
    // The values are placed by position, so their order here must follow that of Registration.
    return {n("serial number"), n("firmware version"), n("configuration code")};
}
