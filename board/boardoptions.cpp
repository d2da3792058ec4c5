/*
 * Turns the argument vector into settings for the board, its line and its fault switches. parse()
 * splits each option into name and value and sends it down a chain: take() passes names it does
 * not know to takeLine(), which passes them to takeFault(), where a name still unknown becomes an
 * error. Rules that span several options wait for checkComplete() at the end. The first failure
 * stops the parsing with a message in error, and fields set before it keep their new values.
 */
#include "boardoptions.h"

#include <cstdlib>

// The defaults quoted in this text repeat the initial values of the fields, so both must change
// together.
const char *BoardOptions::usage()
{
    return "usage: qx57rv-board (--link PATH | --device PATH) [options]\n"
           "  --link PATH        create a pseudo-terminal and publish its port as PATH\n"
           "  --device PATH      serve on an existing serial device\n"
           "  --slave N          unit ID to answer to, 1..247 (default 1)\n"
           "  --serial N         serial number the board carries (default 231004017)\n"
           "  --baud N           baud rate (default 19200)\n"
           "  --parity N|E|O     parity (default E)\n"
           "  --stop-bits 1|2    stop bits (default 1)\n"
           "  --verbose          one line per request on stderr\n"
           "  --seed N           seed of the fault dice (default: random)\n"
           "fault switches, P = probability 0..1, @REG = only requests touching REG,\n"
           "#N, #N-M, #N- = only the N-th (to M-th, or later) of those requests:\n"
           "  --drop P[@REG]              send no reply\n"
           "  --bad-crc P[@REG]           corrupt the reply's CRC\n"
           "  --wrong-slave P[@REG]       answer from another slave address\n"
           "  --exception P[:CODE][@REG]  refuse with exception CODE (default 4)\n"
           "  --late P:MS[@REG]           answer MS milliseconds late\n"
           "  --late P:MIN-MAX[@REG]      answer MIN to MAX milliseconds late, drawn per reply\n"
           "  --split P[:GAPMS][@REG]     send the reply in pieces (default gaps 20 ms)\n"
           "  --garbage P[@REG]           send noise bytes ahead of the reply\n";
}

bool BoardOptions::parse(int argc, char **argv, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        // Splits at the first '=' only, so a path may contain more of them: --link=/tmp/a=b gives
        // the value /tmp/a=b.
        const std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
        } else if (needsValue(name)) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like, and the increment keeps the
            // loop from reading it as an option.
            value = argv[++i];
        }
        if (!take(name, value, error)) {
            return false;
        }
    }
    // With --help the choice of link or device is not demanded. A bad option still fails in the
    // loop above, even when it follows --help.
    return help || checkComplete(error);
}

// An unknown name counts as taking a value. It is therefore rejected in takeFault() after its
// value was consumed, or, as the last argument, reported as lacking one.
bool BoardOptions::needsValue(const std::string &name)
{
    return name != "--verbose" && name != "--help" && name != "-h";
}

bool BoardOptions::take(const std::string &name, const std::string &value, std::string &error)
{
    long number = 0;
    if (name == "--verbose") {
        verbose = true;
    } else if (name == "--help" || name == "-h") {
        help = true;
    } else if (name == "--slave") {
        if (!parseInt(value, 1, 247, number)) {
            error = "--slave takes 1..247";
            return false;
        }
        slave = static_cast<int>(number);
    } else if (name == "--serial") {
        if (!parseInt(value, 0, 0xFFFFFFFFL, number)) {
            error = "--serial takes an unsigned 32-bit number";
            return false;
        }
        serialNumber = static_cast<std::uint32_t>(number);
    } else if (name == "--seed") {
        if (!parseInt(value, 0, 0xFFFFFFFFL, number)) {
            error = "--seed takes an unsigned 32-bit number";
            return false;
        }
        seed = static_cast<std::uint32_t>(number);
        // Zero is a valid seed, so a separate flag has to tell whether one was given.
        seedGiven = true;
    } else {
        return takeLine(name, value, error);
    }
    return true;
}

bool BoardOptions::takeLine(const std::string &name, const std::string &value, std::string &error)
{
    long number = 0;
    if (name == "--link") {
        line.linkPath = value;
    } else if (name == "--device") {
        line.devicePath = value;
    } else if (name == "--baud") {
        if (!parseInt(value, 1, 4000000, number)) {
            error = "--baud takes a positive number";
            return false;
        }
        line.baudRate = static_cast<int>(number);
    } else if (name == "--parity") {
        if (value != "N" && value != "E" && value != "O") {
            error = "--parity takes N, E or O";
            return false;
        }
        // The test above admits single letters only, so value[0] exists and is the whole value.
        line.parity = value[0];
    } else if (name == "--stop-bits") {
        if (!parseInt(value, 1, 2, number)) {
            error = "--stop-bits takes 1 or 2";
            return false;
        }
        line.stopBits = static_cast<int>(number);
    } else {
        return takeFault(name, value, error);
    }
    return true;
}

bool BoardOptions::takeFault(const std::string &name, const std::string &value, std::string &error)
{
    using Arg = FaultSwitch::Argument;
    struct Entry
    {
        const char *name;
        FaultSwitch *fault;
        Arg rule;
    };
    // The table points into this object's own faults, so it is built on each call; a static one
    // would keep pointing at the first object that parsed. The rule says whether a part after ':'
    // is refused, optional or required.
    const Entry entries[] = {{"--drop", &faults.drop, Arg::None},
                             {"--bad-crc", &faults.badCrc, Arg::None},
                             {"--wrong-slave", &faults.wrongSlave, Arg::None},
                             {"--exception", &faults.exception, Arg::Optional},
                             {"--late", &faults.late, Arg::RequiredRange},
                             {"--split", &faults.split, Arg::Optional},
                             {"--garbage", &faults.garbage, Arg::None}};
    for (const Entry &e : entries) {
        if (name == e.name) {
            return e.fault->parse(value, e.rule, error);
        }
    }
    error = "unknown option " + name;
    return false;
}

// libmodbus can only send the standard exception codes.
bool BoardOptions::checkComplete(std::string &error) const
{
    // Equal means that both paths are empty or both are given, and either case is refused.
    if (line.linkPath.empty() == line.devicePath.empty()) {
        error = "give exactly one of --link PATH and --device PATH";
        return false;
    }
    // A negative argument passes, and FaultDice::roll() replaces it with the default code. Zero is
    // refused because FaultSet reads it as no exception.
    const int code = faults.exception.argument;
    if (code == 0 || code > MODBUS_EXCEPTION_GATEWAY_TARGET) {
        error = "--exception codes are 1..11";
        return false;
    }
    return true;
}

// strtol stops at the first character it cannot use, so end must reach the terminator: "12x" stops
// at the x and is refused. Empty text is turned away first, since it would otherwise read as 0.
// The output value may be overwritten even on failure, so callers use it only after true.
bool BoardOptions::parseInt(const std::string &text, long low, long high, long &value)
{
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}
