// lineOpen takes exactly the API versions that negotiation could agree on for the device: a
// device whose negotiation fails, a version outside its range or a version the layer does not
// speak are refused with LINEERR_INCOMPATIBLEAPIVERSION, and a refused open leaves the device
// closed.

#include "telephony/tapi/tapisim.h"
#include "tests/telephony/tapi/tapi_test_support.h"

using namespace tapitest;

namespace {

constexpr DWORD Wide = 0;
constexpr DWORD Narrow = 1;
constexpr DWORD Refusing = 2;

constexpr char Devices[] = R"({"devices": [
    {"name": "Wide"},
    {"name": "Narrow", "lowApiVersion": "0x20000", "highApiVersion": "0x20001"},
    {"name": "Refusing", "negotiationFails": true}
]})";

} // namespace

class TestTapiOpenVersions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QFile f(dir_.filePath(QStringLiteral("versions.json")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Devices);
    }
    void cleanup() { clearReceived(); }
    void openAgreesWithNegotiation_data();
    void openAgreesWithNegotiation();

private:
    QTemporaryDir dir_;
};

void TestTapiOpenVersions::openAgreesWithNegotiation_data() {
    QTest::addColumn<DWORD>("device");
    QTest::addColumn<DWORD>("version");
    QTest::addColumn<LONG>("result");
    constexpr LONG Refused = LINEERR_INCOMPATIBLEAPIVERSION;
    QTest::newRow("highest") << Wide << TAPI_VERSION2_2 << LONG(0);
    QTest::newRow("lowest") << Wide << TAPI_VERSION1_0 << LONG(0);
    QTest::newRow("no version") << Wide << DWORD(0) << Refused;
    QTest::newRow("above every known") << Wide << DWORD(0x30000) << Refused;
    QTest::newRow("unknown inside the range") << Wide << DWORD(0x20005) << Refused;
    QTest::newRow("inside a narrow range") << Narrow << TAPI_VERSION2_1 << LONG(0);
    QTest::newRow("below a narrow range") << Narrow << TAPI_VERSION1_4 << Refused;
    QTest::newRow("above a narrow range") << Narrow << TAPI_VERSION2_2 << Refused;
    QTest::newRow("negotiation fails, newest") << Refusing << TAPI_VERSION2_2 << Refused;
    QTest::newRow("negotiation fails, oldest") << Refusing << TAPI_VERSION1_0 << Refused;
}

void TestTapiOpenVersions::openAgreesWithNegotiation() {
    QFETCH(DWORD, device);
    QFETCH(DWORD, version);
    QFETCH(LONG, result);
    Session s(dir_.filePath(QStringLiteral("versions.json")));
    QCOMPARE(s.result, 0);

    // Negotiating just this version gives the same answer as opening with it.
    DWORD agreed = 0;
    LINEEXTENSIONID ext{};
    const LONG negotiated = lineNegotiateAPIVersion(s.app, device, version, version, &agreed, &ext);
    QCOMPARE(negotiated == 0, result == 0);

    HLINE line = 0;
    QCOMPARE(lineOpen(s.app, device, &line, version, 0, 0, LINECALLPRIVILEGE_MONITOR, 0, nullptr),
             result);
    if (result == 0) {
        QVERIFY(line != 0);
        QVERIFY(tapisim::injectRing(device, 1));
        QCOMPARE(lineClose(line), 0);
    } else {
        // Nothing was opened: no handle, and the device has no open line to play to.
        QCOMPARE(line, HLINE(0));
        QVERIFY(!tapisim::injectRing(device, 1));
    }
}

QTEST_GUILESS_MAIN(TestTapiOpenVersions)
#include "test_tapi_open_versions.moc"
