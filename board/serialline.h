#pragma once

#include <modbus/modbus.h>
#include <string>

// The board's end of the serial line, as a libmodbus RTU context: either an
// existing serial device, or a pseudo-terminal pair whose other end is
// published as a symbolic link for the tool to open.
class SerialLine
{
public:
    struct Settings
    {
        std::string devicePath; // open this device ...
        std::string linkPath;   // ... or create a pseudo-terminal and link it here
        int baudRate = 19200;
        char parity = 'E';
        int stopBits = 1;
    };

    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    bool open(const Settings &settings, std::string &error);
    modbus_t *context() const { return ctx; }
    // The path the tool opens.
    const std::string &path() const { return publicPath; }

private:
    bool openDevice(const Settings &settings, std::string &error);
    bool openLink(const Settings &settings, std::string &error);
    bool createPseudoTerminal(std::string &error);
    bool publishLink(const std::string &linkPath, std::string &error);
    void removeLink();

    modbus_t *ctx = nullptr;
    bool connected = false; // through modbus_connect, so libmodbus closes it
    int masterFd = -1;
    int slaveFd = -1;
    std::string slaveName;
    std::string linkPath;
    std::string publicPath;
};
