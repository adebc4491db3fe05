/*
 * Builds the update description address from the program file and parameters, and fills in its "$"
 * with a host taken from the build, the environment or the caller.
 */
#include "app/update/update_address.h"

#include "app/core/handig.h"

#include "vorbel_update_keys.h"

#include <QFileInfo>

QString updateAddressFor(const QString& programFile, const QStringList& args) {
    const QString base = QFileInfo(programFile).completeBaseName().toLower();
    const bool testVersion =
        (args.size() > 0 && args.at(0) == u"moi") || (args.size() > 1 && args.at(1) == u"moi");
    return QStringLiteral("http://$/updates/") + base +
           (testVersion ? QStringLiteral("/x") : QStringLiteral("/")) + base +
           QStringLiteral(".INF");
}

QString descriptionBaseOf(const QString& address) {
    const QString file = address.mid(address.lastIndexOf(u'/') + 1);
    // The ".INF" ending is matched case-sensitively; any other ending leaves the file name whole.
    return file.endsWith(QStringLiteral(".INF")) ? file.chopped(4) : file;
}

QString builtInUpdateHost() {
    return QStringLiteral(VORBEL_UPDATE_HOST);
}

QString updateHostOverride(const QString& fallback) {
    const QString host = qEnvironmentVariable("VORBEL_UPDATE_HOST").trimmed();
    return host.isEmpty() ? fallback : host;
}

QString resolveUpdateAddress(const QString& address, const QString& host) {
    if (host.contains(QStringLiteral("://"))) {
        QString root = host;
        while (root.endsWith(u'/'))
            root.chop(1);
        return ReplaceAll(address, QStringLiteral("http://$"), root);
    }
    return ReplaceAll(address, QStringLiteral("$"), host);
}
