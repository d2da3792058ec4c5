#pragma once

#include <QStringList>
#include <QtGlobal>
#include <mutex>

// Records the tool's own debug lines (the default category and qx57rv.*,
// not the wire dump) from every thread while it lives, and passes every
// message on to the previous handler so it still shows. One at a time: it
// replaces the message handler and puts the previous one back.
class DebugLog
{
public:
    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog &) = delete;
    DebugLog &operator=(const DebugLog &) = delete;

    // A copy of the lines so far, taken under the lock.
    QStringList all() const;
    // Lines so far that start with `prefix`.
    int count(const QString &prefix) const;
    // Throws every message away from now on, for the programs (measurements,
    // the fuzzer) whose output a printed line per request would drown.
    static void silence();

    // Read directly only once the threads that log have stopped.
    QStringList lines;

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static DebugLog *active;
    QtMessageHandler previous = nullptr;
    mutable std::mutex mutex;
};
