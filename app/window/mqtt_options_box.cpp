/*
 * Builds the MQTT group's form and moves settings between it and an MqttSettings value.
 * setSettings fills every field and records what it wrote in m_shown; settings() reads the fields
 * back, trims host and CA file, and replaces an empty cleaned prefix or station with a default.
 * Edits reach the window only through settingsEdited. A text field signals when it was modified
 * and then loses focus or gets Return. The port signals when its value differs from m_shown.port.
 * The check boxes signal on click.
 */
#include "app/window/mqtt_options_box.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Sets the object name and hands the same widget back, so each field is created, named and stored
// in one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

MqttOptionsBox::MqttOptionsBox(QWidget* parent) : QGroupBox(QStringLiteral("MQTT"), parent) {
    setObjectName(QStringLiteral("MqttOptionsBox"));
    auto* form = new QFormLayout(this);
    m_host = named(new QLineEdit(this), "MqttHostEdit");
    m_host->setPlaceholderText(QStringLiteral("leeg: MQTT uit"));
    m_port = named(new QSpinBox(this), "MqttPortSpin");
    // Port 0 is outside the range; setValue in setSettings clamps any stored port outside 1–65535
    // to the nearest end.
    m_port->setRange(1, 65535);
    m_user = named(new QLineEdit(this), "MqttUserEdit");
    m_password = named(new QLineEdit(this), "MqttPasswordEdit");
    m_password->setEchoMode(QLineEdit::Password);
    m_tls = named(new QCheckBox(QStringLiteral("TLS"), this), "MqttTlsCheckBox");
    m_cafile = named(new QLineEdit(this), "MqttCafileEdit");
    m_prefix = named(new QLineEdit(this), "MqttPrefixEdit");
    m_station = named(new QLineEdit(this), "MqttStationEdit");
    m_publish =
        named(new QCheckBox(QStringLiteral("Oproepen publiceren"), this), "MqttPublishCheckBox");
    m_receive = named(new QCheckBox(QStringLiteral("Oproepen van andere stations ontvangen"), this),
                      "MqttReceiveCheckBox");
    m_discovery = named(new QCheckBox(QStringLiteral("Home Assistant discovery"), this),
                        "MqttDiscoveryCheckBox");
    form->addRow(QStringLiteral("Server:"), m_host);
    form->addRow(QStringLiteral("Poort:"), m_port);
    form->addRow(QStringLiteral("Gebruiker:"), m_user);
    form->addRow(QStringLiteral("Wachtwoord:"), m_password);
    form->addRow(QString(), m_tls);
    form->addRow(QStringLiteral("CA-bestand:"), m_cafile);
    form->addRow(QStringLiteral("Prefix:"), m_prefix);
    form->addRow(QStringLiteral("Station:"), m_station);
    form->addRow(QString(), m_publish);
    form->addRow(QString(), m_receive);
    form->addRow(QString(), m_discovery);
    // Starts from a default MqttSettings, so m_shown and every field hold known values before the
    // edit signals below are connected.
    setSettings(MqttSettings{});

    for (QLineEdit* edit : {m_host, m_user, m_password, m_cafile, m_prefix, m_station})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // isModified is set by typing, not by setText, and is cleared here; leaving the same
            // field again without a new edit emits nothing, although editingFinished fires on
            // every focus loss.
            if (edit->isModified()) {
                edit->setModified(false);
                Q_EMIT settingsEdited();
            }
        });
    connect(m_port, &QSpinBox::editingFinished, this, [this] {
        // The port is compared with the value setSettings wrote, not with the previous edit. If
        // m_shown.port is 1883, editing to 1884 emits; editing back to 1883 emits nothing.
        if (m_port->value() != m_shown.port)
            Q_EMIT settingsEdited();
    });
    // clicked comes from user action or click(), never from setChecked, so setSettings does not
    // set these off.
    for (QCheckBox* box : {m_tls, m_publish, m_receive, m_discovery})
        connect(box, &QCheckBox::clicked, this, &MqttOptionsBox::settingsEdited);
}

void MqttOptionsBox::setSettings(const MqttSettings& settings) {
    m_shown = settings;
    m_host->setText(settings.host);
    m_port->setValue(settings.port);
    m_user->setText(settings.user);
    m_password->setText(settings.password);
    m_tls->setChecked(settings.tls);
    m_cafile->setText(settings.cafile);
    m_prefix->setText(settings.prefix);
    m_station->setText(settings.station);
    m_publish->setChecked(settings.publish);
    m_receive->setChecked(settings.receive);
    m_discovery->setChecked(settings.discovery);
}

MqttSettings MqttOptionsBox::settings() const {
    MqttSettings s;
    // Host and CA file are trimmed; user and password are kept exactly as typed, surrounding
    // spaces included.
    s.host = m_host->text().trimmed();
    s.port = m_port->value();
    s.user = m_user->text();
    s.password = m_password->text();
    s.tls = m_tls->isChecked();
    s.cafile = m_cafile->text().trimmed();
    const QString prefix = MqttSettings::cleanPrefix(m_prefix->text());
    // A prefix that cleanPrefix reduces to empty falls back to the prefix of a default-constructed
    // MqttSettings.
    s.prefix = prefix.isEmpty() ? MqttSettings{}.prefix : prefix;
    const QString station = MqttSettings::cleanStation(m_station->text());
    // The station has its own fallback, MqttSettings::defaultStation(), rather than the struct's
    // member default.
    s.station = station.isEmpty() ? MqttSettings::defaultStation() : station;
    s.publish = m_publish->isChecked();
    s.receive = m_receive->isChecked();
    s.discovery = m_discovery->isChecked();
    return s;
}
