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

// The status texts of one request after another, as the window is given
// them; an empty run for an emptied label.
const TextRun statusRuns[] = {
    TextRun::coloured(QStringLiteral("Read OK"), QStringLiteral("Blue")), TextRun(),
    TextRun::coloured(QStringLiteral("Response timout!"), QStringLiteral("Red")), TextRun(),
    TextRun::coloured(QStringLiteral("Write OK"), QStringLiteral("Blue"))};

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
        for (const TextRun &run : statusRuns) {
            if (!run.markup.isEmpty())
                label->showRun(run);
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
    for (const TextRun &run : statusRuns) {
        label->showRun(run);
        reference->setText(run.markup);
        TabbedPage::settle();
        QCOMPARE(label->geometry(), reference->geometry());
        QCOMPARE(steady.grab().toImage(), plain.grab().toImage());
    }
}

void TestSteadyLabels::boldValueLooksAsTheLabelWouldShowIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("color");    // empty: the label's own
    QTest::addColumn<QString>("setAfter"); // a text set after the run; empty: none
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fontScale");
    const QSize panel(80, 20);
    const QString own;
    const QString none;
    QTest::newRow("current") << "1.234" << true << own << none << true << panel << 1;
    QTest::newRow("negative") << "-12.5" << true << own << none << true << panel << 1;
    QTest::newRow("wider than the panel")
        << "123456.789012" << true << own << none << true << panel << 1;
    QTest::newRow("not a number") << "nan" << true << own << none << true << panel << 1;
    QTest::newRow("page locked") << "0.000" << true << own << none << false << panel << 1;
    QTest::newRow("taller panel") << "1.234" << true << own << none << true << QSize(120, 41) << 1;
    QTest::newRow("larger font") << "1.234" << true << own << none << true << QSize(160, 50) << 2;
    QTest::newRow("coloured") << "12.5" << false << "Red" << none << true << panel << 1;
    QTest::newRow("coloured, page locked") << "1" << false << "Blue" << none << false << panel << 1;
    QTest::newRow("bold and coloured") << "1" << true << "Red" << none << true << panel << 1;
    QTest::newRow("spaces folded") << " 1  2 " << true << own << none << true << panel << 1;
    QTest::newRow("markup in the text") << "1<i>2</i>" << true << own << none << true << panel << 1;
    QTest::newRow("entity") << "1&lt;2" << true << own << none << true << panel << 1;
    QTest::newRow("plain") << "1.234" << false << own << none << true << panel << 1;
    QTest::newRow("text set after the run")
        << "1.234" << true << own << "<b>9.876</b>" << true << panel << 1;
    QTest::newRow("plain text set after the run")
        << "1.234" << true << own << "9.876" << true << panel << 1;
}

// The panel draws a value given as a run that is bold or coloured, and
// nothing else, itself: it must look as the label would show the run's
// markup, or any text set after it.
void TestSteadyLabels::boldValueLooksAsTheLabelWouldShowIt()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(QString, color);
    QFETCH(QString, setAfter);
    QFETCH(bool, enabled);
    QFETCH(QSize, size);
    QFETCH(int, fontScale);
    TextRun shown = bold ? TextRun::inBold(text) : TextRun::coloured(text, color);
    if (bold && !color.isEmpty())
        shown = {text, true, color, "<font color='" + color + "'><b>" + text + "</b></font>"};
    else if (!bold && color.isEmpty())
        shown = {text, false, color, text};
    ValueLabel value(QStringLiteral("Tip"));
    QLabel reference;
    reference.setFrameStyle(value.frameStyle());
    reference.setAutoFillBackground(true);
    value.showValue(shown);
    if (!setAfter.isEmpty())
        value.setText(setAfter);
    reference.setText(setAfter.isEmpty() ? shown.markup : setAfter);
    QCOMPARE(value.text(), reference.text());
    for (QLabel *label : {static_cast<QLabel *>(&value), &reference}) {
        QFont font = label->font();
        font.setPointSize(font.pointSize() * fontScale);
        label->setFont(font);
        label->setEnabled(enabled);
        label->setFixedSize(size);
    }
    QCOMPARE(value.grab().toImage(), reference.grab().toImage());
}

QTEST_MAIN(TestSteadyLabels)
#include "tst_steadylabels.moc"
