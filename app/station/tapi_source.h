#pragma once

// The TAPI source: the line component etLine1 with its stored settings, opening the chosen
// device (Tapi record), trying it again while it is lost, and the component's events: caller
// identification and outgoing calls make log rows, the others a status text.

#include "app/core/outgoing_call_rows.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>

class CallStation;
class RetrySchedule;
class TetLine;
class TetSharedControl;

class TapiSource : public QObject {
    Q_OBJECT
public:
    explicit TapiSource(CallStation& station);
    ~TapiSource() override;

    TapiSource(const TapiSource&) = delete;
    TapiSource& operator=(const TapiSource&) = delete;

    TetLine* lineComponent() const { return etLine1.get(); }
    // The schedule of the quiet attempts; its intervals can be shortened for tests.
    RetrySchedule* tapiRetry() const { return m_tapiRetry; }

    // Starts the component's session, whether or not the source is switched on.
    void enable();
    // Opens the saved device (Tapi record) when the source is switched on, closes it when not;
    // a failure is shown in a message and the device tried again.
    void OpenTapiDevice();
    // One quiet attempt to open the saved device again (no message boxes).
    void RetryTapiDevice();
    // Closing: no more attempts.
    void close();
    // Closes the line and ends the session.
    void shutDown();

    // A call placed from the window: true when it still needs its row (the line has not
    // reported it yet).
    bool claimOutgoing(uint32_t call) { return m_outgoingRows.claim(call); }

    void etLine1Busy(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1CallBegin(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1CallEnd(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1CallerID(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1Connected(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1Disconnected(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1Error(TetSharedControl* Sender);
    void etLine1Idle(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1LineState(TetSharedControl* Sender, uint32_t State, uint32_t Param2,
                          uint32_t Param3);
    void etLine1Offering(TetSharedControl* Sender, int32_t CallHandle);
    // Dialling, proceeding or connected: an outgoing call is logged once.
    void etLine1Outgoing(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1Ring(TetSharedControl* Sender, uint32_t Count, uint32_t RingMode);
    // TAPI closed the line under the component: shown, and the saved device is tried again.
    void etLine1LineClosed(TetSharedControl* Sender);

Q_SIGNALS:
    // The line's status in a few words; tip gives the whole story (empty: none).
    void lineStatus(const QString& text);
    void lineStatusTip(const QString& tip);
    // What keeps the line from being watched and when it is tried next; empty once it is.
    void troubleText(const QString& text);
    // The chosen device's name as the device link shows it ("<select>" when none).
    void deviceShown(const QString& name);

private:
    // OpenTapiDevice's steps up to opening; true when the line is open.
    bool OpenSavedTapiDevice(bool quiet);
    // The words for why the line could not be opened, and the details behind them.
    QString TapiTroubleWords() const;
    QString TapiTroubleDetails() const;
    // Shows what keeps the line from being watched and keeps trying.
    void ShowTapiTrouble(const QString& words, const QString& details);
    void TapiLineOpened(bool afterTrouble);
    // Calls that came in while the line was being opened again after an outage were offered to
    // the line the outage closed; the reopened line has them without their events. Those with a
    // caller (or any, with "Offering") are logged unless logged before.
    void LogCallsFoundAtReopen();
    void rememberLogged(uint32_t callHandle);
    void StopTapiRecovery();
    void showStatus(const QString& text);

    CallStation& m_station;
    bool m_closing = false;
    RetrySchedule* m_tapiRetry = nullptr;
    // The line is open but its device reports no connection; LINEDEVSTATE_CONNECTED ends it.
    bool m_tapiDeviceDown = false;
    // The trouble text shown; empty while the line is watched.
    QString m_trouble;
    OutgoingCallRows m_outgoingRows;
    // TAPI call IDs of the latest calls logged by caller ID, newest last: a call that outlives
    // an outage is on the reopened line again, under another handle.
    std::deque<uint32_t> m_loggedCallIds;
    std::unique_ptr<TetLine> etLine1;
};
