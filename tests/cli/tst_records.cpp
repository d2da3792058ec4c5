// Production records with stations as separate processes, each this test
// program started with --station (the commands of qx57rv-cli with a test
// password), virtual boards on pseudo-terminals and a PostgreSQL server of
// the test's own: shared serial numbers never handed out twice, stations
// killed or boards frozen in the middle, and a store that cannot be reached.
#include "cli/clioptions.h"
#include "cli/clirunner.h"
#include "device/databaseurl.h"
#include "support/boardprocess.h"
#include "support/pgcluster.h"
#include "support/testpassword.h"
#include "support/waits.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// One station: `count` runs of the command line given, as a line script
// calls qx57rv-cli once per board. Exit code 0 when every run succeeded.
int runStation(int count, const QStringList &arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const CliOptions options(QStringList{"qx57rv-cli"} + arguments);
        if (options.outcome() != CliOptions::Run) {
            err << options.text();
            return CliOptions::UsageError;
        }
        CliRunner runner(options, TestPassword::digest(), out, err);
        if (const int code = runner.run())
            failed = code;
    }
    return failed;
}

// Each reply is waited for far longer than the board takes, so that only a
// board that stopped answering ends a registration.
const QStringList registration{"register",   "--timeout", QString::number(Waits::ReplyTimeoutMs),
                               "--firmware", "230512004", "--code",
                               "77"};

void startStation(QProcess &station, const QString &name, int count, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QX57RV_PASSWORD", TestPassword::text());
    environment.insert("QX57RV_STATION", name);
    station.setProcessEnvironment(environment);
    station.start(QCoreApplication::applicationFilePath(),
                  QStringList{"--station", QString::number(count)} + arguments);
}

struct Finished
{
    int code = -1;
    QString out, err;
};

// Fifty registrations take a station well under a minute on an idle
// machine.
Finished finish(QProcess &station, int timeoutMs = 10 * Waits::EventMs)
{
    Finished f;
    if (!station.waitForFinished(timeoutMs)) {
        station.kill();
        station.waitForFinished();
    }
    f.code = station.exitStatus() == QProcess::NormalExit ? station.exitCode() : -1;
    f.out = QString::fromLocal8Bit(station.readAllStandardOutput());
    f.err = QString::fromLocal8Bit(station.readAllStandardError());
    return f;
}

QList<quint32> registeredSerials(const QString &out)
{
    QList<quint32> serials;
    static const QRegularExpression line(QStringLiteral("registered: serial (\\d+),"));
    auto it = line.globalMatch(out);
    while (it.hasNext())
        serials << it.next().captured(1).toUInt();
    return serials;
}

int linesMatching(const QString &file, const QString &pattern)
{
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(log.readAll()).count(QRegularExpression(pattern));
}

const QString writes = QStringLiteral("fc (6|16) addr");

// The test's own connection to the cluster, to check and to hold locks.
class Inspector
{
public:
    explicit Inspector(const QString &url)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "inspector");
        DatabaseUrl(url).configure(db);
        db.open();
    }
    ~Inspector()
    {
        QSqlDatabase::database("inspector", false).close();
        QSqlDatabase::removeDatabase("inspector");
    }
    QSqlDatabase db() const { return QSqlDatabase::database("inspector", false); }
    QVariant value(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery query(db());
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        return query.exec() && query.next() ? query.value(0) : QVariant();
    }
};

} // namespace

class tst_Records : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        cluster = std::make_unique<PgCluster>();
        QVERIFY2(cluster->start(), qPrintable(cluster->errorString()));
    }
    void cleanup() { cluster.reset(); }

    // Two stations of one line, one board each, register 50 boards each at
    // the same time from one database.
    void twoStationsShareOneDatabase()
    {
        QTemporaryDir dir;
        BoardProcess boards[2];
        QProcess stations[2];
        for (int s = 0; s < 2; ++s) {
            boards[s].setStandardErrorFile(QProcess::nullDevice());
            QVERIFY(boards[s].start());
            startStation(stations[s], QStringLiteral("line-%1").arg(s), 50,
                         registration + QStringList{"--port", boards[s].linkPath(),
                                                    "--next-from-records", "--database",
                                                    cluster->url()});
        }
        QSet<quint32> handedOut;
        for (QProcess &station : stations) {
            const Finished f = finish(station);
            QVERIFY2(f.code == 0, qPrintable(f.err));
            const QList<quint32> serials = registeredSerials(f.out);
            QCOMPARE(serials.size(), 50);
            for (quint32 n : serials)
                handedOut.insert(n);
        }
        QCOMPARE(handedOut.size(), 100);
        Inspector db(cluster->url());
        QCOMPARE(
            db.value("SELECT count(DISTINCT serial) FROM serials WHERE state = 'used'").toInt(),
            100);
        QCOMPARE(db.value("SELECT count(DISTINCT record_id) FROM serials").toInt(), 100);
        QCOMPARE(db.value("SELECT count(*) FROM records WHERE outcome = 'written and verified' "
                          "AND operation = 'registration'")
                     .toInt(),
                 100);
    }

    // Killed after its number was reserved and before anything was
    // written: the number stays reserved, and the next board gets another.
    void stationKilledBetweenReservationAndWrite()
    {
        QTemporaryDir dir;
        BoardProcess board;
        board.setStandardErrorFile(dir.filePath("board.log"));
        QVERIFY(board.start({"--verbose"}));
        const QStringList line =
            registration + QStringList{"--port", board.linkPath(), "--next-from-records",
                                       "--database", cluster->url()};
        // The tables, as the first station to connect makes them.
        QProcess setup;
        startStation(setup, "setup", 1, {"records", "--database", cluster->url()});
        QCOMPARE(finish(setup).code, 0);
        // The station reserves its number, then stops where it notes what
        // it is about to write: a trigger on that note waits for a lock the
        // test holds, however fast or slow the station gets there.
        Inspector db(cluster->url());
        QSqlQuery ddl(db.db());
        QVERIFY2(ddl.exec("CREATE OR REPLACE FUNCTION hold_victim() RETURNS trigger AS $$ "
                          "BEGIN PERFORM pg_advisory_xact_lock(4711); RETURN NEW; END $$ "
                          "LANGUAGE plpgsql"),
                 qPrintable(ddl.lastError().text()));
        QVERIFY2(ddl.exec("CREATE TRIGGER hold_victim BEFORE UPDATE OF values_sent ON records "
                          "FOR EACH ROW WHEN (NEW.station = 'victim') EXECUTE FUNCTION "
                          "hold_victim()"),
                 qPrintable(ddl.lastError().text()));
        QVERIFY(db.value("SELECT pg_advisory_lock(4711)").isValid());
        QProcess victim;
        startStation(victim, "victim", 1, line);
        QVariant id;
        QTRY_VERIFY_WITH_TIMEOUT(
            (id = db.value("SELECT max(id) FROM records WHERE station = 'victim'")).toLongLong() >
                0,
            Waits::EventMs);
        QVariant reserved;
        QTRY_VERIFY_WITH_TIMEOUT(
            (reserved = db.value("SELECT serial FROM serials WHERE record_id = ?", {id})).isValid(),
            Waits::EventMs);
        ::kill(static_cast<pid_t>(victim.processId()), SIGKILL);
        QVERIFY(victim.waitForFinished(Waits::EventMs));
        // The killed station's server process goes on with the note once
        // the lock is let go; only then can the trigger be dropped.
        QVERIFY(db.value("SELECT pg_advisory_unlock(4711)").toBool());
        QVERIFY2(ddl.exec("DROP TRIGGER hold_victim ON records"),
                 qPrintable(ddl.lastError().text()));
        QCOMPARE(linesMatching(dir.filePath("board.log"), writes), 0);

        // The killed station's port stays locked to it on the virtual board:
        // the next board is another one.
        BoardProcess nextBoard;
        nextBoard.setStandardErrorFile(QProcess::nullDevice());
        QVERIFY(nextBoard.start());
        QProcess next;
        startStation(next, "next", 1,
                     registration + QStringList{"--port", nextBoard.linkPath(),
                                                "--next-from-records", "--database",
                                                cluster->url()});
        const Finished f = finish(next);
        QVERIFY2(f.code == 0, qPrintable(f.err));
        const QList<quint32> serials = registeredSerials(f.out);
        QCOMPARE(serials.size(), 1);
        QCOMPARE(serials.first(), reserved.toUInt() + 1);
        QCOMPARE(db.value("SELECT state FROM serials WHERE serial = ?", {reserved}).toString(),
                 QString("reserved"));
        QCOMPARE(db.value("SELECT outcome FROM records WHERE id = ?", {id}).toString(),
                 QString("started, not finished"));
        // As the records command shows it.
        QProcess lookup;
        startStation(lookup, "next", 1,
                     {"records", "--serial", reserved.toString(), "--database", cluster->url()});
        const Finished shown = finish(lookup);
        QCOMPARE(shown.code, 0);
        const QStringList lines = shown.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).contains(",victim,") &&
                     lines.at(1).contains(",registration," + reserved.toString() + ",reserved,") &&
                     lines.at(1).endsWith(",\"started, not finished\","),
                 qPrintable(lines.at(1)));
    }

    // The board stops answering once its first registration write is
    // served: that number counts as given, from the records or from a
    // counter file, and the next board gets the next one.
    void boardFrozenAfterTheFirstWrite_data()
    {
        QTest::addColumn<bool>("fromRecords");
        QTest::newRow("records") << true;
        QTest::newRow("counter file") << false;
    }
    void boardFrozenAfterTheFirstWrite()
    {
        QFETCH(bool, fromRecords);
        QTemporaryDir dir;
        const QString counter = dir.filePath("serial.txt");
        QFile file(counter);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("240001002\n") > 0);
        file.close();
        BoardProcess board;
        board.setStandardErrorFile(dir.filePath("board.log"));
        QVERIFY(board.start({"--verbose"}));
        const QStringList source =
            fromRecords ? QStringList{"--next-from-records"} : QStringList{"--next", counter};
        const QStringList line =
            registration + source +
            QStringList{"--port", board.linkPath(), "--database", cluster->url()};
        QProcess first;
        startStation(first, "A", 1, line);
        QTRY_VERIFY_WITH_TIMEOUT(linesMatching(dir.filePath("board.log"), writes) > 0,
                                 Waits::EventMs);
        ::kill(static_cast<pid_t>(board.processId()), SIGSTOP);
        const Finished failed = finish(first);
        ::kill(static_cast<pid_t>(board.processId()), SIGCONT);
        QVERIFY2(failed.code != 0, qPrintable(failed.out));
        QVERIFY(registeredSerials(failed.out).isEmpty());

        QProcess second;
        startStation(second, "A", 1, line);
        const Finished f = finish(second);
        QVERIFY2(f.code == 0, qPrintable(f.err));
        Inspector db(cluster->url());
        const quint32 firstNumber =
            fromRecords ? db.value("SELECT min(serial) FROM serials").toUInt() : 240001002u;
        QCOMPARE(registeredSerials(f.out), QList<quint32>{firstNumber + 1});
        if (fromRecords)
            QVERIFY(
                db.value("SELECT state FROM serials WHERE serial = ?", {firstNumber}).toString() !=
                "used");
    }

    // Two stations without a database share one counter file.
    void twoStationsShareOneCounterFile()
    {
        QTemporaryDir dir;
        const QString counter = dir.filePath("serial.txt");
        QFile file(counter);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("240001002\n") > 0);
        file.close();
        BoardProcess boards[2];
        QProcess stations[2];
        for (int s = 0; s < 2; ++s) {
            boards[s].setStandardErrorFile(QProcess::nullDevice());
            QVERIFY(boards[s].start());
            startStation(stations[s], QStringLiteral("line-%1").arg(s), 10,
                         registration + QStringList{"--port", boards[s].linkPath(), "--next",
                                                    counter, "--database",
                                                    dir.filePath("records.sqlite")});
        }
        QSet<quint32> handedOut;
        for (QProcess &station : stations) {
            const Finished f = finish(station);
            QVERIFY2(f.code == 0, qPrintable(f.err));
            for (quint32 n : registeredSerials(f.out))
                handedOut.insert(n);
        }
        QCOMPARE(handedOut.size(), 20);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("240001022\n"));
    }

    // The records cannot be written: nothing at all goes to the board.
    void unreachableRecordsRefuseBeforeAnyFrame_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("database");
        const QString server = "postgresql://line:s3cret@localhost/qx?host=/nonexistent/qx";
        QTest::newRow("register, server")
            << (registration + QStringList{"--serial", "240001002"}) << server;
        QTest::newRow("register from records, server")
            << (registration + QStringList{"--next-from-records"}) << server;
        QTest::newRow("save, server") << QStringList{"save", "/nonexistent/b.json"} << server;
        QTest::newRow("register, file under a file")
            << (registration + QStringList{"--serial", "240001002"})
            << QString("/dev/null/records.sqlite");
    }
    void unreachableRecordsRefuseBeforeAnyFrame()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, database);
        QTemporaryDir dir;
        BoardProcess board;
        board.setStandardErrorFile(dir.filePath("board.log"));
        QVERIFY(board.start({"--verbose"}));
        QProcess station;
        startStation(station, "A", 1,
                     command + QStringList{"--port", board.linkPath(), "--database", database});
        const Finished f = finish(station);
        QCOMPARE(f.code, int(CliOptions::RecordsError));
        QVERIFY2(f.err.contains("Nothing sent to the board"), qPrintable(f.err));
        QVERIFY2(!f.err.contains("s3cret"), qPrintable(f.err));
        QCOMPARE(linesMatching(dir.filePath("board.log"), "fc \\d+"), 0);
    }

private:
    std::unique_ptr<PgCluster> cluster;
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--station") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("qx57rv-cli"));
        const QStringList arguments = QCoreApplication::arguments().mid(3);
        return runStation(QString::fromLatin1(argv[2]).toInt(), arguments);
    }
    QCoreApplication app(argc, argv);
    tst_Records test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_records.moc"
