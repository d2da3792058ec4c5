// The production records on SQLite files in temporary folders: serial
// numbers handed out once per line even with several stations on one file,
// the day's counter and its end, the schema guard, and what the records
// show. PostgreSQL and the stations themselves: tests/cli/tst_records.cpp.
#include "device/recordstore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// Changes the file behind a store's back, as another program would.
bool execOn(const QString &file, const QString &sql)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "direct");
        db.setDatabaseName(file);
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase("direct");
    return ok;
}

RecordStore::Start entry(const QString &station, const QString &operation = "registration")
{
    return {station, "tester", "0.6", "/dev/ttyQX", operation};
}

QStringList csvLines(RecordStore &store, const RecordStore::Filter &filter)
{
    QString text;
    QTextStream out(&text);
    if (!store.writeCsv(filter, out))
        return {store.errorString()};
    return text.split('\n', Qt::SkipEmptyParts);
}

} // namespace

class tst_RecordStore : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void reservationsCountOnPerDay()
    {
        RecordStore store(dir.filePath("r.sqlite"));
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        const qint64 id = store.start(entry("A"));
        QVERIFY(id >= 0);
        QList<quint32> numbers;
        for (const QDate &day :
             {QDate(2026, 12, 16), QDate(2026, 12, 16), QDate(2027, 1, 2), QDate(2026, 12, 16)}) {
            quint32 serial = 0;
            QVERIFY2(store.reserveSerial(id, day, &serial), qPrintable(store.errorString()));
            numbers << serial;
        }
        QCOMPARE(numbers, QList<quint32>({261216001, 261216002, 270102001, 261216003}));
    }

    // The last counter of a day is 999; past it nothing is handed out,
    // also not a number of the next "day" 261217.
    void theDaysCounterEndsAt999()
    {
        const QString file = dir.filePath("r.sqlite");
        RecordStore store(file);
        QVERIFY(store.open());
        const qint64 id = store.start(entry("A"));
        quint32 serial = 0;
        QVERIFY(store.reserveSerial(id, QDate(2026, 12, 16), &serial));
        QVERIFY(execOn(file, "UPDATE serial_days SET last_counter = 998"));
        QVERIFY(store.reserveSerial(id, QDate(2026, 12, 16), &serial));
        QCOMPARE(serial, 261216999u);
        QVERIFY(!store.reserveSerial(id, QDate(2026, 12, 16), &serial));
        QVERIFY2(store.errorString().contains("all 999 of 261216 are taken"),
                 qPrintable(store.errorString()));
        QCOMPARE(serial, 261216999u);
        // Refused, not counted on: still refused, and the next day is whole.
        QVERIFY(!store.reserveSerial(id, QDate(2026, 12, 16), &serial));
        QVERIFY(store.reserveSerial(id, QDate(2026, 12, 17), &serial));
        QCOMPARE(serial, 261217001u);
    }

    // Stations sharing one file: each reservation is one write
    // transaction, so no two take the same counter.
    void stationsOnOneFileNeverShareANumber()
    {
        const QString file = dir.filePath("shared.sqlite");
        QList<quint32> numbers[2];
        QThread *threads[2];
        for (int s = 0; s < 2; ++s) {
            threads[s] = QThread::create([&file, &numbers, s] {
                RecordStore store(file);
                if (!store.open())
                    return;
                for (int i = 0; i < 50; ++i) {
                    quint32 serial = 0;
                    const qint64 id = store.start(entry(QString::number(s)));
                    if (id >= 0 && store.reserveSerial(id, QDate(2026, 12, 16), &serial))
                        numbers[s] << serial;
                }
            });
            threads[s]->start();
        }
        for (QThread *t : threads) {
            QVERIFY(t->wait(120000));
            delete t;
        }
        QCOMPARE(numbers[0].size(), 50);
        QCOMPARE(numbers[1].size(), 50);
        QSet<quint32> all;
        for (const auto &list : numbers)
            for (quint32 n : list)
                all.insert(n);
        QCOMPARE(all.size(), 100);
    }

    void newerSchemaIsRefused()
    {
        const QString file = dir.filePath("r.sqlite");
        {
            RecordStore store(file);
            QVERIFY(store.open());
        }
        QVERIFY(execOn(file, "UPDATE schema_version SET version = 7"));
        RecordStore store(file);
        QVERIFY(!store.open());
        QVERIFY2(store.errorString().contains("schema version 7"), qPrintable(store.errorString()));
        // Refused whole: nothing may be written to it.
        QCOMPARE(store.start(entry("A")), qint64(-1));
    }

    void recordsShowWhatHappenedAndFilter()
    {
        RecordStore store(dir.filePath("r.sqlite"));
        QVERIFY(store.open());
        const qint64 first = store.start(entry("line-1"));
        quint32 serial = 0;
        QVERIFY(store.reserveSerial(first, QDate(2026, 12, 16), &serial));
        QVERIFY(store.plan(first, "231004017", "serial number=261216001;firmware version=5;"));
        QVERIFY(store.finish(first, "written and verified", QString()));
        QVERIFY(store.setSerialState(serial, "used"));
        // A crash after the start: the record says so.
        const qint64 second = store.start(entry("line-2", "restore"));
        QVERIFY(store.plan(second, "231004099", "sensitivity 7=321;delay, before=\"2\";"));

        const QStringList all = csvLines(store, {});
        QCOMPARE(all.size(), 3);
        QVERIFY(all.at(0).startsWith("id,started,finished,station,"));
        QVERIFY2(all.at(1).contains(",line-1,tester,0.6,/dev/ttyQX,231004017,registration,"
                                    "261216001,used,"),
                 qPrintable(all.at(1)));
        QVERIFY(all.at(1).contains(",written and verified,"));
        QVERIFY2(all.at(2).endsWith(",\"sensitivity 7=321;delay, before=\"\"2\"\";\","
                                    "\"started, not finished\","),
                 qPrintable(all.at(2)));

        QCOMPARE(csvLines(store, {"261216001", "", ""}).size(), 2);
        QCOMPARE(csvLines(store, {"231004099", "", ""}).size(), 2);
        QCOMPARE(csvLines(store, {"26121600", "", ""}).size(), 1);
        QCOMPARE(csvLines(store, {"", "", "line-2"}).size(), 2);
        QCOMPARE(csvLines(store, {"", "2999-01-01", ""}).size(), 1);
        // Values are bound, never read as SQL.
        QCOMPARE(csvLines(store, {"", "", "x' OR '1'='1"}).size(), 1);
    }

    void passwordsNeverShown_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("socket") << "postgresql://line:s3cr%40t@localhost/qx?host=/nonexistent/qx";
        QTest::newRow("tcp port") << "postgresql://line:s3cr%40t@127.0.0.1:1/qx";
    }
    void passwordsNeverShown()
    {
        QFETCH(QString, url);
        const DatabaseUrl parsed(url);
        QVERIFY(parsed.isValid());
        QVERIFY(parsed.isPostgres());
        QVERIFY(!parsed.shown().contains("s3cr"));
        QVERIFY(parsed.shown().contains("line@"));
        RecordStore store(url);
        QVERIFY(!store.open());
        QVERIFY(!store.errorString().isEmpty());
        QVERIFY2(!store.errorString().contains("s3cr"), qPrintable(store.errorString()));
    }

private:
    struct Folder
    {
        std::unique_ptr<QTemporaryDir> &owner;
        QString filePath(const QString &name) const { return owner->filePath(name); }
    };
    std::unique_ptr<QTemporaryDir> folder;
    Folder dir{folder};
};

QTEST_GUILESS_MAIN(tst_RecordStore)
#include "tst_recordstore.moc"
