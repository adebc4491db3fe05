#pragma once

// What makes the window a desk application: the program icon, a notification for every logged
// incoming call, the tray icon and its menu, minimising to the tray and the log-in start entry.
// It reads and writes its own keys of config.cfg's "Opties" section and acts on the window only
// through its public members and the objectNames of its controls.

#include "app/core/desktop_options.h"

#include <QObject>

class CallNotifier;
class CallTray;
class DesktopOptionsBox;
class TForm1;

class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    // Reads the options from config.cfg; form must hold its DesktopOptionsBox.
    explicit DesktopIntegration(TForm1& form);
    ~DesktopIntegration() override;

    DesktopIntegration(const DesktopIntegration&) = delete;
    DesktopIntegration& operator=(const DesktopIntegration&) = delete;

    CallNotifier* notifier() const { return m_notifier; }
    CallTray* tray() const { return m_tray; }
    DesktopOptions options() const;

    // Writes the four keys into path's "Opties" section.
    bool saveOptions(const QString& path, QString* error = nullptr) const;

    // Brings the window up on the Log tab.
    void showLog();
    // "Afsluiten": closes the window the normal way (all files written) and ends the program.
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOptions();
    void optionsEdited();
    void rowLogged(int row);
    void mirrorActiveSwitches();

    TForm1& m_form;
    DesktopOptionsBox* m_box;
    CallNotifier* m_notifier;
    CallTray* m_tray;
    bool m_autostartWritten = false;
};
