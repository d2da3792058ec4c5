#pragma once

#include <QMessageBox>

class QCheckBox;
class QPushButton;

// Asks before a write that one click must not do by itself: a reset, new
// line settings that lose the board, an offset calculation that needs the
// currents off, new registration numbers. The box names what will be
// written; Cancel is its default and Escape button, so a stray Enter sends
// nothing. Object name "writeConfirmation".
class WriteConfirmation : public QMessageBox
{
    Q_OBJECT
public:
    // `confirmText`: the button that writes, e.g. "Reset Board".
    WriteConfirmation(QWidget *parent, const QString &title, const QString &text,
                      const QString &confirmText);

    // A box under the text the user may tick or clear; its accessible name
    // is its text.
    QCheckBox *addOption(const QString &text, bool checked);
    QPushButton *confirmButton() const { return confirm; }
    // Runs the box; true when the user pressed the confirming button.
    bool ask();

private:
    QPushButton *confirm;
};
