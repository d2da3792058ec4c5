#pragma once

#include "device/boardreader.h"
#include "device/boardsettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <chrono>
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
    // Every block of a board file, read once; none on failure.
    BoardValues readAll(int timeoutMs);

private:
    void relayValues();

    ModbusMaster &master;
};
