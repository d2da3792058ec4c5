/*
 * Shows the records of a store in a read-only table, narrowed by serial number, date and station,
 * and exports them as CSV. The widgets are built once; refresh() then fills the table from the
 * store. The export queries the store again with the filter as typed at that moment, so it can
 * differ from the table if a field was edited since the last refresh. The store is borrowed and
 * must outlive the dialog.
 */
#include "ui/productionrecordsdialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

ProductionRecordsDialog::ProductionRecordsDialog(RecordStore &store, QWidget *parent)
    : QDialog(parent), store(store)
{
    setWindowTitle(tr("Production records"));
    auto *filters = new QFormLayout;
    serialEdit = new QLineEdit(this);
    sinceEdit = new QLineEdit(this);
    stationEdit = new QLineEdit(this);
    const QList<QPair<QLineEdit *, QStringList>> fields{
        {serialEdit, {tr("Serial number:"), tr("as read, reserved or written")}},
        {sinceEdit, {tr("Since:"), tr("YYYY-MM-DD")}},
        {stationEdit, {tr("Station:"), tr("host name")}}};
    for (const auto &field : fields) {
        auto *label = new QLabel(field.second.at(0), this);
        label->setBuddy(field.first);
        field.first->setPlaceholderText(field.second.at(1));
        field.first->setAccessibleName(field.second.at(0));
        filters->addRow(label, field.first);
        connect(field.first, &QLineEdit::returnPressed, this, &ProductionRecordsDialog::refresh);
    }

    table = new QTableWidget(0, RecordStore::columns().size(), this);
    table->setHorizontalHeaderLabels(RecordStore::columns());
    table->setAccessibleName(tr("Records"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    summary = new QLabel(this);
    summary->setAccessibleName(tr("Records shown"));

    auto *buttons = new QDialogButtonBox(this);
    // Buttons with the action role leave the dialog open; Close has the reject role and ends it
    // through rejected().
    QPushButton *show = buttons->addButton(tr("Show"), QDialogButtonBox::ActionRole);
    QPushButton *exportButton = buttons->addButton(tr("Export CSV…"), QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    for (QPushButton *button : {show, exportButton, close})
        button->setAccessibleName(button->text());
    connect(show, &QPushButton::clicked, this, &ProductionRecordsDialog::refresh);
    connect(exportButton, &QPushButton::clicked, this, &ProductionRecordsDialog::exportCsv);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table);
    layout->addWidget(summary);
    layout->addWidget(buttons);
    resize(900, 500);
    // Comes last because it uses the edits, the table and the summary made above.
    refresh();
}

// The values fill the filter by position, so their order must match its fields. The date is passed
// on as typed, without a check here.
RecordStore::Filter ProductionRecordsDialog::filter() const
{
    return {serialEdit->text().trimmed(), sinceEdit->text().trimmed(),
            stationEdit->text().trimmed()};
}

void ProductionRecordsDialog::refresh()
{
    QList<QStringList> rows;
    // Emptied before the query, so that a failed reading leaves no old rows beside the error
    // message.
    table->setRowCount(0);
    if (!store.rows(filter(), &rows)) {
        summary->setText(tr("The records cannot be read: %1").arg(store.errorString()));
        return;
    }
    // The rows must exist before setItem() can place a cell in them; the table then owns the
    // items.
    table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    summary->setText(tr("%n record(s) in %1", nullptr, rows.size()).arg(store.location()));
}

void ProductionRecordsDialog::exportCsv()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export production records"),
                                                      QStringLiteral("production-records.csv"),
                                                      tr("CSV files (*.csv)"));
    // The path is empty when the file dialog was cancelled; nothing is written then.
    if (!path.isEmpty())
        exportTo(path);
}

// Returns whether the file was written. A failure has already been shown to the user when this
// returns false.
bool ProductionRecordsDialog::exportTo(const QString &path)
{
    QByteArray csv;
    QTextStream stream(&csv);
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failure
    // before that leaves an existing file as it was.
    QSaveFile out(path);
    QString why;
    // The query comes first, so a store that fails never gets as far as opening the file. After it
    // the steps stop at the first that fails, and a short write counts as a failure.
    if (!store.writeCsv(filter(), stream))
        why = store.errorString();
    else if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size() || !out.commit())
        why = out.errorString();
    if (why.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("The records were not exported to %1: %2").arg(path, why), QMessageBox::Ok,
                    this);
    box.exec();
    return false;
}
