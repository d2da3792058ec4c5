#pragma once

#include "device/boardvalue.h"

#include <QList>
#include <QString>

class BoardFile;

// Board against file, value by value: what a restore would do with each.
class BoardDiff
{
public:
    enum Action {
        Same,    // board and file agree
        Write,   // differs, and a restore writes the file's value
        Refuse,  // differs, but no restore may write it; `reason` says why
        LeftOut, // registration numbers the user has not asked for
        // Differs, and stays as the board has it: computed by the board, or a
        // line setting. A golden file never matches these on the next board,
        // so they are no failure of the restore; `reason` says why.
        Keep
    };
    struct Row
    {
        QString name;
        quint32 onBoard = 0;
        quint32 inFile = 0;
        Action action = Same;
        QString reason;
        bool differs() const { return onBoard != inFile; }
    };

    // Rows in the catalogue's order; values the board has and the file
    // lacks (or the reverse) are not compared. Registration numbers of a
    // file of another board (its serial number differs) are refused unless
    // the user has allowed it: written by mistake, two boards would carry
    // the same serial number.
    static QList<Row> compare(const BoardValues &board, const BoardFile &file,
                              bool withRegistration, bool allowOtherSerial = false);
    // The file was saved from another board than this one.
    static bool otherBoard(const BoardValues &board, const BoardFile &file);
    // The names of the rows a restore writes.
    // "kept (…)": how a row that stays as the board has it is named.
    static QString keptText(const Row &row);
    static QStringList toWrite(const QList<Row> &rows);
    // A raw value as the pages show it: floats as numbers, sensitivities
    // and offsets signed.
    static QString displayText(const QString &name, quint32 raw);
};
