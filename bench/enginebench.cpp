// qx57rv-enginebench: the engine's cost per tick, per frame and per reply,
// and crc16 throughput (Google Benchmark). See README.md.
#include "benchprogram.h"
#include "device/modbusmaster.h"
#include "protocol/crc16.h"
#include "runloop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr double tickSeconds = FSM::TickMicroseconds / 1e6;
// 19200 baud, 11 bits per character (start, 8 data, parity, stop).
constexpr double lineBytesPerSecond = 19200.0 / 11.0;

// Adds the cost of one iteration as a share of the tick period ("of_tick").
void shareOfTick(benchmark::State &state)
{
    state.counters["of_tick"] = benchmark::Counter(
        tickSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The 53-byte reply to the read of the 24 current registers: slave 1,
// function 3, 48 data bytes (twelve floats), CRC.
std::vector<std::uint8_t> currentsReply()
{
    std::vector<std::uint8_t> f = {1, 3, 48};
    for (int i = 0; i < 12; ++i) {
        const float amps = 1.5f + 0.75f * i;
        quint32 bits;
        std::memcpy(&bits, &amps, sizeof bits);
        for (int shift = 24; shift >= 0; shift -= 8)
            f.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    const std::uint16_t crc = crc16(f.data(), static_cast<std::uint16_t>(f.size()));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return f;
}

// The board's master with its engine opened up for the bench alone: each
// state's handler is timed on its own, set up as the engine would have left
// it, without the ticks around it.
class BenchMaster : public ModbusMaster
{
public:
    void setConnected() { connected = true; }
    void setTab(int tab) { currentTab = tab; }
    void setPollIndex(int index) { pollIndex = index; }
    void setScanCountdown(int ticks) { scanCountdown = ticks; }
    void setTimeoutCountdown(int ticks) { timeoutCountdown = ticks; }
    void clearRequest() { currentRequest = nullptr; }
    void clearErrorCode() { errorCode = 0; }
    void markCurrentPending() { currentRequest->pending = true; }
    void clearFrame() { frameLength = 0; }
    void clearTxQueue() { txQueue.clear(); }
    // The reply handed over by the serial thread, without the cost of its
    // lock.
    void putReplyInQueue(const std::vector<std::uint8_t> &reply)
    {
        std::memcpy(rxQueue.data, reply.data(), reply.size());
        rxQueue.head = 0;
        rxQueue.tail = static_cast<std::uint8_t>(reply.size());
    }
    // Makes the state current without its onEnter(), as a tick finds it.
    FSMState *enter(StateId id)
    {
        currentState = states[id];
        return currentState;
    }
    FSMState *state(StateId id) { return states[id]; }
    void putReplyInFrame(const std::vector<std::uint8_t> &reply)
    {
        std::memcpy(frame, reply.data(), reply.size());
        frameLength = static_cast<int>(reply.size());
        exceptionReply = false;
    }
};

// A connected master on the Measurement tab whose transaction under way is
// the read of the currents, as after idle sent it.
void prepareCurrentsRead(BenchMaster &m)
{
    m.setConnected();
    m.setTab(ModbusMaster::MeasurementTab);
    m.takeRequest(ModbusMaster::CurrentsRead);
    m.buildReadRequest();
    m.clearTxQueue();
}

void crc16Throughput(benchmark::State &state)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc16(data.data(), static_cast<std::uint16_t>(data.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    // Throughput as a multiple of what the serial line carries at 19200 baud.
    state.counters["x_line"] = benchmark::Counter(double(state.range(0)) / lineBytesPerSecond,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(crc16Throughput)->Arg(8)->Arg(53)->Arg(256);

void idleTickCountingDown(benchmark::State &state)
{
    BenchMaster m;
    m.setConnected();
    m.setPollIndex(ModbusMaster::CurrentsRead);
    FSMState *idle = m.state(PollingMaster::Idle);
    idle->onEnter();
    m.setScanCountdown(INT_MAX);
    for (auto _ : state)
        idle->process();
    shareOfTick(state);
}
BENCHMARK(idleTickCountingDown);

void idleTickSkippingEntry(benchmark::State &state)
{
    BenchMaster m;
    m.setConnected();
    m.clearRequest();
    FSMState *idle = m.state(PollingMaster::Idle);
    for (auto _ : state) {
        m.setPollIndex(ModbusMaster::CommWrite);
        idle->process();
    }
    shareOfTick(state);
}
BENCHMARK(idleTickSkippingEntry);

void idleEntryChoosingRequest(benchmark::State &state)
{
    BenchMaster m;
    FSMState *idle = m.state(PollingMaster::Idle);
    for (auto _ : state) {
        m.setPollIndex(ModbusMaster::CurrentsRead);
        idle->onEnter();
    }
    shareOfTick(state);
}
BENCHMARK(idleEntryChoosingRequest);

// The idle tick whose countdown has run out: builds the frame and changes to
// the waiting state.
void idleTickSending(benchmark::State &state)
{
    BenchMaster m;
    m.setConnected();
    m.takeRequest(ModbusMaster::CurrentsRead);
    for (auto _ : state) {
        FSMState *idle = m.enter(PollingMaster::Idle);
        m.setScanCountdown(0);
        idle->process();
    }
    shareOfTick(state);
}
BENCHMARK(idleTickSending);

void buildReadFrame(benchmark::State &state)
{
    BenchMaster m;
    m.takeRequest(ModbusMaster::CurrentsRead);
    for (auto _ : state)
        m.buildReadRequest();
    shareOfTick(state);
}
BENCHMARK(buildReadFrame);

void buildBlockWriteFrameOf12Floats(benchmark::State &state)
{
    BenchMaster m;
    PollingMaster::RequestValues values = m.requestValues(ModbusMaster::CurrentConstantsWrite);
    values.floatValues = m.staged().currentReferences;
    m.stageValues(ModbusMaster::CurrentConstantsWrite, values);
    m.takeRequest(ModbusMaster::CurrentConstantsWrite);
    for (auto _ : state) {
        m.markCurrentPending();
        m.buildWriteMultipleRequest();
    }
    shareOfTick(state);
}
BENCHMARK(buildBlockWriteFrameOf12Floats);

void waitingTickTaking53Bytes(benchmark::State &state)
{
    BenchMaster m;
    prepareCurrentsRead(m);
    const std::vector<std::uint8_t> reply = currentsReply();
    for (auto _ : state) {
        m.putReplyInQueue(reply);
        m.clearFrame();
        m.setTimeoutCountdown(100);
        m.enter(PollingMaster::WaitingForReply)->process();
    }
    shareOfTick(state);
}
BENCHMARK(waitingTickTaking53Bytes);

void waitingTickWithNothingCome(benchmark::State &state)
{
    BenchMaster m;
    prepareCurrentsRead(m);
    m.setTimeoutCountdown(INT_MAX);
    FSMState *waiting = m.state(PollingMaster::WaitingForReply);
    for (auto _ : state)
        waiting->process();
    shareOfTick(state);
}
BENCHMARK(waitingTickWithNothingCome);

// Validation, storing twelve floats, decoding into the Measurement page's
// four lists and the status text.
void replyTickValidatingAndDecoding53Bytes(benchmark::State &state)
{
    BenchMaster m;
    prepareCurrentsRead(m);
    m.putReplyInFrame(currentsReply());
    FSMState *reply = m.state(PollingMaster::ProcessingReply);
    for (auto _ : state) {
        m.setPollIndex(ModbusMaster::CurrentsRead);
        reply->process();
    }
    shareOfTick(state);
}
BENCHMARK(replyTickValidatingAndDecoding53Bytes);

void replyTickFindingBadCrc(benchmark::State &state)
{
    BenchMaster m;
    prepareCurrentsRead(m);
    std::vector<std::uint8_t> reply = currentsReply();
    reply.back() ^= 0xFF;
    m.putReplyInFrame(reply);
    for (auto _ : state)
        m.enter(PollingMaster::ProcessingReply)->process();
    shareOfTick(state);
}
BENCHMARK(replyTickFindingBadCrc);

// The Measurement tab's four reads answered in the pass under way, as on a
// connected board: an unanswered read is skipped, and the decoder would
// measure nothing.
void decodeReplyAlone(benchmark::State &state)
{
    BenchMaster m;
    m.setConnected();
    m.setTab(ModbusMaster::MeasurementTab);
    for (int index : {ModbusMaster::CurrentsRead, ModbusMaster::PowersRead,
                      ModbusMaster::DigitalInputsRead, ModbusMaster::FrequencyRead}) {
        PollingMaster::RequestValues reply = m.requestValues(index);
        reply.floatValues = QVector<float>(int(reply.registerCount / 2), 1.25f).toList();
        reply.registerValues = QVector<int>(int(reply.registerCount), 7).toList();
        m.injectReply(index, reply);
    }
    m.takeRequest(ModbusMaster::FrequencyRead);
    for (auto _ : state)
        m.decodeReply();
    shareOfTick(state);
}
BENCHMARK(decodeReplyAlone);

// Reports a time-out and enters idle, which clears the frame and chooses
// the next request.
void errorTick(benchmark::State &state)
{
    BenchMaster m;
    prepareCurrentsRead(m);
    for (auto _ : state) {
        m.clearErrorCode();
        m.setPollIndex(ModbusMaster::RunningModeRead);
        m.enter(PollingMaster::ProcessingError)->process();
    }
    shareOfTick(state);
}
BENCHMARK(errorTick);

} // namespace

// Targets: one call of any engine step costs under 1% of the tick period,
// so the tick thread stays idle nearly all the time; crc16 keeps up with
// the line many times over.
constexpr double ofTickTarget = 0.01;
constexpr double lineMultipleTarget = 1.0;

// The console output as without it, noting whether each run met its target.
class TargetReporter : public benchmark::ConsoleReporter
{
public:
    TargetReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            met = met && !run.error_occurred;
            const auto ofTick = run.counters.find("of_tick");
            if (ofTick != run.counters.end())
                met = met && ofTick->second.value < ofTickTarget;
            const auto xLine = run.counters.find("x_line");
            if (xLine != run.counters.end())
                met = met && xLine->second.value > lineMultipleTarget;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool met = true;
};

// Google Benchmark takes its own options (--benchmark_repetitions=3) out of
// the command line first; the shared ones are left. Exit status 1 on an
// option neither knows, 3 when a figure missed its target.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    BenchProgram program(QStringLiteral("qx57rv-enginebench"), QStringLiteral("enginebench"), 0);
    program.parse(app);
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    return program.verdict(reporter.met, 3);
}
