#include "ui/restoredialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString actionText(const BoardDiff::Row &row)
{
    switch (row.action) {
    case BoardDiff::Write:
        return RestoreDialog::tr("written");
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
    table->horizontalHeader()->setStretchLastSection(true);
    registrationBox = new QCheckBox(tr("Include registration numbers"), this);
    registrationBox->setAccessibleName(registrationBox->text());
    otherSerialBox = new QCheckBox(
        tr("Write the registration numbers of another board (serial number %1 in the file)")
            .arg(file.raw(QStringLiteral("serial number"))),
        this);
    otherSerialBox->setAccessibleName(otherSerialBox->text());
    otherSerialBox->setVisible(BoardDiff::otherBoard(board, file));
    otherSerialBox->setEnabled(false);
    summary = new QLabel(this);
    auto *buttons = new QDialogButtonBox(this);
    restoreButton = buttons->addButton(tr("Restore"), QDialogButtonBox::AcceptRole);
    restoreButton->setAccessibleName(restoreButton->text());
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAccessibleName(cancel->text());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(registrationBox);
    layout->addWidget(otherSerialBox);
    layout->addWidget(summary);
    layout->addWidget(buttons);
    connect(registrationBox, &QCheckBox::toggled, this, &RestoreDialog::compare);
    connect(registrationBox, &QCheckBox::toggled, otherSerialBox, &QCheckBox::setEnabled);
    connect(otherSerialBox, &QCheckBox::toggled, this, &RestoreDialog::compare);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(640, 480);
    compare();
}

void RestoreDialog::compare()
{
    compared =
        BoardDiff::compare(board, file, registrationBox->isChecked(), otherSerialBox->isChecked());
    table->setRowCount(0);
    for (const BoardDiff::Row &row : qAsConst(compared)) {
        if (row.action == BoardDiff::LeftOut)
            continue;
        const int r = table->rowCount();
        table->insertRow(r);
        const QStringList cells{row.name, BoardDiff::displayText(row.name, row.onBoard),
                                BoardDiff::displayText(row.name, row.inFile),
                                row.differs() ? QStringLiteral("*") : QString(), actionText(row)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (row.differs())
                item->setBackground(QColor(255, 235, 200));
            table->setItem(r, c, item);
        }
    }
    const int writes = BoardDiff::toWrite(compared).size();
    summary->setText(tr("%n value(s) will be written.", nullptr, writes));
    restoreButton->setEnabled(writes > 0);
}
