#pragma once

// Where updates come from: the description address of a program file, and the update host
// that fills its "$".

#include <QString>
#include <QStringList>

// "http://$/updates/<base>/<base>.INF", base being the program file's name in lower case
// without its extension; with "x" before the second base when the first or second parameter
// is exactly "moi" (the test version of the description).
QString updateAddressFor(const QString& programFile, const QStringList& args);

// The base of the description file the address names ("vorbel" or "xvorbel").
QString descriptionBaseOf(const QString& address);

// The host built in (-DVORBEL_UPDATE_HOST), the first entry of the dialog's host list.
QString builtInUpdateHost();
// $VORBEL_UPDATE_HOST when set and not empty, otherwise fallback.
QString updateHostOverride(const QString& fallback);

// The address with "$" replaced by host ("host[:port]"). A host given with its scheme
// ("https://host:port") replaces the address's "http://$" as a whole.
QString resolveUpdateAddress(const QString& address, const QString& host);
