/*
 * Holds the parsed command line in public fields, whose initial values serve as the defaults for
 * options not given. Call parse() first and rely on the fields only if it returns true.
 */
#pragma once

#include "faultdice.h"
#include "serialline.h"

#include <cstdint>
#include <string>

// The command line of qx57rv-board.
class BoardOptions
{
public:
    // Returns false with a message for the user on a bad command line.
    bool parse(int argc, char **argv, std::string &error);
    static const char *usage();

    SerialLine::Settings line;
    int slave = 1;
    std::uint32_t serialNumber = 231004017;
    bool verbose = false;
    // When set, parse() succeeds without a link or device, so test this before using line.
    bool help = false;
    bool seedGiven = false;
    std::uint32_t seed = 0;
    FaultDice::Switches faults;

private:
    bool take(const std::string &name, const std::string &value, std::string &error);
    bool takeLine(const std::string &name, const std::string &value, std::string &error);
    bool takeFault(const std::string &name, const std::string &value, std::string &error);
    bool checkComplete(std::string &error) const;
    static bool needsValue(const std::string &name);
    static bool parseInt(const std::string &text, long low, long high, long &value);
};
