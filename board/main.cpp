// qx57rv-board: a QX57-RV measurement board on a serial line, for the demo
// and the tests. See README.md next to this file.
#include "board.h"
#include "boardoptions.h"
#include "faultdice.h"
#include "modbusslave.h"
#include "serialline.h"
#include "stopsignal.h"

#include <iostream>
#include <random>

namespace {

// Encodes the parity letter as the number passed to the board's factory settings: 'N' gives 0, 'O'
// gives 1 and any other letter, such as 'E', gives 2.
int parityCode(char parity)
{
    return parity == 'N' ? 0 : parity == 'O' ? 1 : 2;
}

int serve(const BoardOptions &options, std::uint32_t seed)
{
    // The slave keeps the line's context and references to the board and dice, so it is declared
    // after them and destroyed first.
    StopSignal stop;
    SerialLine line;
    std::string error;
    if (!line.open(options.line, error)) {
        std::cerr << "qx57rv-board: " << error << std::endl;
        return 1;
    }
    const Board::Factory factory{options.slave, options.line.baudRate,
                                 parityCode(options.line.parity), options.line.stopBits,
                                 options.serialNumber};
    Board board(factory, seed);
    FaultDice dice(options.faults, seed);
    ModbusSlave slave(line.context(), board, dice, options.verbose);
    if (options.verbose) {
        std::cerr << "qx57rv-board: seed " << seed << std::endl;
    }
    // Printed once the line is open and the slave is set up; std::endl flushes, so a program
    // waiting on a pipe sees it at once.
    std::cout << "qx57rv-board: ready on " << line.path() << " (slave " << options.slave << ")"
              << std::endl;
    const bool ok = slave.run(stop);
    if (options.verbose) {
        std::cerr << "qx57rv-board: stopped" << std::endl;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    BoardOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::cerr << "qx57rv-board: " << error << "\n" << BoardOptions::usage();
        return 2;
    }
    if (options.help) {
        std::cout << BoardOptions::usage();
        return 0;
    }
    // Printed in verbose mode, so a run with a random seed can be repeated.
    const std::uint32_t seed = options.seedGiven ? options.seed : std::random_device()();
    // Catching here makes the stack unwind, so the line's destructor still removes its link when
    // setup throws.
    try {
        return serve(options, seed);
    } catch (const std::exception &e) {
        std::cerr << "qx57rv-board: " << e.what() << std::endl;
        return 1;
    }
}
