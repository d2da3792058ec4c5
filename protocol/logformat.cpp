/*
 * Installs a Qt message handler that writes lines of the qx57rv. categories to stderr as plain
 * text and passes the others to the handler that was installed before.
 */
#include "protocol/logformat.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstring>

namespace {

QtMessageHandler qtHandler = nullptr;

void printOwnLinesBare(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category != nullptr && std::strncmp(context.category, "qx57rv.", 7) == 0) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::fflush(stderr);
        return;
    }
    qtHandler(type, context, message);
}

} // namespace

void installLogFormat()
{
    qtHandler = qInstallMessageHandler(printOwnLinesBare);
}
