#pragma once

#include <QStringList>
#include <QWidget>

class ModbusMaster;
class MainWindow;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRegularExpressionValidator;

// The board's registration data (serial number, firmware version,
// configuration code) as received, and the fields for new values. Every text
// of a field reaches the master at once, so its staged values always equal
// what the fields show.
class RegisterTab : public QWidget
{
    Q_OBJECT
public:
    RegisterTab(ModbusMaster *master, MainWindow *window, QWidget *parent = nullptr);

private:
    QRegularExpressionValidator *sixDigitValidator;
    QRegularExpressionValidator *threeDigitValidator;
    QRegularExpressionValidator *nineDigitValidator;
    QLabel *serialNumberLabel;
    QLabel *firmwareVersionLabel;
    QLabel *configurationCodeLabel;
    ModbusMaster *master;

public:
    // Cleared by the main window on disconnection, so that the next
    // connection fills the fields from the board again.
    bool filled = false;
    QLineEdit *serialDateEdit;
    QLineEdit *serialSequenceEdit;
    QLineEdit *firmwareDateEdit;
    QLineEdit *firmwareSequenceEdit;
    QLineEdit *configurationCodeEdit;
    QPushButton *saveButton;

private slots:
    void updateRegValues(QStringList list);

private:
    QGroupBox *createGroup();
    void createFields();
    void createSaveButton();
    QLabel *createDisplayLabel(const QString &tip);
    QLineEdit *createField(const QString &text, const QString &tip,
                           QRegularExpressionValidator *validator, int maxLength, int maxWidth);
    void showLabels(const QStringList &list);
    void fillFields(const QStringList &list);
    static QString nineDigits(const QString &value);
    // "YYMMDD-XXX" from a nine-digit string; shorter strings keep their
    // whole text on both sides of the hyphen.
    static QString displayForm(const QString &value);
};
