// Calling back from the window: "Terugbellen" on a log row and "Bellen" on a phonebook row place
// a call on the TAPI line and log it as an "OUT" row; "Ophangen" hangs it up; none of it is
// offered while the line is closed or its device cannot place calls.

#include <QAbstractItemModelTester>
#include <QDate>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include "app/core/call_log_model.h"
#include "app/core/phonebook_model.h"
#include "app/window/call_back_menus.h"
#include "tapi_window_support.h"
#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"

using namespace tapitest;

namespace {

const QByteArray Book = "0612345678,Jansen Piet\r\n020999,Bakker\r\n";

// Builds the config lines the window reads: tapiconnect comes from connect, tapioffering is fixed
// at 0, and the device and phonebook are passed through. For example, Settings("Desk Phone", true,
// p) gives "tapiconnect=1\r\ntapidevice=Desk Phone\r\ntapioffering=0\r\nPhonebook=p\r\n".
QByteArray Settings(const QString& device, bool connect, const QString& phonebook) {
    return "tapiconnect=" + QByteArray(connect ? "1" : "0") +
           "\r\ntapidevice=" + device.toLocal8Bit() +
           "\r\ntapioffering=0\r\nPhonebook=" + phonebook.toLocal8Bit() + "\r\n";
}

// Asks the grid for its menu on row, as a right click does; the menu's action texts (empty when
// no menu came up) and the menu itself.
QStringList MenuTexts(QTableView* grid, int row, int column, QMenu** shown = nullptr) {
    // Menus that already hang under the grid are noted first, so only the menu this request
    // creates is read; a menu left from an earlier request would otherwise add its texts again.
    const QList<QMenu*> before = grid->findChildren<QMenu*>();
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    // The signal is emitted directly with the centre of the cell, so the window's handler maps the
    // point back to that row without a real mouse event.
    Q_EMIT grid->customContextMenuRequested(at);
    QStringList texts;
    for (QMenu* menu : grid->findChildren<QMenu*>()) {
        if (before.contains(menu))
            continue;
        for (QAction* action : menu->actions())
            texts << action->text();
        // If more than one new menu came up, the texts hold the actions of all of them and shown
        // ends up on the last one.
        if (shown)
            *shown = menu;
    }
    return texts;
}

void Choose(QTableView* grid, int row, int column, const QString& text) {
    QMenu* menu = nullptr;
    // Choose requires exactly one entry with that text; on a mismatch QCOMPARE returns from Choose
    // before the null menu is touched.
    QCOMPARE(MenuTexts(grid, row, column, &menu), QStringList{text});
    menu->actions().first()->trigger();
    menu->close();
}

// Reads the display text of every column of one row in column order; the tests read index 0 as
// direction, 1 as source, 2 as time, 3 as number, 4 as name and 5 as date.
QStringList Row(const CallLogModel* log, int row) {
    QStringList cells;
    for (int c = 0; c < log->columnCount(); ++c)
        cells << log->index(row, c).data().toString();
    return cells;
}

} // namespace

class TestCallBack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The scenario is loaded once, and each test builds its own TapiWindow on it.
    void initTestCase() { UseScenario(QStringLiteral("tapi_call_back.json")); }

    void callBackFromTheLog() {
        TapiWindow w;
        w.writeSettings(Settings(QStringLiteral("Desk Phone"), true, w.phonebookWith(Book)));
        TForm1* form = w.create();
        QAbstractItemModelTester tester(form->logModel());
        QVERIFY(form->lineComponent()->Device()->Active());
        auto* grid = w.find<QTableView>("DGrid");
        // The row has no name, so the name in the "OUT" row can only come from the phonebook.
        form->addLogRow(LogRow{QStringLiteral("IN"), QStringLiteral("Tapi"),
                               QStringLiteral("09:15"), QStringLiteral("0612345678"), QString()});

        Choose(grid, 0, CallLogModel::ColTime, QStringLiteral("Terugbellen"));
        // Calling back appends a new row 1 and leaves the incoming row 0 as it was.
        QCOMPARE(form->logModel()->rowCount(), 2);
        const QStringList out = Row(form->logModel(), 1);
        QCOMPARE(out.mid(0, 2), (QStringList{QStringLiteral("OUT"), QStringLiteral("Tapi")}));
        // The time is the current clock, so only its HH:MM shape is checked.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(out[2]).hasMatch());
        QCOMPARE(out.mid(3, 2),
                 (QStringList{QStringLiteral("0612345678"), QStringLiteral("Jansen Piet")}));
        // value(5) gives an empty string if there is no sixth column, so the compare fails instead
        // of reading past the list.
        QCOMPARE(out.value(5), QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
        TetCall* call = form->lineComponent()->Call();
        QCOMPARE(call->PhoneNumber(), QStringLiteral("0612345678"));
        // Waits up to 5 s for the status pane, because the hang-up entry is only offered while the
        // call is on the line.
        QTRY_COMPARE_WITH_TIMEOUT(w.pane(), QStringLiteral("Connected"), 5000);

        // While the call is on the line both grids offer to hang up.
        QCOMPARE(MenuTexts(w.find<QTableView>("PGrid"), 0, 0),
                 QStringList{QStringLiteral("Ophangen")});
        Choose(grid, 1, CallLogModel::ColName, QStringLiteral("Ophangen"));
        QTRY_COMPARE_WITH_TIMEOUT(w.pane(), QStringLiteral("End call"), 5000);
        QCOMPARE(call->Count(), 0);
        // Once the call is gone, row 0 offers "Terugbellen" again, and hanging up logged no row.
        QCOMPARE(MenuTexts(grid, 0, 0), QStringList{QStringLiteral("Terugbellen")});
        QCOMPARE(form->logModel()->rowCount(), 2);
    }

    void callFromThePhonebook() {
        TapiWindow w;
        w.writeSettings(Settings(QStringLiteral("Desk Phone"), true, w.phonebookWith(Book)));
        TForm1* form = w.create();
        QAbstractItemModelTester tester(form->logModel());
        auto* book = w.find<QTableView>("PGrid");
        // Row 0 of the book grid is expected to be the Bakker entry, although it is the second
        // line of Book.
        Choose(book, 0, PhonebookModel::ColName, QStringLiteral("Bellen"));
        // Calling from the phonebook logs an "OUT" row too; it is the only row because the log
        // started empty.
        QCOMPARE(form->logModel()->rowCount(), 1);
        QCOMPARE(Row(form->logModel(), 0).mid(3, 2),
                 (QStringList{QStringLiteral("020999"), QStringLiteral("Bakker")}));
        QTRY_COMPARE_WITH_TIMEOUT(form->lineComponent()->Call()->State(), LINECALLSTATE_CONNECTED,
                                  5000);
        // Called directly with a connected call, HangUp reports true.
        QVERIFY(form->callBackMenus()->HangUp());
        QTRY_COMPARE_WITH_TIMEOUT(form->lineComponent()->Call()->Count(), 0, 5000);
    }

    // Each row takes away one of the conditions that the calls in callBackFromTheLog had.
    void notOffered_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("number");
        QTest::newRow("line closed")
            << QStringLiteral("Desk Phone") << false << QStringLiteral("0612345678");
        QTest::newRow("device cannot place calls")
            << QStringLiteral("Listening Modem") << true << QStringLiteral("0612345678");
        QTest::newRow("row without a number") << QStringLiteral("Desk Phone") << true << QString();
    }

    void notOffered() {
        QFETCH(QString, device);
        QFETCH(bool, connect);
        QFETCH(QString, number);
        TapiWindow w;
        w.writeSettings(Settings(device, connect, w.phonebookWith(Book)));
        TForm1* form = w.create();
        form->addLogRow(LogRow{QStringLiteral("IN"), QStringLiteral("Tapi"),
                               QStringLiteral("09:15"), number, QString()});
        // In each case no menu comes up at all, rather than a menu with a disabled entry.
        QCOMPARE(MenuTexts(w.find<QTableView>("DGrid"), 0, 0), QStringList());
        // Only a row with a number can be tried directly; the empty-number case checks the menu
        // alone.
        if (!number.isEmpty()) {
            // Asked directly, the window refuses too: nothing placed, nothing logged.
            QCOMPARE(form->callBackMenus()->Call(number), false);
            QCOMPARE(form->lineComponent()->Call()->Count(), 0);
        }
        // One row: only the incoming row the test added, with no "OUT" row.
        QCOMPARE(form->logModel()->rowCount(), 1);
    }
};

QTEST_MAIN(TestCallBack)
#include "test_call_back.moc"
