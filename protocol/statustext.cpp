#include "protocol/statustext.h"

#include "protocol/mbmprocessingerror.h"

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
    return run(outcome, function).markup;
}

TextRun StatusText::run(const Outcome &outcome, int function)
{
    if (!outcome.ok())
        return TextRun::coloured(outcome.text, QStringLiteral("Red"));
    const QString blue = QStringLiteral("Blue");
    if (function == 3)
        return TextRun::coloured(tr("Read OK"), blue);
    TextRun written = TextRun::coloured(tr("Write OK"), blue);
    // The two writes' texts were always translated in different pieces.
    if (function != 6)
        written.markup = tr("<font color='Blue'>Write OK</font>");
    return written;
}

QString StatusText::reason(int errorCode)
{
    return tr(mbmProcessingError::errorText(errorCode));
}
