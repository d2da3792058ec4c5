/*
 * Ties the window to the production records: it offers the two menu actions, lends the journal to
 * the master and decides which database is used. The location is worked out anew at each call of
 * location(); whatever changes one of its inputs ends in apply(), which passes the result on to
 * the journal. The master must outlive this object, because the destructor still calls it.
 */
#include "ui/productionrecords.h"

#include "device/databaseurl.h"
#include "device/modbusmaster.h"
#include "ui/productionrecordsdialog.h"

#include <QAction>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>
#include <QWidget>

namespace {

const char settingKey[] = "records/database";

} // namespace

ProductionRecords::ProductionRecords(QWidget *window, ModbusMaster *master)
    : QObject(window), window(window), master(master)
{
    show = new QAction(tr("&Production records..."), this);
    show->setStatusTip(tr("Show the records of every write to a board"));
    choose = new QAction(tr("Records &database..."), this);
    choose->setStatusTip(tr("Choose where the production records are kept"));
    connect(show, &QAction::triggered, this, &ProductionRecords::showRecords);
    connect(choose, &QAction::triggered, this, &ProductionRecords::chooseDatabase);
    records.onFailure([this](const QString &message) { emit recordLost(message); });
    // Neither a command line nor settings are known yet, so this first location is the
    // environment's or empty.
    apply();
    master->setWriteJournal(&records);
}

ProductionRecords::~ProductionRecords()
{
    // The journal is a member and is destroyed right after this body, so the master must let go of
    // its pointer first.
    master->setWriteJournal(nullptr);
}

// The first text that is not empty wins: with "a.db" in the environment and "b.db" in the settings
// the result is "a.db", until a command line location replaces both.
QString ProductionRecords::location() const
{
    if (!commandLine.isEmpty())
        return commandLine;
    if (!environment.isEmpty())
        return environment;
    return settings != nullptr ? settings->value(settingKey).toString() : QString();
}

void ProductionRecords::setCommandLineLocation(const QString &url)
{
    commandLine = url;
    apply();
}

// The settings object is kept by pointer and not owned: it must stay alive while it is set here.
// Null is accepted and means no remembered location.
void ProductionRecords::useSettings(QSettings *remembered)
{
    settings = remembered;
    apply();
}

void ProductionRecords::apply()
{
    records.setLocation(location());
}

void ProductionRecords::warn(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
    box.exec();
}

// Opened for the dialog alone: the records of a line live in a shared
// database, and the dialog's filters may run long queries.
void ProductionRecords::showRecords()
{
    RecordStore store(location());
    if (!store.open()) {
        warn(tr("Production records"),
             tr("The production records cannot be opened: %1").arg(store.errorString()));
        return;
    }
    // The dialog keeps using the store for each reading and export, so the store is declared first
    // and destroyed last.
    ProductionRecordsDialog dialog(store, window);
    dialog.exec();
}

// A password typed here would sit in the settings file in the clear: it is
// left out, and the driver takes it from PGPASSWORD or ~/.pgpass.
void ProductionRecords::chooseDatabase()
{
    // A location from the command line or environment hides the setting, so a new choice would
    // have no effect in this run.
    if (!commandLine.isEmpty() || !environment.isEmpty()) {
        warn(tr("Records database"),
             tr("This run uses %1, given by %2; the setting applies when neither is given.")
                 .arg(DatabaseUrl(location()).shown(), commandLine.isEmpty()
                                                           ? QStringLiteral("QX57RV_DATABASE")
                                                           : QStringLiteral("--database")));
        return;
    }
    if (settings == nullptr)
        return;
    QInputDialog dialog(window);
    dialog.setWindowTitle(tr("Records database"));
    dialog.setLabelText(tr("PostgreSQL URL or SQLite file (empty: this station's own file):"));
    dialog.setTextValue(settings->value(settingKey).toString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString text = dialog.textValue().trimmed();
    const DatabaseUrl url(text);
    // Empty text skips the check because it is a valid choice: it stands for the station's own
    // file.
    if (!text.isEmpty() && !url.isValid()) {
        warn(tr("Records database"), url.errorString());
        return;
    }
    QUrl parsed(text);
    if (!parsed.password().isEmpty()) {
        parsed.setPassword(QString());
        text = parsed.toString();
        warn(tr("Records database"),
             tr("The password was left out of the setting: give it in PGPASSWORD or ~/.pgpass."));
    }
    // Stored before apply(), which reads the location back from the settings.
    settings->setValue(settingKey, text);
    apply();
}

void ProductionRecords::reserveSerial(const std::function<void(quint32)> &offer)
{
    QString error;
    const quint32 serial =
        records.reserveSerial(QString::fromStdString(master->lineSettings().portPath), &error);
    // Zero marks a failed reservation, so offer() is never called with it.
    if (serial == 0) {
        warn(tr("Next serial number"), tr("No serial number was reserved: %1").arg(error));
        return;
    }
    offer(serial);
}
