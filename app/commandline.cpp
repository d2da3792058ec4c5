/*
 * Turns the argument list into one of three outcomes: run with the chosen start options, show a
 * text, or refuse with a reason. parse() declares the options, answers help and version, then
 * hands the given values to the read functions, which store a valid value in the start options or
 * end in refuse(). The first refusal stops the reading but does not undo what was stored before
 * it, so outcome() has to be looked at before options().
 */
#include "app/commandline.h"

#include "version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>

namespace {

// One list serves the help text, the check and the refusal message, so they cannot disagree. The
// entries are compared as text.
const QStringList &baudRates()
{
    static const QStringList list{"9600", "19200", "38400", "57600"};
    return list;
}

// Qt's own options, which QApplication reads from the same command line;
// listed so that they are not refused, and hidden from the help.
void addQtOptions(QCommandLineParser &parser)
{
    // These are declared with a value, so that in "-platform offscreen" the second word is taken
    // as the value. Otherwise it would be left over as a positional argument, which parse()
    // refuses.
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // These two are plain switches; declared with a value they would swallow the next argument.
    for (const char *name : {"reverse", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    parse(arguments);
}

void CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Makes "-platform" one long option instead of a bundle of one-letter ones. The price is that
    // short options cannot be joined: "-b9600" is looked up as an option of that name, while "-b
    // 9600" works.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        tr("Configures, calibrates and monitors QX57-RVA, QX57-RVB and QX57-RVC measurement "
           "boards over a Modbus RTU serial line."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port({"p", "port"},
                                  tr("Serial port to start on: COM1 to COM4, or a device path "
                                     "such as /dev/ttyUSB0 or /dev/serial/by-id/..."),
                                  tr("port"));
    const QCommandLineOption slave({"s", "slave-id"}, tr("Slave ID of the board, 1 to 247."),
                                   tr("id"));
    const QCommandLineOption baud({"b", "baud-rate"},
                                  tr("Baud rate: %1.").arg(baudRates().join(", ")), tr("baud"));
    const QCommandLineOption parity("parity", tr("Parity: none, odd or even."), tr("parity"));
    const QCommandLineOption connect({"c", "connect"},
                                     tr("Connect at start (the calibration login is still "
                                        "asked)."));
    const QCommandLineOption database(
        "database",
        tr("Production records: postgresql://user@host:port/database, or an SQLite file "
           "(default: QX57RV_DATABASE, or the station's own file)."),
        tr("url"));
    parser.addOptions({port, slave, baud, parity, connect, database});
    addQtOptions(parser);

    // parse() only reports an error, where process() would print it and end the program. As this
    // test comes first, an unknown option is refused even beside --help.
    if (!parser.parse(arguments)) {
        refuse(parser.errorText());
        return;
    }
    // addHelpOption() also registers --help-all but returns only the help option, so the other is
    // asked for by name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result = ShowText;
        message = parser.helpText();
        return;
    }
    if (parser.isSet(version)) {
        result = ShowText;
        message = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                QStringLiteral(QX57RV_VERSION));
        return;
    }
    // A port typed without its option, such as a bare COM3, ends here instead of being ignored.
    if (!parser.positionalArguments().isEmpty()) {
        refuse(tr("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
        return;
    }
    // These two need no check here. Without --database the value is an empty text, which
    // StartOptions takes as no choice.
    start.connect = parser.isSet(connect);
    start.database = parser.value(database);
    // The isSet() test keeps an option that was not given apart from one given an empty value,
    // which is refused. When a reader fails, refuse() has already set the outcome and the message.
    if (parser.isSet(port) && !readPort(parser.value(port)))
        return;
    if (parser.isSet(slave) && !readSlaveId(parser.value(slave)))
        return;
    if (parser.isSet(baud) && !readBaudRate(parser.value(baud)))
        return;
    if (parser.isSet(parity))
        readParity(parser.value(parity));
}

// The result is false in all cases, so that a reader can refuse and return in one statement. The
// three texts go in with a single arg() call, so a "%1" typed by the user stays as typed.
bool CommandLine::refuse(const QString &why)
{
    result = Refuse;
    message =
        QStringLiteral("%1: %2\n%3\n")
            .arg(QCoreApplication::applicationName(), why,
                 tr("Try '%1 --help' for the options.").arg(QCoreApplication::applicationName()));
    return false;
}

// COM1 to COM4 are the numbered ports; another COMn names a Windows port,
// and an absolute path a device. Whether it opens is the link's to say, in
// words, once connected.
bool CommandLine::readPort(const QString &value)
{
    // Capitals only and no leading zero: COM12 passes, com3 and COM0 do not.
    static const QRegularExpression windowsPort("^COM[1-9][0-9]*$");
    if (!windowsPort.match(value).hasMatch() && !QDir::isAbsolutePath(value))
        return refuse(
            tr("Invalid port '%1': give COM1 to COM4 or the path of a serial device.").arg(value));
    start.port = value;
    return true;
}

bool CommandLine::readSlaveId(const QString &value)
{
    bool ok = false;
    const int id = value.toInt(&ok, 10);
    if (!ok || id < 1 || id > 247)
        return refuse(tr("Invalid slave ID '%1': give a number from 1 to 247.").arg(value));
    // Stored from the number, not from the text, so "007" becomes "7".
    start.slaveId = QString::number(id);
    return true;
}

bool CommandLine::readBaudRate(const QString &value)
{
    // The spelling must match an entry: "09600" is refused although it is the same number.
    if (!baudRates().contains(value))
        return refuse(
            tr("Invalid baud rate '%1': give one of %2.").arg(value, baudRates().join(", ")));
    start.baudRate = value;
    return true;
}

bool CommandLine::readParity(const QString &value)
{
    static const QStringList names{"None", "Odd", "Even"};
    for (const QString &name : names) {
        // The full word or its first letter will do, in either case: "odd" and "O" both store
        // "Odd", while "ev" matches nothing and is refused.
        if (value.compare(name, Qt::CaseInsensitive) == 0 ||
            value.compare(QStringView(name).left(1), Qt::CaseInsensitive) == 0) {
            start.parity = name;
            return true;
        }
    }
    return refuse(tr("Invalid parity '%1': give none, odd or even.").arg(value));
}
