/*
 * Sets up a throwaway PostgreSQL server in a temporary folder and removes it again. start()
 * creates the data folder, then launches the server. Every command goes through run(), which
 * leaves the reason for a failure in `failure`. The `running` flag is set only after a successful
 * launch, so stop() does nothing otherwise.
 */
#include "support/pgcluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {

QString findBinaries()
{
    const QString fromEnvironment = qEnvironmentVariable("QX57RV_PG_BIN");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // The entries come sorted by name, so of "15" and "16" the last, "16", is used.
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return versions.isEmpty() ? QString()
                              : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
}

} // namespace

PgCluster::PgCluster() : binaries(findBinaries()) {}

PgCluster::~PgCluster()
{
    stop();
}

bool PgCluster::run(const QStringList &command, int timeoutMs)
{
    QStringList line = command;
    // The server refuses to run as root; CI runs the tests as root.
    if (::geteuid() == 0)
        line = QStringList{"runuser", "-u", "postgres", "--"} + line;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // start() takes the arguments by reference, so it sees the list after takeFirst() has removed
    // the program from it.
    process.start(line.takeFirst(), line);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // Composed before the kill below, which could replace the error text with its own.
        failure = command.join(' ') + ": " + QString::fromLocal8Bit(process.readAll()) +
                  process.errorString();
        process.kill();
        process.waitForFinished();
        return false;
    }
    return true;
}

bool PgCluster::start()
{
    if (binaries.isEmpty() || !QFile::exists(binaries + "/initdb")) {
        failure = QStringLiteral("no PostgreSQL server programs (Debian: postgresql)");
        return false;
    }
    if (!dir.isValid()) {
        failure = dir.errorString();
        return false;
    }
    // The server's account must own its folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString data = dir.filePath("data");
    if (!run({binaries + "/initdb", "-D", data, "-U", "postgres", "--auth=trust", "-E", "UTF8",
              "--no-sync"},
             120000))
        return false;
    // The empty address list turns TCP off. The server is reached only through the socket that -k
    // puts in the temporary folder, so clusters running side by side need no separate ports.
    const QString options = QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off "
                                           "-c max_connections=40")
                                .arg(dir.path());
    // pg_ctl gives up after 60 seconds, before run()'s limit of 90, so its own message gets into
    // `failure`.
    if (!run({binaries + "/pg_ctl", "-D", data, "-o", options, "-l", dir.filePath("server.log"),
              "-w", "-t", "60", "start"},
             90000))
        return false;
    running = true;
    return true;
}

void PgCluster::stop()
{
    if (!running)
        return;
    running = false;
    // An immediate stop skips the orderly shutdown, which costs nothing as the data is discarded
    // with the folder.
    run({binaries + "/pg_ctl", "-D", dir.filePath("data"), "-m", "immediate", "-w", "stop"}, 60000);
}

QString PgCluster::url() const
{
    // The host parameter overrides "localhost" and names the socket's folder.
    return QStringLiteral("postgresql://postgres@localhost/postgres?host=%1").arg(dir.path());
}
