// MQTT in the window: the "MQTT" group on the options tab, the bridge it configures, the
// window's own calls published, the calls of other stations added to the log, the bridge's
// status in its own pane of the status bar.

#include "app/window/main_window.h"

#include "app/core/data_folder.h"
#include "app/mqtt/mqtt_bridge.h"
#include "app/window/mqtt_options_box.h"

#include <QLabel>

void TForm1::startMqtt() {
    MqttSettings settings;
    QString error;
    if (!settings.load(settingsFilePath(), &error))
        qWarning("VORBEL: MQTT settings not read: %s", qUtf8Printable(error));
    m_mqttBox->setSettings(settings);
    connect(m_mqttBox, &MqttOptionsBox::settingsEdited, this,
            [this] { applyMqttSettings(m_mqttBox->settings()); });
    applyMqttSettings(settings);
}

void TForm1::applyMqttSettings(const MqttSettings& settings) {
    if (m_mqtt && m_mqtt->settings() == settings)
        return;
    if (m_mqtt)
        m_mqtt->finish();
    m_mqtt.reset();
    MqttStatusPane->clear();
    MqttStatusPane->setVisible(settings.enabled());
    if (!settings.enabled())
        return;
    m_mqtt = std::make_unique<MqttBridge>(settings);
    connect(m_mqtt.get(), &MqttBridge::statusChanged, MqttStatusPane, &QLabel::setText);
    // Another station's call: a row like our own (the window comes forward), not published.
    connect(m_mqtt.get(), &MqttBridge::callReceived, this,
            [this](const LogRow& row) { addLogRow(row); });
    m_mqtt->start();
}

void TForm1::publishLoggedCall(const LogRow& row, const QString& source) {
    if (m_mqtt)
        m_mqtt->publishCall(row, source);
}

bool TForm1::SaveMqttSettings(QString* error) {
    return m_mqttBox->settings().save(settingsFilePath(), error);
}
