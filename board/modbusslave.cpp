#include "modbusslave.h"

#include <cerrno>
#include <iostream>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a reply from another slave on a shared bus may take to come
// after the request the board ignored.
constexpr std::uint32_t otherSlaveReplyUs = 50000;

int wrongAddress(int slave)
{
    return slave % 247 + 1;
}

} // namespace

ModbusSlave::ModbusSlave(modbus_t *line, Board &board, FaultDice &dice, bool verbose)
    : line(line), board(board), dice(dice), writer(modbus_get_socket(line)), verbose(verbose),
      unitId(board.registers().u16(RegisterMap::unitId)), start(std::chrono::steady_clock::now())
{
    // Datagrams keep each reply in one piece on the way back to us.
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, replyFds) != 0) {
        throw std::runtime_error("cannot create the reply socket pair");
    }
    replyCtx = modbus_new_rtu("reply", 19200, 'N', 8, 1);
    if (replyCtx == nullptr || modbus_set_socket(replyCtx, replyFds[0]) != 0) {
        throw std::runtime_error("cannot create the reply context");
    }
    modbus_set_slave(line, unitId);
    modbus_set_response_timeout(line, 0, otherSlaveReplyUs);
}

ModbusSlave::~ModbusSlave()
{
    if (replyCtx != nullptr) {
        modbus_free(replyCtx);
    }
    close(replyFds[0]);
    close(replyFds[1]);
}

bool ModbusSlave::run(const StopSignal &stop)
{
    bool lineFailed = false;
    while (waitForRequest(stop, lineFailed)) {
        receiveOne();
    }
    return !lineFailed;
}

bool ModbusSlave::waitForRequest(const StopSignal &stop, bool &lineFailed)
{
    pollfd fds[2] = {{modbus_get_socket(line), POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    while (!stop.requested()) {
        const int rc = poll(fds, 2, -1);
        if (rc < 0 && errno != EINTR) {
            lineFailed = true;
            return false;
        }
        if (rc > 0 && (fds[0].revents & (POLLERR | POLLNVAL))) {
            log("the line failed");
            lineFailed = true;
            return false;
        }
        if (rc > 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
            return !stop.requested();
        }
    }
    return false;
}

void ModbusSlave::receiveOne()
{
    std::uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH];
    const int length = modbus_receive(line, frame);
    if (length > 0) {
        serve(frame, length);
    } else if (length == 0) {
        log("request for another slave ignored");
        skipOtherSlaveReply();
    } else {
        log(std::string("receive error: ") + modbus_strerror(errno));
        modbus_flush(line);
    }
}

// Faults strike before the board acts: a board that answers with an
// exception did not carry out the request.
void ModbusSlave::serve(const std::uint8_t *frame, int length)
{
    const BoardRequest request = BoardRequest::fromFrame(frame, length);
    const double now = elapsedSeconds();
    board.refresh(now);
    const FaultSet faults = request.isBroadcast() ? FaultSet() : dice.roll(request);
    int exception = faults.exceptionCode;
    if (exception == 0) {
        exception = board.check(request);
    }
    if (exception != 0 && request.isWrite()) {
        board.afterRefusal();
    }
    const auto reply = buildReply(frame, length, exception, faults.wrongSlave);
    if (exception == 0 && request.isWrite()) {
        board.afterWrite(request, now);
    }
    std::vector<std::uint8_t> sent;
    if (!request.isBroadcast()) {
        sent = writer.send(reply, faults, board.delayBeforeUs());
    }
    // Numbered, and with the bytes as they went out, so that a reader of
    // the line can tell which request each reply it saw belongs to.
    log("#" + std::to_string(++served) + " " + request.describe() + ": " +
        (exception ? "exception " + std::to_string(exception) : "ok") +
        (faults.any() ? "; faults: " + faults.describe() : "") + "; sent " +
        (sent.empty() ? "nothing" : hex(sent)));
    takeNewUnitId();
}

std::vector<std::uint8_t> ModbusSlave::buildReply(const std::uint8_t *frame, int length,
                                                  int exceptionCode, bool wrongSlave)
{
    std::vector<std::uint8_t> request(frame, frame + length);
    if (wrongSlave) {
        request[0] = static_cast<std::uint8_t>(wrongAddress(request[0]));
    }
    const int rc =
        exceptionCode != 0
            ? modbus_reply_exception(replyCtx, request.data(), static_cast<unsigned>(exceptionCode))
            : modbus_reply(replyCtx, request.data(), length, board.registers().mapping());
    return rc > 0 ? takeReplyBytes() : std::vector<std::uint8_t>();
}

std::vector<std::uint8_t> ModbusSlave::takeReplyBytes()
{
    std::vector<std::uint8_t> bytes(MODBUS_RTU_MAX_ADU_LENGTH);
    const ssize_t n = recv(replyFds[1], bytes.data(), bytes.size(), MSG_DONTWAIT);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

// libmodbus expects the addressed slave to answer on the shared bus and
// wants to read that answer before the next request. It waits no longer than
// the line's short response time-out; on a point-to-point line nothing comes.
void ModbusSlave::skipOtherSlaveReply()
{
    std::uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH];
    modbus_receive(line, frame);
}

void ModbusSlave::takeNewUnitId()
{
    const int id = board.takeNewUnitId();
    if (id != 0 && id != unitId) {
        unitId = id;
        modbus_set_slave(line, unitId);
        log("now answering as slave " + std::to_string(unitId));
    }
}

void ModbusSlave::log(const std::string &text) const
{
    if (verbose) {
        std::cerr << "qx57rv-board: " << text << std::endl;
    }
}

std::string ModbusSlave::hex(const std::vector<std::uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

double ModbusSlave::elapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
