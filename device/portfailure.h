#pragma once

#include <QCoreApplication>
#include <QString>

// A serial port that could not be opened, in words for the person at the
// bench: which port, what the system said, and what to do about it.
class PortFailure
{
    Q_DECLARE_TR_FUNCTIONS(PortFailure)
public:
    // port: the port as the user chose it ("COM4 (/dev/ttyS3)"); error: the
    // errno of the failed open.
    PortFailure(const QString &port, int error);

    // For the status bar: "/dev/ttyUSB0: Permission denied. Add your user ..."
    QString connectionText() const;
    // For the message box.
    QString message() const;
    // What to do about an errno value; a general hint for unknown ones.
    static QString advice(int error);

private:
    QString port;
    int error;
};
