#pragma once

// The "Bureaublad" group on the "Opties" tab: notification and sound on a call, minimising to
// the tray and starting at log-in. It only shows and edits the options; DesktopIntegration acts
// on them.

#include "app/core/desktop_options.h"

#include <QGroupBox>

class QCheckBox;

class DesktopOptionsBox : public QGroupBox {
    Q_OBJECT
public:
    explicit DesktopOptionsBox(QWidget* parent = nullptr);

    void setOptions(const DesktopOptions& options);
    DesktopOptions options() const;

    QCheckBox* meldingBox() const { return m_melding; }
    QCheckBox* geluidBox() const { return m_geluid; }
    QCheckBox* systeemvakBox() const { return m_systeemvak; }
    QCheckBox* autostartBox() const { return m_autostart; }

Q_SIGNALS:
    // The user changed a box (not emitted by setOptions).
    void optionsEdited();

private:
    QCheckBox* m_melding;
    QCheckBox* m_geluid;
    QCheckBox* m_systeemvak;
    QCheckBox* m_autostart;
};
