#include "ui/uilog.h"

Q_LOGGING_CATEGORY(lcUi, "qx57rv.ui")
