#pragma once

#include "board.h"
#include "faultdice.h"
#include "replywriter.h"
#include "stopsignal.h"

#include <chrono>
#include <cstdint>
#include <modbus/modbus.h>
#include <vector>

// The receive-act-reply loop. libmodbus frames and checks each request on
// the line and builds the reply; the reply is built into a second context
// whose socket is one end of a socket pair, so that the fault dice can spoil
// the bytes before they reach the line.
class ModbusSlave
{
public:
    ModbusSlave(modbus_t *line, Board &board, FaultDice &dice, bool verbose);
    ~ModbusSlave();
    ModbusSlave(const ModbusSlave &) = delete;
    ModbusSlave &operator=(const ModbusSlave &) = delete;

    // Serves requests until a stop is requested. Returns false if the line failed.
    bool run(const StopSignal &stop);

private:
    bool waitForRequest(const StopSignal &stop, bool &lineFailed);
    void receiveOne();
    void serve(const std::uint8_t *frame, int length);
    std::vector<std::uint8_t> buildReply(const std::uint8_t *frame, int length, int exceptionCode,
                                         bool wrongSlave);
    std::vector<std::uint8_t> takeReplyBytes();
    void skipOtherSlaveReply();
    void takeNewUnitId();
    void log(const std::string &text) const;
    static std::string hex(const std::vector<std::uint8_t> &bytes);
    double elapsedSeconds() const;

    modbus_t *line;
    modbus_t *replyCtx = nullptr;
    int replyFds[2] = {-1, -1};
    Board &board;
    FaultDice &dice;
    ReplyWriter writer;
    bool verbose;
    int unitId;
    // Requests served so far; numbers the verbose log's lines.
    unsigned long served = 0;
    std::chrono::steady_clock::time_point start;
};
