#include "ui/mapvalidator.h"

#include <QDoubleValidator>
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

// In plain notation: an exponent would let a field take "1e2" for 100.
QDoubleValidator *MapValidator::number(const QString &name, QObject *parent)
{
    const BoardMap::Value &v = value(name);
    auto *validator = new QDoubleValidator(v.lowest, v.highest, v.decimals, parent);
    validator->setNotation(QDoubleValidator::StandardNotation);
    return validator;
}
