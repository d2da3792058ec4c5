/*
 * Defines the logging category object that the header only declares.
 */
#include "device/devicelog.h"

Q_LOGGING_CATEGORY(lcDevice, "qx57rv.device")
