#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair standing in for a serial line: the code under test
// opens the slave by name, the test plays the far end on the master.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isOpen() const { return master >= 0; }
    QByteArray slaveName() const { return slave; }
    // The far end's descriptor (non-blocking), for a caller that waits on it
    // itself; the pair still owns it.
    int masterFd() const { return master; }

    // Closing the master hangs the line up for whoever holds the slave.
    void closeMaster();
    bool write(const QByteArray &bytes);
    // Reads until `count` bytes have come or timeoutMs has passed.
    QByteArray read(int count, int timeoutMs);
    // Everything that arrives within windowMs.
    QByteArray readFor(int windowMs);
    // True once nobody holds the slave open any more (after it was opened).
    bool waitForSlaveClosed(int timeoutMs);

private:
    int master = -1;
    QByteArray slave;
};

// Points the symbolic link `link` at `target`, replacing any earlier link in
// one step, the way a device node reappears when an adapter is plugged in.
bool pointSymlink(const QString &link, const QByteArray &target);
