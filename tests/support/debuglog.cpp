#include "support/debuglog.h"

#include <cstring>

DebugLog *DebugLog::active = nullptr;

DebugLog::DebugLog()
{
    active = this;
    previous = qInstallMessageHandler(&DebugLog::record);
}

DebugLog::~DebugLog()
{
    qInstallMessageHandler(previous);
    active = nullptr;
}

void DebugLog::record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The tool's own lines: the default category and the qx57rv.* ones, but
    // not the wire dump, which is off unless a test switches it on.
    const char *category = context.category;
    const bool ours =
        category == nullptr || std::strcmp(category, "default") == 0 ||
        (std::strncmp(category, "qx57rv.", 7) == 0 && std::strcmp(category, "qx57rv.wire") != 0);
    if (active != nullptr && type == QtDebugMsg && ours)
        active->lines.append(message);
}
