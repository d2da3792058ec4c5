#pragma once

#include <string>

// The settings of the master's end of the line, as the Connection tab sets
// them: which port, and how characters are framed on it. A link takes a copy
// as it starts; a change applies from the next openPort.
struct LineSettings
{
    int baudRate = 0;
    int parity = 0;     // 0 none, 1 odd, 2 even
    int portNumber = 0; // 1 to 4 for COM1 to COM4
    int dataBits = 0;
    int stopBits = 0;
    // A device chosen by name; when empty, portNumber names it.
    std::string portPath;
};
