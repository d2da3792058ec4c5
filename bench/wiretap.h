#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>
#include <mutex>
#include <thread>

class PtyPair;

// A pass-through logger on the serial line: the tool opens a pseudo-terminal
// of the tap's own, the tap opens the board's link, and every chunk of bytes
// that goes either way is forwarded at once and recorded with the time it
// was read. The tap adds a few microseconds, far below one tick.
class WireTap
{
public:
    struct Chunk
    {
        qint64 ns = 0;       // monotonic time the tap passed the chunk on
        bool toBoard = true; // written by the tool (a request) or by the board
        QByteArray bytes;
        qint64 readNs = 0; // when the tap read it: ns, unless the line is emulated
    };

    WireTap();
    ~WireTap();
    WireTap(const WireTap &) = delete;
    WireTap &operator=(const WireTap &) = delete;

    // Makes the tap a line at this rate: a chunk is passed on (and recorded)
    // once its bytes would have crossed the line, 11 bits a character, and
    // a chunk waits for the line while another is on it. A pseudo-terminal
    // alone carries any number of bytes at once. Set before start().
    void emulateLine(unsigned baudRate)
    {
        characterNs = baudRate > 0 ? 11 * 1000000000LL / baudRate : 0;
    }

    // Opens the board's end at boardLink and publishes the tool's end as a
    // symbolic link at toolLink.
    bool start(const QString &boardLink, const QString &toolLink, QString *error);
    void stop();
    // The chunks recorded so far, in the order they were read.
    QVector<Chunk> chunks() const;
    // The same, handed over and forgotten, for runs too long to keep them.
    QVector<Chunk> takeChunks();
    // Monotonic clock in nanoseconds, the one the chunks carry.
    static qint64 nowNs();

private:
    bool openToolSide(const QString &toolLink, QString *error);
    bool openBoardSide(const QString &boardLink, QString *error);
    void run();
    bool forward(int from, int to, bool toBoard);
    void closeAll();

    // The tool's side of the tap: the tool opens the slave, the tap plays
    // the far end on the master.
    std::unique_ptr<PtyPair> tool;
    int toolMaster = -1; // tool's master, owned by `tool`
    int toolSlave = -1;  // held open so that the tool closing its port is no hang-up
    int boardFd = -1;
    int stopPipe[2] = {-1, -1};
    std::thread worker;
    mutable std::mutex lock;
    qint64 characterNs = 0;
    qint64 lineFreeNs = 0; // tap thread only
    QVector<Chunk> log;
};
