/*
 * Defines the log category and writes string lists as quoted text.
 */
#include "ui/uilog.h"

Q_LOGGING_CATEGORY(lcUi, "qx57rv.ui")

QString loggedList(const QStringList &list)
{
    // Without this case an empty list would look like one holding an empty string.
    if (list.isEmpty())
        return QStringLiteral("()");
    return "(\"" + list.join("\", \"") + "\")";
}
