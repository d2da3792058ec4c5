#pragma once

#include <QCheckBox>
#include <QString>

// A check box that arms one calibration button. The calibration page wires
// thirteen of them into a group in which at most one is checked: checking a
// box through setChecked() asks every other box to uncheck itself.
//
// Note: the signal isChecked(bool) hides QAbstractButton::isChecked(); read
// the state with checkState() or through a QAbstractButton pointer.
class MyCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit MyCheckBox(QWidget *parent = nullptr);

signals:
    // The state that one of the slots below has just set. The name hides
    // QAbstractButton::isChecked() on purpose: the pages connect to it by
    // this name.
    void isChecked(bool b); // clazy:exclude=overloaded-signal
    // Asks every other box of the group to uncheck itself; always false.
    void setCheckedOther(bool b);

public slots:
    // Checks the box, reports it, then unchecks the others. The text is that
    // of the field whose edit arms the box; it is not used. Works on a
    // disabled box.
    void setChecked(const QString &s);
    // Unchecks the box and reports it, also when it was unchecked already,
    // so that the armed button is always disabled afterwards.
    void setUnchecked(bool b);
};
