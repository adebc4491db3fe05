// The window's saved position and size and the other integer settings, through the real
// window: small sizes taken as they were saved and written back unchanged unless the user
// moved or resized the window, and values near the integer limits written back as used.

#include "window_fixture.h"

#include "app/core/settings.h"

#include <QComboBox>
#include <QSpinBox>

class TestMainWindowGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savedSizeIsKept_data();
    void savedSizeIsKept();
    void moveAndResizeByTheUserAreSaved();
    void integerKeysWrittenBackAsUsed_data();
    void integerKeysWrittenBackAsUsed();
};

namespace {
// The value of key in the config.cfg that the window wrote.
QByteArray savedValue(const WindowFixture& f, const QByteArray& key) {
    // The file is read anew on each call, so the value reflects the last destroy(). Lines are
    // split on '\n' only, and any '\r' left at a line's end is dropped by trimmed().
    const QByteArray bytes = WindowFixture::readFile(f.dataPath(QStringLiteral("config.cfg")));
    for (const QByteArray& line : bytes.split('\n')) {
        // Matching "key=" at the line start keeps "postop" from matching a longer key. If a key
        // repeats, the first line wins.
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1).trimmed();
    }
    // An absent key gives an empty array, which fails against every expected value in these tests.
    return {};
}
} // namespace

// The rows run from the designed size down to sizes far below what the layout asks, so any minimum
// the layout imposed would show up as a changed size.
void TestMainWindowGeometry::savedSizeIsKept_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("designed") << QSize(611, 433);
    QTest::newRow("just below what the layout asks") << QSize(273, 353);
    QTest::newRow("small") << QSize(200, 150);
    QTest::newRow("tiny") << QSize(40, 30);
}

void TestMainWindowGeometry::savedSizeIsKept() {
    QFETCH(QSize, size);
    WindowFixture f;
    // Settings lines end in "\r\n". For the "small" row this seeds posleft=25, postop=35,
    // poswidth=200 and posheight=150.
    f.writeSettings("posleft=25\r\npostop=35\r\nposwidth=" + QByteArray::number(size.width()) +
                    "\r\nposheight=" + QByteArray::number(size.height()) + "\r\n");
    TForm1* form = f.createShown();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->size(), size);
    // Destroying the window is what writes config.cfg; each savedValue call after it reads that
    // file.
    f.destroy();
    QCOMPARE(savedValue(f, "poswidth"), QByteArray::number(size.width()));
    QCOMPARE(savedValue(f, "posheight"), QByteArray::number(size.height()));
    // Nothing moved the window, so left and top come back exactly as seeded, like the size.
    QCOMPARE(savedValue(f, "posleft"), QByteArray("25"));
    QCOMPARE(savedValue(f, "postop"), QByteArray("35"));
}

void TestMainWindowGeometry::moveAndResizeByTheUserAreSaved() {
    WindowFixture f;
    f.writeSettings("posleft=25\r\npostop=35\r\nposwidth=200\r\nposheight=150\r\n");
    TForm1* form = f.createShown();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The window is resized and moved after showing, so the saved values must be 520x410 at 60,70,
    // not the seeded 200x150 at 25,35.
    form->resize(520, 410);
    form->move(60, 70);
    // QTRY_COMPARE spins the event loop until the resize takes effect, or fails on timeout.
    QTRY_COMPARE(form->size(), QSize(520, 410));
    f.destroy();
    QCOMPARE(savedValue(f, "poswidth"), QByteArray("520"));
    QCOMPARE(savedValue(f, "posheight"), QByteArray("410"));
    QCOMPARE(savedValue(f, "posleft"), QByteArray("60"));
    QCOMPARE(savedValue(f, "postop"), QByteArray("70"));
}

void TestMainWindowGeometry::integerKeysWrittenBackAsUsed_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("saved");
    const QByteArray max = "2147483647";
    const QByteArray min = "-2147483648";
    const QByteArray tooBig = "2147483648"; // no 32-bit integer: the default
    // Positions and sizes are capped at 32767. The floor depends on the key: -32768 for postop, 1
    // for poswidth and posheight.
    QTest::newRow("postop max") << QByteArray("postop") << max << QByteArray("32767");
    QTest::newRow("postop min") << QByteArray("postop") << min << QByteArray("-32768");
    QTest::newRow("posleft max") << QByteArray("posleft") << max << QByteArray("32767");
    // Unlike max, which gives 32767, a value past the int range leaves posleft at 10.
    QTest::newRow("posleft past") << QByteArray("posleft") << tooBig << QByteArray("10");
    QTest::newRow("poswidth max") << QByteArray("poswidth") << max << QByteArray("32767");
    QTest::newRow("poswidth min") << QByteArray("poswidth") << min << QByteArray("1");
    QTest::newRow("posheight max") << QByteArray("posheight") << max << QByteArray("32767");
    // Zero is raised to 1 just as the minimum is.
    QTest::newRow("posheight zero")
        << QByteArray("posheight") << QByteArray("0") << QByteArray("1");
    // INTERVAL is held to 1..100, the values RzSpinEdit1 shows in the test below.
    QTest::newRow("INTERVAL max") << QByteArray("INTERVAL") << max << QByteArray("100");
    QTest::newRow("INTERVAL min") << QByteArray("INTERVAL") << min << QByteArray("1");
    // Outside the list: no selection, and written back as such.
    QTest::newRow("TypeTel max") << QByteArray("TypeTel") << max << QByteArray("-1");
    QTest::newRow("Lijnen min") << QByteArray("Lijnen") << min << QByteArray("-1");
    // Of all the keys here, only tapideviceid keeps both limits unchanged.
    QTest::newRow("tapideviceid max") << QByteArray("tapideviceid") << max << max;
    QTest::newRow("tapideviceid min") << QByteArray("tapideviceid") << min << min;
    // lijn1 to lijn3 and tapioffering come back as 1, whether the value is too large, too small or
    // past the int range.
    QTest::newRow("lijn1 max") << QByteArray("lijn1") << max << QByteArray("1");
    QTest::newRow("lijn2 min") << QByteArray("lijn2") << min << QByteArray("1");
    QTest::newRow("lijn3 past") << QByteArray("lijn3") << tooBig << QByteArray("1");
    QTest::newRow("tapioffering min") << QByteArray("tapioffering") << min << QByteArray("1");
}

void TestMainWindowGeometry::integerKeysWrittenBackAsUsed() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, saved);
    WindowFixture f;
    // Only this key is seeded, so every other setting is absent.
    f.writeSettings(key + "=" + written + "\r\n");
    // create() without showing: the used values are checked on the window before it is shown.
    TForm1* form = f.create();
    // What the window uses is what it writes back.
    if (key == "postop")
        QCOMPARE(QByteArray::number(form->y()), saved);
    if (key == "posleft")
        QCOMPARE(QByteArray::number(form->x()), saved);
    if (key == "poswidth")
        QCOMPARE(QByteArray::number(form->width()), saved);
    if (key == "posheight")
        QCOMPARE(QByteArray::number(form->height()), saved);
    if (key == "INTERVAL")
        QCOMPARE(QByteArray::number(f.find<QSpinBox>("RzSpinEdit1")->value()), saved);
    if (key == "TypeTel")
        QCOMPARE(f.find<QComboBox>("RzComboBox1")->currentIndex(), -1);
    f.destroy();
    QCOMPARE(savedValue(f, key), saved);
    // And reading it again changes nothing.
    f.create();
    f.destroy();
    QCOMPARE(savedValue(f, key), saved);
}

QTEST_MAIN(TestMainWindowGeometry)
#include "test_main_window_geometry.moc"
