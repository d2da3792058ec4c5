/*
 * Lays a caption and its channel's bracketed short name side by side, in a new parentless layout
 * that the caller has to place.
 */
#include "ui/channelcaption.h"

#include "device/measurementchannels.h"

#include <QHBoxLayout>
#include <QLabel>

QHBoxLayout *captionWithChannel(QLabel *caption, int channel)
{
    auto *channelName = new QLabel(QStringLiteral("(%1)").arg(MeasurementChannels::name(channel)));
    channelName->setObjectName(QStringLiteral("channelName"));
    channelName->setAccessibleName(channelName->text());
    auto *pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(caption);
    pair->addWidget(channelName);
    // The stretch takes the spare width, so the name stays next to its caption.
    pair->addStretch();
    return pair;
}
