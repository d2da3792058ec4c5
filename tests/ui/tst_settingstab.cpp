/*
 * Checks the settings page against a ModbusMaster of its own, with no window around them. In one
 * direction a test emits the master's signals as if a board had answered, then reads the page's
 * labels and fields and what the master has staged. In the other it types, picks and clicks on the
 * page and reads what the master staged, queued or jumped to. init() and cleanup() give each test
 * a new pair, so neither staged values nor the page's flags carry over. Tests that send keys or
 * clicks call enableLikeConnected() first, because Qt gives no such input to a disabled widget.
 */
#include "device/modbusmaster.h"
#include "support/debuglog.h"
#include "support/labeltext.h"
#include "support/modalanswerer.h"
#include "ui/settingstab.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QtTest>
#include <memory>

namespace {

QStringList repeated(const QString &text, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

QList<int> toInts(const QStringList &list)
{
    // toInt() yields 0 for text that is no number, so a mistyped entry in a test list would turn
    // into a 0 here without any error.
    QList<int> ints;
    for (const QString &s : list)
        ints << s.toInt();
    return ints;
}

// Qt's debug notation of a string list.
QString debugNotation(const QStringList &list)
{
    // {"5", "0"} becomes ("5", "0"). An empty list would give ("") where Qt prints (), so this
    // holds only for lists with at least one entry, and for entries without characters that Qt
    // escapes.
    return "(\"" + list.join("\", \"") + "\")";
}

} // namespace

class TestSettingsTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boardZerosFillTheFields();
    void firstNonZeroListFillsFieldsOnce();
    void listsOfUnexpectedLength_data();
    void listsOfUnexpectedLength();
    void setAllSensHandsGrowingTextInOrder();
    void boardModeAndPeriodsAreShown_data();
    void boardModeAndPeriodsAreShown();
    void userChoicesAreNotOverwritten();
    void selectorAndPeriodsReachMaster();
    void buttonsStartTheirWrites_data();
    void buttonsStartTheirWrites();
    void validators_data();
    void validators();

private:
    QStringList fieldTexts() const;
    QStringList sensitivityLabelTexts() const;
    // Enables what the main window enables when a connection opens.
    void enableLikeConnected();

    // The page works with a raw pointer to the master, so the master is declared first: members
    // are destroyed in reverse order, which takes the page down before it.
    std::unique_ptr<ModbusMaster> master;
    std::unique_ptr<SettingsTab> page;
};

void TestSettingsTab::init()
{
    master = std::make_unique<ModbusMaster>();
    page = std::make_unique<SettingsTab>(master.get(), nullptr);
}

void TestSettingsTab::cleanup()
{
    // The page goes first, since it still holds the pointer to the master while its destructor
    // runs.
    page.reset();
    master.reset();
}

QStringList TestSettingsTab::fieldTexts() const
{
    QStringList texts;
    // Index 0 is sensor 1, so the texts come out in sensor order and can be compared directly with
    // a list from the board.
    for (QLineEdit *field : page->newSensFields)
        texts << field->text();
    return texts;
}

QStringList TestSettingsTab::sensitivityLabelTexts() const
{
    QStringList texts;
    // The labels are numbered from 1 in their names, while newSensFields counts from 0.
    for (int n = 1; n <= 12; ++n)
        texts << labelText(page.get(), "sensitivityValue" + QString::number(n));
    return texts;
}

void TestSettingsTab::enableLikeConnected()
{
    for (QLineEdit *field : page->newSensFields)
        field->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{
             page->modeSelector, page->setAllSensField, page->periodsField,
             page->saveSensitivityButton, page->resetToDefaultsButton, page->saveCfgButton})
        w->setEnabled(true);
}

// The master publishes only what the board answered: a board whose
// sensitivities are all zero fills the fields with its zeros, so that Save
// writes back what the board holds, not the page's starting "100".
void TestSettingsTab::boardZerosFillTheFields()
{
    // The capture has to exist before the signal is emitted, or the line logged during the fill
    // would be missed.
    DebugLog capture;
    emit master->R_Values(repeated("0", 12));

    QCOMPARE(sensitivityLabelTexts(), repeated("0", 12));
    QCOMPARE(fieldTexts(), repeated("0", 12));
    QVERIFY(page->sensFilled);
    // Filling a field also stages its value, so the master must now hold twelve zeros that nobody
    // typed.
    QCOMPARE(master->staged().sensitivities.values, QList<int>(toInts(repeated("0", 12))));
    QCOMPARE(capture.lines.size(), 1);
}

void TestSettingsTab::firstNonZeroListFillsFieldsOnce()
{
    enableLikeConnected();
    // The list mixes zeros, a negative number and "100", the text the fields start with. Setting a
    // field to the text it already has emits no textChanged, so the staged values are compared for
    // those entries as well.
    const QStringList board = {"5", "0", "-3", "100", "100", "7", "0", "0", "9", "10", "11", "12"};
    {
        DebugLog capture;
        emit master->R_Values(board);
        QCOMPARE(fieldTexts(), board); // the "0" entries too
        QCOMPARE(master->staged().sensitivities.values, toInts(board));
        QVERIFY(page->sensFilled);
        QCOMPARE(capture.lines.size(), 1);
        // Only the two ends of the line are compared, so a type name that Qt may print before the
        // parenthesis does not matter.
        QVERIFY2(capture.lines[0].startsWith(" INIT SENS: "), qPrintable(capture.lines[0]));
        QVERIFY2(capture.lines[0].endsWith(debugNotation(board)), qPrintable(capture.lines[0]));
    }

    // The user edits sensor 3; later lists change only the labels.
    QLineEdit *field3 = page->newSensFields[2];
    // The typed digits replace the selected "-3"; without the selection they would be added to it
    // and give "-342".
    field3->selectAll();
    QTest::keyClicks(field3, "42");
    const QStringList later = repeated("77", 12);
    {
        DebugLog capture;
        emit master->R_Values(later);
        QCOMPARE(sensitivityLabelTexts(), later);
        QStringList expectedFields = board;
        expectedFields[2] = "42";
        QCOMPARE(fieldTexts(), expectedFields);
        QCOMPARE(master->staged().sensitivities.values.at(2), 42);
        // An empty log shows that the fill was skipped altogether, not merely that the fields
        // ended up with the expected texts.
        QCOMPARE(capture.lines, QStringList());
    }

    // What the main window does on disconnection re-arms the fill.
    for (QLineEdit *field : page->newSensFields)
        field->setText("0");
    // With the flag cleared the next list is treated like the first one: all twelve fields take
    // "77" and one line is logged again.
    page->sensFilled = false;
    {
        DebugLog capture;
        emit master->R_Values(later);
        QCOMPARE(fieldTexts(), later);
        QCOMPARE(capture.lines.size(), 1);
    }
}

void TestSettingsTab::listsOfUnexpectedLength_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("filled");

    const QStringList zeros = repeated("0", 12);
    const QStringList hundreds = repeated("100", 12);
    QStringList shortLabels = repeated(QString(), 12);
    QStringList shortFields = hundreds;
    // Sensors 1 to 3 get "7", "8" and "9" in both lists; from sensor 4 on the label stays empty
    // and the field keeps its starting "100".
    for (int i = 0; i < 3; ++i)
        shortLabels[i] = shortFields[i] = QString::number(7 + i);
    QTest::newRow("short list fills only its sensors")
        << QStringList{"7", "8", "9"} << shortLabels << shortFields << true;

    const QStringList twelve = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    QTest::newRow("surplus entries are ignored")
        << twelve + QStringList{"13", "14"} << twelve << twelve << true;
    // The zeros count as a fill of their own, so the flag is set although the only other number
    // lies past the twelfth sensor.
    QTest::newRow("a surplus entry after twelve zeros is ignored")
        << zeros + QStringList{"5"} << zeros << zeros << true;
}

void TestSettingsTab::listsOfUnexpectedLength()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, fields);
    QFETCH(bool, filled);

    // The page is fresh from init(), so whatever the list does not reach still shows its starting
    // text.
    emit master->R_Values(list);
    QCOMPARE(sensitivityLabelTexts(), labels);
    QCOMPARE(fieldTexts(), fields);
    QCOMPARE(page->sensFilled, filled);
}

// The master must get the common value through setSens first and then the
// same text for sensor 1 to 12 in order. setSens stages all twelve values, so
// the order shows in what the master holds each time a field reports its
// change (after the field's own setSens_n): the recorder snapshots the staged
// values and then overwrites them with a sentinel, so the next snapshot shows
// exactly what was staged in between.
void TestSettingsTab::setAllSensHandsGrowingTextInOrder()
{
    enableLikeConnected();
    QLineEdit *setAll = page->setAllSensField;
    setAll->clear();

    // Differs from every number typed below, so a "-" in a snapshot can only mean that nothing was
    // staged for that sensor since the last one.
    constexpr int sentinel = -7777;
    QStringList snapshots;
    auto snapshot = [this] {
        QStringList staged;
        for (int value : master->staged().sensitivities.values)
            staged << (value == sentinel ? QStringLiteral("-") : QString::number(value));
        return staged.join(' ');
    };
    // Declared after the list and the lambda it serves, so it is destroyed before them. That cuts
    // the connections, which would otherwise outlive the captured locals, as the page lives on
    // until cleanup().
    QObject recorder;
    for (QLineEdit *field : page->newSensFields) {
        // Qt calls slots in the order they were connected. The page made its connections in its
        // constructor, so the field's own value is already staged when this runs.
        connect(field, &QLineEdit::textChanged, &recorder, [&, this] {
            snapshots << snapshot();
            master->setSens(QString::number(sentinel));
        });
    }

    // Each key is a separate change of the text, so the fields go through "1", "12" and "123", and
    // twelve fields times three texts give 36 snapshots.
    QTest::keyClicks(setAll, "123");

    QStringList expected;
    for (const QString typed : {"1", "12", "123"}) {
        expected << repeated(typed, 12).join(' ');
        // Sensor 1 reports first and still sees the common value in all twelve places, so single
        // values begin with sensor 2. For "12" the second snapshot is "- 12 - - - - - - - - - -".
        for (int i = 1; i < 12; ++i) {
            QStringList staged = repeated("-", 12);
            staged[i] = typed;
            expected << staged.join(' ');
        }
    }
    QCOMPARE(snapshots, expected);
    // Nothing reached the master after the last per-sensor value.
    QCOMPARE(snapshot(), repeated("-", 12).join(' '));
    QCOMPARE(fieldTexts(), repeated("123", 12));
}

void TestSettingsTab::boardModeAndPeriodsAreShown_data()
{
    // A known mode is sent first, so the final text is either a change made by the second signal
    // or a leftover of the first. With 1 and then 2, "AC" must remain.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");

    QTest::newRow("1 is AC") << 0 << 1 << "AC";
    QTest::newRow("0 is DC") << 1 << 0 << "DC";
    QTest::newRow("2 leaves the label") << 1 << 2 << "AC";
    QTest::newRow("-1 leaves the label") << 0 << -1 << "DC";
}

void TestSettingsTab::boardModeAndPeriodsAreShown()
{
    QFETCH(int, before);
    QFETCH(int, mode);
    QFETCH(QString, shown);

    emit master->Mode_Value(before);
    emit master->Mode_Value(mode);
    QCOMPARE(labelText(page.get(), "modeValue"), shown);
    // The selector starts from the board's mode, so that Save Cfg keeps it.
    QCOMPARE(page->modeSelector->currentText(), shown);
    // An unknown mode must not reach the staged configuration either: after 0 and then -1 it still
    // holds 0.
    QCOMPARE(master->staged().configuration.mode, shown == QLatin1String("AC") ? 1 : 0);

    emit master->AvgTime_Value("75");
    QCOMPARE(labelText(page.get(), "periodsValue"), QString("75"));
    QCOMPARE(page->periodsField->text(), QString("75"));
    QCOMPARE(master->staged().configuration.periods, 75);
}

// Once the user has chosen a mode or typed periods, the board's values no
// longer move them; a new connection follows the next board again.
void TestSettingsTab::userChoicesAreNotOverwritten()
{
    enableLikeConnected();
    emit master->Mode_Value(1);
    emit master->AvgTime_Value("75");
    // Qt emits activated() for a user's pick but not for setCurrentIndex(), so the signal is sent
    // by hand and the index moved in a separate step.
    page->modeSelector->activated(0); // as a user's pick emits it
    page->modeSelector->setCurrentIndex(0);
    page->periodsField->selectAll();
    QTest::keyClicks(page->periodsField, "60");

    // Both values differ from the user's "DC" and "60", so a page that still followed the board
    // would show "AC" and "80".
    emit master->Mode_Value(1);
    emit master->AvgTime_Value("80");
    QCOMPARE(page->modeSelector->currentText(), QString("DC"));
    QCOMPARE(page->periodsField->text(), QString("60"));
    QCOMPARE(master->staged().configuration.mode, 0);
    QCOMPARE(master->staged().configuration.periods, 60);

    // The same two signals that were ignored above must now move the selector and the field.
    emit master->readingsCleared();
    emit master->Mode_Value(1);
    emit master->AvgTime_Value("80");
    QCOMPARE(page->modeSelector->currentText(), QString("AC"));
    QCOMPARE(page->periodsField->text(), QString("80"));
}

void TestSettingsTab::selectorAndPeriodsReachMaster()
{
    enableLikeConnected();
    page->modeSelector->setCurrentText("AC");
    QCOMPARE(master->staged().configuration.mode, 1);
    // Going to 1 and back to 0 makes sure that a staged mode which never moves cannot pass.
    page->modeSelector->setCurrentText("DC");
    QCOMPARE(master->staged().configuration.mode, 0);

    page->periodsField->selectAll();
    QTest::keyClicks(page->periodsField, "120");
    QCOMPARE(master->staged().configuration.periods, 120);
}

void TestSettingsTab::buttonsStartTheirWrites_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("jumpIndex");    // block write the engine jumps to, or -1
    QTest::addColumn<int>("commandIndex"); // command of a guarded sequence, or -1

    // The casts are needed because QtTest checks each cell against its column's type, and an enum
    // value does not match an int column.
    QTest::newRow("Save Sensitivity")
        << "Save Sensitivity" << int(ModbusMaster::SensitivityWrite) << -1;
    QTest::newRow("Save Cfg") << "Save Cfg" << int(ModbusMaster::CfgWrite) << -1;
    QTest::newRow("Reset Board To Defaults")
        << "Reset Board To Defaults" << -1 << int(ModbusMaster::ResetCommandWrite);
}

void TestSettingsTab::buttonsStartTheirWrites()
{
    QFETCH(QString, button);
    QFETCH(int, jumpIndex);
    QFETCH(int, commandIndex);

    enableLikeConnected();
    // Save Cfg carries the board's delays back: they have been read.
    master->injectReply(ModbusMaster::CfgRead, master->requestValues(ModbusMaster::CfgRead));
    QPushButton *target = nullptr;
    for (QPushButton *b :
         {page->saveSensitivityButton, page->saveCfgButton, page->resetToDefaultsButton})
        if (b->text() == button)
            target = b;
    // Buttons are found by their text, so a changed caption stops the test here instead of
    // clicking on a null pointer.
    QVERIFY(target);
    QStringList asked;
    // Has to be in place before the click: a modal question runs inside mouseClick(), which
    // returns only once it has been answered.
    const ModalAnswerer confirm(ModalAnswerer::confirmAndRecord(&asked), false);
    QTest::mouseClick(target, Qt::LeftButton);
    // Only the reset asks first.
    QCOMPARE(asked.size(), commandIndex == int(ModbusMaster::ResetCommandWrite) ? 1 : 0);

    QCOMPARE(master->jumpTarget(), jumpIndex);
    // A block write marks its request as pending and queues nothing. A command makes no jump and
    // queues three writes, with the command itself in the middle.
    if (commandIndex < 0) {
        QVERIFY(master->queuedWrites().isEmpty());
        QVERIFY(master->requestValues(jumpIndex).pending);
    } else {
        QCOMPARE(master->queuedWrites().size(), 3);
        QCOMPARE(master->queuedWrites().at(1).index, commandIndex);
    }
}

void TestSettingsTab::validators_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");

    const int ok = QValidator::Acceptable;
    const int partial = QValidator::Intermediate;
    const int refused = QValidator::Invalid;
    QTest::newRow("sensor: lowest") << "sensor"
                                    << "-32768" << ok;
    QTest::newRow("sensor: highest") << "sensor"
                                     << "32767" << ok;
    QTest::newRow("sensor: lone minus") << "sensor"
                                        << "-" << partial;
    QTest::newRow("sensor: empty") << "sensor"
                                   << "" << partial;
    // 32768 has no more digits than the highest value, so it counts as unfinished: it can be typed
    // but is not acceptable. A sixth digit is refused outright.
    QTest::newRow("sensor: above range") << "sensor"
                                         << "32768" << partial;
    QTest::newRow("sensor: six digits") << "sensor"
                                        << "100000" << refused;
    QTest::newRow("sensor: decimal") << "sensor"
                                     << "1.5" << refused;
    QTest::newRow("sensor: letters") << "sensor"
                                     << "abc" << refused;
    QTest::newRow("all: negative") << "all"
                                   << "-250" << ok;
    QTest::newRow("all: six digits") << "all"
                                     << "-100000" << refused;
    QTest::newRow("all: letters") << "all"
                                  << "1a" << refused;
    QTest::newRow("periods: zero") << "periods"
                                   << "0" << ok;
    QTest::newRow("periods: highest") << "periods"
                                      << "65535" << ok;
    QTest::newRow("periods: empty") << "periods"
                                    << "" << partial;
    QTest::newRow("periods: above range") << "periods"
                                          << "65536" << partial;
    // The range starts at 0, so a negative number is refused here, whereas a sensor field even
    // takes a lone minus as a beginning.
    QTest::newRow("periods: negative") << "periods"
                                       << "-1" << refused;
    QTest::newRow("periods: six digits") << "periods"
                                         << "655350" << refused;
}

void TestSettingsTab::validators()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(int, state);

    // Sensor 8 stands for all twelve sensor fields. Any name other than "sensor" or "all" selects
    // the periods field, so a misspelt row would test that one.
    QLineEdit *edit = field == "sensor" ? page->newSensFields[7]
                      : field == "all"  ? page->setAllSensField
                                        : page->periodsField;
    QVERIFY(edit->validator());
    // validate() takes the text and the cursor position by non-const reference, so both must be
    // variables.
    int pos = 0;
    QCOMPARE(int(edit->validator()->validate(input, pos)), state);
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestSettingsTab)
#include "tst_settingstab.moc"
