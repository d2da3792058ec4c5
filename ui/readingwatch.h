#pragma once

#include <QObject>

class ModbusMaster;
class QWidget;

// Keeps a page's values from passing for live ones: when the board stops
// answering or the port is lost, every value label of the page is greyed,
// with the time of its reading in its tip, until the board answers again.
// The master reports every answer; only a change of state touches the labels.
class ReadingWatch : public QObject
{
    Q_OBJECT
public:
    ReadingWatch(QWidget *page, ModbusMaster *master);

private:
    void boardAnswers(bool online);
    void setStale(bool on);

    QWidget *page;
    bool stale = false;
};
