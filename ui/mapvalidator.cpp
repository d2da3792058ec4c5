#include "ui/mapvalidator.h"

#include "ui/decimalfieldvalidator.h"

#include <QIntValidator>

const BoardMap::Value &MapValidator::value(const QString &name)
{
    const BoardMap::Value *v = BoardMap::value(name);
    Q_ASSERT_X(v != nullptr, "MapValidator", "a field for a value the board does not have");
    static const BoardMap::Value none;
    return v != nullptr ? *v : none;
}

QIntValidator *MapValidator::whole(const QString &name, QObject *parent)
{
    const BoardMap::Value &v = value(name);
    return new QIntValidator(int(v.lowest), int(v.highest), parent);
}

// A number past the range is kept as typed, framed and refused at Save, the
// same on every Qt version (see DecimalFieldValidator).
QDoubleValidator *MapValidator::number(const QString &name, QObject *parent)
{
    const BoardMap::Value &v = value(name);
    return new DecimalFieldValidator(v.lowest, v.highest, v.decimals, parent);
}
