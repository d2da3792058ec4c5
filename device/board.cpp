/*
 * Gives clients plain calls on one ModbusMaster: line and pace settings go to its setters and
 * fields, and the last values come out of its poll list under requestLock. Decoded blocks also
 * flow out as signals, wired up once in the constructor. Block reads are handed to a BoardReader
 * made for the single call. A Session copies the master's settings when built, then closes the
 * connection and writes them back when destroyed.
 */
#include "device/board.h"

#include "device/measurementchannels.h"
#include "device/modbusmaster.h"

#include <QMutexLocker>

Board::Board(ModbusMaster &master, QObject *parent) : QObject(parent), master(master)
{
    relayValues();
}

void Board::usePort(const QString &port)
{
    // The match is case-sensitive: "COM3" goes to setPort, while "/dev/ttyUSB0" or "com3" is taken
    // as a path.
    if (port.startsWith(QLatin1String("COM")))
        master.setPort(port);
    else
        master.setPortPath(port);
}

Board::Pace Board::pace() const
{
    return {master.tickPeriod(), master.scanRateUs, master.responseTimeoutUs, master.extraSilence};
}

void Board::setPace(const Pace &pace)
{
    // Pace does not carry the tab, so handing an earlier pace() back does not bring the tab back;
    // a Session does.
    master.tabChanged(-1);
    master.setTickPeriod(pace.tick);
    master.scanRateUs = pace.scanUs;
    master.responseTimeoutUs = pace.responseTimeoutUs;
    master.extraSilence = pace.extraSilence;
}

void Board::setResponseTimeout(unsigned long microseconds)
{
    master.responseTimeoutUs = microseconds;
}

void Board::connectWith(const Line &line)
{
    master.closeConnection();
    master.setSlaveID(QString::number(line.slave));
    master.setBaudRate(QString::number(line.baudRate));
    master.setParity(line.parity);
    master.openConnection();
}

void Board::disconnect()
{
    master.closeConnection();
}

bool Board::isConnected() const
{
    return master.connected;
}

Board::Epoch Board::epoch() const
{
    // perform() compares two of these to notice a reconnection that began and finished while it
    // waited, which isConnected() alone would miss.
    return {master.connectionId, master.portOpenings()};
}

BoardReader::Outcome Board::readOnce(const QList<int> &readIndexes, int timeoutMs)
{
    return BoardReader(master).tryBlocks(readIndexes, timeoutMs);
}

bool Board::answered(int readIndex) const
{
    QMutexLocker locker(&master.requestLock);
    return master.pollList.at(readIndex)->answered;
}

Board::PassCounts Board::passCounts() const
{
    QMutexLocker locker(&master.requestLock);
    return {master.passNumber, master.passTimeouts};
}

QVector<double> Board::measurement() const
{
    QMutexLocker locker(&master.requestLock);
    return MeasurementChannels::fromReads(
        master.pollList.at(ModbusMaster::CurrentsRead)->floatValues,
        master.pollList.at(ModbusMaster::PowersRead)->floatValues,
        master.pollList.at(ModbusMaster::FrequencyRead)->floatValues);
}

quint32 Board::serialNumber() const
{
    QMutexLocker locker(&master.requestLock);
    // value() gives 0 when the list is empty, so a 0 alone does not prove a serial number;
    // answered() tells whether the read has come in.
    return master.pollList.at(ModbusMaster::RegistrationRead)->uintValues.value(0);
}

quint32 Board::configurationCode() const
{
    QMutexLocker locker(&master.requestLock);
    return master.pollList.at(ModbusMaster::RegistrationRead)->uintValues.value(2);
}

int Board::runningModeFlag() const
{
    QMutexLocker locker(&master.requestLock);
    return master.pollList.at(ModbusMaster::CfgRead)->registerValues.value(3);
}

// The header only declares this type. The unique_ptr needs it complete where the destructor is
// compiled, so ~Session() has to stay below this definition.
struct Board::Session::Saved
{
    std::chrono::microseconds tick;
    int tab;
    unsigned long scanRateUs;
    unsigned long responseTimeoutUs;
    std::chrono::microseconds extraSilence;
    int slaveId;
    int baudRate;
    int parity;
    int portNumber;
    int dataBits;
    int stopBits;
};

// The initialisers are matched to Saved's fields by position. Several neighbours are ints, so a
// swapped pair would compile and restore the wrong setting.
Board::Session::Session(Board &board)
    : board(board), saved(std::make_unique<Saved>(Saved{
                        board.master.tickPeriod(), board.master.currentTab, board.master.scanRateUs,
                        board.master.responseTimeoutUs, board.master.extraSilence,
                        board.master.configuredSlave, board.master.baudRate, board.master.parity,
                        board.master.portNumber, board.master.dataBits, board.master.stopBits}))
{
}

Board::Session::~Session()
{
    ModbusMaster &m = board.master;
    // Closed first, so the earlier settings are not put under a connection still open on the
    // session's line. The board is left disconnected afterwards.
    m.closeConnection();
    m.setTickPeriod(saved->tick);
    m.tabChanged(saved->tab);
    m.scanRateUs = saved->scanRateUs;
    m.responseTimeoutUs = saved->responseTimeoutUs;
    m.extraSilence = saved->extraSilence;
    m.configuredSlave = saved->slaveId;
    m.baudRate = saved->baudRate;
    m.parity = saved->parity;
    m.portNumber = saved->portNumber;
    m.dataBits = saved->dataBits;
    m.stopBits = saved->stopBits;
}

// Direct: the master emits in its own thread, after the connection check;
// a queued hop here would let a value arrive after the next Connect.
void Board::relayValues()
{
    // Registration lets these types travel through queued connections, which a receiver living in
    // another thread gets by default.
    qRegisterMetaType<Configuration>();
    qRegisterMetaType<CommSettings>();
    qRegisterMetaType<Registration>();
    qRegisterMetaType<Sensitivities>();
    qRegisterMetaType<VscrCodes>();
    const auto direct = Qt::DirectConnection;
    connect(&master, &ModbusMaster::Measurement_Values, this, &Board::measured, direct);
    connect(&master, &ModbusMaster::configurationDecoded, this, &Board::configurationRead, direct);
    connect(&master, &ModbusMaster::commSettingsDecoded, this, &Board::commSettingsRead, direct);
    connect(&master, &ModbusMaster::registrationDecoded, this, &Board::registrationRead, direct);
    connect(&master, &ModbusMaster::sensitivitiesDecoded, this, &Board::sensitivitiesRead, direct);
    connect(&master, &ModbusMaster::vscrCodesDecoded, this, &Board::vscrCodesRead, direct);
}

BoardValues Board::readAll(int timeoutMs)
{
    return BoardReader(master).readAll(timeoutMs);
}

BoardValues Board::readAllAnswered(int timeoutMs, bool *complete)
{
    return BoardReader(master).readAllAnswered(timeoutMs, complete);
}
