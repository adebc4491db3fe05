// The "Opties" group on the options tab: the options kept in section "Opties" of config.cfg.

#include "app/window/main_window.h"

#include "app/core/data_folder.h"

#include "telephony/tapi/dialog_presenter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

namespace {
// This is the same helper as in the layout file. Each copy lives in its own anonymous namespace,
// so the two do not clash.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

// Only the Landcode and Trunkprefix fields act as soon as editing finishes, by applying the
// dialling plan. The other fields are read only when currentOptions is called.
QWidget* TForm1::buildOptionsGroup(QWidget* parent) {
    auto* group = named(new QGroupBox(QStringLiteral("Opties"), parent), "OptionsGroup");
    auto* form = new QFormLayout(group);
    OptOpnieuwProberen =
        named(new QCheckBox(QStringLiteral("Opnieuw proberen"), group), "OptOpnieuwProberen");
    OptNummersGelijk =
        named(new QCheckBox(QStringLiteral("Nummers gelijk maken"), group), "OptNummersGelijk");
    OptLijnNaam = named(new QCheckBox(QStringLiteral("Naam van de lijn"), group), "OptLijnNaam");
    OptLandcode = named(new QLineEdit(group), "OptLandcode");
    OptTrunkprefix = named(new QLineEdit(group), "OptTrunkprefix");
    OptTelefoonGebruiker = named(new QLineEdit(group), "OptTelefoonGebruiker");
    OptTelefoonWachtwoord = named(new QLineEdit(group), "OptTelefoonWachtwoord");
    OptTelefoonWachtwoord->setEchoMode(QLineEdit::Password);
    form->addRow(OptOpnieuwProberen);
    form->addRow(OptNummersGelijk);
    form->addRow(QStringLiteral("Landcode:"), OptLandcode);
    form->addRow(QStringLiteral("Trunkprefix:"), OptTrunkprefix);
    form->addRow(OptLijnNaam);
    form->addRow(QStringLiteral("Gebruiker telefoon:"), OptTelefoonGebruiker);
    form->addRow(QStringLiteral("Wachtwoord telefoon:"), OptTelefoonWachtwoord);
    connect(OptLandcode, &QLineEdit::editingFinished, this, &TForm1::applyDiallingPlan);
    connect(OptTrunkprefix, &QLineEdit::editingFinished, this, &TForm1::applyDiallingPlan);
    return group;
}

// Starts from the current telephony location and replaces only the country code and the
// long-distance prefix. The location is written back only when it differs. A landcode that does
// not parse as an unsigned number gives country code 0.
void TForm1::applyDiallingPlan() {
    // The telephony layer dials from the same country as the logged numbers are placed in.
    const Options options = currentOptions();
    tapi::DialingLocation location = tapi::currentLocation();
    location.countryCode = options.landcode.toUInt();
    location.longDistancePrefix = options.trunkprefix;
    if (!(location == tapi::currentLocation()))
        tapi::setCurrentLocation(location);
}

// Starts from a default-constructed Options. A Landcode that cleans to nothing keeps the default.
// For Trunkprefix, a blank field clears the prefix, but text that cleans to nothing keeps the
// default.
Options TForm1::currentOptions() const {
    Options options;
    options.opnieuwproberen = OptOpnieuwProberen->isChecked();
    options.nummersgelijk = OptNummersGelijk->isChecked();
    options.lijnnaam = OptLijnNaam->isChecked();
    // A field that holds no code keeps the default.
    const QString code = NumberForms::cleanCountryCode(OptLandcode->text());
    if (!code.isEmpty())
        options.landcode = code;
    const QString prefix = NumberForms::cleanTrunkPrefix(OptTrunkprefix->text());
    if (!prefix.isEmpty() || OptTrunkprefix->text().trimmed().isEmpty())
        options.trunkprefix = prefix;
    options.telefoongebruiker = OptTelefoonGebruiker->text();
    options.telefoonwachtwoord = OptTelefoonWachtwoord->text();
    return options;
}

// A failed read only logs a warning. The fields then show whatever options holds after the failed
// load.
void TForm1::LoadOptions() {
    Options options;
    QString error;
    if (!options.load(settingsFilePath(), &error))
        qWarning("VORBEL: options not read: %s", qUtf8Printable(error));
    showOptions(options);
}

// setText does not emit editingFinished, so applyDiallingPlan is called here to carry the loaded
// code and prefix to the telephony layer.
void TForm1::showOptions(const Options& options) {
    OptOpnieuwProberen->setChecked(options.opnieuwproberen);
    OptNummersGelijk->setChecked(options.nummersgelijk);
    OptLijnNaam->setChecked(options.lijnnaam);
    OptLandcode->setText(options.landcode);
    OptTrunkprefix->setText(options.trunkprefix);
    OptTelefoonGebruiker->setText(options.telefoongebruiker);
    OptTelefoonWachtwoord->setText(options.telefoonwachtwoord);
    applyDiallingPlan();
}

// Saves the fields' current, cleaned values to the same settings file that LoadOptions reads.
bool TForm1::SaveOptions(QString* error) {
    return currentOptions().save(settingsFilePath(), error);
}
