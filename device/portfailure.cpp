/*
 * Builds both texts from the port, the system's wording for the errno and the hint that advice()
 * picks for it.
 */
#include "device/portfailure.h"

#include <QtGlobal>
#include <cerrno>

PortFailure::PortFailure(const QString &port, int error) : port(port), error(error) {}

QString PortFailure::connectionText() const
{
    // Port and system text are escaped because they land in markup. The three-argument arg() fills
    // all places in one pass, so a percent sign in a port name is not taken for a placeholder.
    return tr("<font color='Red'>%1: %2. %3</font>")
        .arg(port.toHtmlEscaped(), qt_error_string(error).toHtmlEscaped(), advice(error));
}

QString PortFailure::message() const
{
    return tr("<p>The serial port %1 cannot be opened: %2.</p><p>%3</p>"
              "<p>The tool keeps trying to open it while connected.</p>")
        .arg(port.toHtmlEscaped(), qt_error_string(error).toHtmlEscaped(), advice(error));
}

QString PortFailure::advice(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return tr("Add your user to the dialout group and log in again.");
    case EBUSY:
        return tr("Close the other program using it.");
    case ENOTTY:
        return tr("It is not a serial device: choose a serial port in the Connection tab.");
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return tr("Plug the adapter in, or choose another port in the Connection tab.");
    default:
        return tr("Check the adapter and the port chosen in the Connection tab.");
    }
}
