/*
 * Turns the argument list into checked fields that the command runner reads. The constructor runs
 * the whole parse: the command comes first, then the ports and line settings, the numeric limits,
 * the scan lists and last the checks that belong to one command. The first problem ends it through
 * refuse(), which sets the outcome and the message; fields read up to then keep their new values
 * and the others their defaults. A caller therefore has to look at outcome() before it uses a
 * field. Nothing here opens a port, a file or the records.
 */
#include "cli/clioptions.h"

#include "version.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QRegularExpression>

namespace {

// The parser does not check this text against the code: a new command also needs an entry in
// commandNames in readCommand(), and a new exit code one in ExitCode. It is read as Latin-1 and
// does not go through tr().
const char *const description =
    "Scans for, reads, saves, restores and registers QX57-RV boards over a Modbus RTU serial\n"
    "line, for scripts and end-of-line test stations.\n"
    "\n"
    "Commands:\n"
    "  scan                 list every board that answers (--first/--last, --bauds, --parities)\n"
    "  read                 print the current values once as CSV, or every --every ms\n"
    "  save FILE            write the board's whole configuration to a board file\n"
    "  restore FILE         write the values that differ from FILE, then verify them\n"
    "                       (--dry-run: only show the comparison)\n"
    "  register             write serial number, firmware version and configuration code\n"
    "                       (--serial, --firmware, --code; --next FILE takes the serial number\n"
    "                       from a counter file and counts it on; --next-from-records takes\n"
    "                       it from the production records)\n"
    "  records              print the production records as CSV (--serial, --since, --station)\n"
    "\n"
    "Writes ask for the calibration password on the terminal, or take it from the\n"
    "environment variable QX57RV_PASSWORD.\n"
    "\n"
    "Every write to a board, and every save, is recorded first in the production records:\n"
    "--database URL or QX57RV_DATABASE (postgresql://user@host:port/db, or an SQLite file),\n"
    "otherwise the station's own SQLite file. A write is refused when they cannot be written.\n"
    "\n"
    "Several --port (or --ports a,b,c) run the command on each board at once, each line\n"
    "of output with its port in front; the password is asked once.\n"
    "\n"
    "Exit codes: 0 ok, 1 board error or mismatch, 2 usage or bad file, 3 port,\n"
    "4 password refused, 5 production records cannot be used, 130 interrupted.\n"
    "With several ports, the highest code of them: the worst outcome.";

} // namespace

CliOptions::CliOptions(const QStringList &arguments)
{
    parse(arguments);
}

// Options that were not given leave the defaults from the class in place, and result stays Run
// when no check objects. For an option read with value(), the last one on the command line counts.
void CliOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 tr("scan, read, save, restore, register or records"));
    const QCommandLineOption portOption(
        "port",
        tr("Serial port: COM1 to COM4, or a device path (default COM1). Give it again for each "
           "further board: the command runs on all of them at once."),
        tr("port"));
    const QCommandLineOption portsOption(
        "ports", tr("Several serial ports, comma-separated, as --port given for each."),
        tr("list"));
    const QCommandLineOption slaveOption(
        "slave", tr("Slave ID of the board, 1 to 247 (default 1)."), tr("id"));
    const QCommandLineOption baudOption(
        "baud", tr("Baud rate: 9600, 19200, 38400 or 57600 (default 19200)."), tr("baud"));
    const QCommandLineOption parityOption("parity", tr("Parity: none, odd or even (default even)."),
                                          tr("parity"));
    const QCommandLineOption timeoutOption(
        "timeout",
        tr("Response time-out in milliseconds (default 300). For scan, the time a board is "
           "given to answer at each address after the request and its reply have gone over "
           "the line (default 20)."),
        tr("ms"));
    const QCommandLineOption gapOption(
        "gap",
        tr("Extra quiet time on the line after each reply, in milliseconds, on top of the "
           "3.5 characters (at least 1.75 ms) it needs (default 0)."),
        tr("ms"));
    const QCommandLineOption everyOption("every", tr("read: print a line every MS milliseconds."),
                                         tr("ms"));
    const QCommandLineOption countOption("count", tr("read: stop after N lines."), tr("n"));
    const QCommandLineOption dryRunOption("dry-run", tr("restore: compare only, write nothing."));
    const QCommandLineOption registrationOption("with-registration",
                                                tr("restore: include the registration numbers."));
    const QCommandLineOption stopAtFirstOption("stop-at-first",
                                               tr("scan: end at the first board found."));
    const QCommandLineOption forceOption("force", tr("save: overwrite the file if it exists."));
    const QCommandLineOption otherSerialOption(
        "allow-other-serial",
        tr("restore: with --with-registration, write the registration numbers of a file "
           "saved from another board."));
    const QCommandLineOption firstOption("first", tr("scan: first address (default 1)."), tr("id"));
    const QCommandLineOption lastOption("last", tr("scan: last address (default 247)."), tr("id"));
    const QCommandLineOption baudsOption(
        "bauds", tr("scan: baud rates to try, comma-separated (default all)."), tr("list"));
    const QCommandLineOption paritiesOption(
        "parities", tr("scan: parities to try, comma-separated (default all)."), tr("list"));
    const QCommandLineOption serialOption(
        "serial", tr("register: serial number; records: only the records of this board."), tr("n"));
    const QCommandLineOption firmwareOption("firmware", tr("register: firmware version."), tr("n"));
    const QCommandLineOption codeOption("code", tr("register: configuration code."), tr("n"));
    const QCommandLineOption nextOption(
        "next", tr("register: take the serial number from this counter file and count it on."),
        tr("file"));
    const QCommandLineOption fromRecordsOption(
        "next-from-records",
        tr("register: reserve the next serial number of the day in the production records."));
    const QCommandLineOption databaseOption(
        "database",
        tr("Production records: postgresql://user@host:port/database (or ?host=/socket/dir), "
           "or an SQLite file (default QX57RV_DATABASE, else the station's own file)."),
        tr("url"));
    const QCommandLineOption sinceOption(
        "since", tr("records: only those started on or after this date (YYYY-MM-DD)."), tr("date"));
    const QCommandLineOption stationOption(
        "station", tr("records: only those of this station (host name)."), tr("name"));
    // Only options added to the parser are recognised. One that is constructed above but left out
    // of these lists would be refused as unknown when a user gives it.
    parser.addOptions({fromRecordsOption, databaseOption, sinceOption, stationOption});
    parser.addOption(portsOption);
    parser.addOptions({portOption,         slaveOption,       baudOption,     parityOption,
                       timeoutOption,      everyOption,       countOption,    dryRunOption,
                       registrationOption, firstOption,       lastOption,     baudsOption,
                       paritiesOption,     serialOption,      firmwareOption, codeOption,
                       nextOption,         otherSerialOption, forceOption,    stopAtFirstOption,
                       gapOption});

    // parse() reports an error instead of ending the program as process() would, so the caller
    // decides on output and exit code. It also means that help and version have to be handled by
    // hand below.
    if (!parser.parse(arguments)) {
        refuse(parser.errorText());
        return;
    }
    // Asked before the command is read, so that --help and --version work alone, without a
    // command.
    if (parser.isSet(help)) {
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
    // Has to run before readPorts(), which looks at the command to refuse several ports for save.
    // With the default command, Read, they would pass.
    if (!readCommand(parser.positionalArguments()))
        return;
    // The values of --port come first and those of --ports after them, whatever their order on the
    // command line: "--ports COM2,COM3 --port COM1" gives COM1, COM2, COM3, and COM1 becomes the
    // main port.
    QStringList portValues = parser.values(portOption);
    const QStringList portLists = parser.values(portsOption);
    for (const QString &list : portLists)
        portValues += list.split(',', Qt::SkipEmptyParts);
    if (!readPorts(portValues) ||
        !readLine(parser.value(slaveOption), parser.value(baudOption), parser.value(parityOption)))
        return;
    // isSet() guards the conversion because the value of an option not given is an empty string,
    // which toNumber() would refuse. The same pattern serves the other numeric options.
    if (parser.isSet(timeoutOption) &&
        !toNumber(parser.value(timeoutOption), 10, 60000, &timeoutMs)) {
        refuse(tr("--timeout takes 10 to 60000 milliseconds."));
        return;
    }
    if (parser.isSet(gapOption) && !toNumber(parser.value(gapOption), 0, 10000, &gapMs)) {
        refuse(tr("--gap takes 0 to 10000 milliseconds."));
        return;
    }
    // Copied only when the option was given. Otherwise a scan would take the 300 ms default meant
    // for ordinary requests instead of ScanPlan's own allowance. With --timeout 50 both become 50.
    if (parser.isSet(timeoutOption))
        scanAllowanceMs = timeoutMs;
    // The lower limit of 1 keeps 0 free to mean that no interval was given; the runner tests for
    // everyMs > 0. The upper limit is 24 hours.
    if (parser.isSet(everyOption) && !toNumber(parser.value(everyOption), 1, 86400000, &everyMs)) {
        refuse(tr("--every takes a number of milliseconds."));
        return;
    }
    // As with the interval, 0 is not accepted from the user because it stands for "no count
    // given".
    if (parser.isSet(countOption) && !toNumber(parser.value(countOption), 1, 1 << 30, &count)) {
        refuse(tr("--count takes a positive number."));
        return;
    }
    // Options are not tied to their command: "read --dry-run" is accepted and the flag has no
    // effect there. The range checks do apply to whichever command is given.
    dryRun = parser.isSet(dryRunOption);
    withRegistration = parser.isSet(registrationOption);
    allowOtherSerial = parser.isSet(otherSerialOption);
    force = parser.isSet(forceOption);
    stopAtFirst = parser.isSet(stopAtFirstOption);
    // The comparison comes after both conversions, so it also works with one option and the
    // other's default: --first 200 alone scans 200 to 247, while --first 50 --last 40 is refused.
    if ((parser.isSet(firstOption) && !toNumber(parser.value(firstOption), 1, 247, &firstSlave)) ||
        (parser.isSet(lastOption) && !toNumber(parser.value(lastOption), 1, 247, &lastSlave)) ||
        firstSlave > lastSlave) {
        refuse(tr("--first and --last take addresses from 1 to 247, first not above last."));
        return;
    }
    // Without --bauds the split yields no entries and scanBaudRates stays empty, which is how
    // ScanPlan is told that no choice was made. The parities below work the same way.
    const QStringList rates = parser.value(baudsOption).split(',', Qt::SkipEmptyParts);
    for (const QString &rate : rates) {
        // Compared as text, so "09600" is refused although its number is valid. Spaces around an
        // entry are allowed, as in "9600, 19200", and toUInt() below cannot fail.
        if (!QStringList({"9600", "19200", "38400", "57600"}).contains(rate.trimmed())) {
            refuse(tr("Invalid baud rate '%1' in --bauds.").arg(rate));
            return;
        }
        scanBaudRates.append(rate.trimmed().toUInt());
    }
    const QStringList parityNames = parser.value(paritiesOption).split(',', Qt::SkipEmptyParts);
    for (const QString &name : parityNames) {
        // Stored in the full spelling: "n,EVEN" becomes None and Even.
        const QString parityText = parityName(name.trimmed());
        if (parityText.isEmpty()) {
            refuse(tr("Invalid parity '%1' in --parities.").arg(name));
            return;
        }
        scanParities.append(parityText);
    }
    // Kept as text, since an empty string marks an option that was not given. The digits are
    // checked below for register and records alone.
    serial = parser.value(serialOption);
    firmware = parser.value(firmwareOption);
    code = parser.value(codeOption);
    counterFile = parser.value(nextOption);
    serialFromRecords = parser.isSet(fromRecordsOption);
    // The option wins over the environment variable, which is asked only when --database is
    // absent.
    database = parser.isSet(databaseOption) ? parser.value(databaseOption)
                                            : qEnvironmentVariable("QX57RV_DATABASE");
    since = parser.value(sinceOption);
    station = parser.value(stationOption);
    // The return values can be dropped: a failed check has already set the outcome through
    // refuse(), and nothing follows that could change it.
    if (command == Register)
        checkRegister();
    else if (command == Records)
        checkRecordsFilter();
}

bool CliOptions::checkRegister()
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    // Counts the ways the serial number is supplied; exactly one is allowed. "--serial 5 --next
    // FILE" counts 2 and is refused, as is 0 when none is given.
    const int sources =
        int(!serial.isEmpty()) + int(!counterFile.isEmpty()) + int(serialFromRecords);
    if (sources != 1 || firmware.isEmpty() || code.isEmpty())
        return refuse(tr("register needs one of --serial, --next or --next-from-records, and "
                         "--firmware and --code."));
    // An empty serial is skipped because the number may come from the counter file or the records;
    // firmware and code are known to be filled in here. Nine digits give at most 999999999, so the
    // runner's later toUInt() into 32 bits cannot overflow.
    for (const QString &number : {serial, firmware, code}) {
        if (!number.isEmpty() && !digits.match(number).hasMatch())
            return refuse(tr("Invalid number '%1': give up to nine decimal digits.").arg(number));
    }
    return true;
}

// Both filters are optional, and an empty one passes. The station name is not checked, as any text
// can be compared with a host name.
bool CliOptions::checkRecordsFilter()
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!serial.isEmpty() && !digits.match(serial).hasMatch())
        return refuse(tr("Invalid number '%1': give up to nine decimal digits.").arg(serial));
    // A day that does not exist, such as 30 February, gives an invalid date and is refused. The
    // text itself is what gets passed on, not the parsed date.
    if (!since.isEmpty() && !QDate::fromString(since, Qt::ISODate).isValid())
        return refuse(tr("Invalid date '%1': give YYYY-MM-DD.").arg(since));
    return true;
}

// Returns false in every case, so that a check can record its reason and fail in one statement.
bool CliOptions::refuse(const QString &why)
{
    result = Refuse;
    // The three texts are filled in by one arg() call, which does not scan inserted text again. A
    // "%3" typed by the user and quoted in the reason therefore stays as it is.
    message =
        QStringLiteral("%1: %2\n%3\n")
            .arg(QCoreApplication::applicationName(), why,
                 tr("Try '%1 --help' for the options.").arg(QCoreApplication::applicationName()));
    return false;
}

bool CliOptions::readCommand(const QStringList &positional)
{
    if (positional.isEmpty())
        return refuse(tr("No command given."));
    // The order has to match enum Command, because the index is cast to it: "register" is at index
    // 4, and Register has the value 4. The match is exact, including case.
    static const QStringList commandNames{"scan", "read", "save", "restore", "register", "records"};
    const int index = commandNames.indexOf(positional.constFirst());
    if (index < 0)
        return refuse(tr("Unknown command '%1'.").arg(positional.constFirst()));
    command = static_cast<Command>(index);
    const bool takesFile = command == Save || command == Restore;
    // The list still contains the command itself, so one file name makes a size of 2.
    if (takesFile && positional.size() != 2)
        return refuse(tr("%1 takes one file name.").arg(positional.constFirst()));
    // at(1) exists here: the list is not empty and its size is not 1.
    if (!takesFile && positional.size() != 1)
        return refuse(tr("Unexpected argument '%1'.").arg(positional.at(1)));
    if (takesFile)
        file = positional.at(1);
    return true;
}

// Collects the ports in a local list and assigns the fields only once every value has passed, so a
// refused list leaves the defaults untouched.
bool CliOptions::readPorts(const QStringList &values)
{
    // Anchored and case-sensitive: COM5, COM10 and com1 do not match. Other values have to be
    // absolute paths; whether a device is there shows only when the port is opened.
    static const QRegularExpression windowsPort(QStringLiteral("^COM[1-4]$"));
    QStringList given;
    for (const QString &value : values) {
        const QString portValue = value.trimmed();
        if (!windowsPort.match(portValue).hasMatch() && !QDir::isAbsolutePath(portValue))
            return refuse(tr("Invalid port '%1': give COM1 to COM4 or the path of a serial "
                             "device.")
                              .arg(portValue));
        // Two runners on one line would answer each other's frames.
        if (given.contains(portValue))
            return refuse(tr("The port %1 is given twice.").arg(portValue));
        given.append(portValue);
    }
    // Also reached with "--ports ,", whose empty parts were dropped. Both port and ports then keep
    // COM1.
    if (given.isEmpty())
        return true;
    // One file for several boards would be written by each in turn.
    if (given.size() > 1 && command == Save)
        return refuse(tr("save takes one --port."));
    // Set together, so that port is always the first entry of ports.
    ports = given;
    port = given.constFirst();
    return true;
}

// An empty argument means that the option was not given and keeps the default of its field.
bool CliOptions::readLine(const QString &slaveValue, const QString &baudValue,
                          const QString &parityValue)
{
    if (!slaveValue.isEmpty() && !toNumber(slaveValue, 1, 247, &slave))
        return refuse(tr("Invalid slave ID '%1': give a number from 1 to 247.").arg(slaveValue));
    if (!baudValue.isEmpty()) {
        // Not trimmed, unlike the entries of --bauds: a value with a space in it is refused.
        if (!QStringList({"9600", "19200", "38400", "57600"}).contains(baudValue))
            return refuse(tr("Invalid baud rate '%1'.").arg(baudValue));
        baudRate = baudValue.toUInt();
    }
    if (!parityValue.isEmpty()) {
        // Assigned before the test, so a refused value leaves parity empty; the outcome is then
        // Refuse.
        parity = parityName(parityValue);
        if (parity.isEmpty())
            return refuse(tr("Invalid parity '%1': give none, odd or even.").arg(parityValue));
    }
    return true;
}

// Both limits are included. The target is written only on success, so a refused value leaves the
// default in it.
bool CliOptions::toNumber(const QString &text, int lowest, int highest, int *number)
{
    bool ok = false;
    // Base 10 is fixed: "0x10" fails and "010" is ten. Text too large for an int clears ok and is
    // refused like any other bad number.
    const int value = text.toInt(&ok, 10);
    if (!ok || value < lowest || value > highest)
        return false;
    *number = value;
    return true;
}

// "none", "N", "Odd", ... as the Connection tab names them; empty if none.
QString CliOptions::parityName(const QString &text)
{
    for (const QString &name :
         {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")}) {
        // One letter is enough because the three names start differently: "e" gives Even. Other
        // shortened forms such as "ev" match nothing.
        if (text.compare(name, Qt::CaseInsensitive) == 0 ||
            (text.size() == 1 && text.at(0).toUpper() == name.at(0)))
            return name;
    }
    return QString();
}
