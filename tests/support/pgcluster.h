#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of its own for a test: a cluster made in a temporary
// folder, listening only on a Unix socket there (no TCP), run by an
// unprivileged account when the test runs as root (the server refuses
// root), and stopped when the helper goes out of scope, also after a
// failed check.
class PgCluster
{
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // Makes and starts the cluster; false (errorString() says why) if the
    // PostgreSQL programs are missing or it does not come up.
    bool start();
    void stop();
    // postgresql://... of the cluster's own "postgres" database.
    QString url() const;
    QString socketDirectory() const { return dir.path(); }
    QString errorString() const { return failure; }

private:
    bool run(const QStringList &command, int timeoutMs);

    QTemporaryDir dir;
    QString binaries;
    QString failure;
    bool running = false;
};
