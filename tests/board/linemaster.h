#pragma once

#include <QString>

#include <cstdint>
#include <modbus/modbus.h>
#include <vector>

// An independent Modbus RTU master (libmodbus) on the board's link. Every
// request returns 0 on success or the errno libmodbus reported.
class LineMaster
{
public:
    explicit LineMaster(const QString &port, int slave = 1);
    ~LineMaster();
    LineMaster(const LineMaster &) = delete;
    LineMaster &operator=(const LineMaster &) = delete;

    bool isOpen() const { return open; }
    void setSlave(int slave);
    void setTimeoutMs(int ms);

    int read(int address, int count, std::vector<std::uint16_t> &values);
    int readInputRegisters(int address, int count);
    int write(int address, std::uint16_t value);
    int write(int address, const std::vector<std::uint16_t> &values);
    // The register at address, or -1 if the read failed.
    int readOne(int address);
    // The float in two registers, high word first; NaN if the read failed.
    float readFloat(int address);
    int writeFloat(int address, float value);

    static std::vector<std::uint16_t> floatWords(float value);

private:
    int result(int rc);

    modbus_t *ctx = nullptr;
    bool open = false;
};
