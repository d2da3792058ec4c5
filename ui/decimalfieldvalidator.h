#pragma once

#include <QDoubleValidator>

// A decimal field's validator that lets a number past the range be typed
// whole, as long as it has no more integer digits than the range's limit
// rounded up (up to 9999.999999 for 999.999999), so that the field shows
// what was typed, framed as out of range, and its Save is refused naming
// the range. QDoubleValidator's own limit differs between Qt 5 and Qt 6: Qt 6
// refuses the last key of "1000" in a 999.999999 field, which would then
// read "100", a value the engineer never meant.
class DecimalFieldValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    DecimalFieldValidator(double bottom, double top, int decimals, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

private:
    bool hasDecimalForm(const QString &input) const;
    bool isTypable(double value) const;
};
