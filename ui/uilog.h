#pragma once

#include <QLoggingCategory>

// The pages' log: what they take from the board's first reading, on by default.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
