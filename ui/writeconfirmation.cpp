/*
 * Builds a warning box from a caller-named confirming button and Cancel; any option is added
 * before ask(), which blocks until the user answers.
 */
#include "ui/writeconfirmation.h"

#include <QCheckBox>
#include <QPushButton>

WriteConfirmation::WriteConfirmation(QWidget *parent, const QString &title, const QString &text,
                                     const QString &confirmText)
    : QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent)
{
    setObjectName(QStringLiteral("writeConfirmation"));
    confirm = addButton(confirmText, QMessageBox::AcceptRole);
    confirm->setAccessibleName(confirm->text());
    QPushButton *cancel = addButton(QMessageBox::Cancel);
    cancel->setAccessibleName(cancel->text());
    setDefaultButton(cancel);
    setEscapeButton(cancel);
}

QCheckBox *WriteConfirmation::addOption(const QString &text, bool checked)
{
    auto *box = new QCheckBox(text, this);
    box->setAccessibleName(box->text());
    box->setChecked(checked);
    // A message box holds one check box, so a second option would replace the first.
    setCheckBox(box);
    return box;
}

bool WriteConfirmation::ask()
{
    exec();
    // Compares buttons because exec() returns an opaque value for custom ones; Escape counts as
    // Cancel, giving false.
    return clickedButton() == confirm;
}
