#include "ui/decimalfieldvalidator.h"

#include <algorithm>
#include <cmath>

DecimalFieldValidator::DecimalFieldValidator(double bottom, double top, int decimals,
                                             QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    setNotation(StandardNotation);
}

// Within the range, and for text that is not yet a number ("", "-"), Qt's
// judgement stands; past the range this class decides, the same on every
// Qt version.
QValidator::State DecimalFieldValidator::validate(QString &input, int &pos) const
{
    const State state = QDoubleValidator::validate(input, pos);
    bool ok = false;
    const double value = locale().toDouble(input, &ok);
    if (state == Acceptable || !ok || !hasDecimalForm(input) ||
        (value >= bottom() && value <= top()))
        return state;
    return isTypable(value) ? Intermediate : Invalid;
}

// Digits and at most decimals() of them after the point, no exponent:
// judged against a range wide enough not to matter.
bool DecimalFieldValidator::hasDecimalForm(const QString &input) const
{
    QDoubleValidator form(-1e15, 1e15, decimals());
    form.setNotation(StandardNotation);
    form.setLocale(locale());
    QString copy = input;
    int pos = 0;
    return form.validate(copy, pos) != Invalid;
}

bool DecimalFieldValidator::isTypable(double value) const
{
    if (value < 0 && bottom() >= 0)
        return false;
    const double limit = std::ceil(std::max(std::abs(bottom()), std::abs(top())));
    const int integerDigits = QString::number(static_cast<qlonglong>(limit)).size();
    return std::abs(value) < std::pow(10.0, integerDigits);
}
