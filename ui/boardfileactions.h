#pragma once

#include "device/boardrestorer.h"

#include <QObject>
#include <functional>
#include <memory>

class ConnectionTab;
class ModbusMaster;
class RecordJournal;
class WriteRecord;
class QAction;
class QProgressDialog;
class QWidget;

// The window's board-file and finder commands: "Save board to file…",
// "Restore from file…" and "Find boards…". Saving and restoring need a
// connected board; restoring also the calibration login, as every page
// that writes does. Finding needs no connection; it closes one that is open
// and has the window open it again afterwards.
class BoardFileActions : public QObject
{
    Q_OBJECT
public:
    // writesAllowed: whether the calibration login has been passed.
    BoardFileActions(QWidget *window, ModbusMaster *master, ConnectionTab *connectionPage,
                     std::function<bool()> writesAllowed);

    QAction *saveAction() const { return save; }
    QAction *restoreAction() const { return restore; }
    QAction *findAction() const { return find; }
    // Where restores and saves are recorded; none: not recorded.
    void recordIn(RecordJournal *recordJournal) { journal = recordJournal; }

signals:
    // The finder is about to take the line: the window disconnects.
    void lineNeeded();
    // The finder has given the line back and the window was connected
    // before: the window connects again, with the settings the Connection
    // tab shows.
    void lineReturned();
    // A restore is writing (true) or has ended: its own report replaces
    // the message box each of its saves would raise.
    void restoring(bool busy);

public slots:
    void saveToFile();
    void restoreFromFile();
    void findBoards();

private:
    bool boardConnected();
    void tell(const QString &text, bool failed);
    // What became of every value of a restore, for the closing box.
    static QString report(const BoardRestorer::Result &result);
    static void showProgress(QProgressDialog *progress, const QStringList &names, int done,
                             int total);
    // The file name a save proposes.
    static QString proposedName(const BoardValues &values);
    // Starts the record of an operation; nullptr (and the user told why,
    // with `nothingDone`) when the records cannot be written.
    // With `board`, the record is started with its serial number and `sent`.
    std::unique_ptr<WriteRecord> startRecord(const QString &operation, const QString &nothingDone,
                                             const BoardValues &board = {},
                                             const BoardValues &sent = {});

    QWidget *window;
    ModbusMaster *master;
    ConnectionTab *connectionPage;
    std::function<bool()> writesAllowed;
    RecordJournal *journal = nullptr;
    QAction *save;
    QAction *restore;
    QAction *find;
};
