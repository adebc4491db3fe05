/*
 * A group box of four checkboxes that shows and returns a DesktopOptions value, with setOptions
 * and options converting in each direction. Only a click by the user emits optionsEdited, so
 * loading options through setOptions raises no edit.
 */
#include "app/window/desktop_options_box.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

QCheckBox* addBox(QVBoxLayout* layout, const QString& caption, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    layout->addWidget(box);
    return box;
}

} // namespace

DesktopOptionsBox::DesktopOptionsBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Bureaublad"), parent) {
    setObjectName(QStringLiteral("DesktopOptionsBox"));
    auto* layout = new QVBoxLayout(this);
    m_melding = addBox(layout, QStringLiteral("Melding bij oproep"), "MeldingCheckBox", this);
    m_geluid = addBox(layout, QStringLiteral("Geluid"), "GeluidCheckBox", this);
    m_systeemvak =
        addBox(layout, QStringLiteral("Minimaliseren naar systeemvak"), "SysteemvakCheckBox", this);
    m_autostart =
        addBox(layout, QStringLiteral("Starten bij aanmelden"), "AutostartCheckBox", this);
    // The default options show until the owner calls setOptions.
    setOptions(DesktopOptions{});
    for (QCheckBox* box : {m_melding, m_geluid, m_systeemvak, m_autostart})
        connect(box, &QCheckBox::clicked, this, &DesktopOptionsBox::optionsEdited);
    // Sound can only be changed while notifications are on.
    connect(m_melding, &QCheckBox::toggled, m_geluid, &QCheckBox::setEnabled);
}

void DesktopOptionsBox::setOptions(const DesktopOptions& options) {
    m_melding->setChecked(options.melding);
    m_geluid->setChecked(options.geluid);
    // Set explicitly because setChecked with an unchanged value emits no toggled to update it.
    m_geluid->setEnabled(options.melding);
    m_systeemvak->setChecked(options.systeemvak);
    m_autostart->setChecked(options.autostart);
}

DesktopOptions DesktopOptionsBox::options() const {
    DesktopOptions options;
    options.melding = m_melding->isChecked();
    // geluid is returned as it is ticked even while the box is disabled.
    options.geluid = m_geluid->isChecked();
    options.systeemvak = m_systeemvak->isChecked();
    options.autostart = m_autostart->isChecked();
    return options;
}
