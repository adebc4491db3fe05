#include "app/window/app_icon.h"

QIcon vorbelIcon() {
    // The icons live in a static library: nothing else would pull their resource in.
    Q_INIT_RESOURCE(vorbel_icons);
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vorbel/icons/vorbel-%1.png").arg(size), QSize(size, size));
    return icon;
}
