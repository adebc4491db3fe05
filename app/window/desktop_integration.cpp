/*
 * Connects the desktop features to the main window. The constructor loads the desktop options into
 * the window's DesktopOptionsBox, applies them to the notifier, and connects logged rows, notifier
 * signals and tray actions. Edited options are applied again and create or remove the autostart
 * entry, resetting the checkbox when that fails. The tray's two Actief actions mirror window
 * checkboxes found by objectName, and an event filter hides the minimised window when the tray
 * option is on.
 */
#include "app/window/desktop_integration.h"

#include "app/core/autostart_entry.h"
#include "app/core/call_log_model.h"
#include "app/core/data_folder.h"
#include "app/window/app_icon.h"
#include "app/window/call_notifier.h"
#include "app/window/call_tray.h"
#include "app/window/desktop_options_box.h"
#include "app/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

DesktopIntegration::DesktopIntegration(TForm1& form)
    : QObject(&form), m_form(form), m_box(form.findChild<DesktopOptionsBox*>()),
      m_notifier(new CallNotifier(form.logModel(), this)), m_tray(nullptr) {
    // Q_ASSERT only checks in debug builds; m_box is dereferenced below regardless.
    Q_ASSERT(m_box);
    // Every window of the program, dialogs included, takes the application's icon.
    QApplication::setWindowIcon(vorbelIcon());
    m_form.setWindowIcon(QApplication::windowIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("vorbel"));
    // The tray is created after the application icon is set, so it shows the same icon.
    m_tray = new CallTray(QApplication::windowIcon(), this);

    DesktopOptions options;
    QString error;
    // A read failure is only logged; the box then gets whatever options holds at that point.
    if (!options.load(settingsFilePath(), &error))
        qWarning("VORBEL: desktop options not read: %s", qUtf8Printable(error));
    m_box->setOptions(options);
    // applyOptions reads back from the box, so the box is the single source of the current
    // settings.
    applyOptions();
    connect(m_box, &DesktopOptionsBox::optionsEdited, this, &DesktopIntegration::optionsEdited);

    connect(&m_form, &TForm1::logRowAdded, this, &DesktopIntegration::rowLogged);
    connect(m_notifier, &CallNotifier::showRequested, this, &DesktopIntegration::showLog);
    connect(m_notifier, &CallNotifier::fallbackRequested, m_tray, &CallTray::showMessage);
    connect(m_tray, &CallTray::activated, this, &DesktopIntegration::showLog);
    connect(m_tray->showAction(), &QAction::triggered, this, &DesktopIntegration::showLog);
    connect(m_tray->quitAction(), &QAction::triggered, this, &DesktopIntegration::quit);
    mirrorActiveSwitches();
    m_form.installEventFilter(this);
}

DesktopIntegration::~DesktopIntegration() {
    m_form.removeEventFilter(this);
}

DesktopOptions DesktopIntegration::options() const {
    return m_box->options();
}

bool DesktopIntegration::saveOptions(const QString& path, QString* error) const {
    return m_box->options().save(path, error);
}

void DesktopIntegration::applyOptions() {
    const DesktopOptions options = m_box->options();
    m_notifier->setEnabled(options.melding);
    m_notifier->setSoundEnabled(options.geluid);
}

void DesktopIntegration::optionsEdited() {
    applyOptions();
    const bool wanted = m_box->autostartBox()->isChecked();
    // Nothing is written when the entry already matches the box, as when one of the other
    // checkboxes was clicked.
    if (wanted == AutostartEntry::exists())
        return;
    QString error;
    const bool done = wanted
                          ? AutostartEntry::enable(QCoreApplication::applicationFilePath(), &error)
                          : AutostartEntry::disable(&error);
    if (!done) {
        // The box is put back to the state the entry actually has, and the reason stays in the
        // status bar for 10 seconds.
        m_box->autostartBox()->setChecked(!wanted);
        const QString text = QStringLiteral("Starten bij aanmelden niet gewijzigd (%1): %2")
                                 .arg(AutostartEntry::path(), error);
        qWarning("VORBEL: %s", qUtf8Printable(text));
        m_form.statusBar()->showMessage(text, 10000);
    }
}

void DesktopIntegration::rowLogged(int row) {
    const CallLogModel* log = m_form.logModel();
    // Only incoming calls update the tooltip, using the number when the row has no name.
    if (log->cell(row, CallLogModel::ColDirection) == QStringLiteral("IN")) {
        const QString name = log->cell(row, CallLogModel::ColName);
        m_tray->setLastCaller(name.isEmpty() ? log->cell(row, CallLogModel::ColNumber) : name,
                              log->cell(row, CallLogModel::ColTime));
    }
    // Every row goes to the notifier, which does its own filtering on direction and on whether it
    // is enabled.
    m_notifier->rowLogged(row);
}

void DesktopIntegration::showLog() {
    // If either control is missing, the window is still brought up on its current tab.
    if (auto* tabs = m_form.findChild<QTabWidget*>(QStringLiteral("RzPageControl1")))
        if (QWidget* log = m_form.findChild<QWidget*>(QStringLiteral("TabSheet1")))
            tabs->setCurrentWidget(log);
    m_form.bringToFront();
}

void DesktopIntegration::quit() {
    // A refused close leaves the program running.
    if (m_form.close())
        QCoreApplication::quit(); // the window may be hidden in the tray: no last window closes
}

void DesktopIntegration::mirrorActiveSwitches() {
    const std::pair<QAction*, const char*> pairs[] = {{m_tray->xmlActiveAction(), "RzCheckBox1"},
                                                      {m_tray->tapiActiveAction(), "RzCheckBox10"}};
    for (const auto& [action, name] : pairs) {
        auto* box = m_form.findChild<QCheckBox*>(QLatin1String(name));
        // A missing checkbox leaves its tray action disabled rather than unconnected.
        if (!box) {
            action->setEnabled(false);
            continue;
        }
        action->setChecked(box->isChecked());
        // Box to action keeps the menu's tick in step with the window, including changes the
        // window makes itself.
        connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
        // A click on the box, so the window reacts exactly as to the user's own click.
        connect(action, &QAction::triggered, box, [box](bool checked) {
            // Example: the box is unchecked and the user ticks the action, so checked is true;
            // click() then checks the box, and toggled sets the action, which is already checked.
            // When the two already match, nothing is clicked.
            if (box->isChecked() != checked)
                box->click();
        });
    }
}

bool DesktopIntegration::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_form && event->type() == QEvent::WindowStateChange && m_form.isMinimized() &&
        m_box->systeemvakBox()->isChecked() && m_tray->isShown())
        QTimer::singleShot(0, &m_form, [this] {
            if (m_form.isMinimized())
                m_form.hide();
        });
    return QObject::eventFilter(watched, event);
}
