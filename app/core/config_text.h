#pragma once

// Texts typed by the user (logins, passwords, paths) kept in config.cfg exactly as typed. The
// file is Windows-1252 and its reader strips blanks and one pair of quotes around a value; a
// text that would lose something either way is written so that it reads back as it was.

#include <QString>

// The value to write for text: as it is when that reads back unchanged, inside quotes when
// blanks or quotes around it would be stripped, and as "utf8:" with its UTF-8 in base64 when
// the code page cannot hold it (or it begins with "utf8:" itself).
QString storedConfigText(const QString& text);

// The text a value written by storedConfigText stands for; any other value as it is.
QString readConfigText(const QString& value);
