#pragma once

// The "MQTT" group on the "Opties" tab: the keys of config.cfg's [MQTT] section. It only shows
// and edits them; a change (a field left, a box clicked) is told with settingsEdited, and the
// window applies it.

#include "app/mqtt/mqtt_settings.h"

#include <QGroupBox>

class QCheckBox;
class QLineEdit;
class QSpinBox;

class MqttOptionsBox : public QGroupBox {
    Q_OBJECT
public:
    explicit MqttOptionsBox(QWidget* parent = nullptr);

    void setSettings(const MqttSettings& settings);
    // What the fields say, cleaned as config.cfg would read it (a station or prefix that would
    // break a topic, an empty station or prefix: the defaults).
    MqttSettings settings() const;

Q_SIGNALS:
    // The user changed something (not emitted by setSettings).
    void settingsEdited();

private:
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_tls;
    QLineEdit* m_cafile;
    QLineEdit* m_prefix;
    QLineEdit* m_station;
    QCheckBox* m_publish;
    QCheckBox* m_receive;
    QCheckBox* m_discovery;
    MqttSettings m_shown; // what setSettings put in
};
