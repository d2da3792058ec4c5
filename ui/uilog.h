#pragma once

#include <QLoggingCategory>
#include <QStringList>

// The pages' log: what they take from the board's first reading, on by default.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

// A list as the log has always written it, ("a", "b"), whatever the Qt
// version: Qt 6's debug stream writes QList("a", "b").
QString loggedList(const QStringList &list);
