#pragma once

// Home Assistant's MQTT discovery: a retained config message that makes a sensor "last caller"
// of the station appear there. Its state is the caller's name, or the number when there is no
// name; its attributes are the fields of the call message; it is unavailable while the
// station's status says "offline".

#include "app/mqtt/mqtt_settings.h"

#include <QByteArray>
#include <QString>

struct DiscoveryConfig {
    static inline const QString DiscoveryPrefix = QStringLiteral("homeassistant");

    // "homeassistant/sensor/<node>/last_caller/config"
    static QString topic(const MqttSettings& settings);
    static QByteArray payload(const MqttSettings& settings);
    // The station as a discovery node id: letters, digits, "_" and "-" only.
    static QString nodeId(const MqttSettings& settings);
};
