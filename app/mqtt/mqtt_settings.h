#pragma once

// The MQTT settings: section "MQTT" of config.cfg, after "Settings". An empty host switches MQTT
// off. A file without the section reads as the defaults, and the section is written only when
// it was there already or a value differs from its default, so an older config.cfg stays as it
// was.

#include <QString>

struct MqttSettings {
    QString host; // empty: MQTT off
    int port = 1883;
    QString user;
    QString password;
    bool tls = false;
    QString cafile; // empty with tls: the system's certificate authorities
    QString prefix = QStringLiteral("vorbel");
    QString station = defaultStation();
    bool publish = true;
    bool receive = false;
    bool discovery = false;

    static inline const QString SectionName = QStringLiteral("MQTT");

    bool operator==(const MqttSettings&) const = default;

    bool enabled() const { return !host.isEmpty(); }

    // The machine's host name, or "vorbel" when it has none.
    static QString defaultStation();
    // A station name usable as one topic level: no "/", "+", "#" or control characters.
    static QString cleanStation(const QString& station);
    // A topic prefix without wildcards, empty levels or slashes at its ends.
    static QString cleanPrefix(const QString& prefix);

    QString callTopic() const {
        return prefix + QLatin1Char('/') + station + QStringLiteral("/call");
    }
    QString statusTopic() const {
        return prefix + QLatin1Char('/') + station + QStringLiteral("/status");
    }
    // The calls of every station.
    QString receiveFilter() const { return prefix + QStringLiteral("/+/call"); }

    // Reads the section; missing or unusable values give the defaults. False only when the
    // file exists but cannot be read.
    bool load(const QString& path, QString* error = nullptr);
    // Writes the section, keeping everything else in the file (see above for when). The file
    // becomes readable by its owner only once it holds a password.
    bool save(const QString& path, QString* error = nullptr) const;
};
