// The command line: --help and --version, the start options with their
// checks, Qt's own options passed through, and a refused value ending the
// real program with a message and exit code 2 before any window opens.
#include "app/commandline.h"
#include "support/waits.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. The
// options and refused pairs build a CommandLine inside the test process; the program pair starts
// the built executable.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void options_data();
    void options();
    void refused_data();
    void refused();
    void program_data();
    void program();
};

void TestCommandLine::initTestCase()
{
    // Without this the application name would default to the test executable's own, while the
    // expected messages name qx57rv-config.
    QCoreApplication::setApplicationName("qx57rv-config");
}

void TestCommandLine::options_data()
{
    // Column names and types must match the QFETCH and QTEST uses in options(), and each row
    // streams its values in this column order.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("slaveId");
    QTest::addColumn<QString>("baudRate");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<bool>("connect");

    // An option that was not given is expected as an empty string, and connect as false.
    QTest::newRow("nothing") << QStringList{} << ""
                             << ""
                             << ""
                             << "" << false;
    // The parity comes back capitalised: "none" becomes "None".
    QTest::newRow("long options") << QStringList{"--port",   "/dev/ttyUSB0", "--slave-id",
                                                 "12",       "--baud-rate",  "9600",
                                                 "--parity", "none",         "--connect"}
                                  << "/dev/ttyUSB0"
                                  << "12"
                                  << "9600"
                                  << "None" << true;
    // 247 is the highest slave ID accepted; 248 is refused below.
    QTest::newRow("short options")
        << QStringList{"-p", "COM2", "-s", "247", "-b", "57600", "-c"} << "COM2"
        << "247"
        << "57600"
        << "" << true;
    QTest::newRow("equals sign") << QStringList{"--port=/dev/serial/by-id/usb-x", "--parity=O"}
                                 << "/dev/serial/by-id/usb-x"
                                 << ""
                                 << ""
                                 << "Odd" << false;
    // One letter is enough and its case does not matter: "e" gives "Even", as "O" gives "Odd"
    // above.
    QTest::newRow("parity letter, any case") << QStringList{"--parity", "e"} << ""
                                             << ""
                                             << ""
                                             << "Even" << false;
    QTest::newRow("Windows port beyond COM4") << QStringList{"--port", "COM12"} << "COM12"
                                              << ""
                                              << ""
                                              << "" << false;
    // Read as compacted short options, -platform would be -p with the value "latform" and -style
    // would be -s with "tyle". The empty port and slave ID 3 show that neither happens and that an
    // option after Qt's own is still read.
    QTest::newRow("Qt's own options pass")
        << QStringList{"-platform", "offscreen", "-style", "Fusion", "-reverse", "-s", "3"} << ""
        << "3"
        << ""
        << "" << false;
}

void TestCommandLine::options()
{
    QFETCH(QStringList, arguments);
    // The program name takes the place of argv[0], so the row's arguments start at index 1.
    const CommandLine line(QStringList{"qx57rv-config"} + arguments);
    QCOMPARE(line.outcome(), CommandLine::Run);
    QCOMPARE(line.exitCode(), 0);
    const StartOptions options = line.options();
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH.
    QTEST(options.port, "port");
    QTEST(options.slaveId, "slaveId");
    QTEST(options.baudRate, "baudRate");
    QTEST(options.parity, "parity");
    QTEST(options.connect, "connect");
}

void TestCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    // 0 and 248 lie just outside the range at either end.
    QTest::newRow("slave ID 0") << QStringList{"--slave-id", "0"}
                                << "Invalid slave ID '0': give a number from 1 to 247.";
    QTest::newRow("slave ID 248") << QStringList{"-s", "248"}
                                  << "Invalid slave ID '248': give a number from 1 to 247.";
    // Leading digits are not enough: "1x" is refused whole, not taken as 1.
    QTest::newRow("slave ID not a number")
        << QStringList{"-s", "1x"} << "Invalid slave ID '1x': give a number from 1 to 247.";
    QTest::newRow("baud rate") << QStringList{"--baud-rate", "115200"}
                               << "Invalid baud rate '115200': give one of 9600, 19200, 38400, "
                                  "57600.";
    QTest::newRow("parity") << QStringList{"--parity", "mark"}
                            << "Invalid parity 'mark': give none, odd or even.";
    QTest::newRow("relative port") << QStringList{"--port", "ttyUSB0"}
                                   << "Invalid port 'ttyUSB0': give COM1 to COM4 or the path of "
                                      "a serial device.";
    QTest::newRow("COM0") << QStringList{"--port", "COM0"}
                          << "Invalid port 'COM0': give COM1 to COM4 or the path of a serial "
                             "device.";
    // The message quotes an unknown option without its dashes, but a known one lacking its value
    // with them, as the next row shows.
    QTest::newRow("unknown option") << QStringList{"--speed", "9600"} << "Unknown option 'speed'.";
    QTest::newRow("value missing") << QStringList{"--port"} << "Missing value after '--port'.";
    // COM3 would do as the value of --port; standing alone it is refused.
    QTest::newRow("stray argument") << QStringList{"COM3"} << "Unexpected argument 'COM3'.";
}

void TestCommandLine::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const CommandLine line(QStringList{"qx57rv-config"} + arguments);
    QCOMPARE(line.outcome(), CommandLine::Refuse);
    QCOMPARE(line.exitCode(), 2);
    // The whole text is compared, so the program name in front, the hint and the final newline are
    // all fixed.
    QCOMPARE(line.text(), QString("qx57rv-config: %1\nTry 'qx57rv-config --help' for the "
                                  "options.\n")
                              .arg(reason));
}

// The real program, with no display at all: nothing here may need one.
void TestCommandLine::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutPattern");
    QTest::addColumn<QString>("stderrPattern");

    // The options must appear in this order. The gaps are (.|\n)* because a plain dot does not
    // match a newline, \S* admits a path before the program name, and ^$ demands an empty stream.
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "^Usage: \\S*qx57rv-config \\[options\\]\\n(.|\\n)*"
                               "--port <port>(.|\\n)*--slave-id <id>(.|\\n)*--baud-rate <baud>"
                               "(.|\\n)*--parity <parity>(.|\\n)*--connect"
                            << "^$";
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << "^qx57rv-config \\d+\\.\\d+(\\.\\d+)*\\n$"
                               << "^$";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "^qx57rv-config \\d+\\.\\d+"
                        << "^$";
    // A refusal goes to standard error only, with standard output left empty.
    QTest::newRow("bad baud rate") << QStringList{"--baud-rate", "1"} << 2 << "^$"
                                   << "^qx57rv-config: Invalid baud rate '1'";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "^$"
                                    << "^qx57rv-config: Unknown option 'bogus'";
}

void TestCommandLine::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutPattern);
    QFETCH(QString, stderrPattern);
    QProcess process;
    // The child gets the parent's environment less three variables. QT_QPA_PLATFORM goes too,
    // since a value such as offscreen would let a GUI start without a display and hide that one
    // was needed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    process.start(QX57RV_CONFIG_EXE, arguments);
    // This is false on a time-out and also when the program could not be started, so a missing
    // executable fails here.
    QVERIFY(process.waitForFinished(Waits::EventMs));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(QRegularExpression(stdoutPattern).match(out).hasMatch(), qPrintable(out));
    QVERIFY2(QRegularExpression(stderrPattern).match(err).hasMatch(), qPrintable(err));
}

// Creates a QCoreApplication rather than a GUI one, so the test itself runs without a display as
// well.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
