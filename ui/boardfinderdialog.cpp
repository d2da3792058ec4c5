/*
 * Lets the user search a serial line for boards and pick one. plan() turns the form into a
 * ScanPlan, which feeds both the time estimate and the search. find() runs the BoardFinder to its
 * end before it returns, while two callbacks pass finished steps and boards to the status text,
 * the bar and the table. Cancelling or closing sets a flag that the step callback hands to the
 * finder. The list of found boards and the table grow row for row, and useChosen() relies on that
 * to turn the selected row into line settings.
 */
#include "ui/boardfinderdialog.h"

#include "device/modbusmaster.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QSpinBox *addressBox(int value, QWidget *parent, const QString &label)
{
    auto *box = new QSpinBox(parent);
    // Modbus gives single devices the addresses 1 to 247. The range has to be set before the
    // value: a QSpinBox starts with 0 to 99, which would cut 247 down to 99.
    box->setRange(1, 247);
    box->setValue(value);
    box->setAccessibleName(label);
    return box;
}

// The text is data as well as a label: plan() reads the rate or parity back from it, so it must
// stay the bare number or name, untranslated.
QCheckBox *choiceBox(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setChecked(true);
    box->setAccessibleName(text);
    return box;
}

// Whole seconds, rounded up: "40 s", "4 min 54 s".
QString durationText(qint64 us)
{
    // Adding 999999 before the division rounds up: 1 us gives 1 s, and 0 stays 0. 293400000 us
    // gives 294 s, shown as "4 min 54 s"; 59.2 s becomes 60 and reads "1 min 0 s".
    const qint64 seconds = (us + 999999) / 1000000;
    if (seconds < 60)
        return BoardFinderDialog::tr("%1 s").arg(seconds);
    return BoardFinderDialog::tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
}

// "19200 Even, address 12"
QString stepText(const ScanPlan::Step &step)
{
    return BoardFinderDialog::tr("%1 %2, address %3")
        .arg(step.baudRate)
        .arg(step.parity)
        .arg(step.slave);
}

} // namespace

// The order counts here: setReconnectOnClose() writes to note, and showEstimate() reads the
// address and choice boxes and writes to status, so those widgets are made first. The signals are
// connected last, so filling in the widgets calls no slot.
BoardFinderDialog::BoardFinderDialog(ModbusMaster *master, QWidget *parent)
    : QDialog(parent), master(master)
{
    setWindowTitle(tr("Find boards"));
    firstBox = addressBox(1, this, tr("First address:"));
    lastBox = addressBox(247, this, tr("Last address:"));
    auto *rates = new QHBoxLayout;
    const QList<unsigned> allRates = ScanPlan::supportedBaudRates();
    const QStringList allParities = ScanPlan::supportedParities();
    // The boxes follow ScanPlan's own lists, so a rate or parity added there appears here too.
    for (unsigned rate : allRates) {
        rateBoxes.append(choiceBox(QString::number(rate), this));
        rates->addWidget(rateBoxes.constLast());
    }
    auto *parities = new QHBoxLayout;
    for (const QString &parity : allParities) {
        parityBoxes.append(choiceBox(parity, this));
        parities->addWidget(parityBoxes.constLast());
    }
    auto *form = new QFormLayout;
    form->addRow(tr("First address:"), firstBox);
    form->addRow(tr("Last address:"), lastBox);
    form->addRow(tr("Baud rates:"), rates);
    form->addRow(tr("Parities:"), parities);

    note = new QLabel(this);
    note->setWordWrap(true);
    setReconnectOnClose(false);

    status = new QLabel(this);
    status->setWordWrap(true);
    showEstimate();

    progress = new QProgressBar(this);
    progress->setAccessibleName(tr("Progress"));
    results = new QTableWidget(0, 5, this);
    results->setHorizontalHeaderLabels({tr("Address"), tr("Baud rate"), tr("Parity"),
                                        tr("Serial number"), tr("Configuration code")});
    results->setAccessibleName(tr("Boards found"));
    // Rows are there to be picked, one at a time. An edited cell would have no effect, since
    // useChosen() takes the settings from found and not from the table.
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->setSelectionBehavior(QAbstractItemView::SelectRows);
    results->setSelectionMode(QAbstractItemView::SingleSelection);
    results->horizontalHeader()->setStretchLastSection(true);

    findButton = new QPushButton(tr("Find"), this);
    cancelButton = new QPushButton(tr("Cancel"), this);
    useButton = new QPushButton(tr("Use this board"), this);
    QPushButton *closeButton = new QPushButton(tr("Close"), this);
    for (QPushButton *button : {findButton, cancelButton, useButton, closeButton})
        button->setAccessibleName(button->text());
    cancelButton->setEnabled(false);
    useButton->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {findButton, cancelButton, useButton, closeButton})
        buttons->addWidget(button);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(status);
    layout->addWidget(progress);
    layout->addWidget(results);
    layout->addLayout(buttons);

    connect(findButton, &QPushButton::clicked, this, &BoardFinderDialog::find);
    connect(cancelButton, &QPushButton::clicked, this, &BoardFinderDialog::cancel);
    connect(useButton, &QPushButton::clicked, this, &BoardFinderDialog::useChosen);
    // reject() is virtual, so this reaches the override, which also stops a search under way.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(results, &QTableWidget::itemSelectionChanged, this,
            &BoardFinderDialog::updateUseButton);
    // QOverload picks the int form of valueChanged, which Qt 5 overloads. The slot takes no
    // argument and reads the boxes itself.
    for (QSpinBox *box : {firstBox, lastBox})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &BoardFinderDialog::showEstimate);
    const QList<QCheckBox *> boxes = rateBoxes + parityBoxes;
    for (QCheckBox *box : boxes)
        connect(box, &QCheckBox::toggled, this, &BoardFinderDialog::showEstimate);
}

void BoardFinderDialog::setTimePerAddress(int ms)
{
    // A change during a search counts from the next one, as find() works on the plan made at its
    // start.
    allowanceMs = ms;
    showEstimate();
}

// The search takes the port the Connection tab names; the user must know
// which, and that polling stops meanwhile.
void BoardFinderDialog::setReconnectOnClose(bool reconnect)
{
    // Nothing but the text changes here; reconnecting is left to the caller. A null master still
    // gets a general wording, whereas find() needs a real one.
    const QString port = master != nullptr ? master->portLabel(QString()) : tr("the port");
    QString text = tr("Searches on %1. The connection to the board is closed while this "
                      "window is open.")
                       .arg(port);
    if (reconnect)
        text += QLatin1Char(' ') + tr("It is opened again when you close it.");
    note->setText(text);
    note->setAccessibleName(text);
}

QString BoardFinderDialog::lineNote() const
{
    return note->text();
}

ScanPlan BoardFinderDialog::plan() const
{
    // A list with nothing ticked is handed on empty, and the addresses go on as entered, without a
    // check of their order here.
    QList<unsigned> rates;
    for (const QCheckBox *box : rateBoxes)
        if (box->isChecked())
            rates.append(box->text().toUInt());
    QStringList parities;
    for (const QCheckBox *box : parityBoxes)
        if (box->isChecked())
            parities.append(box->text());
    return ScanPlan(firstBox->value(), lastBox->value(), rates, parities, allowanceMs);
}

QString BoardFinderDialog::statusText() const
{
    return status->text();
}

// The label is read out by its text: the name changes with it.
void BoardFinderDialog::setStatus(const QString &text)
{
    status->setText(text);
    status->setAccessibleName(text);
}

// Before a search: how long the ticked choices take.
void BoardFinderDialog::showEstimate()
{
    // A change to the form during a search must not overwrite its progress text.
    if (running)
        return;
    const ScanPlan chosen = plan();
    // With 0 steps done, the time left is that of the whole plan. tr() fills in %n from the count,
    // arg() the time.
    setStatus(tr("%n setting(s) to try, about %1.", nullptr, chosen.steps().size())
                  .arg(durationText(BoardFinder::timeLeftUs(chosen, 0))));
}

void BoardFinderDialog::showProgress(const ScanPlan &plan, int done)
{
    // done counts finished steps and must be at least 1: the step just tried is at done - 1, so
    // after the first step index 0 is shown.
    setStatus(tr("Tried %1 (%2 of %3): %n board(s) found, about %4 left.", nullptr, found.size())
                  .arg(stepText(plan.steps().at(done - 1)))
                  .arg(done)
                  .arg(plan.steps().size())
                  .arg(durationText(BoardFinder::timeLeftUs(plan, done))));
    // The maximum goes first, because QProgressBar ignores a value outside its range: step 150
    // would be lost against the default maximum of 100.
    progress->setMaximum(plan.steps().size());
    progress->setValue(done);
}

void BoardFinderDialog::showEnd(const ScanPlan &plan, int done)
{
    // The count decides, not the cancelled flag, so a Cancel that comes after the last step still
    // reads as a full search.
    const QString text =
        done < plan.steps().size()
            ? tr("Stopped after %1 of %2 settings: %n board(s) found.", nullptr, found.size())
            : tr("Tried %1 of %2 settings: %n board(s) found.", nullptr, found.size());
    setStatus(text.arg(done).arg(plan.steps().size()));
}

// A board found goes into the table at once: the user may stop the search
// as soon as the board wanted is there.
void BoardFinderDialog::addRow(const BoardFinder::Found &board)
{
    // The index in found equals the row in the table. Sorting the table, or removing a row from
    // one of them alone, would make useChosen() report another board.
    found.append(board);
    const int r = results->rowCount();
    results->insertRow(r);
    const QStringList cells{QString::number(board.step.slave), QString::number(board.step.baudRate),
                            board.step.parity, QString::number(board.serialNumber),
                            QString::number(board.configurationCode)};
    for (int c = 0; c < cells.size(); ++c)
        results->setItem(r, c, new QTableWidgetItem(cells.at(c)));
}

// A board is used once the search is over: the master is still the
// search's meanwhile.
void BoardFinderDialog::updateUseButton()
{
    useButton->setEnabled(!running && !results->selectedItems().isEmpty());
}

void BoardFinderDialog::find()
{
    // The plan is fixed here, so changes to the form during the search alter neither its steps nor
    // its progress figures.
    const ScanPlan searched = plan();
    // An earlier Cancel or close leaves the flag true, which would tell the finder to stop at the
    // first step of the new search.
    cancelled = false;
    running = true;
    findButton->setEnabled(false);
    cancelButton->setEnabled(true);
    // The list and the table are emptied together to keep their rows in line.
    found.clear();
    results->setRowCount(0);
    updateUseButton();
    progress->setValue(0);
    int done = 0;
    // run() returns once the search is over, so the callbacks can refer to locals. done stays 0 if
    // no step is reported, and showEnd() then speaks of 0 settings.
    BoardFinder(*master).run(
        searched,
        [&](int stepsDone, int) {
            done = stepsDone;
            showProgress(searched, stepsDone);
            return !cancelled;
        },
        [this](const BoardFinder::Found &board) { addRow(board); });
    // Must be cleared before updateUseButton(), which would otherwise keep the button disabled
    // despite a selection.
    running = false;
    showEnd(searched, done);
    findButton->setEnabled(true);
    cancelButton->setEnabled(false);
    updateUseButton();
}

void BoardFinderDialog::cancel()
{
    cancelled = true;
}

void BoardFinderDialog::reject()
{
    // Makes the next step report of a running search ask it to stop. With no search under way it
    // has no effect, as find() clears the flag.
    cancelled = true;
    QDialog::reject();
}

void BoardFinderDialog::useChosen()
{
    // The board the user selected, which the button is enabled by: the
    // current row can be another one (the keyboard's focus row).
    const QModelIndexList rows = results->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    // No selection gives -1, which ends here: no signal is sent and the dialog stays open.
    if (row < 0 || row >= found.size())
        return;
    const ScanPlan::Step &step = found.at(row).step;
    // Sent before accept(), so that a directly connected receiver has the settings by the time
    // exec() returns.
    emit boardChosen(step.slave, QString::number(step.baudRate), step.parity);
    accept();
}
