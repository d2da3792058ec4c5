#include "device/boardrestorer.h"

#include "device/boardcatalogue.h"
#include "device/boardreader.h"
#include "device/modbusmaster.h"

namespace {

using Rows = QList<BoardDiff::Row>;

bool writes(const Rows &rows, BoardCatalogue::WritePath path)
{
    for (const BoardDiff::Row &row : rows) {
        const BoardCatalogue::Entry *e = BoardCatalogue::find(row.name);
        if (row.action == BoardDiff::Write && e != nullptr && e->path == path)
            return true;
    }
    return false;
}

// What the board should hold after the restore: the file's value where it
// is written, the board's own everywhere else, so a block write changes
// only the values that differ.
quint32 target(const Rows &rows, const QString &name)
{
    for (const BoardDiff::Row &row : rows)
        if (row.name == name)
            return row.action == BoardDiff::Write ? row.inFile : row.onBoard;
    return 0;
}

QString text(quint32 v)
{
    return QString::number(v);
}

QList<int> family(const Rows &rows, const QString &name, int count, bool isSigned)
{
    QList<int> values;
    for (int i = 1; i <= count; ++i) {
        const int v = static_cast<int>(target(rows, name.arg(i)));
        values.append(isSigned && v > 32767 ? v - 65536 : v);
    }
    return values;
}

QString parityName(quint32 code)
{
    static const char *const names[] = {"None", "Odd", "Even"};
    return QLatin1String(names[code < 3 ? code : 2]);
}

} // namespace

BoardRestorer::Result BoardRestorer::restore(const Rows &rows, const BoardFile &file)
{
    Result result;
    for (const BoardDiff::Row &row : rows)
        if (row.action == BoardDiff::Refuse)
            result.refused.append(row.name + QStringLiteral(": ") + row.reason);
    saveRefusals.clear();
    const QMetaObject::Connection refusals =
        QObject::connect(&master, &ModbusMaster::saveRefused, &master,
                         [this](const QString &why) { saveRefusals.append(why); });
    const int tab = master.currentTab;
    // Communication block first: it carries the mode as last read, which
    // the configuration block may then change.
    const bool sent = writeCommBlock(rows) && writeSettingsBlocks(rows) && writeRegistration(rows);
    master.tabChanged(tab);
    QObject::disconnect(refusals);
    result.refused += saveRefusals;
    if (!sent)
        result.readFailed = true;
    verify(rows, file, &result);
    return result;
}

bool BoardRestorer::writeCommBlock(const Rows &rows)
{
    if (!writes(rows, BoardCatalogue::CommBlock))
        return true;
    const int unit = master.newUnitId, parity = master.newParity;
    const unsigned baud = master.newBaudRate, stop = master.newStopBits;
    const int before = master.delayBefore, after = master.delayAfter;
    master.tabChanged(ModbusMaster::ConnectionTab);
    // The line settings stay the board's own: only the delays change.
    master.setNewUnitID(text(target(rows, QStringLiteral("unit ID"))));
    master.setNewBaudRate(text(target(rows, QStringLiteral("baud rate"))));
    master.setNewParity(parityName(target(rows, QStringLiteral("parity"))));
    master.setNewStopBits(text(target(rows, QStringLiteral("stop bits"))));
    master.setNewDelayBefore(text(target(rows, QStringLiteral("delay before"))));
    master.setNewDelayAfter(text(target(rows, QStringLiteral("delay after"))));
    master.saveCommSettings();
    const bool done = BoardReader(master).waitForWrites(timeoutMs);
    master.newUnitId = unit;
    master.newParity = parity;
    master.newBaudRate = baud;
    master.newStopBits = stop;
    master.delayBefore = before;
    master.delayAfter = after;
    return done;
}

bool BoardRestorer::writeSettingsBlocks(const Rows &rows)
{
    const bool cfg = writes(rows, BoardCatalogue::CfgBlock);
    const bool sens = writes(rows, BoardCatalogue::Sensitivity);
    const bool vscr = writes(rows, BoardCatalogue::VscrBlock);
    const bool roll = writes(rows, BoardCatalogue::RollValues);
    const bool modes = writes(rows, BoardCatalogue::CounterModes);
    if (!cfg && !sens && !vscr && !roll && !modes)
        return true;
    // What the Settings page staged is put back afterwards.
    const QList<int> staged[] = {master.sensitivities, master.vscrCodes, master.rollValues,
                                 master.counterModes};
    const int mode = master.newMode, periods = master.newAvgTime;
    master.tabChanged(ModbusMaster::SettingsTab);
    BoardReader reader(master);
    bool done = true;
    if (cfg) {
        // The configuration save sends the delays and the flag of the
        // board's block as decoded on the Settings tab: read it there now.
        done = reader.readBlocks({ModbusMaster::CfgRead}, timeoutMs);
        master.newMode = static_cast<int>(target(rows, QStringLiteral("mode")));
        master.newAvgTime = static_cast<int>(target(rows, QStringLiteral("periods")));
        if (done)
            master.saveCfg();
    }
    if (sens) {
        master.sensitivities = family(rows, QStringLiteral("sensitivity %1"), 12, true);
        master.saveSensitivity();
    }
    if (vscr) {
        master.vscrCodes = family(rows, QStringLiteral("Vscr code %1"), 12, false);
        master.saveVscrs();
    }
    if (roll) {
        master.rollValues = family(rows, QStringLiteral("roll value %1"), 4, false);
        master.saveRval();
    }
    if (modes) {
        master.counterModes = family(rows, QStringLiteral("counter mode %1"), 4, false);
        master.saveCNTMode();
    }
    done = reader.waitForWrites(timeoutMs) && done;
    master.sensitivities = staged[0];
    master.vscrCodes = staged[1];
    master.rollValues = staged[2];
    master.counterModes = staged[3];
    master.newMode = mode;
    master.newAvgTime = periods;
    return done;
}

bool BoardRestorer::writeRegistration(const Rows &rows)
{
    if (!writes(rows, BoardCatalogue::Registration))
        return true;
    const QString staged[] = {master.serialNumber1, master.serialNumber2, master.firmwareVersion1,
                              master.firmwareVersion2, master.configurationCode};
    const quint32 serial = target(rows, QStringLiteral("serial number"));
    const quint32 firmware = target(rows, QStringLiteral("firmware version"));
    // The pages split nine digits into a six-digit and a three-digit part.
    master.setSerialNumber_1(text(serial / 1000));
    master.setSerialNumber_2(text(serial % 1000));
    master.setFirmwareVersion_1(text(firmware / 1000));
    master.setFirmwareVersion_2(text(firmware % 1000));
    master.setConfigurationCode(text(target(rows, QStringLiteral("configuration code"))));
    master.saveRegData();
    const bool done = BoardReader(master).waitForWrites(timeoutMs);
    master.serialNumber1 = staged[0];
    master.serialNumber2 = staged[1];
    master.firmwareVersion1 = staged[2];
    master.firmwareVersion2 = staged[3];
    master.configurationCode = staged[4];
    return done;
}

void BoardRestorer::verify(const Rows &rows, const BoardFile &file, Result *result)
{
    const BoardValues after = BoardReader(master).readAll(timeoutMs);
    if (after.isEmpty()) {
        result->readFailed = true;
        return;
    }
    const QList<BoardDiff::Row> check = BoardDiff::compare(after, file, true);
    const QStringList wanted = BoardDiff::toWrite(rows);
    for (const BoardDiff::Row &row : check) {
        if (!wanted.contains(row.name))
            continue;
        if (row.differs())
            result->mismatches.append(QStringLiteral("%1: on board %2, in file %3")
                                          .arg(row.name,
                                               BoardDiff::displayText(row.name, row.onBoard),
                                               BoardDiff::displayText(row.name, row.inFile)));
        else
            result->written.append(row.name);
    }
}
