// The trend as a bench reads it: each unit against an axis of its own, the
// time under the ticks with the date said once, the value under the mouse,
// groups switched at once, a word while there is nothing to draw, and what
// is shown saved as a picture or as numbers.
#include "device/measurementchannels.h"
#include "ui/trendcurve.h"
#include "ui/trendlegend.h"
#include "ui/trendview.h"

#include <QCheckBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>

namespace {

// Currents near 1 A, powers near 100 kW, voltages near 230 V, 50 Hz: scales
// far apart, as on a board. The powers and the frequency fall while the
// currents and voltages rise, so no two points of a pane share a pixel.
QVector<double> pass(int k)
{
    // The thresholds are the first index of each group, so the tests must run in ascending order.
    // Channel 12 (P1) in pass 1 gives 100 + 12 - 1 = 111, and channel 24 (V1) in pass 2 gives 230
    // + 0 + 0.2 = 230.2. The expected texts further down are worked out from these formulas and
    // change with them.
    QVector<double> values;
    for (int i = 0; i < MeasurementChannels::Count; ++i) {
        if (i < MeasurementChannels::Powers)
            values.append(1 + i / 10.0 + k / 100.0);
        else if (i < MeasurementChannels::Voltages)
            values.append(100 + i - k);
        else if (i < MeasurementChannels::Frequency)
            values.append(230 + i - MeasurementChannels::Voltages + k / 10.0);
        else
            values.append(50.04 - k * k / 100.0);
    }
    return values;
}

void showOnly(TrendView &view, const QList<int> &channels)
{
    // Goes through every channel, not just the listed ones, so the result does not depend on what
    // the view shows by default.
    for (int i = 0; i < MeasurementChannels::Count; ++i)
        view.setChannelShown(i, channels.contains(i));
}

const TrendCurve *curveOf(const TrendView &view, int channel)
{
    // Hidden curves are found too, as visibility is not looked at; groupsSwitchAtOnce relies on
    // this to ask about channels that are off. The result is null when no pane holds a curve for
    // the channel.
    for (int p = 0; p < TrendView::PaneCount; ++p)
        for (QwtPlotItem *item : view.pane(p)->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            // The list holds plain plot items, so the cast both gives access to channel() and
            // passes over any curve of another type.
            const auto *curve = dynamic_cast<const TrendCurve *>(item);
            if (curve != nullptr && curve->channel() == channel)
                return curve;
        }
    return nullptr;
}

QPushButton *groupButton(TrendView &view, int row, const QString &text)
{
    // The legend lays out one row per group; its buttons in that order.
    QList<QPushButton *> found;
    // Several groups have a button of the same text, so the row counts only among those: row 2
    // with "All" is the third "All" found. A row past the end gives null, which the caller checks.
    for (QPushButton *b : view.legend()->findChildren<QPushButton *>())
        if (b->text() == text)
            found.append(b);
    return found.value(row);
}

} // namespace

// Each test builds a view of its own, so no switched channel or value carries over to the next.
// Only firstMs outlives a test, and fill() sets it anew.
class TestTrendView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its "_data" slot by name and runs it once per row, so the two must
    // be renamed together. fill() is no slot, or it would be taken for a test.
    void eachUnitHasItsAxis_data();
    void eachUnitHasItsAxis();
    void aVoltageLeavesTheCurrentsTheirScale();
    void ticksShowTheTimeAndTheTitleTheDate();
    void readoutNamesTheNearestPoint_data();
    void readoutNamesTheNearestPoint();
    void groupsSwitchAtOnce_data();
    void groupsSwitchAtOnce();
    void waitsForValues();
    void exportsWhatIsShown_data();
    void exportsWhatIsShown();

private:
    // A view of 900x700, shown, with three passes 40, 30 and 20 s ago.
    void fill(TrendView &view, const QList<int> &channels);
    // Time of pass 0 in milliseconds since the epoch; pass k lies at firstMs + k * 10000. Tests
    // work out their expected times from it, so it is valid only after fill().
    qint64 firstMs = 0;
};

void TestTrendView::fill(TrendView &view, const QList<int> &channels)
{
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    showOnly(view, channels);
    firstMs = QDateTime::currentMSecsSinceEpoch() - 40000;
    for (int k = 0; k < 3; ++k)
        view.addValuesAt(firstMs + k * 10000, pass(k));
    // Brings the plots up to date here, so the callers can check axes and curves right away.
    view.refresh();
}

void TestTrendView::eachUnitHasItsAxis_data()
{
    // The rows take the edges of the groups, where a wrong boundary would show: the first and last
    // current, the first power, the first and last voltage, and the frequency. The enums are cast
    // because the columns are declared int and Qt Test checks the type of what is streamed in.
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("pane");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("title");
    QTest::newRow("I1") << 0 << int(TrendView::PowerPane) << int(QwtPlot::yLeft) << "Current [A]";
    QTest::newRow("I12") << 11 << int(TrendView::PowerPane) << int(QwtPlot::yLeft) << "Current [A]";
    QTest::newRow("P1") << 12 << int(TrendView::PowerPane) << int(QwtPlot::yRight) << "Power [kW]";
    QTest::newRow("V1") << 24 << int(TrendView::LinePane) << int(QwtPlot::yLeft) << "Voltage [V]";
    QTest::newRow("V3") << 26 << int(TrendView::LinePane) << int(QwtPlot::yLeft) << "Voltage [V]";
    QTest::newRow("f") << 27 << int(TrendView::LinePane) << int(QwtPlot::yRight)
                       << "Frequency [Hz]";
}

void TestTrendView::eachUnitHasItsAxis()
{
    QFETCH(int, channel);
    QFETCH(int, pane);
    QFETCH(int, axis);
    QFETCH(QString, title);
    TrendView view;
    fill(view, {channel});
    const TrendCurve *curve = curveOf(view, channel);
    QVERIFY(curve != nullptr);
    QCOMPARE(curve->plot(), view.pane(pane));
    QCOMPARE(curve->yAxis(), axis);
    QVERIFY(curve->isVisible());
    QwtPlot *plot = view.pane(pane);
    QVERIFY(plot->isVisible());
    QVERIFY(plot->axisEnabled(axis));
    QCOMPARE(plot->axisTitle(axis).text(), title);
    // The axis without a curve takes no room, nor the pane without one.
    const int other = axis == QwtPlot::yLeft ? QwtPlot::yRight : QwtPlot::yLeft;
    QVERIFY(!plot->axisEnabled(other));
    // 1 - pane names the other pane, which holds only while there are two, numbered 0 and 1.
    QVERIFY(!view.pane(1 - pane)->isVisible());
    // The axis spans this channel's values.
    const QwtInterval shown = plot->axisInterval(axis);
    // For P1 the values are 112, 111 and 110, and all three must lie within the axis.
    for (int k = 0; k < 3; ++k) {
        const double v = pass(k).at(channel);
        QVERIFY2(
            shown.contains(v),
            qPrintable(
                QString("%1 outside %2..%3").arg(v).arg(shown.minValue()).arg(shown.maxValue())));
    }
}

// Ticking a voltage (230 V) or a power (100 kW) beside the currents (about
// 1 A) must not stretch the currents' axis into a flat line.
void TestTrendView::aVoltageLeavesTheCurrentsTheirScale()
{
    TrendView view;
    // At least one channel of each unit, so all four axes are in use at the same time.
    fill(view, {0, 1, 12, 24, 27});
    QVERIFY(view.pane(TrendView::PowerPane)->isVisible());
    QVERIFY(view.pane(TrendView::LinePane)->isVisible());
    const QwtInterval currents = view.pane(TrendView::PowerPane)->axisInterval(QwtPlot::yLeft);
    // The highest current here is I2 in pass 2, 1 + 0.1 + 0.02 = 1.12 A. The limit of 5 leaves
    // room for rounding the scale, yet a power or voltage on this axis would break it.
    QVERIFY2(currents.maxValue() < 5, qPrintable(QString::number(currents.maxValue())));
    const QwtInterval volts = view.pane(TrendView::LinePane)->axisInterval(QwtPlot::yLeft);
    // V1 runs from 230 to 230.2 V; the frequency, near 50 Hz, would pull the lower end below 100
    // if it shared this axis.
    QVERIFY2(volts.minValue() > 100, qPrintable(QString::number(volts.minValue())));
    // Both panes show the same time.
    QCOMPARE(view.pane(TrendView::LinePane)->axisInterval(QwtPlot::xBottom).maxValue(),
             view.pane(TrendView::PowerPane)->axisInterval(QwtPlot::xBottom).maxValue());
}

void TestTrendView::ticksShowTheTimeAndTheTitleTheDate()
{
    TrendView view;
    fill(view, {0});
    QwtPlot *plot = view.pane(TrendView::PowerPane);
    const QList<double> ticks = plot->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
    // Without this an axis with no ticks would pass, as the loop below would have nothing to
    // check.
    QVERIFY(ticks.size() >= 2);
    // Anchored at both ends, so a label that also carries a date does not match; seconds may be
    // left out.
    const QRegularExpression timeOnly("^\\d\\d:\\d\\d(:\\d\\d)?$");
    for (double tick : ticks) {
        const QString label = plot->axisScaleDraw(QwtPlot::xBottom)->label(tick).text();
        QVERIFY2(timeOnly.match(label).hasMatch(), qPrintable(label));
    }
    // The day of the last pass, k = 2, in local time.
    const QString date =
        QDateTime::fromMSecsSinceEpoch(firstMs + 20000).date().toString(Qt::ISODate);
    QVERIFY2(plot->axisTitle(QwtPlot::xBottom).text().contains(date),
             qPrintable(plot->axisTitle(QwtPlot::xBottom).text()));
}

void TestTrendView::readoutNamesTheNearestPoint_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("pass");
    QTest::addColumn<QString>("expected"); // name = value unit
    // Numbers come without trailing zeros: "1 A", not "1.00 A". The others follow from pass(): P1
    // in pass 1 is 112 - 1 = 111, and f in pass 1 is 50.04 - 0.01 = 50.03.
    QTest::newRow("a current's first point") << 0 << 0 << "I1 = 1 A";
    QTest::newRow("another current, last point") << 1 << 2 << "I2 = 1.12 A";
    QTest::newRow("a power on the right axis") << 12 << 1 << "P1 = 111 kW";
    QTest::newRow("a voltage in its pane") << 24 << 2 << "V1 = 230.2 V";
    QTest::newRow("the frequency") << 27 << 1 << "f = 50.03 Hz";
}

void TestTrendView::readoutNamesTheNearestPoint()
{
    QFETCH(int, channel);
    // This local hides the helper function of the same name, which is therefore called as ::pass
    // below.
    QFETCH(int, pass);
    QFETCH(QString, expected);
    TrendView view;
    fill(view, {0, 1, 12, 24, 27});
    const int pane = TrendView::paneOf(channel);
    QwtPlot *plot = view.pane(pane);
    const qint64 ms = firstMs + pass * 10000;
    // canvasMap turns values into pixels of the canvas, so readoutAt is given a position on the
    // canvas, not in the window. The y map must be that of the channel's own axis, as the left and
    // right scales of a pane differ.
    const double x = plot->canvasMap(QwtPlot::xBottom).transform(double(ms));
    const double y =
        plot->canvasMap(TrendView::axisOf(channel)).transform(::pass(pass).at(channel));
    // A few pixels off, as a hand holds a mouse.
    const QString text = view.readoutAt(pane, QPoint(int(x) + 3, int(y) - 2));
    // The time of the point itself, not the one under the mouse, which is 3 pixels further right.
    const QString time = QDateTime::fromMSecsSinceEpoch(ms).toString("HH:mm:ss");
    QCOMPARE(text, time + "  " + expected);
}

void TestTrendView::groupsSwitchAtOnce_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shown");
    // The ranges follow the channel order, 12 + 12 + 3 + 1 = 28. "None" is tried on the currents
    // because the test starts with two of them shown.
    QTest::newRow("no currents") << 0 << "None" << 0 << 12 << false;
    QTest::newRow("all powers") << 1 << "All" << 12 << 12 << true;
    QTest::newRow("all voltages") << 2 << "All" << 24 << 3 << true;
    QTest::newRow("the frequency") << 3 << "All" << 27 << 1 << true;
}

void TestTrendView::groupsSwitchAtOnce()
{
    QFETCH(int, group);
    QFETCH(QString, button);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(bool, shown);
    TrendView view;
    // Two currents give "None" something to hide, and one power checks that "All" keeps what was
    // already on.
    fill(view, {0, 5, 13});
    // Taken before the click, so channels outside the group can be held against their earlier
    // state.
    const QVector<bool> before = [&] {
        QVector<bool> v;
        for (int i = 0; i < MeasurementChannels::Count; ++i)
            v.append(curveOf(view, i)->isVisible());
        return v;
    }();
    QPushButton *b = groupButton(view, group, button);
    QVERIFY(b != nullptr);
    QCOMPARE(b->accessibleName(), b->text());
    // No refresh() follows: the curves, the check boxes and the panes must have changed by the
    // time click() returns.
    b->click();
    for (int i = 0; i < MeasurementChannels::Count; ++i) {
        const bool inGroup = i >= first && i < first + count;
        QCOMPARE(curveOf(view, i)->isVisible(), inGroup ? shown : before.at(i));
        QCOMPARE(view.legend()->isChecked(i), curveOf(view, i)->isVisible());
    }
    // Nothing of the line pane was shown before, so it appears only for the groups that start at
    // 24 or 27.
    QCOMPARE(view.pane(TrendView::LinePane)->isVisible(), first >= 24);
}

void TestTrendView::waitsForValues()
{
    TrendView view;
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The pointer is kept because the same label is checked again once values have come.
    QLabel *waiting = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->text() == "Waiting for values")
            waiting = label;
    QVERIFY(waiting != nullptr);
    QCOMPARE(waiting->accessibleName(), waiting->text());
    QVERIFY(view.isWaiting());
    QVERIFY(waiting->isVisible());
    // Values of a channel not shown are nothing to draw yet.
    showOnly(view, {24});
    // A list with a single value reaches channel 0 only, while the channel shown is 24.
    view.addValuesAt(QDateTime::currentMSecsSinceEpoch() - 1000, QVector<double>{1.0});
    view.refresh();
    QVERIFY(view.isWaiting());
    view.addValuesAt(QDateTime::currentMSecsSinceEpoch() - 500, pass(0));
    view.refresh();
    QVERIFY(!view.isWaiting());
    QVERIFY(!waiting->isVisible());
}

void TestTrendView::exportsWhatIsShown_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("csv") << "csv";
    QTest::newRow("png") << "png";
    QTest::newRow("svg") << "svg";
}

void TestTrendView::exportsWhatIsShown()
{
    // fill() is not used here, since one pass has to lie outside the window shown.
    QFETCH(QString, suffix);
    TrendView view;
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    showOnly(view, {0, 12});
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Twenty minutes ago is outside the 10-minute window shown.
    const qint64 times[] = {now - 20 * 60000, now - 30000, now - 10000};
    for (int k = 0; k < 3; ++k)
        view.addValuesAt(times[k], pass(k));
    view.refresh();
    QTemporaryDir dir;
    // The suffix is all that tells exportTo which format to write.
    const QString path = dir.filePath("trend." + suffix);
    QString error;
    QVERIFY2(view.exportTo(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (suffix == "csv") {
        // Giving the time a fixed offset makes the ISO text carry it; a plain local time would be
        // written without one.
        const auto stamp = [](qint64 ms) {
            const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
            return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
        };
        // Skipping empty parts drops the piece after the last line break.
        const QStringList lines = QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
        // Only the two shown channels have columns, and pass 0 has no row. In pass 1, I1 is 1 +
        // 0.01 = 1.01 and P1 is 112 - 1 = 111.
        QCOMPARE(lines, QStringList({"Time,I1 [A],P1 [kW]", stamp(times[1]) + ",1.01,111",
                                     stamp(times[2]) + ",1.02,110"}));
    } else if (suffix == "png") {
        // Bytes that are no PNG give a null image, whose size fails the comparison. The size is
        // that of the power pane alone, as the line pane is hidden.
        const QImage image = QImage::fromData(bytes, "PNG");
        QCOMPARE(image.size(), view.pane(TrendView::PowerPane)->size());
        // The current's line is drawn in its colour.
        const QRgb colour = TrendLegend::colour(0).rgb();
        // The match is exact, so one pixel of the pure colour is enough and blended edge pixels do
        // not count; both loops stop at the first hit.
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = image.pixel(x, y) == colour;
        QVERIFY(found);
    } else {
        // SVG is text, so the axis titles can be searched for in the bytes; the hidden pane must
        // leave no title behind.
        QVERIFY(bytes.contains("<svg"));
        QVERIFY(bytes.contains("Current [A]"));
        QVERIFY(bytes.contains("Power [kW]"));
        QVERIFY(!bytes.contains("Voltage [V]"));
    }
}

// Supplies main() with the application object that widgets need. The class is declared in this
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestTrendView)
#include "tst_trendview.moc"
