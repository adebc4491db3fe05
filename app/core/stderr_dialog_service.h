#pragma once

// The dialogs of a program without a window: every message is written to standard error as
// one line, and every question gets the answer its box would offer first (No, no file).

#include "app/core/dialog_service.h"

#include <QStringList>

class StderrDialogService final : public DialogService {
public:
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    QString getOpenFileName(QWidget* parent, const QString& title, const QString& dir,
                            const QString& filter, const QString& defaultSuffix) override;
    QString getSaveFileName(QWidget* parent, const QString& title, const QString& dir,
                            const QString& filter, const QString& defaultSuffix) override;

    // "VORBEL: <title>: <text>" with the text's line breaks as blanks.
    static QString line(const QString& title, const QString& text);

private:
    static void write(const QString& title, const QString& text);
};
