#pragma once

#include "device/boarddiff.h"
#include "device/boardfile.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTableWidget;

// The reviewed change of a restore: value, on board, in file, marked where
// they differ, and what the restore does with it. Registration numbers are
// left out until their box is ticked; those of a file saved from another
// board need a second box of their own.
class RestoreDialog : public QDialog
{
    Q_OBJECT
public:
    RestoreDialog(const BoardValues &board, const BoardFile &file, QWidget *parent = nullptr);

    // The comparison as the user confirmed it.
    QList<BoardDiff::Row> rows() const { return compared; }

private slots:
    void compare();

private:
    BoardValues board;
    BoardFile file;
    QList<BoardDiff::Row> compared;
    QTableWidget *table;
    QCheckBox *registrationBox;
    // Shown only for a file of another board: its own, explicit consent.
    QCheckBox *otherSerialBox;
    QLabel *summary;
    QPushButton *restoreButton;
};
