// The simulator's timeline: hostile scenarios are refused at once with the file and the place,
// repeat blocks play their copies in time order (ties in file order), and the calls of each
// copy stay apart from those of every other copy.

#include <QElapsedTimer>

#include "telephony/tapi/scenario.h"
#include "telephony/tapi/tapisim.h"
#include "telephony/tapi/timeline_player.h"
#include "tests/telephony/tapi/tapi_test_support.h"

using namespace tapitest;

namespace {

using Played = QList<QPair<qint64, DWORD>>;

// Wraps a timeline array, given as raw JSON text, into a scenario with one device named "a"; the
// text is spliced in unchecked, so callers pass well-formed JSON.
QByteArray oneDevice(const QByteArray& timeline) {
    return R"({"devices": [{"name": "a", "timeline": )" + timeline + "}]}";
}

// count levels of {"repeat": 2} around one ring.
QByteArray nested(int levels) {
    // Each level wraps the previous text in a block of two copies, so n levels hold 2^n rings:
    // nested(2) gives 4, nested(20) gives 1,048,576.
    QByteArray t = R"({"event": "ring"})";
    for (int i = 0; i < levels; ++i)
        t = R"({"repeat": 2, "every": 1, "events": [)" + t + "]}";
    return oneDevice("[" + t + "]");
}

// (time, ring count) of every event the device's timeline plays, in play order.
Played played(const tapi::sim::ScenarioDevice& device) {
    Played out;
    tapi::sim::TimelinePlayer player;
    player.start(device.timeline);
    // Passing the largest qint64 as the current time makes every remaining event due, so the loop
    // drains the player in play order and stops when takeDue returns nothing.
    while (const auto due = player.takeDue(std::numeric_limits<qint64>::max()))
        out.append({due->at, due->event->count});
    return out;
}

} // namespace

class TestTapiTimeline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { clearReceived(); }
    void hostileScenario_data();
    void hostileScenario();
    void playOrder_data();
    void playOrder();
    void callsOfEachCopyStayApart();
};

void TestTapiTimeline::hostileScenario_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("place"); // empty: accepted
    QTest::addColumn<QString>("what");

    // Every cap row looks for this text; the cap is 2,000,000 events for the whole scenario.
    const QString beyond = QStringLiteral("beyond 2000000 events");
    // Ten million empty copies inside a thousand: nothing to build, all the work to count.
    QTest::newRow("empty loops")
        << QByteArray(
               R"({"devices": [{"name": "a", "timeline": [{"at":0,"repeat":1000,"every":1,"events":)"
               R"([{"at":0,"repeat":10000000,"every":1,"events":[]}]}]}]})")
        << QStringLiteral("devices[0].timeline[0].events[0]") << beyond;
    // Copies count towards the cap even with no events, so 3,000,000 empty copies are refused at
    // the block itself.
    QTest::newRow("empty block without events key")
        << oneDevice(R"([{"repeat": 3000000}])") << QStringLiteral("devices[0].timeline[0]")
        << beyond;
    // Refused where the count first passes the cap: the block of 2^21 events, nine levels in.
    QTest::newRow("thirty levels of two")
        << nested(30)
        << QStringLiteral("devices[0].timeline[0]") + QStringLiteral(".events[0]").repeated(9)
        << beyond;
    // 2^20 = 1,048,576 rings stays under the cap and must parse.
    QTest::newRow("twenty levels of two") << nested(20) << QString() << QString();
    // 1,000,000 copies of two events make exactly 2,000,000, which is accepted: reaching the cap
    // is allowed, passing it is not.
    QTest::newRow("two million events at the cap")
        << oneDevice(R"([{"repeat": 1000000, "every": 1, "events": [
               {"event": "newCall", "call": "c"}, {"event": "callState", "call": "c", "state": "IDLE"}]}])")
        << QString() << QString();
    // One ring before the block makes 2,000,001, so the error points at timeline[1], where the
    // total first passes the cap.
    QTest::newRow("one past the cap")
        << oneDevice(R"([{"event": "ring"}, {"repeat": 1000000, "every": 1, "events": [
               {"event": "ring"}, {"event": "ring"}]}])")
        << QStringLiteral("devices[0].timeline[1]") << beyond;
    // Each device alone holds 1,500,000 events; the running total passes the cap only at the
    // second device, which the error names.
    QTest::newRow("the cap is for the whole scenario")
        << QByteArray(R"({"devices": [
               {"name": "a", "timeline": [{"repeat": 1500000, "events": [{"event": "ring"}]}]},
               {"name": "b", "timeline": [{"repeat": 1500000, "events": [{"event": "ring"}]}]}]})")
        << QStringLiteral("devices[1].timeline[0]") << beyond;
    // Zero copies multiply everything inside to zero, so the ten million empty copies are never
    // counted.
    QTest::newRow("a block that never plays costs nothing")
        << oneDevice(R"([{"repeat": 0, "events": [{"repeat": 10000000, "events": []}]}])")
        << QString() << QString();
    QTest::newRow("huge blocks inside one that never plays")
        << oneDevice(R"([{"repeat": 0, "events": [{"repeat": 10000000, "events": [
               {"repeat": 10000000, "events": [{"repeat": 10000000, "events": [
               {"event": "ring"}]}]}]}]}])")
        << QString() << QString();
    // Times must lie in 0..864000000; the message shows the value as parsed, here 1e+71.
    QTest::newRow("time far beyond an integer") << oneDevice(R"([{"at": 1e71, "event": "ring"}])")
                                                << QStringLiteral("devices[0].timeline[0].at")
                                                << QStringLiteral("1e+71 is outside 0..864000000");
    // 2^63 is one past the largest qint64, so it must be refused rather than wrap to a negative
    // time.
    QTest::newRow("time of two to the 63rd")
        << oneDevice(R"([{"at": 9223372036854775808, "event": "ring"}])")
        << QStringLiteral("devices[0].timeline[0].at") << QStringLiteral("outside");
    // Each numeric field is range-checked on its own, and the error place ends with that field's
    // name.
    QTest::newRow("huge negative every")
        << oneDevice(R"([{"repeat": 2, "every": -1e300, "events": [{"event": "ring"}]}])")
        << QStringLiteral("devices[0].timeline[0].every") << QStringLiteral("outside");
    QTest::newRow("huge repeat") << oneDevice(
                                        R"([{"repeat": 1e30, "events": [{"event": "ring"}]}])")
                                 << QStringLiteral("devices[0].timeline[0].repeat")
                                 << QStringLiteral("outside");
    QTest::newRow("huge ring count")
        << oneDevice(R"([{"event": "ring", "count": 1e19}])")
        << QStringLiteral("devices[0].timeline[0].count") << QStringLiteral("outside");
    QTest::newRow("huge flag number")
        << QByteArray(R"({"devices": [{"name": "a", "mediaModes": 1e40}]})")
        << QStringLiteral("devices[0].mediaModes") << QStringLiteral("outside");
    QTest::newRow("huge device id")
        << QByteArray(R"({"devices": [{"name": "a", "phoneId": -1e25}]})")
        << QStringLiteral("devices[0].phoneId") << QStringLiteral("outside");
}

void TestTapiTimeline::hostileScenario() {
    QFETCH(QByteArray, content);
    QFETCH(QString, place);
    QFETCH(QString, what);
    QElapsedTimer clock;
    clock.start();
    const tapi::sim::ParseResult result =
        tapi::sim::parseScenario(content, QStringLiteral("hostile.json"));
    // An empty place marks a row that must parse; on failure the parser's error is shown.
    if (place.isEmpty()) {
        QVERIFY2(result.scenario, qPrintable(result.error));
        return;
    }
    QVERIFY(!result.scenario);
    QCOMPARE(result.code, LINEERR_INIFILECORRUPT);
    // Errors read "file: place: message", with the name passed to parseScenario as the file.
    QVERIFY2(
        result.error.startsWith(QStringLiteral("hostile.json: ") + place + QStringLiteral(": ")),
        qPrintable(result.error));
    QVERIFY2(result.error.contains(what), qPrintable(result.error));
}

void TestTapiTimeline::playOrder_data() {
    QTest::addColumn<QByteArray>("timeline");
    QTest::addColumn<Played>("expected");

    // Events play sorted by time, whatever their order in the file.
    QTest::newRow("file order is not time order")
        << QByteArray(
               R"([{"at": 9, "event": "ring", "count": 1}, {"at": 2, "event": "ring", "count": 2}])")
        << Played{{2, 2}, {9, 1}};
    // The block starts at 1 and repeats every 2, giving rings at 1, 3 and 5; the tie at 5 goes to
    // the single event because it comes first in the file.
    QTest::newRow("copies interleave with a single event, ties in file order")
        << QByteArray(R"([{"at": 5, "event": "ring", "count": 1},
               {"at": 1, "repeat": 3, "every": 2, "events": [{"event": "ring", "count": 2}]}])")
        << Played{{1, 2}, {3, 2}, {5, 1}, {5, 2}};
    // Inner times count from the start of their copy: outer copies at 0 and 10, the inner block at
    // +3 and +4, so 0, 3, 4, 10, 13, 14.
    QTest::newRow("nested copies") << QByteArray(R"([{"repeat": 2, "every": 10, "events": [
               {"event": "ring", "count": 1},
               {"at": 3, "repeat": 2, "every": 1, "events": [{"event": "ring", "count": 2}]}]}])")
                                   << Played{{0, 1}, {3, 2}, {4, 2}, {10, 1}, {13, 2}, {14, 2}};
    // With every 0 both copies start at 0; the two count-1 rings play first although they follow
    // the count-2 ring in the file, then both rings at 5, copy after copy.
    QTest::newRow("overlapping copies play copy after copy")
        << QByteArray(R"([{"repeat": 2, "every": 0, "events": [
               {"at": 5, "event": "ring", "count": 2}, {"event": "ring", "count": 1}]}])")
        << Played{{0, 1}, {0, 1}, {5, 2}, {5, 2}};
    // Zero copies and copies of an empty block contribute nothing, leaving only the ring at 7.
    QTest::newRow("blocks that play nothing are passed over")
        << QByteArray(R"([{"repeat": 0, "events": [{"event": "ring", "count": 9}]},
               {"repeat": 1000, "every": 1, "events": []},
               {"at": 7, "event": "ring", "count": 1}])")
        << Played{{7, 1}};
}

void TestTapiTimeline::playOrder() {
    QFETCH(QByteArray, timeline);
    QFETCH(Played, expected);
    const tapi::sim::ParseResult result =
        tapi::sim::parseScenario(oneDevice(timeline), QStringLiteral("t.json"));
    QVERIFY2(result.scenario, qPrintable(result.error));
    // oneDevice builds exactly one device, so front() is the device under test.
    QCOMPARE(played(result.scenario->devices.front()), expected);
}

void TestTapiTimeline::callsOfEachCopyStayApart() {
    // Two blocks name their calls "x"; the second one's calls ring and end while the first
    // one's are still up. Each copy's events act on that copy's own call.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copies.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Block one's copies start at 0 and 20 and go idle at 200 and 220; block two's start at 60 and
    // 80 and go idle at 70 and 90, all while block one's calls are still up.
    f.write(oneDevice(R"([
        {"at": 0, "repeat": 2, "every": 20, "events": [
            {"event": "newCall", "call": "x", "caller": {"number": "1"}},
            {"at": 200, "event": "callState", "call": "x", "state": "IDLE"}]},
        {"at": 60, "repeat": 2, "every": 20, "events": [
            {"event": "newCall", "call": "x", "caller": {"number": "2"}},
            {"at": 10, "event": "callState", "call": "x", "state": "IDLE"}]}])"));
    f.close();
    Session s(path);
    QCOMPARE(s.result, 0);
    // Opens device 0 for monitoring so the calls' LINE_CALLSTATE messages reach the application.
    QVERIFY(s.open(0, LINEMEDIAMODE_INTERACTIVEVOICE, 0, LINECALLPRIVILEGE_MONITOR) != 0);
    // Waits up to five seconds for the device's whole timeline to play before reading messages.
    QVERIFY(waitUntil([] { return tapisim::timelineFinished(0); }, 5000));
    std::map<HCALL, std::vector<DWORD>> states;
    for (const Received& r : messages(LINE_CALLSTATE))
        states[static_cast<HCALL>(r.device)].push_back(static_cast<DWORD>(r.p1));
    // Four handles, one per copy; had copies shared the call named "x", states of different copies
    // would land on the same handle and fewer groups would appear.
    QCOMPARE(states.size(), std::size_t(4));
    for (const auto& [call, sequence] : states)
        QCOMPARE(sequence, (std::vector<DWORD>{LINECALLSTATE_OFFERING, LINECALLSTATE_IDLE}));
}

QTEST_GUILESS_MAIN(TestTapiTimeline)
#include "test_tapi_timeline.moc"
