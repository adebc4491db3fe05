// Operations wait for their reply while events run; a handler that takes the call away meanwhile
// (closing and opening the line again frees every record) must not make the waiting operation
// touch the freed record. Run under ASan (-DVORBEL_SANITIZE=ON) this catches any such write.

#include <QTest>
#include <QTimer>

#include "call_test_support.h"
#include "telephony/line/line_settings.h"
#include "telephony/tapi/tapi.h"
#include "telephony/tapi/tapisim.h"

namespace {

void Offer(TetLine& line) {
    tapisim::CallSetup setup;
    setup.caller.number = QStringLiteral("0301234567");
    QVERIFY(tapisim::injectIncomingCall(0, setup) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(line.Call()->Handle() != 0, 5000);
}

void Connect(TetLine& line) {
    line.Call()->setPhoneNumber(QStringLiteral("201"));
    QVERIFY(line.Call()->Dial());
    QTRY_COMPARE_WITH_TIMEOUT(line.Call()->State(), LINECALLSTATE_CONNECTED, 5000);
}

} // namespace

class TestCallControlReentrancy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { calltest::UseScenario(QStringLiteral("control.json")); }

    void lineReopenedWhileWaiting_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("when");
        for (const char* op : {"Answer", "Hangup", "Hold", "Dial", "Unpark"})
            for (const char* when : {"OnTAPIReply", "OnError"})
                QTest::newRow((QByteArray(op) + " in " + when).constData())
                    << QString::fromLatin1(op) << QString::fromLatin1(when);
    }

    void lineReopenedWhileWaiting() {
        QFETCH(QString, operation);
        QFETCH(QString, when);
        TetLine line;
        calltest::OpenFirstDevice(line);
        TetCall& call = *line.Call();
        if (operation == QLatin1String("Answer")) {
            Offer(line);
        } else if (operation == QLatin1String("Hangup") || operation == QLatin1String("Hold")) {
            Connect(line);
        } else if (operation == QLatin1String("Unpark")) {
            Connect(line);
            QVERIFY(call.Park(QStringLiteral("701")));
            QTRY_COMPARE_WITH_TIMEOUT(call.Count(), 0, 5000);
        }

        int reopened = 0;
        const auto reopen = [&line, &reopened] {
            if (reopened++ > 0)
                return;
            line.Device()->setActive(false);
            line.Device()->setActive(true);
        };
        if (when == QLatin1String("OnTAPIReply")) {
            line.OnTAPIReply = [&](TetSharedControl*, uint32_t, uint32_t, uint32_t) { reopen(); };
        } else {
            // An error reported while waiting: the reply fails because the line went before the
            // request was answered (this runs before the simulator answers).
            const HLINE hLine = line.Line()->Handle();
            QTimer::singleShot(0, [hLine] { lineClose(hLine); });
            line.OnError = [&](TetSharedControl*) { reopen(); };
        }

        const std::map<QString, std::function<bool()>> ops{
            {QStringLiteral("Answer"), [&] { return call.Answer(); }},
            {QStringLiteral("Hangup"), [&] { return call.Hangup(); }},
            {QStringLiteral("Hold"), [&] { return call.Hold(); }},
            {QStringLiteral("Dial"),
             [&] {
                 call.setPhoneNumber(QStringLiteral("202"));
                 return call.Dial();
             }},
            {QStringLiteral("Unpark"), [&] { return call.Unpark(QStringLiteral("701")); }},
        };
        ops.at(operation)();
        QVERIFY(reopened > 0);
        calltest::Drain();
        line.OnTAPIReply = nullptr;
        line.OnError = nullptr;

        // The line is open again with no record left over from before.
        QVERIFY(line.Device()->Active());
        QCOMPARE(call.RecordCount(), std::size_t{1 + static_cast<std::size_t>(call.Count())});
        for (qsizetype i = 1; i < call.List().size(); ++i)
            QVERIFY(call.FindCall(TetCall::FindKind::ByHandle, call.List()[i].toUInt(nullptr, 16)));
        QCOMPARE(call.PendingCreatedHandles(), std::size_t{0});
    }

    // A handler that ends the component's session while Dial waits for its new call.
    void sessionEndedWhileWaiting() {
        TetLine line;
        calltest::OpenFirstDevice(line);
        line.OnTAPIReply = [&line](TetSharedControl*, uint32_t, uint32_t, uint32_t) {
            line.setEnabled(false);
        };
        line.Call()->setPhoneNumber(QStringLiteral("201"));
        QCOMPARE(line.Call()->Dial(), false);
        QCOMPARE(line.Enabled(), false);
        QCOMPARE(line.Call()->RecordCount(), std::size_t{0});
        QCOMPARE(line.Call()->Active(), false);
    }
};

QTEST_GUILESS_MAIN(TestCallControlReentrancy)
#include "test_call_control_reentrancy.moc"
