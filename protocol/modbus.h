#pragma once

#include "protocol/frametap.h"
#include "protocol/outcome.h"
#include "protocol/protocol.h"

#include <QString>
#include <atomic>

// The Modbus layer: the status signals and the record of the transaction
// under way.
class Modbus : public Protocol
{
    Q_OBJECT
public:
    Modbus();

    // Validates and stores the port settings, logs them and emits the
    // connection text.
    void configure(int slaveId, unsigned baudRate, unsigned parity, int portNumber,
                   unsigned dataBits, unsigned stopBits);
    // A status or message text in the red that marks failures and refusals.
    static QString redText(const QString &text)
    {
        return QStringLiteral("<font color='Red'>") + text + QStringLiteral("</font>");
    }
    // "COM4: 19200-8-E-1" from the current port settings; a device chosen
    // by name shows that name in place of "COM4".
    QString connectionText() const;
    // The port in words: "COM4 (/dev/ttyS3)" for a numbered port, or the
    // device chosen by name.
    QString portLabel(const QString &path) const;
    // Re-emitted as portStatus, queued to whoever listens.
    void portStatusChanged(int link, int error, const std::string &path) override;
    // The bus monitor lists a request once the link has written it.
    void linkAttached(bool attached) override { frameTap.setLinkAttached(attached); }
    unsigned lastSealedFrame() const override { return frameTap.lastSealed(); }
    void frameWritten(unsigned frame, bool ok, const QString &reason) override
    {
        frameTap.written(frame, ok, reason);
    }

    // Every frame and outcome, for the bus monitor while it is open. The
    // tap takes its own lock: the tick, serial and GUI threads all use it.
    FrameTap &busTap() { return frameTap; }

    // The configured board address (the Connection tab's Unit ID).
    int slaveId() const { return configuredSlave.load(); }

signals:
    void setConnectionInfo(QString s);
    void setModbusInfo(QString s);
    // The end of every transaction, typed: emitted with setModbusInfo, whose
    // words the window shows; whoever decides on a result uses this one.
    // function: the request's Modbus function code (3, 6 or 16).
    void transactionEnded(Outcome outcome, int function);
    void clearModbusInfo();
    // The outcome of opening the port changed: error 0 when it opened,
    // else its errno. May be emitted from the serial thread.
    void portStatus(int link, int error, QString path);

protected:
    // The configured board address, written by the master's thread (the
    // Connection tab's slot, configure) and read by the tick thread as it
    // builds the poll list; the address of the transaction under way is
    // transactionSlave.
    std::atomic<int> configuredSlave{0};
    // The master's name in the log; set once, in its constructor.
    QString name;
    FrameTap frameTap;
    // The transaction under way, as its frame was built: tick thread only.
    int transactionSlave = 0;
    int startAddress = 0;
    int functionCode = 0;
    int registerCount = 0;
    int singleValue = 0;
    int byteCount = 0;
    // Written by the tick thread, reset by configure() in the GUI thread.
    std::atomic<int> errorCode{0};
    // With errorCode 0: a reply came, but not one to this request (tick
    // thread only).
    bool replyMismatch = false;
};
