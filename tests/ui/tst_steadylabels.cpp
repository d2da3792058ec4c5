// Labels whose text changes with every reply: a new text of no greater
// length must not lay the window out again, and a longer text, or a larger
// font, must still get the room it needs.
#include "ui/steadylabel.h"
#include "ui/valuelabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QWidget>
#include <QtTest>

namespace {

class LayoutRequests : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestSteadyLabels : public QObject
{
    Q_OBJECT

private slots:
    void statusTextOfNoGreaterLengthAsksForNoLayout()
    {
        QWidget bar;
        auto *layout = new QHBoxLayout(&bar);
        auto *label = new SteadyLabel(QString(), 100);
        layout->addWidget(label);
        bar.show();
        label->showText("<font color='Blue'>Read OK</font>");
        QCoreApplication::processEvents();

        LayoutRequests requests;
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
};

QTEST_MAIN(TestSteadyLabels)
#include "tst_steadylabels.moc"
