#pragma once

// The window's dialogs: the real message boxes and file dialogs behind the program's dialog
// interface.

#include "app/core/dialog_service.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

// The real dialogs: QMessageBox and QFileDialog.
class WidgetDialogService final : public DialogService {
public:
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    QString getOpenFileName(QWidget* parent, const QString& title, const QString& dir,
                            const QString& filter, const QString& defaultSuffix) override;
    QString getSaveFileName(QWidget* parent, const QString& title, const QString& dir,
                            const QString& filter, const QString& defaultSuffix) override;

    // For a program that is being ended: the dialog that is open is cancelled (a question
    // answers No, a file dialog no file), and every later one answers so at once, unseen.
    void dismiss();
    bool dismissed() const { return m_dismissed; }

private:
    // Runs the dialog unless dismissed; answers its result, Rejected when dismissed.
    int run(QDialog& dialog);

    bool m_dismissed = false;
    QList<QPointer<QDialog>> m_open;
};
