/*
 * Carries one fuzz input through a request on a ModbusMaster and aborts the process when a check
 * fails. The constructor picks the request by the plan's kind; run() stages it, ticks until it has
 * been sent, records the values of the whole poll list, feeds the reply pieces and judges the
 * outcome by that record and by ReplyOracle. The record has to be taken before the first reply
 * byte, and the outcome handler connected by then. The reply length and the port settings are
 * checked after every tick.
 */
#include "fuzzedtransaction.h"

#include "support/replyoracle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Used both to shape replies and to judge them, so it must be the address the engine sends to.
constexpr int slave = 1;

// FuzzPlan::Kind indexes the table of these entries directly, so its rows must keep the order of
// the enumerators; the kind's three bits give 0 to 7, one for each of the eight rows.
struct KindEntry
{
    int pollIndex;
    int tab;
};

// One request of the board's poll list for each kind of transaction.
const KindEntry kinds[] = {
    {ModbusMaster::RunningModeRead, ModbusMaster::MeasurementTab},
    {ModbusMaster::DigitalInputsRead, ModbusMaster::MeasurementTab},
    {ModbusMaster::CurrentsRead, ModbusMaster::MeasurementTab},
    {ModbusMaster::RegistrationRead, ModbusMaster::RegisterTab},
    {ModbusMaster::RegistrationAccessWrite, ModbusMaster::RegisterTab},
    {ModbusMaster::CommWrite, ModbusMaster::ConnectionTab},
    {ModbusMaster::CurrentConstantsWrite, ModbusMaster::CalibrationTab},
    {ModbusMaster::RegistrationWrite, ModbusMaster::RegisterTab},
};

} // namespace

// Members are built in the order of their declaration, so `m` exists by the time the driver is
// given it.
FuzzedTransaction::FuzzedTransaction(FuzzPlan p) : plan(std::move(p)), driver(m)
{
    index = kinds[plan.kind].pollIndex;
    request = m.requestValues(index);
    isRead = request.requestType == ModbusRequest::ReadHoldingRegisters;
}

void FuzzedTransaction::run()
{
    stage();
    send();
    // Taken after send(), so that what staging changed counts as the old state and only the
    // reply's effect shows.
    for (int i = 0; i < m.pollListSize(); ++i)
        before.append(valuesOf(m.requestValues(i)));
    // The direct connection runs the handler inside the tick that ends the transaction, so the
    // reply frame is copied before a later tick can touch it.
    QObject::connect(
        &m, &Modbus::transactionEnded, &m,
        [this](const Outcome &outcome, int function) {
            outcomes.append(outcome);
            reportedFunction = function;
            frameAtStatus = m.replyFrame();
        },
        Qt::DirectConnection);
    feed();
    checkOutcome();
}

void FuzzedTransaction::stage()
{
    driver.connect();
    m.showTab(kinds[plan.kind].tab);
    m.setScanWaitTicks(0);
    m.setResponseTimeoutTicks(plan.timeoutTicks);
    if (isRead) {
        fillSentinels(request);
        m.stageValues(index, request);
        m.jumpTo(index);
    } else {
        stageWrite();
    }
}

// Values no reply is likely to carry, so that any store shows.
void FuzzedTransaction::fillSentinels(PollingMaster::RequestValues &r)
{
    // The place is mixed into each value, so that a store shifted by one shows too: places 0, 1
    // and 2 hold 0xA5A5, 0xA5A4 and 0xA5A7.
    for (int i = 0; i < r.registerValues.size(); ++i)
        r.registerValues[i] = 0xA5A5 ^ i;
    for (int i = 0; i < r.floatValues.size(); ++i) {
        const quint32 bits = 0x7FC0DEAD + i;
        std::memcpy(&r.floatValues[i], &bits, sizeof bits);
    }
    for (int i = 0; i < r.uintValues.size(); ++i)
        r.uintValues[i] = 0xDEAD0000u + i;
}

void FuzzedTransaction::stageWrite()
{
    // Single and UInt32 writes carry their values in the queued write; register and float blocks
    // first put them into the poll entry and then mark it.
    switch (plan.kind) {
    case FuzzPlan::SingleWrite:
        m.queueWrite({index, 24680});
        break;
    case FuzzPlan::BlockWriteUInt32: {
        // The registration write, carrying its own values.
        PendingWrite write(index, 0);
        write.longs = {231004017u, 230512003u, 123456789u};
        m.queueWrite(write);
        break;
    }
    case FuzzPlan::BlockWriteRegisters:
        request.registerValues = {1, 19200, 2, 1, 1, 1800, 1800};
        m.stageValues(index, request);
        m.markBlockWrite(index);
        break;
    // BlockWriteFloats comes here; stage() handles the reads itself.
    default:
        request.floatValues = {1.5f, 2.5f, 3.5f, 4.5f,  5.5f,  6.5f,
                               7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f};
        m.stageValues(index, request);
        m.markBlockWrite(index);
        break;
    }
}

void FuzzedTransaction::send()
{
    for (int i = 0; i < 8 && m.currentStateId() != PollingMaster::WaitingForReply; ++i)
        tick();
    if (m.currentStateId() != PollingMaster::WaitingForReply)
        fail("the request was never sent");
    sent = driver.takeTx();
    const int function = sent.size() > 1 ? static_cast<quint8>(sent.at(1)) : 0;
    // The reply can be shaped only now, because the function code is read from the sent frame. A
    // register is two bytes, so 12 registers give a byte count of 24.
    plan.shapeReply(slave, function, 2 * static_cast<int>(request.registerCount));
}

// One piece per waiting tick until the engine reports an outcome; then
// silence. Every transaction ends by the time-out tick and the report.
void FuzzedTransaction::feed()
{
    int waitingTicks = 0;
    for (const QByteArray &piece : plan.pieces()) {
        if (!outcomes.isEmpty())
            break;
        driver.feed(piece);
        fed += piece;
        tick();
        ++waitingTicks;
        // An empty piece uses up a tick without moving this mark, so it acts as a pause in the
        // reply.
        if (!piece.isEmpty())
            lastByteTick = waitingTicks;
    }
    // With a time-out of 6 this allows up to 8 silent ticks, whatever the pieces have used
    // already.
    for (int i = 0; i < plan.timeoutTicks + 2 && outcomes.isEmpty(); ++i)
        tick();
    if (outcomes.size() != 1)
        fail("a transaction must end with exactly one outcome");
}

void FuzzedTransaction::tick()
{
    driver.tick();
    checkInvariants();
}

// The fields right after `frame` in memory are where a write past its end
// would land first.
void FuzzedTransaction::checkInvariants()
{
    if (m.replyLength() < 0 || m.replyLength() > Protocol::FrameSize)
        fail("frameLength outside the frame");
    // These must be the settings in force after driver.connect(); any difference is taken for
    // overwritten memory.
    const LineSettings line = m.lineSettings();
    if (line.baudRate != 19200 || line.parity != 2 || line.portNumber != 4 || line.dataBits != 8 ||
        line.stopBits != 1)
        fail("a port field changed: something wrote past the frame");
}

void FuzzedTransaction::checkOutcome()
{
    const Outcome &outcome = outcomes.first();
    if (mustBeAccepted() && !outcome.ok())
        fail("a correct, timely reply was not reported as it should be");
    if (outcome.ok()) {
        checkAccepted();
        return;
    }
    // No poll index is -1, so the whole list is compared.
    checkUnchangedExcept(-1);
}

void FuzzedTransaction::checkAccepted()
{
    if (reportedFunction != (sent.size() > 1 ? static_cast<quint8>(sent.at(1)) : -1))
        fail("the outcome names the wrong kind of transaction");
    // Judged by the frame held at the outcome, not by `fed`, which may contain other bytes as
    // well.
    if (!replyIsValid(frameAtStatus))
        fail("an invalid reply was accepted");
    // A write's reply brings no values to store, so even a good one must leave the list as it was.
    if (!isRead) {
        checkUnchangedExcept(-1);
        return;
    }
    checkStoredRead();
    checkUnchangedExcept(index);
}

void FuzzedTransaction::checkStoredRead()
{
    // Starting from the old values means that only the list of the read's format may differ; the
    // other two must be untouched.
    Values wanted = before.at(index);
    switch (request.readFormat) {
    case ModbusRequest::Float32:
        wanted.floatBits = ReplyOracle::quads(frameAtStatus);
        break;
    case ModbusRequest::UInt32:
        wanted.quads = ReplyOracle::quads(frameAtStatus);
        break;
    default:
        wanted.registers = ReplyOracle::registers(frameAtStatus);
        break;
    }
    if (!(valuesOf(m.requestValues(index)) == wanted))
        fail("the stored values differ from the reply's");
}

void FuzzedTransaction::checkUnchangedExcept(int keep)
{
    for (int i = 0; i < m.pollListSize(); ++i) {
        if (i != keep && !(valuesOf(m.requestValues(i)) == before.at(i)))
            fail("values changed by a transaction that was not a good read of them");
    }
}

bool FuzzedTransaction::replyIsValid(const QByteArray &reply) const
{
    return isRead ? ReplyOracle::validReadReply(reply, slave, request.registerCount)
                  : ReplyOracle::validWriteReply(reply, sent);
}

// Whether a correct master must accept the bytes fed: exactly a correct
// reply, complete before the time-out tick. Any other input decides nothing.
bool FuzzedTransaction::mustBeAccepted() const
{
    // With a time-out of 6, a correct reply completed in tick 5 must be accepted, while one
    // completed in tick 6 may go either way. A time-out of 1 demands nothing, as no tick lies
    // before it.
    return lastByteTick != 0 && lastByteTick < plan.timeoutTicks && replyIsValid(fed);
}

FuzzedTransaction::Values FuzzedTransaction::valuesOf(const PollingMaster::RequestValues &r)
{
    Values v;
    v.registers = r.registerValues;
    // Floats are compared by their bits: the sentinels are NaNs, and a NaN does not equal even
    // itself.
    for (float f : r.floatValues) {
        quint32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        v.floatBits.append(bits);
    }
    v.quads = r.uintValues;
    return v;
}

void FuzzedTransaction::fail(const char *what)
{
    std::fprintf(stderr, "engine fuzzer: %s\n", what);
    std::abort();
}
