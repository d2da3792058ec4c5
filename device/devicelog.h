#pragma once

#include <QLoggingCategory>

// The device layer's log: connection and calibration lines, on by default.
Q_DECLARE_LOGGING_CATEGORY(lcDevice)
