#include "support/debuglog.h"

#include "protocol/unsharedcopy.h"

#include <algorithm>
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
    if (active == nullptr)
        return;
    if (type == QtDebugMsg && ours) {
        std::lock_guard<std::mutex> locker(active->mutex);
        active->lines.append(message);
    }
    if (active->previous != nullptr)
        active->previous(type, context, message);
}

QStringList DebugLog::all() const
{
    std::lock_guard<std::mutex> locker(mutex);
    // The caller's own: a logging thread may be growing `lines` in place.
    return unsharedCopy(lines);
}

int DebugLog::count(const QString &prefix) const
{
    const QStringList copy = all();
    return static_cast<int>(std::count_if(
        copy.begin(), copy.end(), [&](const QString &line) { return line.startsWith(prefix); }));
}

void DebugLog::silence()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}
