// A port that cannot be opened is reported in words: the connection text and
// the message name the port, give the system's reason and say what to do;
// the link keeps retrying and the report clears when the port opens.
#include "device/modbusmaster.h"
#include "device/portfailure.h"
#include "protocol/serialport.h"
#include "protocol/timer.h"
#include "support/ptypair.h"
#include "support/threadsstop.h"
#include "support/waits.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root opens whatever the modes say; with a nobody file-system identity the
// calling thread (and the link thread it starts) is checked like a user.
class UnprivilegedFiles
{
public:
    UnprivilegedFiles()
    {
        if (geteuid() == 0)
            setfsuid(65534);
    }
    ~UnprivilegedFiles()
    {
        if (geteuid() == 0)
            setfsuid(0);
    }
};

// Another program holding the port, the two ways programs do it.
class OtherHolder
{
public:
    OtherHolder(const QByteArray &path, const QString &how)
    {
        fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        held = how == "TIOCEXCL" ? ioctl(fd, TIOCEXCL) == 0 : flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherHolder()
    {
        if (fd < 0)
            return;
        ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    bool held = false;

private:
    int fd = -1;
};

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TestPortFailure : public QObject
{
    Q_OBJECT
private slots:
    void advice_data();
    void advice();
    void failureIsReportedInWords_data();
    void failureIsReportedInWords();
    void reportClearsWhenPortOpens();
    void closedLinkReportsNothing();
    void monitorListsUnwrittenRequestsAsNotSent_data();
    void monitorListsUnwrittenRequestsAsNotSent();
};

void TestPortFailure::advice_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("advice");

    const QString dialout("Add your user to the dialout group and log in again.");
    const QString plugIn("Plug the adapter in, or choose another port in the Connection tab.");
    QTest::newRow("permission denied") << EACCES << dialout;
    QTest::newRow("operation not permitted") << EPERM << dialout;
    QTest::newRow("busy") << EBUSY << QString("Close the other program using it.");
    QTest::newRow("no such file") << ENOENT << plugIn;
    QTest::newRow("no such device") << ENODEV << plugIn;
    QTest::newRow("no such device or address") << ENXIO << plugIn;
    QTest::newRow("anything else")
        << EIO << QString("Check the adapter and the port chosen in the Connection tab.");
}

void TestPortFailure::advice()
{
    QFETCH(int, error);
    QFETCH(QString, advice);
    QCOMPARE(PortFailure::advice(error), advice);
    const PortFailure failure("/dev/ttyUSB0", error);
    QCOMPARE(
        failure.connectionText(),
        QString("<font color='Red'>/dev/ttyUSB0: %1. %2</font>").arg(systemText(error), advice));
    QVERIFY(failure.message().contains("/dev/ttyUSB0"));
    QVERIFY(failure.message().contains(systemText(error)));
    QVERIFY(failure.message().contains(advice));
}

void TestPortFailure::failureIsReportedInWords_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("byNumber");
    QTest::addColumn<int>("error");

    QTest::newRow("no such device, chosen by name") << "absent" << false << ENOENT;
    QTest::newRow("no such device, as COM2") << "absent" << true << ENOENT;
    QTest::newRow("permission denied") << "unreadable directory" << false << EACCES;
    QTest::newRow("busy, exclusive use") << "TIOCEXCL" << false << EBUSY;
    QTest::newRow("busy, locked") << "flock" << false << EBUSY;
}

void TestPortFailure::failureIsReportedInWords()
{
    QFETCH(QString, situation);
    QFETCH(bool, byNumber);
    QFETCH(int, error);

    QTemporaryDir dir;
    PtyPair pty;
    QVERIFY(dir.isValid() && pty.isOpen());
    QByteArray path = QFile::encodeName(dir.filePath("ttyUSB-absent"));
    std::unique_ptr<OtherHolder> holder;
    std::unique_ptr<UnprivilegedFiles> identity;
    if (situation == "unreadable directory") {
        const QString locked = dir.filePath("locked");
        QVERIFY(QDir().mkdir(locked));
        path = QFile::encodeName(locked + "/ttyUSB0");
        QVERIFY(pointSymlink(QFile::decodeName(path), pty.slaveName()));
        QCOMPARE(chmod(QFile::encodeName(locked).constData(), 0), 0);
        identity = std::make_unique<UnprivilegedFiles>();
    } else if (situation != "absent") {
        path = pty.slaveName();
        holder = std::make_unique<OtherHolder>(path, situation);
        QVERIFY(holder->held);
    }

    ModbusMaster master;
    QSignalSpy texts(&master, &ModbusMaster::setConnectionInfo);
    QSignalSpy failures(&master, &ModbusMaster::portFailed);
    QString port = QFile::decodeName(path);
    if (byNumber) {
        qputenv("QX57RV_COM2", path);
        master.setPort("COM2");
        port = QString("COM2 (%1)").arg(port);
    } else {
        master.setPortPath(QFile::decodeName(path));
    }
    master.openConnection();
    identity.reset();
    qunsetenv("QX57RV_COM2");

    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, Waits::EventMs);
    const QString expected = PortFailure(port, error).connectionText();
    QCOMPARE(texts.constLast().at(0).toString(), expected);
    QVERIFY2(expected.contains(systemText(error)), qPrintable(expected));
    QCOMPARE(failures.at(0).at(0).toString(), PortFailure(port, error).message());
    // The link keeps retrying, and a reason that stays the same is not
    // reported again. Its failed tries leave no trace to wait for: this
    // wait stands for "nothing more comes" (on a busy machine it may hold
    // fewer tries, never a false report).
    QTest::qWait(3 * SerialPort::ReopenIntervalMs);
    QCOMPARE(failures.count(), 1);
    master.closeConnection();
    QCOMPARE(texts.constLast().at(0).toString(), QString("No connection"));
    chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0700);
}

// The adapter comes back under the same name: the link opens it by itself,
// the report goes and the connection text shows the settings again.
void TestPortFailure::reportClearsWhenPortOpens()
{
    QTemporaryDir dir;
    PtyPair pty;
    QVERIFY(dir.isValid() && pty.isOpen());
    const QString link = dir.filePath("ttyUSB0");
    ModbusMaster master;
    QSignalSpy texts(&master, &ModbusMaster::setConnectionInfo);
    QSignalSpy failures(&master, &ModbusMaster::portFailed);
    QSignalSpy opened(&master, &ModbusMaster::portOpened);
    master.setPortPath(link);
    master.openConnection();
    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, Waits::EventMs);
    // Changed on the Connection tab meanwhile: applies at the next Connect,
    // and the port that comes back still runs at the settings in use.
    master.setBaudRate("9600");
    master.setParity("None");

    QVERIFY(pointSymlink(link, pty.slaveName()));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, Waits::EventMs);
    QCOMPARE(texts.constLast().at(0).toString(), QString("%1: 19200-8-E-1").arg(link));
    QCOMPARE(failures.count(), 1);
    master.closeConnection();
}

// A report that was still queued when the connection closed changes nothing.
void TestPortFailure::closedLinkReportsNothing()
{
    ModbusMaster master;
    QSignalSpy texts(&master, &ModbusMaster::setConnectionInfo);
    QSignalSpy failures(&master, &ModbusMaster::portFailed);
    master.setPortPath("/nonexistent/qx57rv-test-port");
    master.openConnection();
    master.closeConnection();
    // Whatever the link reported before it stopped is served now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(failures.count(), 0);
    QCOMPARE(texts.constLast().at(0).toString(), QString("No connection"));
}

void TestPortFailure::monitorListsUnwrittenRequestsAsNotSent_data()
{
    QTest::addColumn<bool>("opensFirst");
    QTest::addColumn<QString>("reason");

    QTest::newRow("port never opened") << false << "port closed";
    QTest::newRow("far end gone while polling") << true << "port lost";
}

// With the port closed or gone, the engine still seals its requests and
// waits out their time-outs; the bus monitor must not show them as frames
// on the line followed by time-outs, but as not sent, with the reason.
void TestPortFailure::monitorListsUnwrittenRequestsAsNotSent()
{
    QFETCH(bool, opensFirst);
    QFETCH(QString, reason);

    // Opened by a link of its own, which goes with the far end: the
    // terminal's number may be handed to another test's terminal at once,
    // and the link must not open that one again.
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyUSB0");
    PtyPair pty;
    QVERIFY(pty.isOpen() && dir.isValid());
    QVERIFY(pointSymlink(link, pty.slaveName()));
    ModbusMaster master;
    master.setNewScanRate("30");
    master.setNewResponseTimeout("100");
    master.tabChanged(ModbusMaster::ConnectionTab);
    master.setPortPath(opensFirst ? link : QStringLiteral("/nonexistent/qx57rv-test-port"));
    master.busTap().setEnabled(true);
    Timer timer(&master);
    timer.start();
    const ThreadsStop stop(timer, master);
    master.openConnection();
    if (opensFirst) {
        QVERIFY(!pty.read(8, Waits::EventMs).isEmpty());
        pty.closeMaster();
        QVERIFY(QFile::remove(link));
    }
    QVector<FrameRecord> records;
    qint64 dropped = 0;
    const auto notSent = [&records] {
        return std::count_if(records.cbegin(), records.cend(), [](const FrameRecord &r) {
            return r.outcome == FrameRecord::NotSent;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT((records += master.busTap().take(&dropped), notSent() >= 3),
                             Waits::EventMs);

    const auto first = std::find_if(records.cbegin(), records.cend(), [](const FrameRecord &r) {
        return r.outcome == FrameRecord::NotSent;
    });
    // What went out before the loss is listed as it went.
    QCOMPARE(first != records.cbegin(), opensFirst);
    if (opensFirst) {
        QVERIFY(records.first().sent);
        QCOMPARE(records.first().outcome, FrameRecord::Sent);
        QCOMPARE(records.first().bytes.size(), 8);
    }
    QStringList reasons;
    for (auto r = first; r != records.cend(); ++r) {
        const QString row = QString::number(r - records.cbegin()) + ": " +
                            QString::fromLatin1(r->bytes.toHex(' ')) + " " + r->text;
        QVERIFY2(r->sent && r->outcome == FrameRecord::NotSent, qPrintable(row));
        QVERIFY2(r->bytes.isEmpty(), qPrintable(row));
        QCOMPARE(r->function, 3);
        reasons << r->text;
    }
    // A write may meet the line gone before the link has noticed the loss.
    QVERIFY(reasons.contains(reason));
    for (const QString &text : qAsConst(reasons))
        QVERIFY2(text == reason || text == "write failed", qPrintable(text));
}

QTEST_GUILESS_MAIN(TestPortFailure)
#include "tst_portfailure.moc"
