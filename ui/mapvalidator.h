#pragma once

#include "device/boardmap.h"

class QDoubleValidator;
class QIntValidator;
class QObject;

// Validators of the pages' fields made from the board's register map, so a
// field takes exactly the numbers the value it is written to may hold.
class MapValidator
{
public:
    // The value of that name (it must be in the map).
    static const BoardMap::Value &value(const QString &name);
    static QIntValidator *whole(const QString &name, QObject *parent);
    static QDoubleValidator *number(const QString &name, QObject *parent);
    // "a whole number from 1 to 247": what the field's guard says.
    static QString range(const QString &name) { return value(name).rangeText(); }
};
