#include "device/measurementchannels.h"
#include "device/modbusmaster.h"
#include "support/labeltext.h"
#include "ui/measurementtab.h"
#include "ui/valuelabel.h"

#include <QLabel>
#include <QMetaObject>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

// The Measurement page shows what the master publishes, sensor 1 first.
class TestMeasurementTab : public QObject
{
    Q_OBJECT

private slots:
    // The pictures live in the ui library, whose resource object the linker
    // drops unless something refers to it.
    void initTestCase() { Q_INIT_RESOURCE(images); }
    void init();
    void cleanup();

    void sensorListsFillLabelsInOrder_data();
    void sensorListsFillLabelsInOrder();
    void singleValuesShowTheirEntry_data();
    void singleValuesShowTheirEntry();
    void everyVoltageShowsBesideItsCaption_data();
    void everyVoltageShowsBesideItsCaption();
    void logoTakesOnlyTheHeightLeft_data();
    void logoTakesOnlyTheHeightLeft();
    void oldValuesLookOld_data();
    void oldValuesLookOld();

private:
    void emitList(const QString &signal, const QStringList &list);

    std::unique_ptr<ModbusMaster> master;
    std::unique_ptr<MeasurementTab> page;
};

void TestMeasurementTab::init()
{
    master = std::make_unique<ModbusMaster>();
    page = std::make_unique<MeasurementTab>(master.get(), nullptr);
}

void TestMeasurementTab::cleanup()
{
    page.reset();
    master.reset();
}

// Emits one of the master's list signals by name, as the decoder would.
void TestMeasurementTab::emitList(const QString &signal, const QStringList &list)
{
    QVERIFY(QMetaObject::invokeMethod(master.get(), signal.toLatin1().constData(),
                                      Q_ARG(QStringList, list)));
}

namespace {

QStringList numbered(const QString &pattern, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << pattern.arg(i + 1);
    return list;
}

// The last label on `page` that shows exactly `text`, or none.
QLabel *labelShowing(QWidget *page, const QString &text)
{
    QLabel *found = nullptr;
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->text() == text)
            found = label;
    return found;
}

} // namespace

void TestMeasurementTab::sensorListsFillLabelsInOrder_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("labelPrefix");
    QTest::addColumn<QString>("shown"); // how an entry appears in its label

    QTest::newRow("currents in bold") << "I_Values"
                                      << "currentValue"
                                      << "<b>%1</b>";
    QTest::newRow("powers as received") << "P_Values"
                                        << "powerValue"
                                        << "%1";
}

// A full list fills all twelve labels; a short one only the first labels, the
// others keep their text; a long one's surplus goes nowhere.
void TestMeasurementTab::sensorListsFillLabelsInOrder()
{
    QFETCH(QString, signal);
    QFETCH(QString, labelPrefix);
    QFETCH(QString, shown);

    const QStringList full = numbered("%1.00000", 12);
    emitList(signal, full);
    for (int n = 1; n <= 12; ++n)
        QCOMPARE(labelText(page.get(), labelPrefix + QString::number(n)), shown.arg(full[n - 1]));

    emitList(signal, {"-1.5", "2.5", "3.5"});
    QCOMPARE(labelText(page.get(), labelPrefix + "1"), shown.arg("-1.5"));
    QCOMPARE(labelText(page.get(), labelPrefix + "3"), shown.arg("3.5"));
    for (int n = 4; n <= 12; ++n)
        QCOMPARE(labelText(page.get(), labelPrefix + QString::number(n)), shown.arg(full[n - 1]));

    const QStringList longer = numbered("x%1", 14);
    emitList(signal, longer);
    QCOMPARE(labelText(page.get(), labelPrefix + "12"), shown.arg("x12"));
}

void TestMeasurementTab::singleValuesShowTheirEntry_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("expected");

    QTest::newRow("voltage is the third entry")
        << "V_Values"
        << "voltageValue" << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << "c";
    QTest::newRow("voltage list without a third entry keeps the label")
        << "V_Values"
        << "voltageValue" << QStringList{"a", "b", "c"} << QStringList{"x", "y"} << "c";
    QTest::newRow("frequency is the first entry") << "Freq_Values"
                                                  << "frequencyValue" << QStringList{"49.90000"}
                                                  << QStringList{"50.01000", "9"} << "50.01000";
    QTest::newRow("empty frequency list keeps the label")
        << "Freq_Values"
        << "frequencyValue" << QStringList{"49.90000"} << QStringList{} << "49.90000";
}

void TestMeasurementTab::singleValuesShowTheirEntry()
{
    QFETCH(QString, signal);
    QFETCH(QString, label);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, expected);

    QVERIFY(labelText(page.get(), label).isEmpty());
    emitList(signal, first);
    emitList(signal, second);
    QCOMPARE(labelText(page.get(), label), expected);
}

void TestMeasurementTab::everyVoltageShowsBesideItsCaption_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QStringList>("shown"); // V1, V2, V3 after both lists

    QTest::newRow("three voltages") << QStringList{"229.10000", "230.20000", "231.30000"}
                                    << QStringList{"228.00000", "232.50000", "226.70000"}
                                    << QStringList{"228.00000", "232.50000", "226.70000"};
    QTest::newRow("a short list keeps the last voltages")
        << QStringList{"229.10000", "230.20000", "231.30000"} << QStringList{"1.5"}
        << QStringList{"1.5", "230.20000", "231.30000"};
    QTest::newRow("surplus entries go nowhere")
        << QStringList{"1", "2", "3", "4"} << QStringList{} << QStringList{"1", "2", "3"};
}

// The powers read carries V1 to V3: each has its own label, beside its
// caption in the Voltage group.
void TestMeasurementTab::everyVoltageShowsBesideItsCaption()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QStringList, shown);

    emitList("V_Values", first);
    emitList("V_Values", second);
    const QStringList names{"voltageValue1", "voltageValue2", "voltageValue"};
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    for (int i = 0; i < names.size(); ++i) {
        auto *value = page->findChild<ValueLabel *>(names[i]);
        QVERIFY2(value != nullptr, qPrintable(names[i]));
        QCOMPARE(value->text(), shown[i]);
        // The third keeps the page's one caption of old.
        const QString caption = i == 2 ? QString("Voltage:") : QString("Voltage %1:").arg(i + 1);
        QLabel *captionLabel = labelShowing(page.get(), caption);
        QVERIFY2(captionLabel != nullptr, qPrintable(caption));
        QCOMPARE(captionLabel->accessibleName(), caption);
        // On the value's row: the caption's centre lies within its height.
        const int captionY = captionLabel->mapTo(page.get(), captionLabel->rect().center()).y();
        const QPoint valueTop = value->mapTo(page.get(), QPoint(0, 0));
        QVERIFY2(captionY >= valueTop.y() && captionY <= valueTop.y() + value->height(),
                 qPrintable(caption));
        // Beside it, the channel's name as the trend and the recording's
        // columns give it: the caption alone does not say which voltage.
        const QString channel = QString("(V%1)").arg(i + 1);
        QCOMPARE(channel, "(" + MeasurementChannels::name(MeasurementChannels::Voltages + i) + ")");
        QLabel *channelLabel = labelShowing(page.get(), channel);
        QVERIFY2(channelLabel != nullptr, qPrintable(channel));
        QCOMPARE(channelLabel->accessibleName(), channel);
        const QPoint channelAt = channelLabel->mapTo(page.get(), channelLabel->rect().center());
        QVERIFY2(channelAt.y() >= valueTop.y() && channelAt.y() <= valueTop.y() + value->height(),
                 qPrintable(channel));
        QVERIFY2(channelAt.x() > captionLabel->mapTo(page.get(), QPoint(0, 0)).x() &&
                     channelAt.x() < valueTop.x(),
                 qPrintable(channel));
    }
    QCOMPARE(page->findChild<ValueLabel *>("voltageValue")->toolTip(), QString("Voltage value"));
}

void TestMeasurementTab::logoTakesOnlyTheHeightLeft_data()
{
    QTest::addColumn<int>("extra"); // pixels above the page's smallest height
    QTest::addColumn<QString>("logo");
    QTest::newRow("no room: hidden") << 0 << "hidden";
    QTest::newRow("some room: smaller") << 80 << "smaller";
    QTest::newRow("room enough: whole") << 300 << "whole";
}

// The values never give way to the logo: it shrinks to the height they
// leave, and goes below a readable size.
void TestMeasurementTab::logoTakesOnlyTheHeightLeft()
{
    QFETCH(int, extra);
    QFETCH(QString, logo);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const QSize smallest = page->minimumSizeHint();
    page->resize(qMax(smallest.width(), 900), smallest.height() + extra);
    QApplication::processEvents();
    auto *label = page->findChild<QLabel *>("logo");
    QVERIFY(label != nullptr);
    const QSize whole = QImage(":/images/logo.png").size();
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    if (logo == "hidden")
        QVERIFY(shown.isNull());
    else if (logo == "whole")
        QCOMPARE(shown.size(), whole);
    else
        QVERIFY2(!shown.isNull() && shown.height() < whole.height() &&
                     shown.height() <= label->height(),
                 qPrintable(QString("%1 px in %2").arg(shown.height()).arg(label->height())));
}

void TestMeasurementTab::oldValuesLookOld_data()
{
    QTest::addColumn<QString>("loss");
    QTest::addColumn<QString>("back");
    QTest::newRow("board offline, answers again") << "offline"
                                                  << "online";
    QTest::newRow("board offline, new currents") << "offline"
                                                 << "new value";
    QTest::newRow("port lost, answers again") << "port lost"
                                              << "online";
    QTest::newRow("port lost, new currents") << "port lost"
                                             << "new value";
}

// Once the board has stopped answering, the values shown are of before: they
// are greyed and their tip says when they were read, until the board answers
// again or a new value comes. A label never read has no time to give.
void TestMeasurementTab::oldValuesLookOld()
{
    QFETCH(QString, loss);
    QFETCH(QString, back);
    emitList("I_Values", numbered("%1.50000", 12));
    auto *current = page->findChild<ValueLabel *>("currentValue1");
    auto *power = page->findChild<ValueLabel *>("powerValue1");
    QVERIFY(current != nullptr && power != nullptr);
    const QString currentTip = current->toolTip();
    const QString powerTip = power->toolTip();
    const QPalette::ColorRole role = current->foregroundRole();
    const QColor live = current->palette().color(QPalette::Active, role);
    const QColor grey = current->palette().color(QPalette::Disabled, role);
    QVERIFY(live != grey);

    if (loss == "offline")
        emit master->isOnline(false);
    else
        emit master->portFailed("The port has gone.");
    for (ValueLabel *label : {current, power}) {
        QCOMPARE(label->palette().color(QPalette::Active, role), grey);
        QCOMPARE(label->palette().color(QPalette::Inactive, role), grey);
    }
    static const QRegularExpression lastRead("^(.*)\nLast read \\d\\d:\\d\\d:\\d\\d$");
    const QRegularExpressionMatch match = lastRead.match(current->toolTip());
    QVERIFY2(match.hasMatch(), qPrintable(current->toolTip()));
    QCOMPARE(match.captured(1), currentTip);
    QCOMPARE(power->toolTip(), powerTip);
    QCOMPARE(current->text(), QString("<b>1.50000</b>"));

    if (back == "online")
        emit master->isOnline(true);
    else
        emitList("I_Values", numbered("%1.60000", 12));
    QCOMPARE(current->palette().color(QPalette::Active, role), live);
    QCOMPARE(current->toolTip(), currentTip);
    // A new current says nothing of the powers.
    QCOMPARE(power->palette().color(QPalette::Active, role) == live, back == "online");
    QCOMPARE(power->toolTip(), powerTip);
}

QTEST_MAIN(TestMeasurementTab)
#include "tst_measurementtab.moc"
