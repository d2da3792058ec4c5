// Which runs a label draws itself, without a text document: bold or in one
// colour it knows, and nothing HTML would read otherwise than as it stands;
// and the markup a run gives the label, the text the pages have always set.
#include "ui/simpletextlabel.h"

#include <QtTest>

class TestSimpleTextLabel : public QObject
{
    Q_OBJECT

private slots:
    void drawsItself_data();
    void drawsItself();
    void runGivesItsMarkup_data();
    void runGivesItsMarkup();
};

void TestSimpleTextLabel::drawsItself_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("color"); // empty: the label's own
    QTest::addColumn<bool>("drawn");

    const QString own;
    QTest::newRow("current") << "-1.234" << true << own << true;
    QTest::newRow("status") << "Read OK" << false << "Blue" << true;
    QTest::newRow("error") << "Response timout!" << false << "Red" << true;
    QTest::newRow("colour by number") << "x" << false << "#12ab34" << true;
    // A name that is no known colour leaves the run to the text document, although its text alone
    // would be simple enough.
    QTest::newRow("unknown colour") << "x" << false << "Nocolour" << false;
    // Bold and colour are each drawn on their own, but not together.
    QTest::newRow("bold and coloured") << "x" << true << "Red" << false;
    QTest::newRow("markup inside") << "1<i>2</i>" << true << own << false;
    QTest::newRow("entity") << "1&lt;2" << true << own << false;
    // HTML drops a leading space, folds two spaces into one and shows a tab as a space. Drawing
    // these texts character by character would therefore look different from the markup.
    QTest::newRow("leading space") << " 1" << true << own << false;
    QTest::newRow("double space") << "1  2" << true << own << false;
    QTest::newRow("tab") << "1\t2" << true << own << false;
    QTest::newRow("empty run") << "" << true << own << false;
    QTest::newRow("plain text") << "1.234" << false << own << false;
}

void TestSimpleTextLabel::drawsItself()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(QString, color);
    QFETCH(bool, drawn);
    // The markup has neither bold nor colour in any row, so the expected answer rests on the other
    // three members.
    const TextRun run{text, bold, color, QStringLiteral("<p>") + text + QStringLiteral("</p>")};
    QCOMPARE(SimpleTextLabel::drawsItself(run), drawn);
}

void TestSimpleTextLabel::runGivesItsMarkup_data()
{
    QTest::addColumn<TextRun>("run");
    QTest::addColumn<QString>("markup");

    // The expected strings are compared exactly, down to the single quotes around the colour.
    QTest::newRow("current") << TextRun::inBold("-1.234") << "<b>-1.234</b>";
    QTest::newRow("status") << TextRun::coloured("Read OK", "Blue")
                            << "<font color='Blue'>Read OK</font>";
    QTest::newRow("error") << TextRun::coloured("Response timout!", "Red")
                           << "<font color='Red'>Response timout!</font>";
}

void TestSimpleTextLabel::runGivesItsMarkup()
{
    QFETCH(TextRun, run);
    QFETCH(QString, markup);
    QCOMPARE(run.markup, markup);
    SimpleTextLabel label;
    // text() must return the markup even for a run the label draws itself, so code that reads the
    // label sees the same as after setText().
    label.showRun(run);
    QCOMPARE(label.text(), markup);
}

QTEST_MAIN(TestSimpleTextLabel)
#include "tst_simpletextlabel.moc"
