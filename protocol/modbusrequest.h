#pragma once

#include <QList>
#include <QObject>
#include <atomic>

// One transaction with the board: a read of a register block, a single
// register write or a block write, with its values. Fields are read and
// written directly by the engine and the device layer under the master's
// requestLock.
class ModbusRequest : public QObject
{
    Q_OBJECT
public:
    ~ModbusRequest() override;
    // Requests alive in the process: a master that builds a list for every
    // Connect must free the lists it no longer uses.
    static int liveCount() { return live.load(); }

    enum RequestType {
        ReadHoldingRegisters = 0,
        WriteSingleRegister = 1,
        WriteMultipleRegisters = 2
    };
    enum ValueFormat { Registers16 = 0, Float32 = 1, UInt32 = 2 };

    // Function-16 write: not pending, sent only once marked.
    ModbusRequest(int requestType, int slaveId, int startAddress, int writeFormat, int tabIndex);
    // Function-6 write: not pending, sent only once marked.
    ModbusRequest(int requestType, int slaveId, int startAddress, int tabIndex);
    // Function-3 read: always pending; the three lists are sized once here
    // and replies overwrite entries in place.
    ModbusRequest(int requestType, int slaveId, int startAddress, unsigned registerCount,
                  int readFormat, int tabIndex);

    // Registers a function-16 write of this request carries, from the list
    // named by writeFormat.
    int writeRegisterCount() const;

    int tabIndex = 0;
    bool pending = false;
    bool onDemand = false;
    int requestType = 0;
    int slaveId = 0;
    int startAddress = 0;
    unsigned registerCount = 0;
    int value = 0;
    int writeFormat = 0;
    int readFormat = 0;
    QList<float> floatValues;
    QList<int> registerValues;
    QList<quint32> uintValues;
    // A reply has been stored since the request was built: until then its
    // values are the zeros it started with, not the board's.
    bool answered = false;
    // The master's passNumber when the last reply was stored: values read
    // in different passes, with a gap between them, are no sample of one
    // moment.
    unsigned answeredPass = 0;

private:
    static std::atomic<int> live;
};
