// MQTT in the window: the "MQTT" group on the options tab configures the station's MQTT link
// (own calls published, other stations' calls added to the log); its status has a pane of its
// own in the status bar.

#include "app/window/main_window.h"

#include "app/mqtt/mqtt_bridge.h"
#include "app/station/call_station.h"
#include "app/station/station_mqtt.h"
#include "app/window/mqtt_options_box.h"

#include <QLabel>

void TForm1::startMqtt() {
    m_stationMqtt = std::make_unique<StationMqtt>(*m_station);
    connect(m_stationMqtt.get(), &StationMqtt::statusChanged, MqttStatusPane, &QLabel::setText);
    connect(m_stationMqtt.get(), &StationMqtt::enabledChanged, MqttStatusPane, &QLabel::setVisible);
    m_stationMqtt->start();
    m_mqttBox->setSettings(m_stationMqtt->settings());
    connect(m_mqttBox, &MqttOptionsBox::settingsEdited, this,
            [this] { m_stationMqtt->apply(m_mqttBox->settings()); });
}

MqttBridge* TForm1::mqtt() const {
    return m_stationMqtt ? m_stationMqtt->bridge() : nullptr;
}

bool TForm1::SaveMqttSettings(QString* error) {
    return m_mqttBox->settings().save(m_station->settingsFile(), error);
}
