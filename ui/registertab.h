#pragma once

#include <QStringList>
#include <QWidget>

class FieldGuard;
class ModbusMaster;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ValueLabel;
class QRegularExpressionValidator;

// The board's registration data (serial number, firmware version,
// configuration code) as received, and the fields for new values. Every text
// of a field reaches the master at once, so its staged values always equal
// what the fields show.
class RegisterTab : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterTab(ModbusMaster *master, QWidget *parent = nullptr);

private:
    QRegularExpressionValidator *sixDigitValidator;
    QRegularExpressionValidator *threeDigitValidator;
    QRegularExpressionValidator *nineDigitValidator;
    ValueLabel *serialNumberLabel;
    ValueLabel *firmwareVersionLabel;
    ValueLabel *configurationCodeLabel;
    ModbusMaster *master;
    FieldGuard *guard = nullptr;

public:
    // Public for tests to read. Cleared by prepareForNextConnection(), so
    // that the next connection fills the fields from the board again.
    bool filled = false;
    QLineEdit *serialDateEdit;
    QLineEdit *serialSequenceEdit;
    QLineEdit *firmwareDateEdit;
    QLineEdit *firmwareSequenceEdit;
    QLineEdit *configurationCodeEdit;
    QPushButton *saveButton;
    QPushButton *nextSerialButton;

signals:
    // The user asks for the next serial number of the production records.
    void nextSerialWanted();
    // Save register data was refused before anything was sent; the reason.
    void saveRefused(QString reason);

public slots:
    // Enables the fields and the save button while a connection is open.
    void setConnected(bool connected);
    // After a Disconnect: the next connection fills the fields again.
    void prepareForNextConnection() { filled = false; }
    // Shows a serial number reserved for this board in the serial fields,
    // where the user sees it before Save register data writes it.
    void offerSerial(quint32 serial);

private slots:
    void updateRegValues(const QStringList &list);
    void saveRegData();

private:
    QGroupBox *createGroup();
    void createFields();
    void createSaveButton();
    ValueLabel *createDisplayLabel(const QString &tip);
    QLineEdit *createField(const QString &text, const QString &tip,
                           QRegularExpressionValidator *validator, int maxLength, int maxWidth);
    void showLabels(const QStringList &list);
    void fillFields(const QStringList &list);
    static QString nineDigits(const QString &value);
    // "YYMMDD-XXX" from the number padded to nine digits.
    static QString displayForm(const QString &value);
};
