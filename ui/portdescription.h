#pragma once

#include <QMap>
#include <QString>

// What the system knows of one serial device, as QSerialPortInfo reports it,
// plus its stable name under /dev/serial/by-id where udev made one.
struct PortFacts
{
    QString systemLocation; // "/dev/ttyUSB0", "COM3"
    QString description;    // "FT232R USB UART"
    QString manufacturer;   // "FTDI"
    QString serialNumber;
    int vendorId = -1; // USB ids; -1 when not a USB device
    int productId = -1;
    QString stableName; // "/dev/serial/by-id/usb-FTDI_..." or empty
};

// One entry of the Connection tab's port list: the text a person recognises
// the adapter by, and the name the link opens it by.
class PortDescription
{
public:
    explicit PortDescription(const PortFacts &facts);

    // "/dev/ttyUSB0 - FT232R USB UART (FTDI, S/N A50285BI, USB 0403:6001)";
    // the parts that are not known are left out.
    QString label() const;
    // The stable name when there is one, so that a replug that renumbers
    // ttyUSB0 to ttyUSB1 still finds the adapter; the device node otherwise.
    QString connectPath() const;

    // The symbolic links of a by-id directory, keyed by the device node they
    // point at.
    static QMap<QString, QString> stableNames(const QString &byIdDirectory);

private:
    PortFacts facts;
};
