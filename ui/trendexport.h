#pragma once

#include "ui/channelhistory.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QVector>

class QPaintDevice;
class QwtPlot;

// Writes what the trend shows: its panes as a picture (PNG or SVG, by the
// file's suffix), or the shown channels' points in the shown time range as
// CSV, in the recording's number and time format.
class TrendExport
{
public:
    struct Content
    {
        QList<QwtPlot *> panes; // the panes shown, top to bottom
        const QVector<ChannelHistory> *histories = nullptr;
        QVector<int> channels; // the channels shown
        qint64 fromMs = 0;
        qint64 toMs = 0;
    };

    // False with the reason in *error when the file cannot be written.
    static bool write(const QString &path, const Content &content, QString *error);
    // "Time,I1 [A],P1 [kW]" and a row per time stamp of any shown channel.
    static QString csv(const Content &content);

private:
    static bool writeImage(const QString &path, const Content &content, QString *error);
    static bool writeSvg(const QString &path, const Content &content, QString *error);
    static void render(QPaintDevice *device, const Content &content);
    static QSize size(const Content &content);
};
