#pragma once

#include <QStringList>
#include <QtGlobal>

// Records the debug lines of the "default" category while it lives. One at
// a time: it replaces the message handler and puts the previous one back.
class DebugLog
{
public:
    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog &) = delete;
    DebugLog &operator=(const DebugLog &) = delete;

    QStringList lines;

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static DebugLog *active;
    QtMessageHandler previous = nullptr;
};
