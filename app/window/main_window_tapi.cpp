// The TAPI source as the window shows it: the station's TAPI source runs the line component; the
// window shows its status in the right status pane and on the "Tapi" tab, and has the "Actief"
// box and the device link with the line selection dialog.

#include "app/window/main_window.h"

#include "app/window/line_selection_dialog.h"

#include "app/station/call_station.h"
#include "app/station/tapi_record.h"
#include "app/station/tapi_source.h"

#include "telephony/line/line.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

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

} // namespace

void TForm1::SetupTapiSource() {
    TapiSource* source = m_station->tapi();
    connect(source, &TapiSource::lineStatus, RzStatusPane1, &QLabel::setText);
    connect(source, &TapiSource::lineStatusTip, RzStatusPane1, &QLabel::setToolTip);
    connect(source, &TapiSource::troubleText, TapiStatusLabel, &QLabel::setText);
    connect(source, &TapiSource::deviceShown, Label9, &QLabel::setText);

    connect(RzCheckBox10, &QCheckBox::clicked, this, &TForm1::RzCheckBox10Click);
    Label9->installEventFilter(new LabelClickFilter(Label9, [this] { Label9Click(); }));
}

void TForm1::OpenTapiDevice() {
    m_station->tapi()->OpenTapiDevice();
}

void TForm1::RetryTapiDevice() {
    m_station->tapi()->RetryTapiDevice();
}

RetrySchedule* TForm1::tapiRetry() const {
    return m_station->tapi()->tapiRetry();
}

void TForm1::RzCheckBox10Click() {
    Tapi.Connect = RzCheckBox10->isChecked();
    OpenTapiDevice();
}

void TForm1::Label9Click() {
    // Owned by the window so it is centred over it and stays in front; freed in every case.
    TFormDlgLineSelection dialog(this);
    dialog.LineComponent = lineComponent();
    dialog.FillLines();
    const int result = m_lineSelectionRunner ? m_lineSelectionRunner(dialog) : dialog.exec();
    if (result == QDialog::Accepted)
        OpenTapiDevice();
}

void TForm1::setLineSelectionRunner(std::function<int(TFormDlgLineSelection&)> runner) {
    m_lineSelectionRunner = std::move(runner);
}

TetLine* TForm1::lineComponent() const {
    return m_station->tapi()->lineComponent();
}

// The component's events are the station's; these are the window's names for them.
void TForm1::etLine1Busy(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1Busy(Sender, CallHandle);
}

void TForm1::etLine1CallBegin(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1CallBegin(Sender, CallHandle);
}

void TForm1::etLine1CallEnd(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1CallEnd(Sender, CallHandle);
}

void TForm1::etLine1CallerID(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1CallerID(Sender, CallHandle);
}

void TForm1::etLine1Connected(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1Connected(Sender, CallHandle);
}

void TForm1::etLine1Disconnected(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1Disconnected(Sender, CallHandle);
}

void TForm1::etLine1Error(TetSharedControl* Sender) {
    m_station->tapi()->etLine1Error(Sender);
}

void TForm1::etLine1Idle(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1Idle(Sender, CallHandle);
}

void TForm1::etLine1LineState(TetSharedControl* Sender, uint32_t State, uint32_t Param2,
                              uint32_t Param3) {
    m_station->tapi()->etLine1LineState(Sender, State, Param2, Param3);
}

void TForm1::etLine1Offering(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1Offering(Sender, CallHandle);
}

void TForm1::etLine1Outgoing(TetSharedControl* Sender, int32_t CallHandle) {
    m_station->tapi()->etLine1Outgoing(Sender, CallHandle);
}

void TForm1::etLine1Ring(TetSharedControl* Sender, uint32_t Count, uint32_t RingMode) {
    m_station->tapi()->etLine1Ring(Sender, Count, RingMode);
}

void TForm1::etLine1LineClosed(TetSharedControl* Sender) {
    m_station->tapi()->etLine1LineClosed(Sender);
}
