/*
 * Carries out three commands for the window: save the board's values to a JSON file, write such a
 * file back, and lend the line to the board finder. Save and restore both check the connection,
 * read the whole board, let the user decide, start a record, do the work, then finish the record
 * and report in a message box. The record is started before the file or the board is written, and
 * without one the command stops. The finder keeps no record; it works through signals that make
 * the window give up the line and take it back.
 */
#include "ui/boardfileactions.h"

#include "device/board.h"
#include "device/boardcatalogue.h"
#include "device/boardfile.h"
#include "device/boardrestorer.h"
#include "device/modbusmaster.h"
#include "device/recordjournal.h"
#include "device/writerecord.h"
#include "ui/boardfinderdialog.h"
#include "ui/connectiontab.h"
#include "ui/restoredialog.h"
#include "version.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>

namespace {

// Every block read once more, three tries each, at the pace of the poll.
constexpr int readTimeoutMs = 15000;

} // namespace

// writesAllowed is kept as a function and asked at each restore, so a login passed or lost later
// counts. It must hold a callable, since calling an empty std::function throws. In the
// constructor's body the name means the parameter, which has already been moved from. The actions
// are children of this object and are deleted with it.
BoardFileActions::BoardFileActions(QWidget *window, ModbusMaster *master,
                                   ConnectionTab *connectionPage,
                                   std::function<bool()> writesAllowed)
    : QObject(window), window(window), master(master), connectionPage(connectionPage),
      writesAllowed(std::move(writesAllowed))
{
    save = new QAction(tr("Sa&ve board to file…"), this);
    restore = new QAction(tr("Res&tore from file…"), this);
    find = new QAction(tr("&Find boards…"), this);
    connect(save, &QAction::triggered, this, &BoardFileActions::saveToFile);
    connect(restore, &QAction::triggered, this, &BoardFileActions::restoreFromFile);
    connect(find, &QAction::triggered, this, &BoardFileActions::findBoards);
}

// Tells the user itself when there is no connection, so callers just return on false.
bool BoardFileActions::boardConnected()
{
    if (master->isConnected())
        return true;
    tell(tr("Connect to the board first."), true);
    return false;
}

void BoardFileActions::tell(const QString &text, bool failed)
{
    // failed picks the icon and nothing else; exec() holds the caller until the user closes the
    // box.
    QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information, tr("QX57RV Config"),
                    text, QMessageBox::Ok, window);
    box.exec();
}

// Without a journal the caller gets an unrecorded WriteRecord and needs no special case; with one
// it gets a started record, or nullptr once the user has been told. A caller must stop on nullptr
// before it changes anything, because the message has already said that nothing was done.
std::unique_ptr<WriteRecord> BoardFileActions::startRecord(const QString &operation,
                                                           const QString &nothingDone,
                                                           const BoardValues &board,
                                                           const BoardValues &sent)
{
    if (journal == nullptr)
        return std::make_unique<WriteRecord>(WriteRecord::unrecorded());
    QString error;
    RecordStore *store = journal->store(&error);
    auto record = store != nullptr
                      ? std::make_unique<WriteRecord>(*store, operation, master->connectedPort())
                      : nullptr;
    // An empty board starts the record bare; saveToFile adds the serial number afterwards through
    // plan(). Starting can fail even when there is a store, and that case falls through to the
    // message below.
    if (record &&
        (board.isEmpty() ? record->start() : record->start(WriteRecord::serialOf(board), sent)))
        return record;
    // store->errorString() explains a start that failed, error a store that could not be had.
    tell(tr("%1: the production records cannot be written (%2).")
             .arg(nothingDone, store != nullptr ? store->errorString() : error),
         true);
    return nullptr;
}

void BoardFileActions::saveToFile()
{
    if (!boardConnected())
        return;
    // Read first: the name proposed carries the board's serial number.
    const BoardValues values = Board(*master).readAll(readTimeoutMs);
    if (values.isEmpty()) {
        // The failed attempt is recorded too. startRecord can return nullptr here, hence the check
        // before finish().
        const std::unique_ptr<WriteRecord> record =
            startRecord(QStringLiteral("save"), tr("Nothing saved"));
        if (record)
            record->finish(QStringLiteral("not saved"), tr("the board did not answer every read"));
        tell(tr("The board did not answer every read; nothing was saved."), true);
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        window, tr("Save board to file"), proposedName(values), tr("Board files (*.json)"));
    // Cancelling the file dialog leaves no record, since the record is started after it.
    if (path.isEmpty())
        return;
    const std::unique_ptr<WriteRecord> record =
        startRecord(QStringLiteral("save"), tr("Nothing saved"));
    if (!record)
        return;
    // The record was started without values, so the serial number is added here, before the file
    // is opened. The second argument is empty because a save sends nothing to the board.
    record->plan(WriteRecord::serialOf(values), {});
    const BoardFile file(values, QDateTime::currentDateTimeUtc(), QStringLiteral(QX57RV_VERSION));
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure in one
    // of these steps leaves an existing file at path as it was. The order matters: || stops at the
    // first failure, so commit() is not reached after a failed write.
    if (!out.open(QIODevice::WriteOnly) || out.write(file.toJson()) < 0 || !out.commit()) {
        record->finish(QStringLiteral("not saved"),
                       path + QStringLiteral(": ") + out.errorString());
        tell(tr("Cannot write %1: %2").arg(path, out.errorString()), true);
        return;
    }
    // The file is in place by now, so an incomplete record does not undo the save; it adds a
    // sentence and turns the message into a warning.
    const bool recorded = record->finish(QStringLiteral("saved"), path);
    tell(tr("%n value(s) saved to %1.", nullptr, values.size()).arg(path) +
             (recorded ? QString() : tr(" The record of this save is not complete.")),
         !recorded);
}

void BoardFileActions::restoreFromFile()
{
    if (!boardConnected())
        return;
    if (!writesAllowed()) {
        tell(tr("Log in first (Calibration > Login): a restore writes to the board."), true);
        return;
    }
    const QString path = QFileDialog::getOpenFileName(window, tr("Restore from file"), QString(),
                                                      tr("Board files (*.json)"));
    if (path.isEmpty())
        return;
    QFile in(path);
    QString error;
    // A file that cannot be opened and one that cannot be parsed both end in an empty BoardFile,
    // so one test covers them. The message prefers the parser's error and falls back to the one
    // from opening the file.
    const BoardFile file =
        in.open(QIODevice::ReadOnly) ? BoardFile::fromJson(in.readAll(), &error) : BoardFile();
    if (file.isEmpty()) {
        tell(tr("%1 cannot be restored: %2").arg(path, error.isEmpty() ? in.errorString() : error),
             true);
        return;
    }
    // These values serve twice: the review sets them beside the file's, and the record takes the
    // serial number from them.
    const BoardValues board = Board(*master).readAll(readTimeoutMs);
    if (board.isEmpty()) {
        tell(tr("The board did not answer every read; nothing was written."), true);
        return;
    }
    RestoreDialog review(board, file, window);
    if (review.exec() != QDialog::Accepted)
        return;
    // The accepted rows go into the record as the values to send before the first write goes out.
    // The restore below works from the same rows, so the record and the writes have one source.
    const std::unique_ptr<WriteRecord> record =
        startRecord(QStringLiteral("restore"), tr("Nothing was written"), board,
                    WriteRecord::toSend(review.rows()));
    if (!record)
        return;
    // A Disconnect or a login change by the user meanwhile would cut the
    // restore short: the modal progress keeps the window's controls out of
    // reach while it shows how far the restore is. Its writes go out
    // whatever tab is shown.
    QProgressDialog progress(tr("Restoring…"), QString(), 0, 1, window);
    progress.setWindowTitle(tr("Restore from file"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // With auto close and auto reset off, a bar that reaches its maximum stays up until close()
    // below. The empty button text given to the constructor leaves out the Cancel button.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    // The two signals must enclose the whole restore, and false must be sent on failure as well.
    // It is, because restore() hands its failures back in result instead of leaving early.
    emit restoring(true);
    BoardRestorer restorer(*master, readTimeoutMs);
    restorer.progress = [&progress](const QStringList &names, int done, int total) {
        showProgress(&progress, names, done, total);
    };
    const BoardRestorer::Result result = restorer.restore(review.rows(), file);
    emit restoring(false);
    progress.close();
    const bool recorded = record->finish(result);
    tell(report(result) +
             (recorded ? QString() : tr("\nThe record of this restore is not complete.")),
         !result.ok() || !recorded);
}

void BoardFileActions::showProgress(QProgressDialog *progress, const QStringList &names, int done,
                                    int total)
{
    // The extra step stands for reading back: with a total of 5 the maximum is 6, so the bar is
    // not yet full when done is 5.
    progress->setMaximum(total + 1);
    // On a modal progress dialog setValue() also processes events, which keeps the window painted
    // while the restore holds this thread.
    progress->setValue(done);
    // An empty list of names marks the read-back. Otherwise done counts the writes finished, so
    // the current one is done + 1: done 2 of total 5 reads "3 of 5".
    progress->setLabelText(names.isEmpty() ? tr("Reading the board back to verify every value…")
                                           : tr("Writing %1 (%2 of %3)…")
                                                 .arg(names.join(QStringLiteral(", ")))
                                                 .arg(done + 1)
                                                 .arg(total));
}

// SERIAL-YYYYMMDD.json, so that a bench's files sort by board and day.
QString BoardFileActions::proposedName(const BoardValues &values)
{
    // Stays 0 if no value has exactly the name compared below, and the proposed name then starts
    // with "0-".
    quint32 serial = 0;
    for (const BoardValue &value : values)
        if (value.name == QLatin1String("serial number"))
            serial = value.raw;
    // The day is the local one, while saveToFile stamps the contents in UTC, so the two can differ
    // near midnight.
    return QStringLiteral("%1-%2.json")
        .arg(serial)
        .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

// Gives one paragraph per outcome and leaves out the empty ones, except the written list, which
// then says "nothing". A reason for stopping comes first.
QString BoardFileActions::report(const BoardRestorer::Result &result)
{
    const auto names = [](const QStringList &list, const QString &separator) {
        return list.isEmpty() ? tr("nothing") : list.join(separator);
    };
    QStringList report;
    if (!result.stopped.isEmpty())
        report << tr("The restore stopped: %1.").arg(result.stopped);
    report << tr("Written and verified: %1").arg(names(result.written, QStringLiteral(", ")));
    if (!result.notWritten.isEmpty())
        report << tr("Not written: %1").arg(result.notWritten.join(QStringLiteral(", ")));
    if (!result.notVerified.isEmpty())
        report
            << tr("Written, not verified: %1").arg(result.notVerified.join(QStringLiteral(", ")));
    if (!result.refused.isEmpty())
        report << tr("Refused: %1").arg(result.refused.join(QStringLiteral("; ")));
    if (!result.kept.isEmpty())
        report << tr("Kept as the board has them: %1").arg(result.kept.join(QStringLiteral("; ")));
    if (!result.mismatches.isEmpty())
        report << tr("Does not match: %1").arg(result.mismatches.join(QStringLiteral("; ")));
    if (result.readFailed)
        report << tr("The board was not read back completely.");
    return report.join(QStringLiteral("\n\n"));
}

void BoardFileActions::findBoards()
{
    // Must be taken before lineNeeded, on which the window disconnects. Read afterwards it would
    // be false, and the connection would not be opened again.
    const bool wasConnected = master->isConnected();
    emit lineNeeded();
    BoardFinderDialog dialog(master, window);
    // This sets the dialog's text; the reconnection itself is asked for by lineReturned below.
    dialog.setReconnectOnClose(wasConnected);
    // Runs while exec() is still active, because the dialog emits before it accepts. The choice
    // goes to the tab's selectors, so the settings shown are the ones used.
    connect(&dialog, &BoardFinderDialog::boardChosen, this,
            [this](int slave, const QString &baudRate, const QString &parity) {
                connectionPage->selectSlaveId(QString::number(slave));
                connectionPage->selectBaudRate(baudRate);
                connectionPage->selectParity(parity);
            });
    dialog.exec();
    // A selector that already showed the chosen value sends nothing, so the
    // master takes the tab's settings as shown, chosen board or not.
    connectionPage->applyShownSettings();
    // Has to follow applyShownSettings(), or the window could connect with settings other than
    // those shown.
    if (wasConnected)
        emit lineReturned();
}
