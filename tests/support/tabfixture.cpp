/*
 * Selects the tab before connecting, then serves requests one batch at a time and returns them as
 * hex. The spies are members, so they are already recording when the constructor body runs.
 */
#include "support/tabfixture.h"

#include "support/wireframes.h"

#include <QtTest>

TabFixture::TabFixture(int tab) : driver(master)
{
    master.tabChanged(tab);
    driver.connect();
}

QStringList TabFixture::serve(int count)
{
    return WireFrames::hex(driver.serve(board, count));
}

QString TabFixture::nextBlockWrite()
{
    for (int i = 0; i < 10; ++i) {
        const QString frame = serve(1).value(0);
        // Slave 1, function 16. Other frames are discarded, and after ten tries the result is an
        // empty string.
        if (frame.startsWith(QLatin1String("0110")))
            return frame;
    }
    return {};
}

void applyEdits(ModbusMaster &master, const QStringList &edits)
{
    for (const QString &edit : edits) {
        const int at = edit.indexOf(QLatin1Char('='));
        const QByteArray slot = edit.left(at).toLatin1();
        // On failure QVERIFY2 returns from this function only: later edits are skipped, but the
        // caller carries on.
        QVERIFY2(
            QMetaObject::invokeMethod(&master, slot.constData(), Q_ARG(QString, edit.mid(at + 1))),
            slot.constData());
    }
}
