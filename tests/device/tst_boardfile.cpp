// Board files: the JSON round trip, the refusals of bad files, the
// comparison a restore is planned from, and the plan of a board search.
#include "device/boardcatalogue.h"
#include "device/boarddiff.h"
#include "device/boardfile.h"
#include "device/scanplan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cstring>

namespace {

// A board as the catalogue lists it, every value at its entry's lowest
// plus a per-value offset that keeps it in range.
BoardValues sampleBoard()
{
    BoardValues values;
    int n = 0;
    for (const BoardCatalogue::Entry &e : BoardCatalogue::entries()) {
        // Computed in 64 bits because an entry covering all 32-bit numbers has a span of
        // 4294967296, which would wrap to 0 as a quint32 and make the modulo below divide by zero.
        // The first entry, unit ID, starts at 1 and gets 1 + 0 % 247 = 1.
        const quint64 span = quint64(e.highest) - e.lowest + 1;
        values.append({e.name, e.address, e.lowest + static_cast<quint32>(quint64(n++) % span)});
        // The baud rate is one of four numbers, not any in its range.
        if (e.name == QLatin1String("baud rate"))
            values.last().raw = 38400;
    }
    return values;
}

// A fixed UTC time and version, not the current ones, so that the round-trip test can compare both
// against the same literals.
QByteArray sampleJson()
{
    return BoardFile(sampleBoard(), QDateTime(QDate(2026, 12, 16), QTime(8, 30), Qt::UTC),
                     QStringLiteral("0.6"))
        .toJson();
}

// Parsed anew on each call, so a row that damages its object leaves the next row's starting point
// whole.
QJsonObject sampleObject()
{
    return QJsonDocument::fromJson(sampleJson()).object();
}

// The sample file with one value's raw number replaced, and its register too when an address is
// given; -1 keeps the register. A name that is not in the file changes nothing, and the file then
// still reads as a good one.
QByteArray withValue(const QString &name, const QJsonValue &raw, int address = -1)
{
    QJsonObject root = sampleObject();
    QJsonArray values = root.value("values").toArray();
    for (int i = 0; i < values.size(); ++i) {
        QJsonObject v = values.at(i).toObject();
        if (v.value("name").toString() != name)
            continue;
        v.insert("raw", raw);
        if (address >= 0)
            v.insert("register", address);
        // The array hands out copies, so the edited object has to be put back here, and the array
        // into the root below, or the change would be lost.
        values.replace(i, v);
    }
    root.insert("values", values);
    return QJsonDocument(root).toJson();
}

// The 32 bits of a float as the board's raw value, copied and not converted: 1.5f becomes
// 0x3FC00000, not 1.
quint32 floatBits(float f)
{
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A name without a row gives a default Row instead of an error, so the comparison test checks the
// number of rows before it looks one up.
BoardDiff::Row rowOf(const QList<BoardDiff::Row> &rows, const QString &name)
{
    for (const BoardDiff::Row &row : rows)
        if (row.name == name)
            return row;
    return {};
}

} // namespace

// Qt Test runs the private slots as tests. A slot with a partner named like it plus _data runs
// once for each row the partner adds, and QFETCH picks up that row's columns by name and type.
class tst_BoardFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsEveryValueAndTheIdentity()
    {
        QString error;
        const BoardFile file = BoardFile::fromJson(sampleJson(), &error);
        QVERIFY2(!file.isEmpty(), qPrintable(error));
        const BoardValues expected = sampleBoard();
        // QCOMPARE leaves the test when it fails, so equal sizes here keep the indexing below
        // within both lists.
        QCOMPARE(file.values().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(file.values().at(i).name, expected.at(i).name);
            QCOMPARE(file.values().at(i).address, expected.at(i).address);
            QCOMPARE(file.values().at(i).raw, expected.at(i).raw);
        }
        QCOMPARE(file.toolVersion(), QStringLiteral("0.6"));
        QCOMPARE(file.saved(), QDateTime(QDate(2026, 12, 16), QTime(8, 30), Qt::UTC));
        const QJsonObject board = sampleObject().value("board").toObject();
        QCOMPARE(quint32(board.value("serialNumber").toDouble()),
                 file.raw(QStringLiteral("serial number")));
        QCOMPARE(quint32(board.value("configurationCode").toDouble()),
                 file.raw(QStringLiteral("configuration code")));
    }

    // A float's bit pattern and a ten-digit 32-bit number survive JSON's
    // doubles unchanged.
    void roundTripKeepsFullWidthRawValues()
    {
        BoardValues values = sampleBoard();
        for (BoardValue &v : values) {
            if (v.name == QLatin1String("current coefficient 1"))
                v.raw = floatBits(-1.2345678e-7f);
            // The largest 32-bit number, 2^32 - 1. A double holds whole numbers exactly up to
            // 2^53, so only a detour through a signed int or a rounded text would spoil it.
            if (v.name == QLatin1String("serial number"))
                v.raw = 4294967295u;
        }
        QString error;
        const BoardFile file = BoardFile::fromJson(
            BoardFile(values, QDateTime::currentDateTimeUtc(), "0.6").toJson(), &error);
        QVERIFY2(!file.isEmpty(), qPrintable(error));
        QCOMPARE(file.raw("current coefficient 1"), floatBits(-1.2345678e-7f));
        QCOMPARE(file.raw("serial number"), 4294967295u);
    }

    // Each changed file starts from the good sample and has one thing wrong, so the refusal can be
    // put down to that one change. The reason is a fragment that must occur in the error text, not
    // the whole message.
    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        const QByteArray good = sampleJson();
        QTest::newRow("truncated") << good.left(good.size() / 2) << "not a board file";
        QTest::newRow("empty") << QByteArray() << "not a board file";
        // Well-formed JSON, but its root is no object; it gets the same answer as text that does
        // not parse.
        QTest::newRow("json array") << QByteArray("[1,2]") << "not a board file";
        QJsonObject v2 = sampleObject();
        v2.insert("formatVersion", 2);
        QTest::newRow("wrong version") << QJsonDocument(v2).toJson() << "format version 2";
        QJsonObject noVersion = sampleObject();
        noVersion.remove("formatVersion");
        QTest::newRow("no version") << QJsonDocument(noVersion).toJson() << "no format version";
        QJsonObject other = sampleObject();
        other.insert("boardType", "QX60-TR");
        QTest::newRow("wrong board") << QJsonDocument(other).toJson() << "QX60-TR";
        // One above the highest unit ID, 247. The next two rows also go one past the limit: 4
        // where codes end at 3, and 65536 where a register ends at 65535.
        QTest::newRow("unit ID out of range") << withValue("unit ID", 248) << "unit ID is 248";
        QTest::newRow("Vscr code out of range") << withValue("Vscr code 4", 4) << "Vscr code 4";
        QTest::newRow("register wider than 16 bits")
            << withValue("sensitivity 1", 65536) << "sensitivity 1 is 65536";
        QTest::newRow("negative raw") << withValue("periods", -1) << "whole raw number";
        QTest::newRow("fraction") << withValue("periods", 1.5) << "whole raw number";
        QTest::newRow("raw as text") << withValue("periods", "50") << "whole raw number";
        // 12345 lies between two rates the board takes, so a check of lowest and highest alone
        // would not be enough to refuse it.
        QTest::newRow("baud rate the board cannot take")
            << withValue("baud rate", 12345) << "the board takes 9600, 19200, 38400 or 57600";
        // The raw value 50 is a good one; only the register is wrong, 907 instead of 908. The name
        // alone does not settle where a value belongs.
        QTest::newRow("wrong register")
            << withValue("periods", 50, 907) << "periods is at register 908";
        QJsonObject missing = sampleObject();
        QJsonArray values = missing.value("values").toArray();
        values.removeLast();
        missing.insert("values", values);
        QTest::newRow("value missing") << QJsonDocument(missing).toJson() << "is missing";
        QJsonObject twice = sampleObject();
        QJsonArray doubled = twice.value("values").toArray();
        // The copy is identical to the first value, so the repeat itself is refused even though
        // the two do not contradict each other.
        doubled.append(doubled.first());
        twice.insert("values", doubled);
        QTest::newRow("value twice") << QJsonDocument(twice).toJson() << "appears twice";
    }
    void refusesBadFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        QString error;
        const BoardFile file = BoardFile::fromJson(json, &error);
        // One bad value empties the whole file: nothing of it is left that a restore could pick
        // up.
        QVERIFY(file.isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // Each row names the one value that differs between board and file, and what the comparison
    // must plan for it. The action travels as an int, so the enum needs no registration as a Qt
    // metatype.
    void comparisonPlansWhatARestoreMayWrite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withRegistration");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("allowOtherSerial");
        QTest::newRow("sensitivity differs")
            << "sensitivity 3" << false << int(BoardDiff::Write) << false;
        QTest::newRow("periods differ") << "periods" << false << int(BoardDiff::Write) << false;
        QTest::newRow("delay differs") << "delay before" << false << int(BoardDiff::Write) << false;
        QTest::newRow("counter mode differs")
            << "counter mode 2" << false << int(BoardDiff::Write) << false;
        QTest::newRow("unit ID is a line setting")
            << "unit ID" << false << int(BoardDiff::Keep) << false;
        QTest::newRow("baud rate is a line setting")
            << "baud rate" << false << int(BoardDiff::Keep) << false;
        QTest::newRow("coefficient is the board's")
            << "current coefficient 5" << false << int(BoardDiff::Keep) << false;
        QTest::newRow("offset is the board's")
            << "voltage offset 2" << false << int(BoardDiff::Keep) << false;
        // Without the registration ticked a differing serial number is only left out; the refusal
        // below comes into play once the registration is to be written.
        QTest::newRow("registration left out")
            << "serial number" << false << int(BoardDiff::LeftOut) << false;
        // Only the firmware version differs here. The serial numbers agree, so the registration
        // may be written without the extra permission.
        QTest::newRow("registration of this board ticked")
            << "firmware version" << true << int(BoardDiff::Write) << false;
        // A file whose serial number differs is another board's: written by
        // mistake, two boards would carry the same number.
        QTest::newRow("registration of another board refused")
            << "serial number" << true << int(BoardDiff::Refuse) << false;
        QTest::newRow("registration of another board allowed")
            << "serial number" << true << int(BoardDiff::Write) << true;
    }
    // Takes the sample board, changes the named value by one in the file's copy, and expects
    // exactly that one row to differ.
    void comparisonPlansWhatARestoreMayWrite()
    {
        QFETCH(QString, name);
        QFETCH(bool, withRegistration);
        QFETCH(int, action);
        QFETCH(bool, allowOtherSerial);
        const BoardValues board = sampleBoard();
        BoardValues inFile = board;
        // A step of one that never goes below the entry's lowest: unit ID 1 becomes 2, periods 8
        // becomes 7. The baud rate becomes 38399, which fromJson() would refuse, but this file is
        // built straight from the values and never parsed.
        for (BoardValue &v : inFile)
            if (v.name == name)
                v.raw = v.raw == BoardCatalogue::find(name)->lowest ? v.raw + 1 : v.raw - 1;
        const QList<BoardDiff::Row> rows =
            BoardDiff::compare(board, BoardFile(inFile, QDateTime::currentDateTimeUtc(), "0.6"),
                               withRegistration, allowOtherSerial);
        // Values that agree get a row as well, so there is one row for each value of the board.
        QCOMPARE(rows.size(), board.size());
        QCOMPARE(int(rowOf(rows, name).action), action);
        QVERIFY(rowOf(rows, name).differs());
        // Nothing else is written, nor shown as differing.
        const QStringList written = BoardDiff::toWrite(rows);
        QCOMPARE(written, action == BoardDiff::Write ? QStringList{name} : QStringList{});
        int differing = 0;
        for (const BoardDiff::Row &row : rows)
            differing += row.differs() ? 1 : 0;
        QCOMPARE(differing, 1);
    }

    // The same raw bits read differently by name: 65535 is -1 for a sensitivity (65535 - 65536)
    // but 65535 for the periods. The u suffixes matter, since the type of the data must match the
    // quint32 column.
    void displayTextShowsValuesAsThePagesDo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("signed sensitivity") << "sensitivity 1" << 65535u << "-1";
        QTest::newRow("signed offset") << "current offset 2" << 65534u << "-2";
        QTest::newRow("coefficient") << "current coefficient 1" << floatBits(1.5f) << "1.5";
        QTest::newRow("unsigned register") << "periods" << 65535u << "65535";
    }
    void displayTextShowsValuesAsThePagesDo()
    {
        QFETCH(QString, name);
        QFETCH(quint32, raw);
        QFETCH(QString, text);
        QCOMPARE(BoardDiff::displayText(name, raw), text);
    }

    // An empty list of rates or parities stands for all of them. With 4 rates and 3 parities each
    // address takes 12 steps, so the first row expects 247 * 12 = 2964.
    void scanPlanCoversTheChosenLineSettings_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<unsigned>>("rates");
        QTest::addColumn<QStringList>("parities");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("firstStep");
        QTest::addColumn<QString>("lastStep");
        QTest::newRow("everything")
            << 1 << 247 << QList<unsigned>{} << QStringList{} << 247 * 12 << "1 19200 Even"
            << "247 57600 Even";
        QTest::newRow("one setting")
            << 1 << 5 << QList<unsigned>{19200} << QStringList{"Even"} << 5 << "1 19200 Even"
            << "5 19200 Even";
        // The rates come out in the plan's own order, not the caller's: 9600 is tried first
        // although 57600 is listed first. Two addresses, two rates and one parity make 4 steps.
        QTest::newRow("two rates, board order")
            << 3 << 4 << QList<unsigned>{57600, 9600} << QStringList{"None"} << 4 << "3 9600 None"
            << "4 57600 None";
        // 115200 is dropped without an error and the search goes on with the rest: 2 addresses at
        // one rate are 2 steps.
        QTest::newRow("unsupported rate left out")
            << 1 << 2 << QList<unsigned>{115200, 19200} << QStringList{"Odd"} << 2 << "1 19200 Odd"
            << "2 19200 Odd";
        QTest::newRow("addresses clamped to 1..247")
            << 0 << 300 << QList<unsigned>{9600} << QStringList{"None"} << 247 << "1 9600 None"
            << "247 9600 None";
        // The first address lies above the last, so the plan is empty even though the empty lists
        // would choose all rates and parities.
        QTest::newRow("nothing to scan") << 5 << 4 << QList<unsigned>{} << QStringList{} << 0 << ""
                                         << "";
    }
    void scanPlanCoversTheChosenLineSettings()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<unsigned>, rates);
        QFETCH(QStringList, parities);
        QFETCH(int, steps);
        QFETCH(QString, firstStep);
        QFETCH(QString, lastStep);
        const ScanPlan plan(first, last, rates, parities);
        QCOMPARE(plan.steps().size(), steps);
        // An empty plan has no first or last step to take, and constFirst() must not be called on
        // an empty list.
        if (steps == 0)
            return;
        const auto text = [](const ScanPlan::Step &s) {
            return QStringLiteral("%1 %2 %3").arg(s.slave).arg(s.baudRate).arg(s.parity);
        };
        QCOMPARE(text(plan.steps().constFirst()), firstStep);
        QCOMPARE(text(plan.steps().constLast()), lastStep);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_BoardFile)
#include "tst_boardfile.moc"
