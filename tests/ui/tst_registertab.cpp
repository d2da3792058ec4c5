/*
 * Checks how the registration page shows the numbers a board reports and how it hands the
 * operator's texts to the master. No board takes part: a test emits the master's Reg_Values signal
 * itself, then compares the labels, the edit fields and the texts staged in the master. The page's
 * `filled` flag links the cases: the first list fills the fields and sets it, later lists change
 * only the labels, and clearing it lets the next list fill again. Edits travel the other way, from
 * a field's text change straight into the staged texts. Where log lines are counted, the DebugLog
 * is created before the list is emitted.
 */
#include "device/modbusmaster.h"
#include "support/debuglog.h"
#include "ui/registertab.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QValidator>

namespace {

// One such line appears for each list that fills the fields, so the count shows how often that
// happened, even if the texts look the same afterwards.
QStringList initRegLines(const DebugLog &log)
{
    QStringList lines;
    for (const QString &line : log.lines) {
        if (line.startsWith("INIT REG"))
            lines << line;
    }
    return lines;
}

// Labels are told apart by their exact tool tip; null if none has it.
QLabel *labelByTip(QWidget *page, const QString &tip)
{
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->toolTip() == tip)
            return label;
    }
    return nullptr;
}

// The labels with the board's own numbers, as opposed to the edit fields holding what the operator
// may save. The page owns them; the pointers stay good from one list to the next, as the page
// changes only their texts.
struct Displays
{
    QLabel *serial;
    QLabel *firmware;
    QLabel *code;
};

Displays displaysOf(RegisterTab &page)
{
    return {labelByTip(&page, "Serial number (YYMMDD-XXX)"),
            labelByTip(&page, "Firmware Version (YYMMDD-XXX)"),
            labelByTip(&page, "Configuration Code")};
}

// Same order as the master's registrationTexts, so the two lists compare directly: serial date and
// sequence, firmware date and sequence, then the code, which is not split.
QStringList fieldTexts(const RegisterTab &page)
{
    return {page.serialDateEdit->text(), page.serialSequenceEdit->text(),
            page.firmwareDateEdit->text(), page.firmwareSequenceEdit->text(),
            page.configurationCodeEdit->text()};
}

QStringList stagedTexts(const ModbusMaster &master)
{
    return master.staged().registrationTexts;
}

// What a new page holds before any list arrives. Fields for which the first list has no entry keep
// these texts.
const QStringList StartTexts{"123456", "789", "123456", "789", "123456789"};

} // namespace

class TestRegisterTab : public QObject
{
    Q_OBJECT
private slots:
    void startState();
    void boardZerosArePaddedAndFill();
    void firstListFillsFields_data();
    void firstListFillsFields();
    void laterListsChangeOnlyLabels();
    void clearedMarkerFillsAgain();
    void labelsShowDisplayForm_data();
    void labelsShowDisplayForm();
    void typingSendsPartialText();
    void validators_data();
    void validators();
};

void TestRegisterTab::startState()
{
    ModbusMaster master;
    RegisterTab page(&master, nullptr);

    QCOMPARE(fieldTexts(page), StartTexts);
    // Building the page is enough to stage its texts, so page and master agree before anything is
    // typed.
    QCOMPARE(stagedTexts(master), StartTexts);
    QVERIFY(!page.filled);
    QVERIFY(!page.saveButton->isEnabled());
    QVERIFY(page.saveButton->isDefault());
    // Every edit field starts disabled; a test that types has to enable its field first.
    for (QLineEdit *field : page.findChildren<QLineEdit *>())
        QVERIFY2(!field->isEnabled(), qPrintable(field->toolTip()));
}

// The master publishes only what the board answered: zeros are the board's
// own numbers, shown and filled nine digits wide like any other.
void TestRegisterTab::boardZerosArePaddedAndFill()
{
    DebugLog log;
    ModbusMaster master;
    RegisterTab page(&master, nullptr);
    const Displays displays = displaysOf(page);

    // Page and master live in the same thread and the page handles the signal directly, so the
    // results can be compared at once, without waiting.
    emit master.Reg_Values({"0", "0", "0"});

    QCOMPARE(displays.serial->text(), QString("<b>000000-000</b>"));
    QCOMPARE(displays.firmware->text(), QString("<b>000000-000</b>"));
    QCOMPARE(displays.code->text(), QString("<b>000000000</b>"));
    // "0" is widened to 000000000 and cut after the sixth digit into 000000 and 000; the code
    // keeps all nine digits in one field.
    QCOMPARE(fieldTexts(page), (QStringList{"000000", "000", "000000", "000", "000000000"}));
    QVERIFY(page.filled);
    QCOMPARE(initRegLines(log).size(), 1);
}

// Lists come as serial, firmware, code; the expected fields are in the order of fieldTexts(). For
// example 210315042 becomes 210315 and 042.
void TestRegisterTab::firstListFillsFields_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("three entries") << QStringList{"210315042", "200101007", "555000111"}
                                   << QStringList{"210315", "042", "200101", "007", "555000111"};
    QTest::newRow("surplus ignored")
        << QStringList{"210315042", "200101007", "555000111", "999999999"}
        << QStringList{"210315", "042", "200101", "007", "555000111"};
    // Entries missing from the list leave their fields at the start texts, here both firmware
    // parts and the code.
    QTest::newRow("only a serial")
        << QStringList{"210315042"} << QStringList{"210315", "042", "123456", "789", "123456789"};
    QTest::newRow("no code") << QStringList{"210315042", "200101007"}
                             << QStringList{"210315", "042", "200101", "007", "123456789"};
    QTest::newRow("non-zero only in the code")
        << QStringList{"0", "0", "555000111"}
        << QStringList{"000000", "000", "000000", "000", "555000111"};
    // The fourth entry is ignored, and the three zeros fill the fields all the same.
    QTest::newRow("non-zero only beyond the code")
        << QStringList{"0", "0", "0", "1"}
        << QStringList{"000000", "000", "000000", "000", "000000000"};
    // Fewer than nine digits: split unpadded, 1023 became "1023" and "023",
    // and an unchanged Save wrote 1023023.
    QTest::newRow("short numbers keep their value")
        << QStringList{"1023", "50101001", "1023"}
        << QStringList{"000001", "023", "050101", "001", "000001023"};
}

void TestRegisterTab::firstListFillsFields()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, fields);

    DebugLog log;
    ModbusMaster master;
    RegisterTab page(&master, nullptr);

    emit master.Reg_Values(list);

    QCOMPARE(fieldTexts(page), fields);
    // Filling goes through textChanged, so the master stages what is shown.
    QCOMPARE(stagedTexts(master), fields);
    // Holds for every row, so a list with a single entry also uses up the one filling.
    QVERIFY(page.filled);
    // The log has the list as received, neither widened nor cut to three entries. Two spaces
    // follow the colon because QDebug puts its own after the text.
    QCOMPARE(initRegLines(log), QStringList{"INIT REG:  (\"" + list.join("\", \"") + "\")"});
}

void TestRegisterTab::laterListsChangeOnlyLabels()
{
    DebugLog log;
    ModbusMaster master;
    RegisterTab page(&master, nullptr);
    const Displays displays = displaysOf(page);
    emit master.Reg_Values({"210315042", "200101007", "555000111"});
    // setText() works although the field is disabled; only user input is blocked.
    page.serialSequenceEdit->setText("043"); // the operator's edit must survive

    emit master.Reg_Values({"220101001", "220202002", "666000222"});

    // 043 is the edit and the other four come from the first list; nothing of the second list
    // reaches a field.
    QCOMPARE(fieldTexts(page), (QStringList{"210315", "043", "200101", "007", "555000111"}));
    QCOMPARE(displays.serial->text(), QString("<b>220101-001</b>"));
    QCOMPARE(displays.firmware->text(), QString("<b>220202-002</b>"));
    QCOMPARE(displays.code->text(), QString("<b>666000222</b>"));
    QCOMPARE(initRegLines(log).size(), 1);
}

void TestRegisterTab::clearedMarkerFillsAgain()
{
    DebugLog log;
    ModbusMaster master;
    RegisterTab page(&master, nullptr);
    emit master.Reg_Values({"210315042", "200101007", "555000111"});

    page.filled = false; // what the window does on disconnection
    emit master.Reg_Values({"220101001", "220202002", "666000222"});
    QCOMPARE(fieldTexts(page), (QStringList{"220101", "001", "220202", "002", "666000222"}));
    // The second list has set the marker again, so this third one must leave the fields alone.
    emit master.Reg_Values({"0", "0", "0"});

    QCOMPARE(fieldTexts(page), (QStringList{"220101", "001", "220202", "002", "666000222"}));
    QVERIFY(page.filled);
    // Three lists, but only two fillings: the first, and the one after the marker was cleared.
    QCOMPARE(initRegLines(log).size(), 2);
}

void TestRegisterTab::labelsShowDisplayForm_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("code");

    QTest::newRow("nine digits") << QStringList{"210315042", "200101007", "555000111"}
                                 << "<b>210315-042</b>"
                                 << "<b>200101-007</b>"
                                 << "<b>555000111</b>";
    // Shorter numbers are shown nine digits wide: splitting them unpadded
    // showed one digit twice ("12345-345").
    QTest::newRow("five characters") << QStringList{"12345", "54321", "7"} << "<b>000012-345</b>"
                                     << "<b>000054-321</b>"
                                     << "<b>000000007</b>";
    // Widened to 000000012, then parted before the last three digits: 000000-012.
    QTest::newRow("two characters") << QStringList{"12", "0", "0"} << "<b>000000-012</b>"
                                    << "<b>000000-000</b>"
                                    << "<b>000000000</b>";
    // Nine digits is a minimum width. The dash stands before the last three digits, not after the
    // sixth, so 4294967295 reads 4294967-295.
    QTest::newRow("ten digits keep them all")
        << QStringList{"4294967295", "1", "4294967295"} << "<b>4294967-295</b>"
        << "<b>000000-001</b>"
        << "<b>4294967295</b>";
    // Labels without an entry stay empty, unlike the fields, which have start texts.
    QTest::newRow("one entry leaves the others") << QStringList{"210315042"} << "<b>210315-042</b>"
                                                 << ""
                                                 << "";
}

void TestRegisterTab::labelsShowDisplayForm()
{
    QFETCH(QStringList, list);
    QFETCH(QString, serial);
    QFETCH(QString, firmware);
    QFETCH(QString, code);

    // A new page for each row, so no label can still hold the text of an earlier one.
    ModbusMaster master;
    RegisterTab page(&master, nullptr);
    const Displays displays = displaysOf(page);

    emit master.Reg_Values(list);

    QCOMPARE(displays.serial->text(), serial);
    QCOMPARE(displays.firmware->text(), firmware);
    QCOMPARE(displays.code->text(), code);
}

void TestRegisterTab::typingSendsPartialText()
{
    ModbusMaster master;
    RegisterTab page(&master, nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // A disabled widget takes no key events, and the page starts with its fields disabled.
    page.serialDateEdit->setEnabled(true);
    page.serialDateEdit->setFocus();
    // The field starts full with 123456 and its validator refuses a seventh digit, so typing needs
    // it emptied first. The clearing is itself a change that must reach the master, as the next
    // line checks.
    page.serialDateEdit->clear();
    QCOMPARE(master.staged().registrationTexts.at(0), QString());

    QTest::keyClicks(page.serialDateEdit, "2103");

    // Not yet a whole date, and no Enter: the master has it all the same.
    QCOMPARE(master.staged().registrationTexts.at(0), QString("2103"));
}

// Intermediate means too short but still open to typing, so the line edit accepts it; Invalid text
// is refused as it is typed. Hence five digits of a date are Intermediate and seven Invalid.
void TestRegisterTab::validators_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");

    const auto acceptable = QValidator::Acceptable;
    const auto intermediate = QValidator::Intermediate;
    const auto invalid = QValidator::Invalid;
    // The list holds plain C strings; declaring `field` as QString converts each one, so that +
    // can join it to the rest of the row name.
    for (const QString field : {"serial date", "firmware date"}) {
        QTest::newRow(qPrintable(field + " six digits")) << field << "210315" << acceptable;
        QTest::newRow(qPrintable(field + " five digits")) << field << "21031" << intermediate;
        QTest::newRow(qPrintable(field + " seven digits")) << field << "2103150" << invalid;
        QTest::newRow(qPrintable(field + " letter")) << field << "21a" << invalid;
        QTest::newRow(qPrintable(field + " empty")) << field << "" << intermediate;
    }
    for (const QString field : {"serial sequence", "firmware sequence"}) {
        QTest::newRow(qPrintable(field + " three digits")) << field << "042" << acceptable;
        QTest::newRow(qPrintable(field + " two digits")) << field << "04" << intermediate;
        QTest::newRow(qPrintable(field + " four digits")) << field << "0421" << invalid;
        // Only two characters, so it is the sign that is refused and not the length.
        QTest::newRow(qPrintable(field + " sign")) << field << "-1" << invalid;
    }
    QTest::newRow("code nine digits") << "code"
                                      << "555000111" << acceptable;
    QTest::newRow("code eight digits") << "code"
                                       << "55500011" << intermediate;
    QTest::newRow("code ten digits") << "code"
                                     << "5550001112" << invalid;
    // Nine characters with the blank counted, so the length is right and the blank alone makes it
    // Invalid.
    QTest::newRow("code blank") << "code"
                                << "555 00011" << invalid;
}

void TestRegisterTab::validators()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);

    ModbusMaster master;
    RegisterTab page(&master, nullptr);
    // The keys must match the names used in validators_data(); an unknown one would yield a null
    // field.
    const QMap<QString, QLineEdit *> fields{{"serial date", page.serialDateEdit},
                                            {"serial sequence", page.serialSequenceEdit},
                                            {"firmware date", page.firmwareDateEdit},
                                            {"firmware sequence", page.firmwareSequenceEdit},
                                            {"code", page.configurationCodeEdit}};
    const QValidator *validator = fields.value(field)->validator();
    QVERIFY(validator != nullptr);
    // validate() takes the position by non-const reference, so it needs a variable; the cursor is
    // put at the end, as after typing.
    int position = text.size();
    QCOMPARE(validator->validate(text, position), state);
}

QTEST_MAIN(TestRegisterTab)
#include "tst_registertab.moc"
