/*
 * Keeps a list of serial ports current and announces it when its contents differ from the last
 * reading. A directory change starts the settle timer, whose timeout runs refresh(); that reads
 * the source, renews the watches and compares. While no directory can be watched, a repeating
 * timer runs refresh() instead.
 */
#include "ui/portlister.h"

#include <QDir>
#include <QSerialPortInfo>

namespace {
constexpr int SettleMs = 300;
constexpr int FallbackPollMs = 3000;
const char *const ByIdDirectory = "/dev/serial/by-id";
} // namespace

PortLister::PortLister(QObject *parent)
    : PortLister(&PortLister::systemPorts, {QStringLiteral("/dev"), QString(ByIdDirectory)}, parent)
{
}

PortLister::PortLister(Source source, const QStringList &watched, QObject *parent)
    : QObject(parent), source(std::move(source))
{
    settle.setSingleShot(true);
    settle.setInterval(SettleMs);
    connect(&settle, &QTimer::timeout, this, &PortLister::refresh);
    // A further change restarts the running timer, so a burst leads to one reading, 300 ms after
    // its last change.
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &settle, qOverload<>(&QTimer::start));
    connect(&fallbackPoll, &QTimer::timeout, this, &PortLister::refresh);
    watchedDirectories = watched;
    watch();
    // This first reading signals before a caller can connect to portsChanged(): the initial list
    // has to be fetched with ports().
    refresh();
}

// /dev/serial/by-id exists only while a USB adapter is plugged in, and a
// directory that goes loses its watch; /dev itself tells when it comes back.
void PortLister::watch()
{
    for (const QString &directory : qAsConst(watchedDirectories)) {
        if (QDir(directory).exists() && !watcher.directories().contains(directory))
            watcher.addPath(directory);
    }
    if (!watcher.directories().isEmpty())
        fallbackPoll.stop();
    else if (!fallbackPoll.isActive())
        fallbackPoll.start(FallbackPollMs);
}

void PortLister::refresh()
{
    QList<PortDescription> found;
    QStringList labels;
    const QList<PortFacts> present = source();
    for (const PortFacts &facts : present) {
        found << PortDescription(facts);
        // The path is compared too, because a stable name that appears later changes connectPath()
        // but not the label.
        labels << found.constLast().label() + QChar('\n') + found.constLast().connectPath();
    }
    // Done before the early return, since a directory can come back while the ports stay the same.
    watch();
    if (labels == currentLabels)
        return;
    current = found;
    currentLabels = labels;
    emit portsChanged();
}

QList<PortFacts> PortLister::systemPorts()
{
    const QMap<QString, QString> stable = PortDescription::stableNames(ByIdDirectory);
    QList<PortFacts> ports;
    const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available) {
        PortFacts facts;
        // Windows names its ports "COM3"; elsewhere the device node is the name.
        facts.systemLocation = info.systemLocation().startsWith(QLatin1String("\\\\.\\"))
                                   ? info.portName()
                                   : info.systemLocation();
        facts.description = info.description();
        facts.manufacturer = info.manufacturer();
        facts.serialNumber = info.serialNumber();
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            facts.vendorId = info.vendorIdentifier();
            facts.productId = info.productIdentifier();
        }
        // A port without a link gets an empty name here, and connectPath() then falls back to the
        // device node.
        facts.stableName = stable.value(facts.systemLocation);
        ports << facts;
    }
    return ports;
}
