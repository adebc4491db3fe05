#pragma once

// Shared by the call monitor provider tests: a fake router behind a telephony.conf of its own.

#include "fake_router.h"
#include "tapi_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace routertest {

// One fake router named in a fresh telephony.conf (USB modem autodetection off, so no modem of
// the machine joins in).
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<FakeRouter> router = std::make_unique<FakeRouter>();

    explicit Rig(const QByteArray& extra = {}) {
        if (!router->start())
            qFatal("%s", qPrintable(router->errorString()));
        writeConfig("[callmonitor.1]\nhost=127.0.0.1\nport=" + QByteArray::number(router->port()) +
                    "\n" + extra + "[autodetect]\nusb=0\n");
    }
    void writeConfig(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("telephony.conf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        qputenv("VORBEL_TELEPHONY_CONF", path.toLocal8Bit());
    }
};

} // namespace routertest
