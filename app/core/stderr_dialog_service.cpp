/*
 * Implements DialogService without a window. Every call becomes one standard error line built by
 * line(); questions answer false, and both file pickers return an empty name.
 */
#include "app/core/stderr_dialog_service.h"

#include <QRegularExpression>

#include <cstdio>

QString StderrDialogService::line(const QString& title, const QString& text) {
    // Each run of CR and LF becomes one blank before trimming. Example: title Open with text
    // "a\r\n\r\nb\n" gives "VORBEL: Open: a b".
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    return QStringLiteral("VORBEL: ") + title + QStringLiteral(": ") +
           QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

void StderrDialogService::write(const QString& title, const QString& text) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(line(title, text)));
    // Flushed at once, so each message reaches the stream before any later output.
    std::fflush(stderr);
}

bool StderrDialogService::question(QWidget*, const QString& title, const QString& text) {
    // The note puts the answer given into the line itself.
    write(title, text + QStringLiteral(" (answered No)"));
    return false;
}

void StderrDialogService::information(QWidget*, const QString& title, const QString& text) {
    write(title, text);
}

void StderrDialogService::error(QWidget*, const QString& title, const QString& text) {
    write(title, text);
}

QString StderrDialogService::getOpenFileName(QWidget*, const QString& title, const QString&,
                                             const QString&, const QString&) {
    write(title, QStringLiteral("no file chosen without a window"));
    return {};
}

QString StderrDialogService::getSaveFileName(QWidget* parent, const QString& title,
                                             const QString& dir, const QString& filter,
                                             const QString& defaultSuffix) {
    // The save picker shares the open picker's message and its empty result.
    return getOpenFileName(parent, title, dir, filter, defaultSuffix);
}
