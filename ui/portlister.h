#pragma once

#include "ui/portdescription.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// The serial devices present on this machine, kept up to date: the list is
// read again when an adapter is plugged in or pulled out (a change in the
// watched device directories), or every few seconds where there are none
// to watch. The listing comes from QSerialPortInfo; the link itself never
// uses Qt's serial port.
class PortLister : public QObject
{
    Q_OBJECT
public:
    using Source = std::function<QList<PortFacts>()>;

    // The devices of this machine, watching /dev and /dev/serial/by-id.
    explicit PortLister(QObject *parent = nullptr);
    // For tests: devices from `source`, read again when a directory in
    // `watched` changes.
    PortLister(Source source, const QStringList &watched, QObject *parent = nullptr);

    QList<PortDescription> ports() const { return current; }
    // Every device QSerialPortInfo finds, with its stable name.
    static QList<PortFacts> systemPorts();

signals:
    void portsChanged();

private:
    void refresh();
    void watch();

    Source source;
    QList<PortDescription> current;
    QStringList currentLabels;
    QStringList watchedDirectories;
    QFileSystemWatcher watcher;
    // udev adds the node and its by-id link one after the other: one
    // reading after the burst of changes sees both.
    QTimer settle;
    QTimer fallbackPoll;
};
