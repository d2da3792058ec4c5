#pragma once

#include "device/boardsettings.h"
#include "device/writejournal.h"
#include "protocol/pollingmaster.h"

#include <QHash>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

// The board's Modbus master: the generic polling engine runs its 34-entry
// poll list, and this class adds what is the board's own: the list, the
// decoding of its replies into value signals, the settings and write
// operations called from the GUI thread through slots, and the reports of
// its guarded sequences.
//
// The implementation is split by concern: modbusmaster_engine.cpp (the
// engine's outcomes), modbusmaster_polllist.cpp, modbusmaster_decoder.cpp,
// modbusmaster_connection.cpp and one file per write family.
class ModbusMaster : public PollingMaster
{
    Q_OBJECT
public:
    // Fixed positions in the poll list; the decoder and the write operations
    // name their entries by these.
    enum PollIndex {
        RunningModeRead = 0,
        CurrentsRead = 1,
        PowersRead = 2,
        DigitalInputsRead = 3,
        CommWrite = 4,
        CommRead = 5,
        RegistrationRead = 6,
        RegistrationAccessWrite = 7,
        RegistrationWrite = 8,
        ResetCommandWrite = 9,
        CfgWrite = 10,
        VscrWrite = 11,
        SensitivityWrite = 12,
        SensitivityRead = 13,
        VscrRead = 14,
        CfgRead = 15,
        SettingsAccessWrite = 16,
        SettingsDigitalInputsRead = 17,
        CounterWrite = 18,
        CounterConfigRead = 19,
        RollValueWrite = 20,
        CounterModeWrite = 21,
        CurrentOffsetsCommandWrite = 22,
        CurrentConstantsWrite = 23,
        VoltageConstantsWrite = 24,
        CalibrationCurrentsRead = 25,
        OffsetsRead = 26,
        CoefficientsRead = 27,
        VoltagesRead = 28,
        CalibrationAccessWrite = 29,
        V1OffsetCommandWrite = 30,
        V2OffsetCommandWrite = 31,
        V3OffsetCommandWrite = 32,
        FrequencyRead = 33,
        PollListSize = 34
    };
    enum Tab {
        MeasurementTab = 0,
        SettingsTab = 1,
        CalibrationTab = 2,
        RegisterTab = 3,
        ConnectionTab = 4,
        EveryTab = PollingMaster::EveryTab
    };

    ModbusMaster();
    ~ModbusMaster() override;

    // Device: the 34 requests, built afresh with the current slaveId.
    void buildPollList();
    // Publishes the current tab's values from the poll list's latest data.
    void decodeReply() override;
    // A queued write of a guarded sequence has been answered (ok) or has
    // failed with this text; after the closing write, reports the sequence.
    void finishQueuedWrite(const Outcome &outcome) override;
    void pollWriteAnswered() override;
    void pollRequestFailed(const Outcome &outcome, const QString &text) override;
    void writesDropping() override;
    void portOpenedAgain() override;
    void passEnded() override;

    // Where the pages' writes are recorded before they go out; none: not
    // recorded. Set and used in the master's own thread.
    void setWriteJournal(WriteJournal *writeJournal) { journal = writeJournal; }
    // Closes a connection still open at the program's end and completes
    // the records of its writes before the event loop is gone.
    void finishBeforeShutdown() override;
    // The port of the open (or last) connection, as the records name it.
    QString connectedPort() const { return connectedPortLabel; }
    // The port opened again and the board behind it has not been
    // identified yet: every write waits until it has.
    bool identityUnknown();
    // A calibration reference the board can compute a coefficient from: a
    // number in the default locale, finite and not zero.
    static bool isUsableReference(const QString &text);
    static bool isUsableReference(float value);

    // What the pages have staged for their next Save, and the board's own
    // delays and running-mode flag as last decoded: a copy, for what checks
    // the staging from outside (the pages' tests). Only the slots change it.
    struct Staged
    {
        CommSettings comm;
        Configuration configuration; // mode and periods; the rest is the board's
        Configuration onBoard;       // delays and flag as last read
        Sensitivities sensitivities;
        VscrCodes vscrCodes;
        Counters counters;
        RollValues rollValues;
        CounterModes counterModes;
        QList<float> currentReferences;
        QList<float> voltageReferences;
        // Serial number and firmware version in two parts each, then the
        // configuration code, as typed.
        QStringList registrationTexts;
    };
    Staged staged() const;

signals:
    void I_Values(QStringList list);
    void P_Values(QStringList list);
    void O_Values(QStringList list);
    void K_Values(QStringList list);
    void V_Values(QStringList list);
    void Freq_Values(QStringList list);
    // Once per pass over the Measurement tab's reads: every value as a
    // number, in MeasurementChannels order, for the trend plot and recorder.
    void Measurement_Values(QVector<double> values);
    void Vc_Values(QStringList list);
    void R_Values(QStringList list);
    void Mode_Value(int i);
    void AvgTime_Value(QString s);
    void modbusOKMessage(QString s);
    void defaultConfig(int i);
    void Reg_Values(QStringList list);
    // The board's communication block as read on the Connection tab: unit
    // ID, baud rate, parity code, stop bits, mode, delay before, delay after.
    void Comm_Values(QStringList list);
    // What a write of the pages did to the board, in words that name it
    // ("Sensitivities 1-12 written"), or what was not saved and why; beside
    // the status texts, which say only that a write succeeded or failed.
    void writeResult(QString text, bool ok);
    // A save or command was refused before anything was sent; the reason.
    void saveRefused(QString reason);
    // A connection has been opened: every value shown so far belongs to
    // another board, or to this one before it was last read.
    void readingsCleared();
    // A queued write of an operation has been answered (ok), or failed
    // with this reason.
    void queuedWriteDone(quint64 ticket, Outcome outcome);
    // After the port opened again, the board answered with another serial
    // number than before: a user-facing sentence.
    void otherBoardConnected(QString text);
    // The port could not be opened (message in words, with what to do), or
    // opened after all; the connection text has been updated either way.
    void portFailed(QString message);
    void portOpened();

    // The typed values of a read, once per reply to it, whatever tab is
    // shown; the Board relays them. Numbers of the stored reply, never the
    // pages' texts.
    void configurationDecoded(Configuration values);
    void commSettingsDecoded(CommSettings values);
    void registrationDecoded(Registration values);
    void sensitivitiesDecoded(Sensitivities values);
    void vscrCodesDecoded(VscrCodes values);

public slots:
    void openConnection();
    void closeConnection();
    void tabChanged(int tabIndex);
    // While on, the Measurement tab's reads go out on every tab too, and
    // each full pass over them still makes a sample (Measurement_Values);
    // the other tabs' pages get only their own values.
    void measureOnEveryTab(bool on);

    void setBaudRate(const QString &text);
    void setPort(const QString &text);
    // A device chosen by name ("/dev/serial/by-id/...", "COM7"); an empty
    // name goes back to the numbered port of setPort.
    void setPortPath(const QString &path);
    // From the serial link's portStatus, queued.
    void showPortStatus(int link, int error, const QString &path);
    void setDataBits(const QString &text);
    void setParity(const QString &text);
    void setStopBits(const QString &text);
    void setSlaveID(const QString &text);
    void setNewScanRate(const QString &text);
    void setNewResponseTimeout(const QString &text);

    void setSerialNumber_1(const QString &text);
    void setSerialNumber_2(const QString &text);
    void setFirmwareVersion_1(const QString &text);
    void setFirmwareVersion_2(const QString &text);
    void setConfigurationCode(const QString &text);

    void setNewUnitID(const QString &text);
    void setNewBaudRate(const QString &text);
    void setNewParity(const QString &text);
    void setNewStopBits(const QString &text);
    void setNewDelayBefore(const QString &text);
    void setNewDelayAfter(const QString &text);

    void setICal_1(const QString &text) { setICal(1, text); }
    void setICal_2(const QString &text) { setICal(2, text); }
    void setICal_3(const QString &text) { setICal(3, text); }
    void setICal_4(const QString &text) { setICal(4, text); }
    void setICal_5(const QString &text) { setICal(5, text); }
    void setICal_6(const QString &text) { setICal(6, text); }
    void setICal_7(const QString &text) { setICal(7, text); }
    void setICal_8(const QString &text) { setICal(8, text); }
    void setICal_9(const QString &text) { setICal(9, text); }
    void setICal_10(const QString &text) { setICal(10, text); }
    void setICal_11(const QString &text) { setICal(11, text); }
    void setICal_12(const QString &text) { setICal(12, text); }
    void setVCal_1(const QString &text) { setVCal(1, text); }
    void setVCal_2(const QString &text) { setVCal(2, text); }
    void setVCal_3(const QString &text) { setVCal(3, text); }

    void setVscr1(const QString &text) { setVscrAt(1, text); }
    void setVscr2(const QString &text) { setVscrAt(2, text); }
    void setVscr3(const QString &text) { setVscrAt(3, text); }
    void setVscr4(const QString &text) { setVscrAt(4, text); }
    void setVscr5(const QString &text) { setVscrAt(5, text); }
    void setVscr6(const QString &text) { setVscrAt(6, text); }
    void setVscr7(const QString &text) { setVscrAt(7, text); }
    void setVscr8(const QString &text) { setVscrAt(8, text); }
    void setVscr9(const QString &text) { setVscrAt(9, text); }
    void setVscr10(const QString &text) { setVscrAt(10, text); }
    void setVscr11(const QString &text) { setVscrAt(11, text); }
    void setVscr12(const QString &text) { setVscrAt(12, text); }
    void setVscr(const QString &text);
    void setCNTMode1(const QString &text) { setCNTModeAt(1, text); }
    void setCNTMode2(const QString &text) { setCNTModeAt(2, text); }
    void setCNTMode3(const QString &text) { setCNTModeAt(3, text); }
    void setCNTMode4(const QString &text) { setCNTModeAt(4, text); }
    void setSens_1(const QString &text) { setSensAt(1, text); }
    void setSens_2(const QString &text) { setSensAt(2, text); }
    void setSens_3(const QString &text) { setSensAt(3, text); }
    void setSens_4(const QString &text) { setSensAt(4, text); }
    void setSens_5(const QString &text) { setSensAt(5, text); }
    void setSens_6(const QString &text) { setSensAt(6, text); }
    void setSens_7(const QString &text) { setSensAt(7, text); }
    void setSens_8(const QString &text) { setSensAt(8, text); }
    void setSens_9(const QString &text) { setSensAt(9, text); }
    void setSens_10(const QString &text) { setSensAt(10, text); }
    void setSens_11(const QString &text) { setSensAt(11, text); }
    void setSens_12(const QString &text) { setSensAt(12, text); }
    void setSens(const QString &text);
    void setCNT1(const QString &text) { setCNTAt(1, text); }
    void setCNT2(const QString &text) { setCNTAt(2, text); }
    void setCNT3(const QString &text) { setCNTAt(3, text); }
    void setCNT4(const QString &text) { setCNTAt(4, text); }
    void setCNT_Rval1(const QString &text) { setRvalAt(1, text); }
    void setCNT_Rval2(const QString &text) { setRvalAt(2, text); }
    void setCNT_Rval3(const QString &text) { setRvalAt(3, text); }
    void setCNT_Rval4(const QString &text) { setRvalAt(4, text); }
    void setNewMode(const QString &text);
    void setNewAvgTime(const QString &text);

    void calcVoltageCoefs();
    void calcCurrentCoefs();
    void calcIOffsets();
    void calcVOffsets();

    void saveVscrs();
    void saveSensitivity();
    void saveCfg();
    void saveCNT();
    void saveRval();
    void saveCNTMode();

    void saveCommSettings();

    void resetToDefault();

    void saveRegData();

    void calcI1Coef() { calcICoef(1); }
    void calcI2Coef() { calcICoef(2); }
    void calcI3Coef() { calcICoef(3); }
    void calcI4Coef() { calcICoef(4); }
    void calcI5Coef() { calcICoef(5); }
    void calcI6Coef() { calcICoef(6); }
    void calcI7Coef() { calcICoef(7); }
    void calcI8Coef() { calcICoef(8); }
    void calcI9Coef() { calcICoef(9); }
    void calcI10Coef() { calcICoef(10); }
    void calcI11Coef() { calcICoef(11); }
    void calcI12Coef() { calcICoef(12); }
    void calcV1Offset();
    void calcV2Offset();
    void calcV3Offset();
    void calcV1Coef() { calcVCoef(1); }
    void calcV2Coef() { calcVCoef(2); }
    void calcV3Coef() { calcVCoef(3); }

public:
    // Shared write mechanisms, taken under requestLock by their callers' slots.
    // Direct block write: the entry is marked pending and the engine jumps to
    // it; `record` is its record in the journal (0: none).
    void markBlockWrite(int index, qint64 record = 0);
    // Guarded sequence: (access, unlockCode), (command, value), (access, 1),
    // replacing whatever was still queued; each write carries `ticket`.
    void queueGuardedSequence(int accessIndex, int commandIndex, int value, quint64 ticket = 0);

private:
    // The Board queues the writes of its typed operations (a restore, a
    // registration) itself: they carry their own values, go out ahead of
    // the poll cycle whatever tab is shown, never read or change what the
    // pages staged, and each outcome comes back as queuedWriteDone with the
    // operation's ticket.
    friend class Board;
    friend class BoardReader;
    friend class BoardRestorer;
    quint64 newTicket() { return ++lastTicket; }

    // Board side, written by saveCommSettings.
    int newUnitId = 1;
    unsigned newBaudRate = 19200;
    int newParity = 2;
    unsigned newStopBits = 1;
    // The reply delays typed on the Connection tab, for saveCommSettings.
    std::atomic<int> delayBefore{1800};
    std::atomic<int> delayAfter{1800};
    // The board's own delays and running-mode flag, as last decoded on the
    // Settings tab. saveCfg sends back those of the stored read itself, which
    // may have been read while another tab showed.
    std::atomic<int> cfgDelayBefore{1800};
    std::atomic<int> cfgDelayAfter{1800};
    int defaultConfigFlag = 1;

    // Staged configuration.
    QList<int> vscrCodes;
    QList<int> sensitivities;
    QList<int> counterValues;
    QList<int> rollValues;
    QList<int> counterModes;
    int newMode = 0;
    int newAvgTime = 50;

    // Staged calibration constants.
    QList<float> iCalValues;
    QList<float> vCalValues;

    // Staged registration texts.
    QString serialNumber1;
    QString serialNumber2;
    QString firmwareVersion1;
    QString firmwareVersion2;
    QString configurationCode;
    // The registration block's values, staged by saveRegData and copied into
    // its sequence's data write as it is queued; GUI thread, under
    // requestLock.
    QList<quint32> registrationValues;

    void setICal(int n, const QString &text);
    void setVCal(int n, const QString &text);
    void setVscrAt(int n, const QString &text);
    void setCNTModeAt(int n, const QString &text);
    void setSensAt(int n, const QString &text);
    void setCNTAt(int n, const QString &text);
    void setRvalAt(int n, const QString &text);
    void calcICoef(int n);
    void calcVCoef(int n);
    // Stages a coefficient command of these references starting at register
    // `start`, or, if one of them is not usable, refuses it with a message.
    void sendReferences(int index, int start, const QList<float> &values, int firstNumber,
                        const QString &what, const QString &operation);
    void saveRegisterBlock(int index, const QList<int> &values, const QString &operation);

    // The journal's side of the pages' writes. A page operation is recorded
    // before its write is queued (outside requestLock: the store may take
    // its time, and the engine must not wait for it) and completed from
    // the engine's outcome.
    struct OpenSequence
    {
        qint64 record = 0;
        int commandIndex = 0;
        // The command write's outcome, once it has one.
        QString outcome;
        QString detail;
    };
    // The record's id; 0 when there is no journal; -1 when the journal
    // cannot record it, which has been said, and nothing may be sent.
    qint64 recordOperation(const QString &operation, const QString &values,
                           quint32 registeredSerial = 0);
    // Names the registers a block write sends, for the record.
    QString blockValuesText(int index, const QList<int> &values) const;
    void queueRecordedSequence(const QString &operation, int accessIndex, int commandIndex,
                               int value, const QString &values, quint32 registeredSerial = 0);
    // Caller holds requestLock.
    void finishBlockRecord(const Outcome &outcome);
    void requestSealed() override;
    void reportWrite(const Outcome &outcome);
    void noteSequenceStep(const Outcome &outcome);
    void dropSequenceRecords(const QList<PendingWrite> &writes, const QString &why);
    void dropSequenceRecord(const OpenSequence &open, const QString &why);
    void identifyOpenRecords();
    // Delivered to the journal in the master's thread, whatever the
    // connection does meanwhile.
    void finishRecord(qint64 record, const QString &outcome, const QString &detail);
    // The record's words for an outcome.
    static QString recordOutcome(const Outcome &outcome);

    // Why a save that carries over values of the board was refused: they
    // have not been read from the connected board yet.
    static QString notReadYet(const QString &what);

    bool answered(int index) const;
    // Answered in the pass under way, not only at some time before.
    bool answeredThisPass(int index) const;
    QStringList valueTexts(int index, int decimals, const QString &family = QString()) const;
    void publishList(void (ModbusMaster::*signal)(QStringList), const QStringList &list);
    void publishMeasurement();
    // The pass's sample of every measured value, once all were read in it.
    void publishMeasurementSample();
    void publishSettings();
    void publishCalibration();
    void publishRegistration();
    void publishConnection();
    // The typed values of the read just answered, if it is one the Board
    // relays.
    void publishTypedValues();
    // The first entry of `values` outside [lowest, highest], named for the
    // user, or an empty text when all fit: nothing is cut to 16 bits.
    static QString outOfRange(const QList<int> &values, int lowest, int highest,
                              const QString &name);

    // Refuses a write while the board behind a reopened port is unknown;
    // true when refused. Caller holds requestLock.
    bool holdWhileUnidentified();
    // The registration read has been answered: the board's identity.
    void checkIdentity();
    // Queues the serial number's read ahead of the poll cycle, unless it is
    // queued already.
    void queueSerialRead();

    std::atomic<quint64> lastTicket{0};
    WriteJournal *journal = nullptr;
    // Under requestLock: the records of writes not yet answered, by poll
    // index (block writes) or ticket (sequences), and the records waiting
    // for the board's serial number.
    QHash<int, qint64> blockRecords;
    // Under requestLock: the record of the page's block write whose frame
    // is on the line now; only its own answer closes it.
    qint64 blockRecordInFlight = 0;
    QHash<quint64, OpenSequence> sequenceRecords;
    QList<qint64> unidentifiedRecords;
    // The connection text of the settings the open connection runs with.
    QString connectedText;
    // The port the open (or last) connection runs on, as records name it:
    // a port picked since applies only at the next Connect.
    QString connectedPortLabel;
    // Under requestLock: the serial number last read on this connection,
    // and whether the port has opened again since.
    quint32 knownSerial = 0;
    bool serialKnown = false;
    bool identityCheckPending = false;

    // Frees the requests of earlier poll lists. Caller holds requestLock,
    // and the engine has let go of its request (startConnection).
    void freeRetiredRequests();

    // The requests of the latest poll list built, and those of the lists it
    // replaced: the engine may still hold one of those until the connection
    // they were built for has been ended under requestLock.
    QList<ModbusRequest *> builtRequests;
    QList<ModbusRequest *> retiredRequests;
};
