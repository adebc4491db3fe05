#pragma once

// A log or phonebook file that exists but cannot be read would be overwritten by the next save,
// losing whatever it held. Before that can happen the window moves it aside under a name that
// says why, so the user can still recover it.

#include <QDateTime>
#include <QString>

// Renames the file at path to "<path>.unreadable-<yyyyMMdd-hhmmss>" (a counter is added when
// that name is taken). Only a regular file with contents is moved: an empty file is read as an
// empty log or phonebook, and a folder, device, pipe or socket is not the program's to move (no
// save replaces it either). Returns the new name, or an empty text when nothing was moved.
QString setAsideUnreadableFile(const QString& path,
                               const QDateTime& when = QDateTime::currentDateTime());
