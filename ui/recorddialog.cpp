/*
 * Builds the form that asks for a recording file, a row interval and a rollover period, and turns
 * the state of its widgets into plain values for the caller. The widgets hold the whole state: the
 * setters preload interval and rollover, and the getters read them back. Browsing only fills the
 * path field, so a chosen name and a typed one both go through path(), where the suffix is
 * settled.
 */
#include "ui/recorddialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace {

// Copies the label's text once, so the label must have its final text before the call. The field
// comes back with its own type, which lets creation, naming and assignment stand in one
// expression.
template <typename Field> Field *named(Field *field, QLabel *label)
{
    label->setBuddy(field);
    field->setAccessibleName(label->text());
    return field;
}

} // namespace

RecordDialog::RecordDialog(const QString &proposedPath, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Record"));
    auto *pathLabel = new QLabel(tr("File:"));
    pathEdit = named(new QLineEdit(proposedPath), pathLabel);
    auto *browseButton = new QPushButton(tr("Browse..."));
    browseButton->setAccessibleName(browseButton->text());
    connect(browseButton, &QPushButton::clicked, this, &RecordDialog::browse);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(pathEdit, 1);
    pathRow->addWidget(browseButton);

    auto *intervalLabel = new QLabel(tr("One row:"));
    intervalBox = named(new QSpinBox, intervalLabel);
    intervalBox->setRange(0, 3600);
    // Qt shows this text in place of prefix, number and suffix when the value is the minimum, here
    // 0; 5 reads "every 5 s".
    intervalBox->setSpecialValueText(tr("every pass"));
    intervalBox->setPrefix(tr("every "));
    intervalBox->setSuffix(tr(" s"));
    intervalBox->setToolTip(tr("Every pass, or the last values of each interval (marked stale "
                               "when they are older than the interval)"));

    auto *rolloverLabel = new QLabel(tr("New file:"));
    rolloverBox = named(new QComboBox, rolloverLabel);
    // The enum travels as item data, so rollover() and setRollover() depend neither on the order
    // of the items nor on their translated text.
    rolloverBox->addItem(tr("never"), CsvRecorder::NoRollover);
    rolloverBox->addItem(tr("every hour"), CsvRecorder::Hourly);
    rolloverBox->addItem(tr("every day"), CsvRecorder::Daily);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Renamed before the loop below copies the button texts into the accessible names.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Record"));
    const QList<QAbstractButton *> all = buttons->buttons();
    for (QAbstractButton *b : all)
        b->setAccessibleName(b->text());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(pathEdit, &QLineEdit::textChanged, this, [this, buttons] {
        // Trimmed as in path(): a field with nothing but spaces counts as empty.
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!pathEdit->text().trimmed().isEmpty());
    });

    auto *form = new QFormLayout(this);
    form->addRow(pathLabel, pathRow);
    form->addRow(intervalLabel, intervalBox);
    form->addRow(rolloverLabel, rolloverBox);
    form->addRow(buttons);
    resize(std::max(sizeHint().width(), 520), sizeHint().height());
}

QString RecordDialog::path() const
{
    QString typed = pathEdit->text().trimmed();
    // "run" becomes "run.csv" and "run.txt" stays; an empty path stays empty instead of turning
    // into a file called ".csv".
    if (typed.isEmpty() || !QFileInfo(typed).suffix().isEmpty())
        return typed;
    return typed + QStringLiteral(".csv");
}

int RecordDialog::interval() const
{
    return intervalBox->value();
}

CsvRecorder::Rollover RecordDialog::rollover() const
{
    return CsvRecorder::Rollover(rolloverBox->currentData().toInt());
}

void RecordDialog::setInterval(int seconds)
{
    // The box clamps to its range: 7200 becomes 3600.
    intervalBox->setValue(seconds);
}

void RecordDialog::setRollover(CsvRecorder::Rollover rollover)
{
    // Works because each rollover offered has its item; findData() gives -1 for others, which
    // would clear the selection.
    rolloverBox->setCurrentIndex(rolloverBox->findData(rollover));
}

void RecordDialog::browse()
{
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Record to"), path(),
                                                        tr("CSV files (*.csv);;All files (*)"));
    // A cancelled file dialog returns an empty string, and the path typed before is kept.
    if (!chosen.isEmpty())
        pathEdit->setText(chosen);
}
