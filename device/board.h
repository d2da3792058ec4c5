#pragma once

#include "device/boardmap.h"
#include "device/boardreader.h"
#include "device/boardsettings.h"
#include "protocol/outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <chrono>
#include <functional>
#include <memory>

class ModbusMaster;

// The face of the connected board for every client that is not a page: the
// command line, the board finder, the restorer. It says which line and
// address to use and how the engine paces its requests, reads blocks once,
// and gives their values as numbers; nobody outside the device layer takes
// the master's lock or reads its poll list. The pages keep the master's
// own slots and signals.
class Board : public QObject
{
    Q_OBJECT
public:
    // The line and address a connection uses.
    struct Line
    {
        int slave = 1;
        unsigned baudRate = 19200;
        QString parity = QStringLiteral("Even");
    };
    // How the engine paces requests while nobody watches values change: no
    // tab is polled (only the running-mode flag, and what is asked for),
    // each request goes out as soon as the line's silence allows.
    struct Pace
    {
        std::chrono::microseconds tick{1000};
        unsigned long scanUs = 0;
        unsigned long responseTimeoutUs = 500000;
        std::chrono::microseconds extraSilence{0};
    };
    // Where a connection stands, to tell whether the line changed under an
    // operation: another Connect, or the port opened again.
    struct Epoch
    {
        unsigned connection = 0;
        unsigned portOpenings = 0;
        bool operator==(const Epoch &o) const
        {
            return connection == o.connection && portOpenings == o.portOpenings;
        }
        bool operator!=(const Epoch &o) const { return !(*this == o); }
    };

    // Parent-less for a Board on the stack or for a moment; the window's
    // lives as long as the window.
    explicit Board(ModbusMaster &master, QObject *parent = nullptr);

    // "COMn" for the numbered ports, otherwise a device path.
    void usePort(const QString &port);
    Pace pace() const;
    void setPace(const Pace &pace);
    // Counts from the next Connect.
    void setResponseTimeout(unsigned long microseconds);
    // Closes any connection and opens one with this line; the port's
    // outcome comes as the master's portOpened or portStatus.
    void connectWith(const Line &line);
    void disconnect();
    bool isConnected() const;
    Epoch epoch() const;

    // Reads these blocks (poll indexes of reads) once, whatever the pace.
    BoardReader::Outcome readOnce(const QList<int> &readIndexes, int timeoutMs);
    // Whether the read at this poll index has an answer on this connection.
    bool answered(int readIndex) const;
    // The engine's count of passes and of time-outs in the pass under way.
    struct PassCounts
    {
        unsigned passes = 0;
        int timeouts = 0;
    };
    PassCounts passCounts() const;

    // The last values read, as numbers.
    QVector<double> measurement() const;
    quint32 serialNumber() const;
    quint32 configurationCode() const;
    int runningModeFlag() const;

    // Typed writes and commands, each waiting in the caller's thread until
    // the board answered every write of it. Refused, with nothing sent,
    // while not connected, while the board behind a reopened port has not
    // been read, or when a value does not fit its register. Otherwise queued
    // ahead of the poll cycle, whatever tab is shown; on a failed write, a
    // changed connection (PortGone) or when the wait runs out (Timeout), what
    // of it has not gone out yet is taken back, so nothing of it reaches
    // this board or another one on the same port later. The board's and the
    // engine's failures name their register (Outcome::address); the
    // operation's own stops name none.
    void setOperationTimeout(int milliseconds) { operationTimeoutMs = milliseconds; }
    Outcome save(const Sensitivities &sensitivities);
    Outcome save(const VscrCodes &codes);
    Outcome save(const Configuration &configuration);
    Outcome save(const CommSettings &settings);
    Outcome save(const Counters &counters);
    Outcome save(const RollValues &rollValues);
    Outcome save(const CounterModes &modes);
    // Inside its unlock / lock sequence: three writes.
    Outcome save(const Registration &registration);
    Outcome run(BoardCommand command);
    // A reference the board cannot compute a coefficient from is refused.
    Outcome calibrate(const Reference &reference);

    // Every setting a session on the line changes (tab, pace, time-out,
    // address, line, port), given back when it ends: after a search the
    // next Connect must reach the board the Connection tab names, not the
    // last address tried; on a shared bus that is another board.
    class Session
    {
    public:
        explicit Session(Board &board);
        ~Session();
        Session(const Session &) = delete;
        Session &operator=(const Session &) = delete;

    private:
        struct Saved;
        Board &board;
        std::unique_ptr<Saved> saved;
    };

    // Typed values. Each is relayed in the master's thread as the master
    // decodes it, so nothing of a connection closed meanwhile arrives.
signals:
    // Every measured value in MeasurementChannels order, once per pass in
    // which all of them were read.
    void measured(QVector<double> values);
    // A read of the block has been answered; the numbers it holds.
    void configurationRead(Configuration values);
    void commSettingsRead(CommSettings values);
    void registrationRead(Registration values);
    void sensitivitiesRead(Sensitivities values);
    void vscrCodesRead(VscrCodes values);

public:
    // Every block of a board file, read whole (again, up to
    // BoardReader::WholeReadTries, when a read missed a block); none on
    // failure.
    BoardValues readAll(int timeoutMs);
    // The same, keeping the values of the blocks that were answered when
    // not every one was; `complete` tells which.
    BoardValues readAllAnswered(int timeoutMs, bool *complete);

private:
    Outcome saveBlock(BoardMap::Block block, const QList<int> &registers);
    // Queues `writes` writes through `queue` (under requestLock, with the
    // operation's ticket) and waits for their answers.
    Outcome perform(int writes, const std::function<void(quint64 ticket)> &queue);
    static int closingAnswer(int writes, const QList<Outcome> &answers);
    void relayValues();

    ModbusMaster &master;
    int operationTimeoutMs = 5000;
};
