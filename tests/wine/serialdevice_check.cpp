// Drives the Win32 serial device under Wine against qx57rv-board on a
// pseudo-terminal that tests/wine/run_serialdevice.sh maps to COM ports.
// Plain C++ and the Win32 API: the device layer needs no Qt.
//
// serialdevice_check.exe DIR PARITY CS7 CSTOPB
//   DIR     the run's folder (Z:\...), where the script and this program
//           hand over the board: "vanish" asks for the board to go, "back"
//           says a new one is on COM1
//   PARITY, CS7, CSTOPB  1 when the pseudo-terminal takes that framing
//           (the script asks stty), 0 when it refuses it
#include "protocol/crc16.h"
#include "protocol/win32serialdevice.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int failures = 0;
std::string runDir;
bool takesParity = false;
bool takesSevenBits = false;
bool takesTwoStopBits = false;

// A call that blocks is a fault of the device (its read time-outs), not a
// slow machine: the limit is far above anything a loaded machine needs, and
// running into it ends the run with the step it was in.
std::atomic<ULONGLONG> watchdogDeadline{0};
std::atomic<const char *> watchdogStep{""};
const ULONGLONG BlockedLimitMs = 30000;

DWORD WINAPI watchdog(void *)
{
    for (;;) {
        Sleep(100);
        const ULONGLONG deadline = watchdogDeadline;
        if (deadline != 0 && GetTickCount64() > deadline) {
            std::printf("FAIL %s: not done after %llu s (a read that blocks, or a lost port never "
                        "reported)\n",
                        watchdogStep.load(), BlockedLimitMs / 1000);
            std::fflush(stdout);
            ExitProcess(3);
        }
    }
}

void guard(const char *step)
{
    watchdogStep = step;
    watchdogDeadline = GetTickCount64() + BlockedLimitMs;
}

void unguard()
{
    watchdogDeadline = 0;
}

void check(bool ok, const std::string &what)
{
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

SerialSettings onPort(int number)
{
    SerialSettings s;
    s.portNumber = number;
    s.baudRate = 19200;
    return s;
}

SerialSettings onPath(const std::string &path)
{
    SerialSettings s = onPort(0);
    s.devicePath = path;
    return s;
}

std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> frame)
{
    const std::uint16_t crc = crc16(frame.data(), static_cast<std::uint16_t>(frame.size()));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xff));
    return frame;
}

// Reads register 0 of `slave`; fills `reply` with what came until the whole
// reply (7 bytes) or `reads` empty reads in a row.
bool readRegister(SerialDevice &device, std::uint8_t slave, std::vector<std::uint8_t> &reply,
                  int reads)
{
    reply.clear();
    const std::vector<std::uint8_t> request = withCrc({slave, 0x03, 0x00, 0x00, 0x00, 0x01});
    device.discardInput();
    if (!device.write(request.data(), static_cast<int>(request.size())))
        return false;
    int empty = 0;
    guard("reading a reply");
    while (reply.size() < 7 && empty < reads) {
        std::uint8_t buffer[64];
        const int n = device.read(buffer, sizeof buffer);
        if (n < 0)
            break;
        empty = n == 0 ? empty + 1 : 0;
        reply.insert(reply.end(), buffer, buffer + n);
    }
    unguard();
    return true;
}

bool isRegisterReply(const std::vector<std::uint8_t> &reply, std::uint8_t slave)
{
    return reply.size() == 7 && reply[0] == slave && reply[1] == 0x03 && reply[2] == 2 &&
           withCrc({reply.begin(), reply.begin() + 5}) == reply;
}

// Enough empty reads for a reply at 19200 baud behind the board's 1.8 ms
// reply delay on a loaded machine; each waits about 1 ms.
const int ReplyReads = 5000;

void exchangesWithTheBoard(const SerialSettings &settings, const std::string &name)
{
    Win32SerialDevice device(settings);
    guard("opening");
    const SerialOpenResult opened = device.open();
    unguard();
    check(opened.opened && opened.error == 0, name + ": opens");
    check(opened.timeoutsSet && opened.lineSet, name + ": takes time-outs and line settings");
    std::vector<std::uint8_t> reply;
    const bool answered = readRegister(device, 1, reply, ReplyReads) && isRegisterReply(reply, 1);
    check(answered,
          name + ": the board answers a read (" + std::to_string(reply.size()) + " bytes)");
    device.close();
    check(!device.isOpen(), name + ": closes");
}

void opensEveryComPortAndAPath()
{
    for (int n = 1; n <= 4; ++n)
        exchangesWithTheBoard(onPort(n), "COM" + std::to_string(n));
    exchangesWithTheBoard(onPath("COM7"), "path COM7");
    exchangesWithTheBoard(onPath("\\\\.\\COM7"), "path \\\\.\\COM7");

    Win32SerialDevice unmapped(onPath("COM9"));
    const SerialOpenResult missing = unmapped.open();
    check(!missing.opened && missing.error == ENOENT && missing.path == "COM9",
          "an unmapped COM9 is reported missing (error " + std::to_string(missing.error) + ")");
    Win32SerialDevice beyond(onPort(5));
    const SerialOpenResult none = beyond.open();
    check(!none.opened && none.error == ENOENT, "port number 5 names no port");
}

struct LineCase
{
    const char *name;
    int baudRate;
    int parity;
    int dataBits;
    int stopBits;
    bool carried; // whether the pseudo-terminal can take it
};

// Wine applies a DCB through tcsetattr: what the line cannot carry must be
// reported as not set, never passed over.
void appliesEachLineSetting()
{
    const LineCase cases[] = {
        {"9600 8N1", 9600, 0, 8, 1, true},
        {"19200 8N1", 19200, 0, 8, 1, true},
        {"38400 8N1", 38400, 0, 8, 1, true},
        {"57600 8N1", 57600, 0, 8, 1, true},
        {"115200 8N1", 115200, 0, 8, 1, true},
        {"19200 8N2", 19200, 0, 8, 2, takesTwoStopBits},
        {"19200 8O1", 19200, 1, 8, 1, takesParity},
        {"19200 8E1", 19200, 2, 8, 1, takesParity},
        {"19200 7N1", 19200, 0, 7, 1, takesSevenBits},
    };
    for (const LineCase &c : cases) {
        SerialSettings s = onPort(1);
        s.baudRate = c.baudRate;
        s.parity = c.parity;
        s.dataBits = c.dataBits;
        s.stopBits = c.stopBits;
        Win32SerialDevice device(s);
        const SerialOpenResult opened = device.open();
        check(opened.opened && opened.timeoutsSet, std::string(c.name) + ": opens");
        check(opened.lineSet == c.carried,
              std::string(c.name) +
                  (c.carried ? ": applied" : ": refused, as the line refuses it"));
    }
}

void aSilentLineReturnsEmptyReads()
{
    Win32SerialDevice device(onPort(1));
    check(device.open().opened, "silent line: opens");
    // No board has address 99: nothing comes back, and every read must still
    // return, with nothing, not block.
    std::vector<std::uint8_t> reply;
    const bool silent = readRegister(device, 99, reply, 300) && reply.empty();
    check(silent,
          "silent line: 300 reads return empty (" + std::to_string(reply.size()) + " bytes)");
    check(!device.hungUp() && device.isOpen(), "silent line: the port is still there");
    // The line is still usable after the silence.
    check(readRegister(device, 1, reply, ReplyReads) && isRegisterReply(reply, 1),
          "silent line: the board answers afterwards");
}

bool waitForFile(const char *name)
{
    const std::string path = runDir + "\\" + name;
    guard("waiting for the script");
    while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        Sleep(20);
    unguard();
    return true;
}

void touch(const char *name)
{
    const std::string path = runDir + "\\" + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

// The board goes away while a read waits, as an adapter pulled: the read
// fails and the device says it hung up; after close() a new board behind the
// same COM port opens and answers.
void thePortVanishesMidReadAndComesBack()
{
    Win32SerialDevice device(onPort(1));
    check(device.open().opened, "vanish: opens");
    std::vector<std::uint8_t> reply;
    check(readRegister(device, 1, reply, ReplyReads) && isRegisterReply(reply, 1),
          "vanish: the board answers first");
    touch("vanish");
    guard("reading while the board goes");
    int result = 0;
    while (result >= 0) {
        std::uint8_t buffer[64];
        result = device.read(buffer, sizeof buffer);
    }
    unguard();
    check(result == -1 && device.hungUp(), "vanish: the read fails and the port has hung up");
    device.close();
    check(!device.isOpen() && !device.hungUp(), "vanish: closes");
    waitForFile("back");
    guard("opening again");
    const SerialOpenResult again = device.open();
    unguard();
    check(again.opened && again.lineSet, "vanish: opens again on the new board");
    check(readRegister(device, 1, reply, ReplyReads) && isRegisterReply(reply, 1),
          "vanish: the new board answers");
}

// A closed port's read waits for wake() instead of spinning, and fails.
void aClosedPortWaitsForWake()
{
    Win32SerialDevice device(onPort(1));
    SerialWaitCounts counts;
    device.countWaitsIn(&counts);
    std::uint8_t buffer[8];
    device.wake();
    guard("reading a closed port");
    const int n = device.read(buffer, sizeof buffer);
    unguard();
    check(n == -1 && counts.begun.load() == 1 && counts.woken.load() == 1,
          "a closed port's read fails after its wake-up");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: serialdevice_check DIR PARITY CS7 CSTOPB\n");
        return 2;
    }
    runDir = argv[1];
    takesParity = std::atoi(argv[2]) != 0;
    takesSevenBits = std::atoi(argv[3]) != 0;
    takesTwoStopBits = std::atoi(argv[4]) != 0;
    CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr);

    opensEveryComPortAndAPath();
    appliesEachLineSetting();
    aSilentLineReturnsEmptyReads();
    aClosedPortWaitsForWake();
    thePortVanishesMidReadAndComesBack();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
