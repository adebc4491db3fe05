/*
 * Puts the real QMessageBox and QFileDialog behind the dialog interface. Each public call builds
 * its dialog on the stack and hands it to run, which shows it modally and keeps it in m_open while
 * it is open. dismiss uses that list to reject whatever is open, and from then on run returns
 * Rejected without showing anything. A question then answers No, and a file dialog returns an
 * empty name.
 */
#include "app/window/dialog_service.h"

#include "app/core/ready_file.h"

#include <QFileDialog>
#include <QMessageBox>

int WidgetDialogService::run(QDialog& dialog) {
    // Once dismissed, nothing is shown. Rejected makes question answer false and the file dialogs
    // answer an empty name.
    if (m_dismissed)
        return QDialog::Rejected;
    // The dialog is listed before exec, so a dismiss call made during its event loop can reject
    // it. QPointer turns the entry null if the dialog is destroyed.
    m_open.append(&dialog);
    // A box that waits for the user during start-up is as ready as the program gets until it
    // is answered (no-op once announced).
    announceReadyWhenRunning();
    const int result = dialog.exec();
    m_open.removeAll(&dialog);
    // This is checked again after exec, so a dismiss that came while the dialog was open turns any
    // result into Rejected.
    return m_dismissed ? int(QDialog::Rejected) : result;
}

void WidgetDialogService::dismiss() {
    m_dismissed = true;
    for (const QPointer<QDialog>& dialog : std::as_const(m_open))
        if (dialog)
            dialog->reject();
}

bool WidgetDialogService::question(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default, so pressing Enter without choosing answers No.
    box.setDefaultButton(QMessageBox::No);
    // QMessageBox's exec returns the button pressed. Rejected, from a dismissed run, never equals
    // Yes.
    return run(box) == QMessageBox::Yes;
}

void WidgetDialogService::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    run(box);
}

void WidgetDialogService::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    run(box);
}

QString WidgetDialogService::getOpenFileName(QWidget* parent, const QString& title,
                                             const QString& dir, const QString& filter,
                                             const QString& defaultSuffix) {
    QFileDialog dialog(parent, title, dir, filter);
    dialog.setObjectName(QStringLiteral("RzOpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // An empty string covers Cancel, a dismissed service and an empty selection alike.
    if (run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString WidgetDialogService::getSaveFileName(QWidget* parent, const QString& title,
                                             const QString& dir, const QString& filter,
                                             const QString& defaultSuffix) {
    QFileDialog dialog(parent, title, dir, filter);
    dialog.setObjectName(QStringLiteral("RzSaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing phonebook is read, not overwritten: nothing to confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(defaultSuffix);
    if (run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
