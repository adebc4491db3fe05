// The TAPI source of the window: the line component with its stored settings, opening the chosen
// device, the "Actief" box, the device link with the line selection dialog, and the component's
// events: caller identification makes a log row, the others a text in the right status pane.

#include "app/window/main_window.h"

#include "app/station/tapi_record.h"
#include "app/window/dialog_service.h"
#include "app/window/line_selection_dialog.h"

#include "app/core/caller_id_row.h"

#include "telephony/call/address.h"
#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/related_devices.h"
#include "telephony/line/tapi_buffer.h"
#include "telephony/line/transfer_conference.h"
#include "telephony/tapi/tapi_constants.h"
#include "telephony/tapi/tapi_functions.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTime>
#include <QTimer>

#include <exception>
#include <functional>

namespace {

// A plain label has no click signal; this turns a left-button release on it into one.
class LabelClickFilter final : public QObject {
public:
    LabelClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_onClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

void ApplyParameterDefaults(TetCallParameters* parameters) {
    parameters->setAddressID(0);
    parameters->setBearerMode(1);
    parameters->setDefaults(true);
    parameters->setFlags(0);
    parameters->setMediaMode(4);
    parameters->setNoAnswerTimeout(0);
}

// The settings the window keeps for its line component. The gather-digits values (5, "#*",
// 5000), the monitored media modes and the silence duration (0, 0) are the component's own
// starting values, which it offers no way to write.
void ApplyStoredSettings(TetLine& line) {
    line.Privilege()->setMonitor(true);
    line.Privilege()->setOwner(true);
    line.Privilege()->setNone(false);
    line.TAPI()->setLowVersion(65539);
    line.TAPI()->setHighVersion(131074);
    line.TAPI()->setExtensionLowVersion(0);
    line.TAPI()->setExtensionHighVersion(0);
    line.TAPI()->setReplyTimeout(60000);
    line.Device()->setIdleDelay(0);
    line.Device()->setTranslatePhoneNumber(false);
    line.Device()->setUnformatPhoneNumber(false);
    for (std::size_t party = 0; party < 5; ++party) {
        TetCallerID* id = line.Call()->Party(party);
        id->setMaskNumber(QStringLiteral("000-000-0000;0"));
        id->setFormatName(true);
        id->setEventFilter(true);
    }
    ApplyParameterDefaults(line.Call()->Parameters());
    ApplyParameterDefaults(line.Conference()->Parameters());
    ApplyParameterDefaults(line.Transfer()->Parameters());
    ApplyParameterDefaults(line.Address()->Forward()->Parameters());
    line.Comm()->setDeviceClass(QStringLiteral("comm/datamodem"));
    line.Phone()->setDeviceClass(QStringLiteral("tapi/phone"));
    line.WavePlay()->setDeviceClass(QStringLiteral("wave/out"));
    line.WaveRecord()->setDeviceClass(QStringLiteral("wave/in"));
    line.Log()->setActive(false);
    line.Log()->setCount(50);
    line.Log()->setTimeStamp(false);
    line.Vigil()->setStayOnTop(false);
    line.Vigil()->setVisible(false);
}

} // namespace

void TForm1::SetupTapiSource() {
    etLine1 = std::make_unique<TetLine>(this);
    TetLine& line = *etLine1;
    ApplyStoredSettings(line);

    using namespace std::placeholders;
    line.OnBusy = std::bind(&TForm1::etLine1Busy, this, _1, _2);
    line.OnCallBegin = std::bind(&TForm1::etLine1CallBegin, this, _1, _2);
    line.OnCallEnd = std::bind(&TForm1::etLine1CallEnd, this, _1, _2);
    line.OnCallerID = std::bind(&TForm1::etLine1CallerID, this, _1, _2);
    line.OnConnected = std::bind(&TForm1::etLine1Connected, this, _1, _2);
    line.OnDisconnected = std::bind(&TForm1::etLine1Disconnected, this, _1, _2);
    line.OnError = std::bind(&TForm1::etLine1Error, this, _1);
    line.OnIdle = std::bind(&TForm1::etLine1Idle, this, _1, _2);
    line.OnLineState = std::bind(&TForm1::etLine1LineState, this, _1, _2, _3, _4);
    line.OnOffering = std::bind(&TForm1::etLine1Offering, this, _1, _2);
    line.OnDialing = std::bind(&TForm1::etLine1Outgoing, this, _1, _2);
    line.OnProceeding = std::bind(&TForm1::etLine1Outgoing, this, _1, _2);
    line.OnRing = std::bind(&TForm1::etLine1Ring, this, _1, _2, _3);
    line.OnLineClosed = std::bind(&TForm1::etLine1LineClosed, this, _1);

    m_tapiRetry = new RetrySchedule(this);
    connect(m_tapiRetry, &RetrySchedule::attemptDue, this, &TForm1::RetryTapiDevice);

    connect(RzCheckBox10, &QCheckBox::clicked, this, &TForm1::RzCheckBox10Click);
    Label9->installEventFilter(new LabelClickFilter(Label9, [this] { Label9Click(); }));
}

bool TForm1::OpenSavedTapiDevice(bool quiet) {
    TetLine& line = *etLine1;
    line.Device()->setActive(false);
    // A retry reads the device list again when the saved device is not in it: it may have come
    // (back) since, and a session that failed to start gets another chance.
    if (quiet && line.Enabled() && DeviceIndexOf(line.Device()->List(), Tapi.DeviceName) < 0)
        line.setEnabled(false);
    line.setEnabled(true);

    const QStringList devices = line.Device()->List();
    Tapi.DeviceIndex = DeviceIndexOf(devices, Tapi.DeviceName);

    // The component reports a refused index through OnError; only an exception lands here.
    try {
        line.Device()->setID(Tapi.DeviceIndex);
    } catch (const std::exception& e) {
        if (!quiet)
            m_dialogs->information(this, QStringLiteral("VORBEL"),
                                   QStringLiteral("ID Error: ") + QString::fromLocal8Bit(e.what()));
    }

    Label9->setText(Tapi.DeviceName.isEmpty() ? QStringLiteral("<select>") : Tapi.DeviceName);

    // Always owner and monitor, whatever was stored or chosen for offering.
    line.Privilege()->setMonitor(true);
    line.Privilege()->setOwner(true);

    line.Device()->setActive(Tapi.Connect);
    return line.Device()->Active();
}

void TForm1::OpenTapiDevice() {
    const bool afterTrouble = m_tapiRetry->isActive() || m_tapiDeviceDown;
    m_tapiRetry->stop();
    const bool open = OpenSavedTapiDevice(false);
    if (!Tapi.Connect) {
        StopTapiRecovery(); // closed on request: nothing to show, nothing to retry
        return;
    }
    if (open) {
        TapiLineOpened(afterTrouble);
        return;
    }

    TetLine& line = *etLine1;
    const QString words = TapiTroubleWords();
    const QString details = TapiTroubleDetails();
    RzStatusPane1->setText(words);
    if (line.Error()->Number() == LINEERR_INVALMEDIAMODE) {
        m_dialogs->information(this, QStringLiteral("Limited Functionality Device"),
                               LimitedFunctionalityText(line.Device()->Name()));
    } else {
        // Without a session the component only knows that it has none; the layer knows why
        // (a refused scenario names its file and place).
        QString text = QStringLiteral("Error opening line device: ") + line.Error()->Text();
        if (!line.Enabled() && !details.isEmpty() && details != line.Error()->Text())
            text += QLatin1Char('\n') + details;
        m_dialogs->error(this, QStringLiteral("Error"), text);
    }
    // "Actief" stays checked: the device is tried again until it opens or the box is unchecked.
    if (Tapi.Connect && !line.Device()->Active())
        ShowTapiTrouble(words, details);
}

void TForm1::RetryTapiDevice() {
    if (m_closing || !Tapi.Connect) {
        StopTapiRecovery();
        return;
    }
    if (etLine1->Device()->Active()) {
        m_tapiRetry->stop();
        return;
    }
    if (OpenSavedTapiDevice(true))
        TapiLineOpened(true);
    else
        ShowTapiTrouble(TapiTroubleWords(), TapiTroubleDetails());
}

QString TForm1::TapiTroubleWords() const {
    TetLine& line = *etLine1;
    const LONG error = line.Error()->Number();
    if (!line.Enabled() || line.Device()->List().isEmpty() || error == LINEERR_BADDEVICEID ||
        error == LINEERR_NODEVICE)
        return QStringLiteral("Geen lijnapparaat gevonden");
    if (error == LINEERR_INVALMEDIAMODE)
        return QStringLiteral("Lijnapparaat zonder spraak");
    return QStringLiteral("Lijn niet geopend");
}

QString TForm1::TapiTroubleDetails() const {
    TetLine& line = *etLine1;
    if (!line.Enabled()) {
        const QString why = QString::fromLocal8Bit(tapiLastErrorText());
        if (!why.isEmpty())
            return why;
    }
    return line.Error()->Number() != 0 ? line.Error()->Text() : QString();
}

void TForm1::ShowTapiTrouble(const QString& words, const QString& details) {
    if (m_closing)
        return;
    m_tapiDeviceDown = false;
    m_tapiRetry->start();
    QString full = words;
    if (!details.isEmpty())
        full += QStringLiteral(": ") + details;
    full += QStringLiteral(". Nieuwe poging om ") +
            m_tapiRetry->nextAttempt().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.');
    RzStatusPane1->setText(words);
    RzStatusPane1->setToolTip(full);
    TapiStatusLabel->setText(full);
}

namespace {
// Whether the open line's device reports a connection; an unanswered question counts as yes.
bool LineDeviceConnected(TetLine& line) {
    TapiBuffer status;
    const LONG result = status.Fill(sizeof(LINEDEVSTATUS), [&](std::byte* data) {
        return lineGetLineDevStatus(line.Line()->Handle(), reinterpret_cast<LINEDEVSTATUS*>(data));
    });
    if (result != 0)
        return true;
    return (status.As<LINEDEVSTATUS>()->dwDevStatusFlags & LINEDEVSTATUSFLAGS_CONNECTED) != 0;
}
} // namespace

void TForm1::TapiLineOpened(bool afterTrouble) {
    m_tapiRetry->stop();
    if (!LineDeviceConnected(*etLine1)) {
        // Open, but nothing comes through until the device reports LINEDEVSTATE_CONNECTED.
        m_tapiDeviceDown = true;
        const QString full = QStringLiteral(
            "Lijn verbroken: het lijnapparaat meldt geen verbinding. Wacht op herstel.");
        RzStatusPane1->setText(QStringLiteral("Lijn verbroken"));
        RzStatusPane1->setToolTip(full);
        TapiStatusLabel->setText(full);
        return;
    }
    m_tapiDeviceDown = false;
    RzStatusPane1->setToolTip(QString());
    TapiStatusLabel->clear();
    if (afterTrouble)
        RzStatusPane1->setText(QStringLiteral("Lijn hersteld"));
}

void TForm1::StopTapiRecovery() {
    const bool shown = !TapiStatusLabel->text().isEmpty();
    m_tapiRetry->stop();
    m_tapiDeviceDown = false;
    RzStatusPane1->setToolTip(QString());
    TapiStatusLabel->clear();
    if (shown)
        RzStatusPane1->clear();
}

void TForm1::RzCheckBox10Click() {
    Tapi.Connect = RzCheckBox10->isChecked();
    OpenTapiDevice();
}

void TForm1::Label9Click() {
    // Owned by the window so it is centred over it and stays in front; freed in every case.
    TFormDlgLineSelection dialog(this);
    dialog.LineComponent = etLine1.get();
    dialog.FillLines();
    const int result = m_lineSelectionRunner ? m_lineSelectionRunner(dialog) : dialog.exec();
    if (result == QDialog::Accepted)
        OpenTapiDevice();
}

void TForm1::setLineSelectionRunner(std::function<int(TFormDlgLineSelection&)> runner) {
    m_lineSelectionRunner = std::move(runner);
}

TetLine* TForm1::lineComponent() const {
    return etLine1.get();
}

void TForm1::etLine1CallerID(TetSharedControl*, int32_t CallHandle) {
    TetCall* calls = etLine1->Call();
    // The party objects describe the selected call. A call offered while another one stays
    // selected would be logged with that other call's caller, so its own caller is read by
    // selecting it for the moment; the component's selection is then put back.
    const auto handle = static_cast<uint32_t>(CallHandle);
    const uint32_t selected = calls->Handle();
    const bool other = handle != 0 && handle != selected && calls->IndexOfCall(handle) > 0;
    if (other)
        calls->setHandle(handle);
    const TetCallerID* id = calls->CallerID();
    CallerIdReading reading;
    reading.hasAddress = (id->Flags() & LINECALLPARTYID_ADDRESS) != 0;
    reading.number = reading.hasAddress ? id->Number() : QString();
    reading.name = (id->Flags() & LINECALLPARTYID_NAME) != 0 ? id->Name() : QString();
    reading.blocked = id->Blocked();
    reading.outOfArea = id->OutOfArea();
    if (other && calls->IndexOfCall(selected) >= 0)
        calls->setHandle(selected);

    const CallerIdOutcome outcome = CallerIdRow(reading, QDateTime::currentDateTime());
    RzStatusPane1->setText(outcome.status);
    addLogRow(outcome.row);
}

void TForm1::etLine1Offering(TetSharedControl* sender, int32_t callHandle) {
    if (Tapi.Offering)
        etLine1CallerID(sender, callHandle);
}

void TForm1::etLine1Busy(TetSharedControl*, int32_t) {
    RzStatusPane1->setText(QStringLiteral("Busy"));
}

void TForm1::etLine1CallBegin(TetSharedControl*, int32_t) {
    RzStatusPane1->setText(QStringLiteral("Begin call"));
}

void TForm1::etLine1CallEnd(TetSharedControl*, int32_t callHandle) {
    RzStatusPane1->setText(QStringLiteral("End call"));
    m_outgoingRows.forget(static_cast<uint32_t>(callHandle));
}

void TForm1::etLine1Connected(TetSharedControl* sender, int32_t callHandle) {
    RzStatusPane1->setText(QStringLiteral("Connected"));
    etLine1Outgoing(sender, callHandle);
}

void TForm1::etLine1Outgoing(TetSharedControl*, int32_t callHandle) {
    const auto handle = static_cast<uint32_t>(callHandle);
    const TetCallLog* record = etLine1->Call()->FindCall(TetCall::FindKind::ByHandle, handle);
    if (!record)
        return;
    if (const auto row =
            m_outgoingRows.rowFor(handle, record->Origin == LINECALLORIGIN_OUTBOUND,
                                  record->Party(1).Number, QDateTime::currentDateTime()))
        addLogRow(*row);
}

void TForm1::etLine1Disconnected(TetSharedControl*, int32_t) {
    RzStatusPane1->setText(QStringLiteral("Disconnected"));
}

void TForm1::etLine1Error(TetSharedControl*) {
    RzStatusPane1->setText(QStringLiteral("Error"));
}

void TForm1::etLine1Idle(TetSharedControl*, int32_t) {
    RzStatusPane1->setText(QStringLiteral("Idle"));
}

void TForm1::etLine1Ring(TetSharedControl*, uint32_t, uint32_t) {
    RzStatusPane1->setText(QStringLiteral("Ring..."));
}

void TForm1::etLine1LineState(TetSharedControl*, uint32_t State, uint32_t Param2, uint32_t Param3) {
    const auto text = [](uint32_t value) { return QString::number(static_cast<int32_t>(value)); };
    RzStatusPane1->setText(text(State) + QLatin1Char('-') + text(Param2) + QLatin1Char('-') +
                           text(Param3));
    if (!(State & LINEDEVSTATE_CONNECTED) || !Tapi.Connect)
        return;
    if (m_tapiDeviceDown && etLine1->Device()->Active()) {
        TapiLineOpened(true);
    } else if (m_tapiRetry->isActive()) {
        // The device is back: try at once rather than at the next attempt, but not from inside
        // the component's message handling.
        QTimer::singleShot(0, this, [this] {
            if (m_tapiRetry->isActive())
                RetryTapiDevice();
        });
    }
}

void TForm1::etLine1LineClosed(TetSharedControl*) {
    if (!Tapi.Connect || m_closing)
        return;
    ShowTapiTrouble(QStringLiteral("Lijn verbroken"), QString());
}
