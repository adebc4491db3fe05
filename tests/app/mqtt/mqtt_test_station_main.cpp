// A station that only publishes: connects to the broker on 127.0.0.1:<port> as <station>,
// prints its status texts, and runs until it is killed. The last-will test kills it with
// SIGKILL, which no program can handle.

#include "app/mqtt/mqtt_bridge.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: mqtt_test_station <port> <station>\n";
        return 2;
    }
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = args.at(1).toInt();
    settings.station = args.at(2);
    MqttBridge bridge(settings);
    QObject::connect(&bridge, &MqttBridge::statusChanged,
                     [](const QString& text) { QTextStream(stdout) << text << Qt::endl; });
    bridge.start();
    return app.exec();
}
