#include "protocol/statustext.h"

#include "protocol/mbmprocessingerror.h"
#include "protocol/modbus.h"

#include <QCoreApplication>

namespace {

// The texts keep the translation context they have always had.
QString tr(const char *text)
{
    return QCoreApplication::translate("ModbusMaster", text);
}

} // namespace

QString StatusText::of(const Outcome &outcome, int function)
{
    if (!outcome.ok())
        return Modbus::redText(outcome.text);
    if (function == 3)
        return QStringLiteral("<font color='Blue'>") + tr("Read OK") + QStringLiteral("</font>");
    // The two writes' texts were always translated in different pieces.
    if (function == 6)
        return QStringLiteral("<font color='Blue'>") + tr("Write OK") + QStringLiteral("</font>");
    return tr("<font color='Blue'>Write OK</font>");
}

QString StatusText::reason(int errorCode)
{
    return tr(mbmProcessingError::errorText(errorCode));
}
