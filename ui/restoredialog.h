#pragma once

#include "device/boarddiff.h"
#include "device/boardfile.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTableWidget;

// The reviewed change of a restore: value, on board, in file (each as the
// pages show it, beside the raw number where that reads otherwise), marked
// where they differ, and what the restore will do with it. By default only
// the differences are listed, with their count. Registration numbers are
// left out until their box is ticked; those of a file saved from another
// board need a second box of their own. Cancel is the default button.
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
    void showRows();
    void addRow(const BoardDiff::Row &row);
    // "Even (2)": the page's text, and the raw number where it differs.
    static QString cellText(const QString &name, quint32 raw);

    BoardValues board;
    BoardFile file;
    QList<BoardDiff::Row> compared;
    QTableWidget *table;
    QCheckBox *differencesBox;
    QLabel *differencesCount;
    QCheckBox *registrationBox;
    // Shown only for a file of another board: its own, explicit consent.
    QCheckBox *otherSerialBox;
    QLabel *summary;
    QPushButton *restoreButton;
};
