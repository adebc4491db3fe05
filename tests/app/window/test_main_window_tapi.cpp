// The TAPI source through the real window, the real telephony layer and the simulator provider:
// caller-ID rows with their numbers and phonebook names, the status pane, the "Offering" choice,
// finding and opening the saved device, the failures of opening and the "Actief" box.

#include "tapi_window_support.h"

#include "app/core/call_log_model.h"
#include "app/core/handig.h"
#include "app/core/retry_schedule.h"
#include "app/station/tapi_record.h"

#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"
#include "telephony/tapi/tapi_functions.h"
#include "telephony/tapi/tapisim.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDate>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace tapitest;
using namespace std::chrono_literals;

namespace {

const QByteArray Book = "0612345678,Jansen Piet\r\n0031207654321,Bakker\r\n,Onbekend\r\n"
                        "12345,Kort\r\n";

QByteArray SourceOn(const QString& device, const QString& phonebook, bool offering = false) {
    return "tapiconnect=1\r\ntapidevice=" + device.toLocal8Bit() +
           "\r\ntapioffering=" + (offering ? "1" : "0") +
           "\r\nPhonebook=" + phonebook.toLocal8Bit() + "\r\n";
}

QStringList Row(const CallLogModel* log, int row) {
    QStringList cells;
    for (int c = 0; c < CallLogModel::BaseColumnCount; ++c)
        cells << log->cell(row, c);
    return cells;
}

// One incoming call on the device, from offering to idle.
void CallIn(DWORD device, const tapisim::Party& caller) {
    tapisim::CallSetup setup;
    setup.caller = caller;
    const DWORD id = tapisim::injectIncomingCall(device, setup);
    QVERIFY(id != 0);
    Drain();
    QVERIFY(tapisim::injectCallState(device, id, LINECALLSTATE_IDLE));
    Drain();
}

// A call from Jansen Piet, offered and answered: it stays on the line, the selected call.
void AnsweredCallFromJansen() {
    tapisim::CallSetup setup;
    setup.caller = {QStringLiteral("0612345678"), QString(), 0};
    const DWORD id = tapisim::injectIncomingCall(CallerIdModem, setup);
    QVERIFY(id != 0);
    Drain();
    QVERIFY(tapisim::injectCallState(CallerIdModem, id, LINECALLSTATE_CONNECTED));
    Drain();
}

// Chains onto every event the window handles and records the pane text each one leaves.
const QStringList* RecordPaneAfterEachEvent(TapiWindow& w) {
    auto seen = std::make_shared<QStringList>();
    TetLine& line = *w.form()->lineComponent();
    const auto after = [&w, seen](const char* name) {
        *seen << QLatin1String(name) + QStringLiteral(": ") + w.pane();
    };
    const auto call = [&after](TET_CallNotifyEvent& event, const char* name) {
        event = [f = event, after, name](TetSharedControl* s, int32_t h) {
            f(s, h);
            after(name);
        };
    };
    call(line.OnBusy, "OnBusy");
    call(line.OnCallBegin, "OnCallBegin");
    call(line.OnCallEnd, "OnCallEnd");
    call(line.OnCallerID, "OnCallerID");
    call(line.OnConnected, "OnConnected");
    call(line.OnDisconnected, "OnDisconnected");
    call(line.OnIdle, "OnIdle");
    call(line.OnOffering, "OnOffering");
    line.OnError = [f = line.OnError, after](TetSharedControl* s) {
        f(s);
        after("OnError");
    };
    line.OnLineState = [f = line.OnLineState, after](TetSharedControl* s, uint32_t a, uint32_t b,
                                                     uint32_t c) {
        f(s, a, b, c);
        after("OnLineState");
    };
    line.OnRing = [f = line.OnRing, after](TetSharedControl* s, uint32_t a, uint32_t b) {
        f(s, a, b);
        after("OnRing");
    };
    // The record lives as long as the chained handlers, which hold it.
    return seen.get();
}

} // namespace

class TestMainWindowTapi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UseScenario(QStringLiteral("tapi_office.json")); }

    void callerNumberReachesTheLogAsDigitsWithItsName_data() {
        QTest::addColumn<QString>("delivered");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("name");
        QTest::newRow("parentheses, blanks, hyphens")
            << QStringLiteral("(061) 234-56 78") << QStringLiteral("0612345678")
            << QStringLiteral("Jansen Piet");
        // Longer and shorter than the number mask: its separators and blanks never reach the log.
        QTest::newRow("longer than the mask")
            << QStringLiteral("0031 20 765 43 21") << QStringLiteral("0031207654321")
            << QStringLiteral("Bakker");
        QTest::newRow("shorter than the mask")
            << QStringLiteral("123.45") << QStringLiteral("12345") << QStringLiteral("Kort");
        QTest::newRow("not in the phonebook")
            << QStringLiteral("020-555 1234") << QStringLiteral("0205551234") << QString();
    }
    void callerNumberReachesTheLogAsDigitsWithItsName() {
        QFETCH(QString, delivered);
        QFETCH(QString, logged);
        QFETCH(QString, name);
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book)));
        TForm1* form = w.create();
        QAbstractItemModelTester tester(form->logModel());
        QVERIFY(form->lineComponent()->Device()->Active());
        form->showMinimized();

        CallIn(CallerIdModem, {delivered, QString(), 0});

        const CallLogModel* log = form->logModel();
        QCOMPARE(log->rowCount(), 1);
        const QStringList row = Row(log, 0);
        QCOMPARE(row.mid(0, 2), (QStringList{"IN", "Tapi"}));
        QVERIFY2(QRegularExpression(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"))
                     .match(row.at(2))
                     .hasMatch(),
                 qPrintable(row.at(2)));
        QCOMPARE(row.mid(3), (QStringList{logged, name}));
        QCOMPARE(w.paneAtRow, QStringList{logged});
        // The new row is selected and the minimised window is back.
        QCOMPARE(w.find<QTableView>("DGrid")->currentIndex().row(), 0);
        QVERIFY(!(form->windowState() & Qt::WindowMinimized));
        // The call went through to its end; the pane shows the last event.
        QCOMPARE(w.pane(), QStringLiteral("End call"));
        QVERIFY(w.dialogs->boxes.isEmpty());
        // The row reaches log2.csv through the autosave, without waiting for the end.
        QTRY_VERIFY_WITH_TIMEOUT(
            WindowFixture::readFile(w.fixture.dataPath(QStringLiteral("log2.csv")))
                .contains(logged.toLatin1()),
            5000);
    }

    // The name column of a TAPI row: the phonebook entry in any form of the number, else the
    // name the line sent; each of the two options off gives today's empty name. The number is
    // logged as the line gave it, and the row carries today's date.
    void nameFromAnyNumberFormOrFromTheLine_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("lineName");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QString>("name");
        // The line component keeps no "+", so lines deliver the international form with "00".
        QTest::newRow("international form")
            << u"0031 6 1234 5678"_qs << QString() << QByteArray() << u"Jansen Piet"_qs;
        QTest::newRow("international form, option off")
            << u"0031612345678"_qs << QString() << QByteArray("nummersgelijk=0\r\n") << QString();
        QTest::newRow("national form of an international entry")
            << u"020-765 43 21"_qs << QString() << QByteArray() << u"Bakker"_qs;
        QTest::newRow("other country")
            << u"0032612345678"_qs << QString() << QByteArray() << QString();
        QTest::newRow("line name")
            << u"0205551234"_qs << u"DE VRIES"_qs << QByteArray() << u"De Vries"_qs;
        QTest::newRow("line name, option off")
            << u"0205551234"_qs << u"DE VRIES"_qs << QByteArray("lijnnaam=0\r\n") << QString();
        QTest::newRow("phonebook before line name")
            << u"0612345678"_qs << u"Piet"_qs << QByteArray() << u"Jansen Piet"_qs;
    }
    void nameFromAnyNumberFormOrFromTheLine() {
        QFETCH(QString, number);
        QFETCH(QString, lineName);
        QFETCH(QByteArray, options);
        QFETCH(QString, name);
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book)) +
                        "[Opties]\r\n" + options);
        TForm1* form = w.create();
        QVERIFY(form->lineComponent()->Device()->Active());
        const QString before = QDate::currentDate().toString(u"dd-MM-yyyy"_qs);
        CallIn(CallerIdModem, {number, lineName, 0});
        const CallLogModel* log = form->logModel();
        QCOMPARE(log->rowCount(), 1);
        QCOMPARE(log->cell(0, CallLogModel::ColNumber), DigitsAndPlus(number));
        QCOMPARE(log->cell(0, CallLogModel::ColName), name);
        // Around midnight the call may carry the next day.
        const QString date = log->cell(0, CallLogModel::ColDate);
        QVERIFY2(date == before || date == QDate::currentDate().toString(u"dd-MM-yyyy"_qs),
                 qPrintable(date));
    }

    void hiddenCallersGiveARowWithoutNumber_data() {
        QTest::addColumn<DWORD>("flags");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("pane");
        QTest::newRow("blocked") << DWORD(LINECALLPARTYID_BLOCKED) << QString()
                                 << QStringLiteral("Verborgen Nummer");
        QTest::newRow("out of area")
            << DWORD(LINECALLPARTYID_OUTOFAREA) << QString() << QStringLiteral("Out of area");
        // Blocked wins over out of area.
        QTest::newRow("blocked and out of area")
            << DWORD(LINECALLPARTYID_BLOCKED | LINECALLPARTYID_OUTOFAREA) << QString()
            << QStringLiteral("Verborgen Nummer");
        // A number without the address flag is not used, even when the provider sends one.
        QTest::newRow("name only")
            << DWORD(LINECALLPARTYID_NAME) << QStringLiteral("0612345678") << QString();
    }
    void hiddenCallersGiveARowWithoutNumber() {
        QFETCH(DWORD, flags);
        QFETCH(QString, number);
        QFETCH(QString, pane);
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book)));
        TForm1* form = w.create();
        QAbstractItemModelTester tester(form->logModel());

        CallIn(CallerIdModem, {number, QStringLiteral("JANSEN"), flags});

        QCOMPARE(form->logModel()->rowCount(), 1);
        // The empty number finds the first phonebook entry without a number.
        QCOMPARE(Row(form->logModel(), 0).mid(3), (QStringList{QString(), "Onbekend"}));
        QCOMPARE(w.paneAtRow, QStringList{pane});
    }

    void offeringCountsAsCallerId_data() {
        QTest::addColumn<bool>("offering");
        QTest::addColumn<int>("rows");
        QTest::newRow("caller ID only") << false << 1;
        QTest::newRow("offering too") << true << 2;
    }
    void offeringCountsAsCallerId() {
        QFETCH(bool, offering);
        QFETCH(int, rows);
        TapiWindow w;
        w.writeSettings(
            SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book), offering));
        TForm1* form = w.create();

        CallIn(CallerIdModem, {QStringLiteral("0612345678"), QString(), 0});

        QCOMPARE(form->logModel()->rowCount(), rows);
        for (int r = 0; r < rows; ++r)
            QCOMPARE(Row(form->logModel(), r).mid(3), (QStringList{"0612345678", "Jansen Piet"}));
    }

    void laterCallerInformationAddsARow() {
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book)));
        TForm1* form = w.create();
        tapisim::CallSetup setup;
        setup.caller = {QString(), QString(), LINECALLPARTYID_UNKNOWN};
        const DWORD id = tapisim::injectIncomingCall(CallerIdModem, setup);
        QVERIFY(id != 0);
        Drain();
        // Unknown callers are held back at the offering.
        QCOMPARE(form->logModel()->rowCount(), 0);
        QVERIFY(tapisim::injectPartyInfo(CallerIdModem, id, tapisim::PartyKind::Caller,
                                         {QStringLiteral("06-12345678"), QString(), 0}));
        Drain();
        QCOMPARE(form->logModel()->rowCount(), 1);
        QCOMPARE(Row(form->logModel(), 0).mid(3), (QStringList{"0612345678", "Jansen Piet"}));
    }

    void secondCallWhileTheFirstIsSelected() {
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book)));
        TForm1* form = w.create();
        TetLine* line = form->lineComponent();
        AnsweredCallFromJansen();
        const uint32_t selected = line->Call()->Handle();
        QVERIFY(selected != 0);

        tapisim::CallSetup hidden;
        hidden.caller = {QString(), QString(), LINECALLPARTYID_BLOCKED};
        QVERIFY(tapisim::injectIncomingCall(CallerIdModem, hidden) != 0);
        Drain();
        tapisim::CallSetup third;
        third.caller = {QStringLiteral("020-5551234"), QString(), 0};
        QVERIFY(tapisim::injectIncomingCall(CallerIdModem, third) != 0);
        Drain();

        // The connected call stays the selected one, yet each row names its own caller.
        QCOMPARE(line->Call()->Handle(), selected);
        QCOMPARE(DigitsAndPlus(line->Call()->CallerID()->Number()), QStringLiteral("0612345678"));
        const CallLogModel* log = form->logModel();
        QCOMPARE(log->rowCount(), 3);
        QCOMPARE(Row(log, 0).mid(3), (QStringList{"0612345678", "Jansen Piet"}));
        QCOMPARE(Row(log, 1).mid(3), (QStringList{QString(), "Onbekend"}));
        QCOMPARE(Row(log, 2).mid(3), (QStringList{"0205551234", QString()}));
        QCOMPARE(w.paneAtRow, (QStringList{"0612345678", "Verborgen Nummer", "0205551234"}));
    }

    // A caller not yet known at the offering is held back while another call is on the line as
    // well as on an idle one: the row comes with the number, and names that caller.
    void unknownSecondCallerWaitsForItsNumber_data() {
        QTest::addColumn<DWORD>("flags");
        QTest::newRow("unknown") << DWORD(LINECALLPARTYID_UNKNOWN);
        QTest::newRow("unavailable") << DWORD(LINECALLPARTYID_UNAVAIL);
    }
    void unknownSecondCallerWaitsForItsNumber() {
        QFETCH(DWORD, flags);
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book)));
        TForm1* form = w.create();
        AnsweredCallFromJansen();
        const CallLogModel* log = form->logModel();
        QCOMPARE(log->rowCount(), 1);

        tapisim::CallSetup second;
        second.caller = {QString(), QString(), flags};
        const DWORD b = tapisim::injectIncomingCall(CallerIdModem, second);
        QVERIFY(b != 0);
        Drain();
        QCOMPARE(log->rowCount(), 1);

        QVERIFY(tapisim::injectPartyInfo(CallerIdModem, b, tapisim::PartyKind::Caller,
                                         {QStringLiteral("0031207654321"), QString(), 0}));
        Drain();
        QCOMPARE(log->rowCount(), 2);
        QCOMPARE(Row(log, 1).mid(3), (QStringList{"0031207654321", "Bakker"}));
    }

    void statusPaneFollowsTheEvents() {
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book)));
        TForm1* form = w.create();
        const QStringList* seen = RecordPaneAfterEachEvent(w);
        tapisim::CallSetup setup;
        setup.caller = {QStringLiteral("0612345678"), QString(), 0};
        const DWORD id = tapisim::injectIncomingCall(CallerIdModem, setup);
        Drain();
        QVERIFY(tapisim::injectRing(CallerIdModem, 1));
        Drain();
        QVERIFY(tapisim::injectCallState(CallerIdModem, id, LINECALLSTATE_CONNECTED));
        Drain();
        QVERIFY(tapisim::injectCallState(CallerIdModem, id, LINECALLSTATE_DISCONNECTED,
                                         LINEDISCONNECTMODE_NORMAL));
        Drain();
        QVERIFY(tapisim::injectCallState(CallerIdModem, id, LINECALLSTATE_IDLE));
        Drain();
        QVERIFY(tapisim::injectLineDevState(CallerIdModem, LINEDEVSTATE_OTHER, 7, 0xFFFFFFFEu));
        Drain();
        // Each event leaves its own text, in the order of the call; line states in signed
        // decimal; the offering alone changes nothing while "Offering" is off.
        const QStringList expected{
            "OnCallBegin: Begin call",      "OnOffering: Begin call", "OnCallerID: 0612345678",
            "OnLineState: 2-1-1",           "OnRing: Ring...",        "OnConnected: Connected",
            "OnDisconnected: Disconnected", "OnIdle: Idle",           "OnCallEnd: End call",
            "OnLineState: 1-7--2",
        };
        QCOMPARE(*seen, expected);
        QCOMPARE(form->logModel()->rowCount(), 1);
    }

    void savedDeviceNameInOtherCaseIsFound() {
        TapiWindow w;
        w.writeSettings("tapiconnect=1\r\ntapidevice=pbx LINE\r\ntapideviceid=0\r\n");
        TForm1* form = w.create();
        TetLine* line = form->lineComponent();
        QVERIFY(line->Device()->Active());
        QCOMPARE(line->Device()->ID(), PbxLine);
        QCOMPARE(Tapi.DeviceIndex, PbxLine);
        // The link shows the name as saved.
        QCOMPARE(w.find<QLabel>("Label9")->text(), QStringLiteral("pbx LINE"));
        QVERIFY(w.dialogs->boxes.isEmpty());

        // Calls on the chosen device are logged.
        CallIn(PbxLine, {QStringLiteral("0612345678"), QString(), 0});
        QCOMPARE(form->logModel()->rowCount(), 1);
    }

    void savedDeviceNoLongerInstalled() {
        TapiWindow w;
        w.writeSettings("tapiconnect=1\r\ntapidevice=Gone Modem\r\ntapideviceid=2\r\n");
        TForm1* form = w.create();
        TetLine* line = form->lineComponent();
        QCOMPARE(Tapi.DeviceIndex, -1);
        // The component refused the index and opened the device it had.
        QCOMPARE(line->Device()->ID(), CallerIdModem);
        QVERIFY(line->Device()->Active());
        QCOMPARE(w.pane(), QStringLiteral("Error"));
        QCOMPARE(w.find<QLabel>("Label9")->text(), QStringLiteral("Gone Modem"));
        QVERIFY(w.dialogs->boxes.isEmpty());
        w.fixture.destroy();
        // The saved name is kept for a later start.
        QVERIFY(WindowFixture::readFile(w.fixture.dataPath(QStringLiteral("config.cfg")))
                    .contains("tapidevice=Gone Modem"));
    }

    void noDeviceChosenShowsSelect() {
        TapiWindow w;
        TForm1* form = w.create();
        QCOMPARE(w.find<QLabel>("Label9")->text(), QStringLiteral("<select>"));
        // Enabled at creation whether or not the source is on, but nothing is opened.
        QVERIFY(form->lineComponent()->Enabled());
        // A device whose API version cannot be agreed is listed with the reason.
        QCOMPARE(form->lineComponent()->Device()->List(),
                 (QStringList{"Caller ID Modem", "Data Modem", "PBX Line",
                              "Device.Name unavailable: [8000000C]  "
                              "LINEERR_INCOMPATIBLEAPIVERSION",
                              "PBX Line"}));
        QVERIFY(!form->lineComponent()->Device()->Active());
        QVERIFY(!w.find<QCheckBox>("RzCheckBox10")->isChecked());
        QVERIFY(w.dialogs->boxes.isEmpty());
    }

    void dataOnlyModemGivesLimitedFunctionality() {
        TapiWindow w;
        w.writeSettings("tapiconnect=0\r\ntapidevice=Data Modem\r\n");
        TForm1* form = w.create();
        TetLine* line = form->lineComponent();
        // The component was left on the data modem asking for voice calls, which it cannot carry.
        line->Device()->setID(DataModem);
        line->Device()->MediaModes()->setActive(LINEMEDIAMODE_INTERACTIVEVOICE);

        w.find<QCheckBox>("RzCheckBox10")->click();

        QVERIFY(Tapi.Connect);
        QVERIFY(!line->Device()->Active());
        const QString text =
            "Telvane has detected that your device is a (Data Modem) DATA modem and therefore "
            "has no voice capabilities.This device will be able to:\tDIALIf you think you have a "
            "voice modem, expected more functionality, or other programs provide more "
            "functionality with this modem, see the topic \"Working with Modems\" in the "
            "Appendix of the Telvane help file.";
        QCOMPARE(w.dialogs->boxes,
                 (QList<Box>{{"information", "Limited Functionality Device", text}}));
        // "Actief" stays checked; the pane says what is wrong.
        QVERIFY(w.find<QCheckBox>("RzCheckBox10")->isChecked());
        QCOMPARE(w.pane(), QStringLiteral("Lijnapparaat zonder spraak"));
    }

    void modemListingVoiceItCannotCarryGivesLimitedFunctionalityAtStart() {
        UseScenario(QStringLiteral("tapi_voice_claiming_modem.json"));
        TapiWindow w;
        w.writeSettings("tapiconnect=1\r\ntapidevice=data modem\r\n");
        TForm1* form = w.create();
        // Opened with the media modes the device lists, which include voice.
        QVERIFY(!form->lineComponent()->Device()->Active());
        QCOMPARE(form->lineComponent()->Error()->Number(), LONG(LINEERR_INVALMEDIAMODE));
        QCOMPARE(w.dialogs->boxes.size(), 1);
        QCOMPARE(w.dialogs->boxes.first().title, QStringLiteral("Limited Functionality Device"));
        QVERIFY(w.dialogs->boxes.first().text.startsWith(
            QStringLiteral("Telvane has detected that your device is a (Data Modem) DATA modem")));
    }

    void failedOpeningShowsTheError() {
        TapiWindow w;
        TForm1* form = w.create();
        TetLine* line = form->lineComponent();
        // No saved name: the component keeps the device it has, here one that cannot be opened.
        line->Device()->setID(OldLine);

        w.find<QCheckBox>("RzCheckBox10")->click();

        // A device whose version negotiation fails is refused by lineOpen as well, never
        // taken for a data modem.
        QVERIFY(!line->Device()->Active());
        QCOMPARE(line->Error()->Number(), LONG(LINEERR_INCOMPATIBLEAPIVERSION));
        QCOMPARE(w.dialogs->boxes,
                 (QList<Box>{{"error", "Error",
                              "Error opening line device: LINEERR_INCOMPATIBLEAPIVERSION"}}));
        // The pane says it in words, "Actief" stays checked and the device is tried again.
        QCOMPARE(w.pane(), QStringLiteral("Lijn niet geopend"));
        QVERIFY(w.find<QCheckBox>("RzCheckBox10")->isChecked());
        QVERIFY(form->tapiRetry()->isActive());
        QVERIFY(w.find<QLabel>("TapiStatusLabel")
                    ->text()
                    .startsWith(QStringLiteral(
                        "Lijn niet geopend: LINEERR_INCOMPATIBLEAPIVERSION. Nieuwe poging om ")));
    }

    // The device comes back with a call already ringing in (a modem plugged in again while
    // the caller ID comes): the call was offered to the line the outage closed, before the
    // window opened it again. It is logged once all the same, a call that was logged before the
    // outage and survived it is not logged again, and unknown callers after them are still held
    // back at the offering.
    void callRingingInAsTheDeviceReturnsIsLogged() {
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("Caller ID Modem"), w.phonebookWith(Book)));
        TForm1* form = w.create();
        tapisim::CallSetup early;
        early.caller = {QStringLiteral("0612345678"), QString(), LINECALLPARTYID_ADDRESS};
        const DWORD earlyId = tapisim::injectIncomingCall(CallerIdModem, early);
        QVERIFY(earlyId != 0);
        Drain();
        QCOMPARE(form->logModel()->rowCount(), 1);

        // The device reports the outage and keeps its call.
        QVERIFY(tapisim::injectLineDevState(CallerIdModem, LINEDEVSTATE_DISCONNECTED));
        Drain();
        QVERIFY(!form->lineComponent()->Device()->Active());
        // Back, and the call is there before the window has handled a thing.
        QVERIFY(tapisim::injectLineDevState(CallerIdModem, LINEDEVSTATE_CONNECTED));
        tapisim::CallSetup late;
        late.caller = {QStringLiteral("0031207654321"), QString(), LINECALLPARTYID_ADDRESS};
        const DWORD lateId = tapisim::injectIncomingCall(CallerIdModem, late);
        QVERIFY(lateId != 0);
        Drain();
        QTRY_VERIFY(form->lineComponent()->Device()->Active());
        Drain();
        QCOMPARE(form->logModel()->rowCount(), 2);
        QCOMPARE(Row(form->logModel(), 1).mid(3), (QStringList{"0031207654321", "Bakker"}));

        // Both end; the next caller, unknown at the offering, is held back as always.
        QVERIFY(tapisim::injectCallState(CallerIdModem, earlyId, LINECALLSTATE_IDLE));
        QVERIFY(tapisim::injectCallState(CallerIdModem, lateId, LINECALLSTATE_IDLE));
        Drain();
        tapisim::CallSetup unknown;
        unknown.caller = {QString(), QString(), LINECALLPARTYID_UNKNOWN};
        QVERIFY(tapisim::injectIncomingCall(CallerIdModem, unknown) != 0);
        Drain();
        QCOMPARE(form->logModel()->rowCount(), 2);
    }

    void actiefBoxClosesAndReopensTheLine() {
        TapiWindow w;
        w.writeSettings(SourceOn(QStringLiteral("PBX Line"), w.phonebookWith(Book)));
        TForm1* form = w.create();
        TetLine* line = form->lineComponent();
        auto* actief = w.find<QCheckBox>("RzCheckBox10");
        QVERIFY(actief->isChecked());
        QVERIFY(line->Device()->Active());

        actief->click();
        QVERIFY(!Tapi.Connect);
        QVERIFY(!line->Device()->Active());
        QVERIFY(w.dialogs->boxes.isEmpty());
        // A closed line logs nothing.
        QVERIFY(!tapisim::injectIncomingCall(PbxLine, {}));
        Drain();
        QCOMPARE(form->logModel()->rowCount(), 0);

        actief->click();
        QVERIFY(Tapi.Connect);
        QVERIFY(line->Device()->Active());
        QCOMPARE(line->Device()->ID(), PbxLine);
        QVERIFY(w.dialogs->boxes.isEmpty());
        CallIn(PbxLine, {QStringLiteral("0612345678"), QString(), 0});
        QCOMPARE(form->logModel()->rowCount(), 1);

        // The choice is saved at the end.
        actief->click();
        w.fixture.destroy();
        QVERIFY(WindowFixture::readFile(w.fixture.dataPath(QStringLiteral("config.cfg")))
                    .contains("tapiconnect=0"));
    }
};

QTEST_MAIN(TestMainWindowTapi)
#include "test_main_window_tapi.moc"
