/*
 * Sets the check state first and signals afterwards, so a receiver reading the box finds the new
 * state.
 */
#include "ui/mycheckbox.h"

MyCheckBox::MyCheckBox(QWidget *parent) : QCheckBox(parent) {}

void MyCheckBox::setChecked(const QString &)
{
    setCheckState(Qt::Checked);
    emit isChecked(true);
    emit setCheckedOther(false);
}

void MyCheckBox::setUnchecked(bool)
{
    setCheckState(Qt::Unchecked);
    emit isChecked(false);
}
