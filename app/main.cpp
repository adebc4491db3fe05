// Program entry: one window, run until it closes, then destroy it so that it writes the
// settings, the call log and the phonebook. "--headless" runs the call station without one.

#include "app/core/data_folder.h"
#include "app/core/data_folder_lock.h"
#include "app/core/ready_file.h"
#include "app/platform/line_dialogs.h"
#include "app/platform/qt_log_printer.h"
#include "app/station/headless_program.h"
#include "app/station/termination_signals.h"
#include "app/update/pending_restart.h"
#include "app/window/dialog_service.h"
#include "app/window/main_window.h"
#include "telephony/diagnostics/log_printer.h"
#include "telephony/tapi/dialog_presenter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>

#include <cstdio>
#include <memory>

namespace {

// Cancels every dialog that is open, whoever opened it (the line selection dialog, the
// platform's line dialogs), so that nothing holds a program that is being ended.
void rejectOpenDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

} // namespace

int main(int argc, char* argv[]) {
    // Without a window: no display needed, the window toolkit is never started.
    if (HeadlessRequested(argc, argv))
        return RunHeadless(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VORBEL"));

    // SIGTERM and SIGINT end the program the normal way: closing, then destruction. Installed
    // first, so a signal during start-up waits for an event loop instead of killing the program.
    // A signal that comes while the window is being created (a start-up message box runs its
    // own event loop) ends the box and is acted on once the window exists.
    auto dialogs = std::make_shared<WidgetDialogService>();
    std::unique_ptr<TForm1> form;
    bool terminating = false;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [&form, &terminating, &dialogs] {
                         terminating = true;
                         dialogs->dismiss();
                         rejectOpenDialogs();
                         if (form)
                             form->close();
                         // Also ends a waiting poll; nothing while the event loop has not begun.
                         QCoreApplication::quit();
                     });

    // Two copies on one data folder would each save only their own calls.
    const QString folder = CommonDataFolder();
    DataFolderLock lock(folder);
    switch (lock.acquire()) {
    case DataFolderLock::Outcome::Locked:
        break;
    case DataFolderLock::Outcome::HeldByOther: {
        const QString text = QStringLiteral("VORBEL is already running for this folder:\n") +
                             QDir::toNativeSeparators(folder);
        std::fprintf(stderr, "VORBEL: %s (process %lld)\n",
                     qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))),
                     static_cast<long long>(lock.holder()));
        std::fflush(stderr);
        dialogs->information(nullptr, QStringLiteral("VORBEL"), text);
        return 1;
    }
    case DataFolderLock::Outcome::Unavailable:
        // A folder that cannot be written is reported when saving; the program still runs.
        qWarning("VORBEL: no lock file in %s", qUtf8Printable(folder));
        break;
    }

    // What the telephony layers ask of the window toolkit: printing a diagnostic log and the
    // line device and dialling location dialogs.
    InstallLogPrinter(std::make_unique<QtLogPrinter>());
    QtLineDialogPresenter dialogPresenter;
    tapi::setDialogPresenter(&dialogPresenter);

    form = std::make_unique<TForm1>(dialogs); // a start-up message box announces itself
    announceReadyWhenRunning();
    int result = 0;
    if (terminating) {
        // Ended during start-up: the event loop never runs, the files are written all the same.
        form->close();
    } else {
        form->show();
        result = QApplication::exec();
    }
    form.reset();
    // An installed update starts its new version once the files above are written.
    if (!launchPendingRestart())
        qWarning("VORBEL: the updated program could not be started");
    tapi::setDialogPresenter(nullptr);
    UninstallLogPrinter();
    return result;
}
