/*
 * Builds the retained Home Assistant discovery message for the station's last-caller sensor. It
 * derives a node id from the station name, places the topic under that id, and writes a JSON
 * config that points at the station's call and status topics.
 */
#include "app/mqtt/discovery_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString DiscoveryConfig::nodeId(const MqttSettings& settings) {
    QString id = QStringLiteral("vorbel_");
    // Only ASCII letters, digits and "-" are kept, and anything else becomes "_", so station "Büro
    // 1" gives "vorbel_B_ro_1".
    for (QChar c : settings.station)
        id += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'-' ? c : QChar(u'_');
    return id;
}

QString DiscoveryConfig::topic(const MqttSettings& settings) {
    return DiscoveryPrefix + QStringLiteral("/sensor/") + nodeId(settings) +
           QStringLiteral("/last_caller/config");
}

QByteArray DiscoveryConfig::payload(const MqttSettings& settings) {
    const QString node = nodeId(settings);
    const QJsonObject device{{u"identifiers"_qs, QJsonArray{node}},
                             {u"name"_qs, u"VORBEL "_qs + settings.station},
                             {u"model"_qs, u"VORBEL"_qs}};
    // The sensor's state is the call's name, or its number when the name is empty. Its attributes
    // are read from the same call topic.
    const QJsonObject config{
        {u"name"_qs, u"last caller"_qs},
        {u"unique_id"_qs, node + QStringLiteral("_last_caller")},
        {u"object_id"_qs, node + QStringLiteral("_last_caller")},
        {u"state_topic"_qs, settings.callTopic()},
        {u"value_template"_qs,
         u"{{ value_json.name if value_json.name else value_json.number }}"_qs},
        {u"json_attributes_topic"_qs, settings.callTopic()},
        {u"availability_topic"_qs, settings.statusTopic()},
        {u"payload_available"_qs, u"online"_qs},
        {u"payload_not_available"_qs, u"offline"_qs},
        {u"icon"_qs, u"mdi:phone-incoming"_qs},
        {u"device"_qs, device}};
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}
