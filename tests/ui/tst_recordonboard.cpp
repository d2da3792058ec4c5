// The recorder fed, as in the window, by a Board over the real master
// polling the virtual board: every row of the file holds, number for number,
// what the board sent in that pass, to the six significant digits of the
// format (checked against known text on its own).
#include "device/board.h"
#include "device/measurementchannels.h"
#include "device/measurementcsv.h"
#include "support/boardrig.h"
#include "support/waits.h"
#include "ui/csvrecorder.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {

struct BoardRead
{
    int address = 0;
    QList<float> floats;
};

// The board logs each request with the bytes it sent back:
// "#12 slave 1 fc 3 addr 0 count 24: ...; sent 0103...".
QVector<BoardRead> boardReads(const QByteArray &log)
{
    static const QRegularExpression line(
        QStringLiteral("fc 3 addr (\\d+) count (\\d+)\\b.*; sent ([0-9a-f]+)"));
    QVector<BoardRead> reads;
    for (const QByteArray &text : log.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(text));
        if (!m.hasMatch())
            continue;
        const QByteArray bytes = QByteArray::fromHex(m.captured(3).toLatin1());
        BoardRead read;
        read.address = m.captured(1).toInt();
        for (int at = 3; at + 4 <= bytes.size() - 2; at += 4) {
            const quint32 bits = quint32(quint8(bytes[at])) << 24 |
                                 quint32(quint8(bytes[at + 1])) << 16 |
                                 quint32(quint8(bytes[at + 2])) << 8 | quint8(bytes[at + 3]);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            read.floats.append(value);
        }
        reads.append(read);
    }
    return reads;
}

// Every reply the board sent, in hex, in order.
QStringList boardReplies(const QByteArray &log)
{
    static const QRegularExpression sent(QStringLiteral("; sent ([0-9a-f]+)$"));
    QStringList replies;
    for (const QByteArray &text : log.split('\n')) {
        const QRegularExpressionMatch m = sent.match(QString::fromLatin1(text));
        if (m.hasMatch())
            replies.append(m.captured(1));
    }
    return replies;
}

// One expected row per frequency read (the pass's last), with the currents
// and powers the board sent in that pass. The measured currents are the
// pass's first read at 0: the Calibration tab reads the same block again
// later in the pass, for its own page.
QVector<QVector<double>> passesOf(const QVector<BoardRead> &reads)
{
    QList<float> currents;
    QList<float> powers;
    bool currentsOfThisPass = false;
    QVector<QVector<double>> passes;
    for (const BoardRead &r : reads) {
        if (r.address == 0 && !currentsOfThisPass) {
            currents = r.floats;
            currentsOfThisPass = true;
        } else if (r.address == 72) {
            powers = r.floats;
        } else if (r.address == 114) {
            if (!currents.isEmpty() && !powers.isEmpty())
                passes.append(MeasurementChannels::fromReads(currents, powers, r.floats));
            currentsOfThisPass = false;
        }
    }
    return passes;
}

} // namespace

class TestRecordOnBoard : public QObject
{
    Q_OBJECT

private slots:
    void recordedRowsAreTheBoardsValues();
    void monitorListsEveryFrameOfTheBoard();
    void measuringOnEveryTab_data();
    void measuringOnEveryTab();
};

void TestRecordOnBoard::recordedRowsAreTheBoardsValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board.csv");
    Rig rig;
    QVERIFY(rig.start());
    CsvRecorder recorder;
    Board board(rig.master);
    QObject::connect(&board, &Board::measured, &recorder, &CsvRecorder::addValues);
    QVERIFY(recorder.start(path));
    rig.connectOn(ModbusMaster::MeasurementTab);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.rows() >= 4, Waits::EventMs);
    rig.master.closeConnection();
    // Whatever was queued before the Disconnect still arrives, then nothing.
    QVERIFY(rig.endRun());
    recorder.stop();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), CsvRecorder::header());
    const QVector<QVector<double>> passes = passesOf(boardReads(rig.board.standardError()));
    const QStringList rows = lines.mid(1);
    // A pass about every second and a half (entries of other tabs take a
    // tick each); each one the board answered is one row, but
    // for a last reply that the Disconnect overtook.
    QVERIFY2(rows.size() >= 4, qPrintable(QString::number(rows.size())));
    QVERIFY2(rows.size() == passes.size() || rows.size() == passes.size() - 1,
             qPrintable(QString("%1 rows, %2 passes").arg(rows.size()).arg(passes.size())));
    QDateTime previous;
    for (int k = 0; k < rows.size(); ++k) {
        const QStringList columns = rows.at(k).split(',');
        QCOMPARE(columns.size(), MeasurementChannels::Count + 2);
        const QDateTime time = QDateTime::fromString(columns.first(), Qt::ISODateWithMs);
        QVERIFY2(time.isValid() && time.time().msec() >= 0, qPrintable(columns.first()));
        QVERIFY(!previous.isValid() || previous <= time);
        previous = time;
        QCOMPARE(columns.last(), QString("ok"));
        for (int c = 0; c < MeasurementChannels::Count; ++c) {
            QVERIFY2(columns.at(c + 1) == MeasurementCsv::number(passes.at(k).at(c)),
                     qPrintable(QString("row %1, %2: %3, board sent %4")
                                    .arg(k)
                                    .arg(MeasurementChannels::label(c), columns.at(c + 1))
                                    .arg(passes.at(k).at(c), 0, 'g', 9)));
        }
    }
}

// The engine's tap, read as the bus monitor reads it: one request and one
// reply per transaction, each reply the very bytes the board sent, ok.
void TestRecordOnBoard::monitorListsEveryFrameOfTheBoard()
{
    Rig rig;
    QVERIFY(rig.start());
    rig.master.busTap().setEnabled(true);
    rig.connectOn(ModbusMaster::MeasurementTab);
    QVector<FrameRecord> frames;
    qint64 dropped = 0;
    const auto take = [&] {
        qint64 droppedNow = 0;
        frames += rig.master.busTap().take(&droppedNow);
        dropped += droppedNow;
        return frames.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(take() >= 10, Waits::EventMs);
    rig.master.closeConnection();
    take();
    QVERIFY(rig.endRun());
    QCOMPARE(dropped, qint64(0));
    QStringList replies;
    int requests = 0;
    for (const FrameRecord &f : frames) {
        if (f.sent) {
            ++requests;
            QCOMPARE(f.outcome, FrameRecord::Sent);
            continue;
        }
        QCOMPARE(f.outcome, FrameRecord::Ok);
        QCOMPARE(f.function, 3);
        replies.append(QString::fromLatin1(f.bytes.toHex()));
    }
    QVERIFY(replies.size() >= 5);
    // The last request may have been overtaken by the Disconnect.
    QVERIFY(requests == replies.size() || requests == replies.size() + 1);
    const QStringList board = boardReplies(rig.board.standardError());
    QVERIFY2(board.mid(0, replies.size()) == replies,
             qPrintable(board.join(' ') + " / " + replies.join(' ')));
    QVERIFY(board.size() - replies.size() <= 1);
}

void TestRecordOnBoard::measuringOnEveryTab_data()
{
    QTest::addColumn<bool>("everyTab");
    QTest::newRow("on: the recording goes on while calibrating") << true;
    QTest::newRow("off: the Calibration tab polls its own values only") << false;
}

// On the Calibration tab with the recorder fed as in the window: measuring
// on every tab adds the Measurement tab's reads to the cycle and a row per
// pass, each the board's values; off, the wire carries the Calibration
// tab's reads and those of every tab, as always, and nothing is recorded.
void TestRecordOnBoard::measuringOnEveryTab()
{
    QFETCH(bool, everyTab);
    QTemporaryDir dir;
    const QString path = dir.filePath("calibrating.csv");
    Rig rig;
    QVERIFY(rig.start());
    CsvRecorder recorder;
    Board board(rig.master);
    QObject::connect(&board, &Board::measured, &recorder, &CsvRecorder::addValues);
    QVERIFY(recorder.start(path));
    rig.master.measureOnEveryTab(everyTab);
    rig.connectOn(ModbusMaster::CalibrationTab);
    if (everyTab)
        QTRY_VERIFY_WITH_TIMEOUT(recorder.rows() >= 2, Waits::EventMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().filter("addr 96 ").size() >= 3,
                                 Waits::EventMs);
    rig.master.closeConnection();
    QVERIFY(rig.endRun());
    recorder.stop();

    QStringList addresses;
    for (const QString &request : rig.boardRequests()) {
        const QString address = request.section(' ', 3, 3);
        if (request.startsWith("fc 3 ") && !addresses.contains(address))
            addresses << address;
    }
    std::sort(addresses.begin(), addresses.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    const QStringList calibration{"0", "96", "907", "951", "978"};
    const QStringList measuring{"0", "72", "96", "114", "300", "907", "951", "978"};
    QCOMPARE(addresses, everyTab ? measuring : calibration);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList rows =
        QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts).mid(1);
    if (!everyTab) {
        QCOMPARE(rows, QStringList());
        return;
    }
    const QVector<QVector<double>> passes = passesOf(boardReads(rig.board.standardError()));
    QVERIFY2(rows.size() >= 2 && rows.size() <= passes.size(),
             qPrintable(QString("%1 rows, %2 passes").arg(rows.size()).arg(passes.size())));
    for (int k = 0; k < rows.size(); ++k) {
        const QStringList columns = rows.at(k).split(',');
        for (int c = 0; c < MeasurementChannels::Count; ++c)
            QCOMPARE(columns.at(c + 1), MeasurementCsv::number(passes.at(k).at(c)));
    }
}

QTEST_MAIN(TestRecordOnBoard)
#include "tst_recordonboard.moc"
