/*
 * Compares the values of a board with those of a file and shows what a restore would do with each,
 * without writing anything itself. compare() works out the rows from the two consent boxes, then
 * updates the table, the summary and the Restore button. showRows() only redraws rows already
 * worked out, which is all the "Differences only" box needs. After the dialog is accepted, the
 * caller takes the same rows from rows(), so what was shown is what was confirmed.
 */
#include "ui/restoredialog.h"

#include "device/boardcatalogue.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A free function has no tr() of its own; calling the dialog's keeps these texts in its
// translation context.
QString actionText(const BoardDiff::Row &row)
{
    switch (row.action) {
    case BoardDiff::Write:
        return RestoreDialog::tr("will be written");
    case BoardDiff::Refuse:
        return RestoreDialog::tr("not written: %1").arg(row.reason);
    case BoardDiff::Keep:
        return BoardDiff::keptText(row);
    case BoardDiff::LeftOut:
        return RestoreDialog::tr("left out");
    default:
        return QString();
    }
}

QCheckBox *namedBox(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    return box;
}

} // namespace

RestoreDialog::RestoreDialog(const BoardValues &board, const BoardFile &file, QWidget *parent)
    : QDialog(parent), board(board), file(file)
{
    setWindowTitle(tr("Restore from file"));
    table = new QTableWidget(0, 5, this);
    table->setHorizontalHeaderLabels(
        {tr("Value"), tr("On board"), tr("In file"), tr("Differs"), tr("Restore")});
    table->setAccessibleName(tr("Board and file"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // "current coefficient 12" must read whole: the names are the columns
    // that tell the rows apart.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    differencesBox = namedBox(tr("Differences only"), this);
    differencesBox->setChecked(true);
    differencesCount = new QLabel(this);
    registrationBox = namedBox(tr("Include registration numbers"), this);
    otherSerialBox = namedBox(
        tr("Write the registration numbers of another board (serial number %1 in the file)")
            .arg(file.raw(QStringLiteral("serial number"))),
        this);
    // For a file of the same board the box stays hidden and unticked, so compare() passes false
    // for it.
    otherSerialBox->setVisible(BoardDiff::otherBoard(board, file));
    // Matches the unticked registration box; the toggled connection below enables it along with
    // that box.
    otherSerialBox->setEnabled(false);
    summary = new QLabel(this);
    auto *buttons = new QDialogButtonBox(this);
    restoreButton = buttons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    restoreButton->setAccessibleName(restoreButton->text());
    // Buttons in a dialog are auto-default, and one with the focus would take Enter in place of
    // Cancel.
    restoreButton->setAutoDefault(false);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAccessibleName(cancel->text());
    // A restore writes to the board: Enter alone must not start it.
    cancel->setDefault(true);
    auto *filter = new QHBoxLayout;
    filter->addWidget(differencesBox);
    filter->addWidget(differencesCount, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(table);
    layout->addWidget(registrationBox);
    layout->addWidget(otherSerialBox);
    layout->addWidget(summary);
    layout->addWidget(buttons);
    connect(differencesBox, &QCheckBox::toggled, this, &RestoreDialog::showRows);
    connect(registrationBox, &QCheckBox::toggled, this, &RestoreDialog::compare);
    connect(registrationBox, &QCheckBox::toggled, otherSerialBox, &QCheckBox::setEnabled);
    connect(otherSerialBox, &QCheckBox::toggled, this, &RestoreDialog::compare);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fits a 1024x600 screen with its panel.
    resize(900, 520);
    // Runs once every widget exists, since it fills the table, the summary and the state of the
    // Restore button.
    compare();
    cancel->setFocus();
}

void RestoreDialog::compare()
{
    compared =
        BoardDiff::compare(board, file, registrationBox->isChecked(), otherSerialBox->isChecked());
    showRows();
    const int writes = BoardDiff::toWrite(compared).size();
    summary->setText(tr("%n value(s) will be written.", nullptr, writes));
    // Counts what would be written, not what differs: a row can differ and still be refused or
    // kept.
    restoreButton->setEnabled(writes > 0);
}

void RestoreDialog::showRows()
{
    table->setRowCount(0);
    int compareCount = 0;
    int differing = 0;
    for (const BoardDiff::Row &row : qAsConst(compared)) {
        // Rows left out appear neither in the table nor in either count.
        if (row.action == BoardDiff::LeftOut)
            continue;
        ++compareCount;
        differing += row.differs() ? 1 : 0;
        // The filter affects the listing only. With 40 rows compared and 3 differing, the text
        // says 3 of 40 whether 3 or 40 are listed.
        if (row.differs() || !differencesBox->isChecked())
            addRow(row);
    }
    // tr() fills in %n and picks the plural form by it; arg() then replaces %1.
    differencesCount->setText(
        tr("%1 of %n value(s) differ.", nullptr, compareCount).arg(differing));
    differencesCount->setAccessibleName(differencesCount->text());
}

void RestoreDialog::addRow(const BoardDiff::Row &row)
{
    const int r = table->rowCount();
    table->insertRow(r);
    // The order must match the five column headings set in the constructor.
    const QStringList cells{row.name, cellText(row.name, row.onBoard),
                            cellText(row.name, row.inFile),
                            row.differs() ? QStringLiteral("*") : QString(), actionText(row)};
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        // The colour comes in addition to the "*" in its own column, so a difference can be seen
        // without it.
        if (row.differs())
            item->setBackground(QColor(255, 235, 200));
        // The table takes ownership of the item.
        table->setItem(r, c, item);
    }
}

QString RestoreDialog::cellText(const QString &name, quint32 raw)
{
    const QString shown = BoardCatalogue::shownText(name, raw);
    const QString number = QString::number(raw);
    // The raw number is added only when it says something new: 100 shown as "100" stays "100",
    // while 100 shown as "1.00" would read "1.00 (100)".
    return shown == number ? shown : tr("%1 (%2)").arg(shown, number);
}
