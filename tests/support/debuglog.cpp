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
    const bool defaultCategory =
        context.category == nullptr || std::strcmp(context.category, "default") == 0;
    if (active != nullptr && type == QtDebugMsg && defaultCategory)
        active->lines.append(message);
}
