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

// "Find boards": the addresses, baud rates and parities to try, the time
// the search will take, a progress bar and Cancel, and the boards that
// answered, each as soon as it is found. Choosing one reports its line
// settings. It names the port it searches and that the connection is closed
// for it; the master is left disconnected, with its own settings.
class BoardFinderDialog : public QDialog
{
    Q_OBJECT
public:
    BoardFinderDialog(ModbusMaster *master, QWidget *parent = nullptr);

    // The plan of the ticked choices (all rates or parities if none).
    ScanPlan plan() const;
    // How long a board is given to answer at each address, on top of the
    // time the request and the reply take on the line; a board turns a
    // request round in a few milliseconds. A slow board needs more.
    void setTimePerAddress(int ms);
    // Whether the window opens the connection again when the dialog closes;
    // the dialog says which.
    void setReconnectOnClose(bool reconnect);
    // What the dialog tells about the port and the connection.
    QString lineNote() const;
    // What the dialog tells about the search: the time it will take before
    // it starts, then how far it has come.
    QString statusText() const;

public slots:
    // Closing the dialog ends a search under way.
    void reject() override;

signals:
    void boardChosen(int slave, QString baudRate, QString parity);

private slots:
    void find();
    void cancel();
    void useChosen();
    void showEstimate();

private:
    void showProgress(const ScanPlan &plan, int done);
    void showEnd(const ScanPlan &plan, int done);
    void addRow(const BoardFinder::Found &board);
    void setStatus(const QString &text);
    void updateUseButton();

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
    QLabel *status;
    QList<BoardFinder::Found> found;
    bool cancelled = false;
    bool running = false;
    int allowanceMs = ScanPlan::defaultAllowanceMs;
};
