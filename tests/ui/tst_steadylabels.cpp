// Labels whose text changes with every reply: a new text of no greater
// length must not lay the window out again, and a longer text, or a larger
// font, must still get the room it needs.
#include "device/modbusmaster.h"
#include "ui/calibrationtab.h"
#include "ui/measurementtab.h"
#include "ui/registertab.h"
#include "ui/settingstab.h"
#include "ui/steadylabel.h"
#include "ui/valuecell.h"
#include "ui/valuelabel.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Counts events of one type reaching the objects it is installed on.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type = QEvent::LayoutRequest) : type(type) {}

    void watch(const QList<QGroupBox *> &objects)
    {
        for (QObject *object : objects)
            object->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == type)
            ++count;

        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type;
};

using PageMaker = std::function<QWidget *(ModbusMaster *)>;

// The value labels of a page, told apart by their class itself.
QList<QLabel *> valueLabels(const QWidget *page)
{
    QList<QLabel *> values;
    const QList<QLabel *> labels = page->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (dynamic_cast<ValueLabel *>(label))
            values << label;
    }
    return values;
}

template <class Page> PageMaker pageMaker()
{
    return [](ModbusMaster *master) { return new Page(master); };
}

// A page as the window holds it: one tab of a tab widget, with another tab
// beside it, in a window whose layout gives the tabs the room they ask for.
struct TabbedPage
{
    explicit TabbedPage(const PageMaker &makePage) : tabs(new QTabWidget)
    {
        page = makePage(&master);
        tabs->addTab(page, QStringLiteral("Page"));
        tabs->addTab(new QWidget, QStringLiteral("Other"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(tabs);
    }

    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void setAll(const QString &text) const
    {
        for (QLabel *label : valueLabels(page))
            label->setText(text);
        settle();
    }

    // A request for a new layout climbs one layout per turn of the event
    // loop; a few turns let it reach the top.
    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    }

    ModbusMaster master;
    QWidget window;
    QTabWidget *tabs;
    QWidget *page = nullptr;
};

// A group box with a name and a value label, the value either in the grid
// itself or in a cell.
std::unique_ptr<QGroupBox> valueGroup(bool inCell, const QString &text)
{
    auto *value = new ValueLabel(QStringLiteral("Tip"));
    value->setMinimumWidth(70);
    value->setMinimumHeight(20);
    value->setText(text);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("[A]")), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Current 1:")), 1, 0);
    grid->addWidget(inCell ? static_cast<QWidget *>(new ValueCell(value)) : value, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    auto group = std::make_unique<QGroupBox>(QStringLiteral("Current AVG"));
    group->setLayout(grid);
    return group;
}

} // namespace

Q_DECLARE_METATYPE(PageMaker)

class TestSteadyLabels : public QObject
{
    Q_OBJECT

private slots:
    void newConnectionEmptiesValuesAlone_data();
    void newConnectionEmptiesValuesAlone();
    void newValueRepaintsItsLabelAlone_data();
    void newValueRepaintsItsLabelAlone();
    void longerValueGetsRoom_data();
    void longerValueGetsRoom();
    void cellShowsTheLabelAsTheGridWould_data();
    void cellShowsTheLabelAsTheGridWould();

    void statusTextRepaintsItsLabelAlone();
    void boldValueLooksAsTheLabelWouldShowIt_data();
    void boldValueLooksAsTheLabelWouldShowIt();

    void statusTextOfNoGreaterLengthAsksForNoLayout()
    {
        QWidget bar;
        auto *layout = new QHBoxLayout(&bar);
        auto *label = new SteadyLabel(QString(), 100);
        layout->addWidget(label);
        bar.show();
        label->showText("<font color='Blue'>Read OK</font>");
        QCoreApplication::processEvents();

        EventCounter requests;
        bar.installEventFilter(&requests);
        for (int i = 0; i < 10; ++i) {
            label->clear();
            QCoreApplication::processEvents();
            label->showText(i % 2 ? "<font color='Blue'>Read OK</font>"
                                  : "<font color='Blue'>Write OK</font>");
            QCoreApplication::processEvents();
        }
        QCOMPARE(requests.count, 0);
        QCOMPARE(label->text(), QStringLiteral("<font color='Blue'>Read OK</font>"));

        const QString longer = "<font color='Red'>Not carried out: write to register 924: "
                               "Response timout!</font>";
        label->showText(longer);
        QLabel reference(longer);
        QVERIFY2(
            label->width() >= reference.sizeHint().width(),
            qPrintable(QString("%1 < %2").arg(label->width()).arg(reference.sizeHint().width())));
    }

    void valueLabelHintFollowsLongerTextAndFont()
    {
        ValueLabel label;
        label.setText("1.5");
        const QSize small = label.sizeHint();
        label.setText("2.5");
        QCOMPARE(label.sizeHint(), small);
        label.setText("123456.789");
        QLabel reference("123456.789");
        reference.setFrameStyle(label.frameStyle());
        QVERIFY(label.sizeHint().width() >= reference.sizeHint().width());
        QVERIFY(label.sizeHint().width() > small.width());

        const QSize wide = label.sizeHint();
        QFont font = label.font();
        font.setPointSize(font.pointSize() * 3);
        label.setFont(font);
        QVERIFY(label.sizeHint().height() > wide.height());
        QVERIFY(label.minimumSizeHint().height() > wide.height() / 2);
    }

private:
    static void pageRows();
};

void TestSteadyLabels::newConnectionEmptiesValuesAlone_data()
{
    pageRows();
}

// What the pages show belongs to the board of the last connection; names,
// units and pictures around the values are the page's own and stay.
void TestSteadyLabels::newConnectionEmptiesValuesAlone()
{
    QFETCH(PageMaker, makePage);
    TabbedPage tabbed(makePage);
    const QList<QLabel *> values = valueLabels(tabbed.page);
    QVERIFY(!values.isEmpty());
    tabbed.setAll(QStringLiteral("<b>1.5</b>"));
    QMap<QLabel *, QString> captions;
    const QList<QLabel *> labels = tabbed.page->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (!values.contains(label))
            captions.insert(label, label->text());
    }
    QVERIFY(!captions.isEmpty());

    emit tabbed.master.readingsCleared();

    for (QLabel *value : values)
        QVERIFY2(value->text().isEmpty(), qPrintable(value->objectName()));
    for (auto caption = captions.cbegin(); caption != captions.cend(); ++caption) {
        QCOMPARE(caption.key()->text(), caption.value());
        QVERIFY(!caption.key()->text().isEmpty() ||
                !caption.key()->pixmap(Qt::ReturnByValue).isNull());
    }
}

void TestSteadyLabels::newValueRepaintsItsLabelAlone_data()
{
    pageRows();
}

void TestSteadyLabels::pageRows()
{
    QTest::addColumn<PageMaker>("makePage");
    QTest::newRow("Measurement") << pageMaker<MeasurementTab>();
    QTest::newRow("Calibration") << pageMaker<CalibrationTab>();
    QTest::newRow("Settings") << pageMaker<SettingsTab>();
    QTest::newRow("Registration") << pageMaker<RegisterTab>();
}

// The tab widget answers a request for a new layout by repainting the whole
// page, group boxes and all, so a new value must not send one up to it.
void TestSteadyLabels::newValueRepaintsItsLabelAlone()
{
    QFETCH(PageMaker, makePage);
    TabbedPage tabbed(makePage);
    tabbed.show();
    tabbed.setAll(QStringLiteral("<b>1.5</b>"));
    QVERIFY(!valueLabels(tabbed.page).isEmpty());

    EventCounter requests;
    tabbed.tabs->installEventFilter(&requests);
    EventCounter groupPaints(QEvent::Paint);
    groupPaints.watch(tabbed.page->findChildren<QGroupBox *>());
    for (const char *text : {"<b>2.5</b>", "<b>3.7</b>", "12", "<b>4.5</b>"})
        tabbed.setAll(QString::fromLatin1(text));

    QCOMPARE(requests.count, 0);
    QCOMPARE(groupPaints.count, 0);
}

void TestSteadyLabels::longerValueGetsRoom_data()
{
    QTest::addColumn<bool>("whileHidden");
    QTest::newRow("page shown") << false;
    QTest::newRow("page behind another tab") << true;
}

// A value longer than any before must still tell the window the room it
// needs, also when it came while its page was behind another tab; a window
// at the size it asks for then shows it whole.
void TestSteadyLabels::longerValueGetsRoom()
{
    QFETCH(bool, whileHidden);
    TabbedPage tabbed(pageMaker<MeasurementTab>());
    tabbed.show();
    tabbed.setAll(QStringLiteral("1.5"));
    if (whileHidden)
        tabbed.tabs->setCurrentIndex(1);

    auto *label = tabbed.page->findChild<QLabel *>(QStringLiteral("currentValue1"));
    QVERIFY(label);
    const QString longer = QStringLiteral("<b>123456789.123456</b>");
    label->setText(longer);
    TabbedPage::settle();
    tabbed.tabs->setCurrentIndex(0);
    TabbedPage::settle();
    tabbed.window.resize(tabbed.window.sizeHint());
    TabbedPage::settle();

    QLabel reference(longer);
    reference.setFrameStyle(label->frameStyle());
    QVERIFY2(label->width() >= reference.sizeHint().width(),
             qPrintable(QString("%1 < %2").arg(label->width()).arg(reference.sizeHint().width())));
}

void TestSteadyLabels::cellShowsTheLabelAsTheGridWould_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("bold") << QStringLiteral("<b>1.234</b>");
    QTest::newRow("wider than the minimum") << QStringLiteral("123456.789012");
}

// The cell changes how a new value travels, not what the page looks like.
void TestSteadyLabels::cellShowsTheLabelAsTheGridWould()
{
    QFETCH(QString, text);
    const auto inGrid = valueGroup(false, text);
    const auto inCell = valueGroup(true, text);
    inGrid->show();
    inCell->show();
    QVERIFY(QTest::qWaitForWindowExposed(inGrid.get()));
    QVERIFY(QTest::qWaitForWindowExposed(inCell.get()));

    QCOMPARE(inCell->size(), inGrid->size());
    QCOMPARE(inCell->grab().toImage(), inGrid->grab().toImage());
}

namespace {

// The status texts of one request after another, "" for an emptied label.
const char *const statusTexts[] = {"<font color='Blue'>Read OK</font>", "",
                                   "<font color='Red'>Response timout!</font>", "",
                                   "<font color='Blue'>Write OK</font>"};

} // namespace

// The Modbus label of the status bar changes twice per request: it must be
// painted alone, and look as a plain label with the same texts would.
void TestSteadyLabels::statusTextRepaintsItsLabelAlone()
{
    QStatusBar steady;
    auto *label = new SteadyLabel(QString(), 100);
    steady.addPermanentWidget(label);
    QStatusBar plain;
    auto *reference = new QLabel;
    reference->setMinimumWidth(100);
    plain.addPermanentWidget(reference);
    for (QStatusBar *bar : {&steady, &plain}) {
        bar->resize(400, bar->sizeHint().height());
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar));
    }
    TabbedPage::settle();

    // The first round may grow the label to its longest text, which asks
    // the bar for room once; the second round must paint the label alone.
    EventCounter barPaints(QEvent::Paint);
    EventCounter labelPaints(QEvent::Paint);
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            steady.installEventFilter(&barPaints);
            label->installEventFilter(&labelPaints);
        }
        for (const char *text : statusTexts) {
            if (*text)
                label->showText(QString::fromLatin1(text));
            else
                label->clear();
            TabbedPage::settle();
        }
    }
    QCOMPARE(barPaints.count, 0);
    QVERIFY(labelPaints.count > 0);
    steady.removeEventFilter(&barPaints);

    // The reference takes the size the Modbus label has grown to.
    reference->setFixedSize(label->size());
    for (const char *text : statusTexts) {
        label->showText(QString::fromLatin1(text));
        reference->setText(QString::fromLatin1(text));
        TabbedPage::settle();
        QCOMPARE(label->geometry(), reference->geometry());
        QCOMPARE(steady.grab().toImage(), plain.grab().toImage());
    }
}

void TestSteadyLabels::boldValueLooksAsTheLabelWouldShowIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fontScale");
    const QSize panel(80, 20);
    QTest::newRow("current") << "<b>1.234</b>" << true << panel << 1;
    QTest::newRow("negative") << "<b>-12.5</b>" << true << panel << 1;
    QTest::newRow("wider than the panel") << "<b>123456.789012</b>" << true << panel << 1;
    QTest::newRow("not a number") << "<b>nan</b>" << true << panel << 1;
    QTest::newRow("page locked") << "<b>0.000</b>" << false << panel << 1;
    QTest::newRow("taller panel") << "<b>1.234</b>" << true << QSize(120, 41) << 1;
    QTest::newRow("larger font") << "<b>1.234</b>" << true << QSize(160, 50) << 2;
    QTest::newRow("coloured") << "<font color='Red'>12.5</font>" << true << panel << 1;
    QTest::newRow("coloured, page locked") << "<font color='Blue'>1</font>" << false << panel << 1;
    QTest::newRow("markup inside") << "<b>1<i>2</i></b>" << true << panel << 1;
    QTest::newRow("spaces folded") << "<b> 1  2 </b>" << true << panel << 1;
    QTest::newRow("entity") << "<b>1&lt;2</b>" << true << panel << 1;
    QTest::newRow("plain") << "1.234" << true << panel << 1;
}

// The panel draws a value that is bold and nothing else itself: it must
// look as the label would show that text.
void TestSteadyLabels::boldValueLooksAsTheLabelWouldShowIt()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QSize, size);
    QFETCH(int, fontScale);
    ValueLabel value(QStringLiteral("Tip"));
    QLabel reference;
    reference.setFrameStyle(value.frameStyle());
    reference.setAutoFillBackground(true);
    for (QLabel *label : {static_cast<QLabel *>(&value), &reference}) {
        QFont font = label->font();
        font.setPointSize(font.pointSize() * fontScale);
        label->setFont(font);
        label->setText(text);
        label->setEnabled(enabled);
        label->setFixedSize(size);
    }
    QCOMPARE(value.grab().toImage(), reference.grab().toImage());
}

QTEST_MAIN(TestSteadyLabels)
#include "tst_steadylabels.moc"
