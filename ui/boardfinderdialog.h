#pragma once

#include "device/boardfinder.h"

#include <QDialog>
#include <QList>

class ModbusMaster;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Find boards": the addresses, baud rates and parities to try, a progress
// bar and Cancel, and the boards that answered. Choosing one reports its
// line settings. It names the port it searches and that the connection is
// closed for it; the master is left disconnected, with its own settings.
class BoardFinderDialog : public QDialog
{
    Q_OBJECT
public:
    BoardFinderDialog(ModbusMaster *master, QWidget *parent = nullptr);

    // The plan of the ticked choices (all rates or parities if none).
    ScanPlan plan() const;
    // How long each address is given to answer; a short wait by default, as
    // a board answers within a few ticks. A slow line or a loaded machine
    // needs more.
    void setTimePerAddress(int ms) { perAddressMs = ms; }
    // Whether the window opens the connection again when the dialog closes;
    // the dialog says which.
    void setReconnectOnClose(bool reconnect);
    // What the dialog tells about the port and the connection.
    QString lineNote() const;

signals:
    void boardChosen(int slave, QString baudRate, QString parity);

private slots:
    void find();
    void cancel();
    void useChosen();

private:
    ModbusMaster *master;
    QSpinBox *firstBox;
    QSpinBox *lastBox;
    QList<QCheckBox *> rateBoxes;
    QList<QCheckBox *> parityBoxes;
    QPushButton *findButton;
    QPushButton *cancelButton;
    QPushButton *useButton;
    QProgressBar *progress;
    QTableWidget *results;
    QLabel *note;
    QList<BoardFinder::Found> found;
    bool cancelled = false;
    int perAddressMs = 200;
};
