// Which label texts are drawn without a text document: one run of plain
// text in a single bold or colour tag, and nothing HTML would read
// otherwise than as it stands.
#include "ui/simpletextlabel.h"

#include <QtTest>

class TestSimpleTextLabel : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestSimpleTextLabel::parse_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("text"); // null: left to the label
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("color");

    const QString none;
    const QColor own;
    QTest::newRow("current") << "<b>-1.234</b>"
                             << "-1.234" << true << own;
    QTest::newRow("status") << "<font color='Blue'>Read OK</font>"
                            << "Read OK" << false << QColor(Qt::blue);
    QTest::newRow("error, double quotes") << "<font color=\"Red\">Response timout!</font>"
                                          << "Response timout!" << false << QColor(Qt::red);
    QTest::newRow("colour by number") << "<font color='#12ab34'>x</font>"
                                      << "x" << false << QColor(0x12, 0xab, 0x34);
    QTest::newRow("unknown colour") << "<font color='Nocolour'>x</font>" << none << false << own;
    QTest::newRow("quotes unmatched") << "<font color='Red\">x</font>" << none << false << own;
    QTest::newRow("nested tags") << "<font color='Red'><b>x</b></font>" << none << false << own;
    QTest::newRow("markup inside") << "<b>1<i>2</i></b>" << none << false << own;
    QTest::newRow("two runs") << "<b>1</b><b>2</b>" << none << false << own;
    QTest::newRow("entity") << "<b>1&lt;2</b>" << none << false << own;
    QTest::newRow("leading space") << "<b> 1</b>" << none << false << own;
    QTest::newRow("double space") << "<b>1  2</b>" << none << false << own;
    QTest::newRow("tab") << "<b>1\t2</b>" << none << false << own;
    QTest::newRow("empty run") << "<b></b>" << none << false << own;
    QTest::newRow("plain text") << "1.234" << none << false << own;
    QTest::newRow("empty") << "" << none << false << own;
}

void TestSimpleTextLabel::parse()
{
    QFETCH(QString, markup);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(QColor, color);
    const SimpleTextLabel::Run run = SimpleTextLabel::parse(markup);
    QCOMPARE(run.text, text);
    QCOMPARE(run.text.isNull(), text.isNull());
    if (text.isNull())
        return;
    QCOMPARE(run.bold, bold);
    QCOMPARE(run.color, color);
}

QTEST_MAIN(TestSimpleTextLabel)
#include "tst_simpletextlabel.moc"
