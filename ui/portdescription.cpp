/*
 * Turns the facts about a serial device into the text shown for it and the path it is opened by.
 * Both are worked out on request from a stored copy, so an object does not follow later changes of
 * the device.
 */
#include "ui/portdescription.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

PortDescription::PortDescription(const PortFacts &facts) : facts(facts) {}

QString PortDescription::label() const
{
    QStringList details;
    if (!facts.manufacturer.isEmpty())
        details << facts.manufacturer;
    if (!facts.serialNumber.isEmpty())
        details << QStringLiteral("S/N %1").arg(facts.serialNumber);
    // Ids print as four hex digits, zero padded: 1027 and 24577 give "0403:6001".
    if (facts.vendorId >= 0 && facts.productId >= 0)
        details << QStringLiteral("USB %1:%2")
                       .arg(facts.vendorId, 4, 16, QChar('0'))
                       .arg(facts.productId, 4, 16, QChar('0'));
    QString text = facts.systemLocation;
    if (!facts.description.isEmpty())
        text += QStringLiteral(" - ") + facts.description;
    if (!details.isEmpty())
        text += QStringLiteral(" (%1)").arg(details.join(QStringLiteral(", ")));
    return text;
}

QString PortDescription::connectPath() const
{
    return facts.stableName.isEmpty() ? facts.systemLocation : facts.stableName;
}

QMap<QString, QString> PortDescription::stableNames(const QString &byIdDirectory)
{
    QMap<QString, QString> names;
    // A link to a device node counts as a system file: without QDir::System it would not be
    // listed.
    const QFileInfoList links =
        QDir(byIdDirectory).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        const QString target = link.canonicalFilePath();
        if (link.isSymLink() && !target.isEmpty())
            names.insert(target, link.absoluteFilePath());
    }
    return names;
}
