// The line selection dialog run from the window's device link, on the real line component and
// the simulator's devices: choosing a device with OK, the "Offering" box kept on Cancel, a saved
// device that is gone, two devices of the same name, and calls logged while the dialog is open.

#include "tapi_window_support.h"

#include "app/core/call_log_model.h"
#include "app/station/tapi_record.h"
#include "app/window/line_selection_dialog.h"

#include "telephony/line/line.h"
#include "telephony/line/line_device.h"
#include "telephony/tapi/tapisim.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tapitest;

namespace {

// Simulator device names by position: position 3 has an empty name, and position 4 repeats the
// name at position 2.
const QStringList Devices{"Caller ID Modem", "Data Modem", "PBX Line", "", "PBX Line"};

QByteArray SourceOn(const QByteArray& device) {
    return "tapiconnect=1\r\ntapidevice=" + device + "\r\n";
}

// What the dialog showed when it was opened.
struct Seen {
    QString title;
    QStringList lines;
    // -2 differs from QComboBox's -1 for "nothing selected", so a dialog that was never looked at
    // shows up as -2.
    int selected = -2;
    bool offering = false;
};

Seen Look(TFormDlgLineSelection& dialog) {
    Seen seen;
    seen.title = dialog.windowTitle();
    auto* lines = dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxLines"));
    for (int i = 0; i < lines->count(); ++i)
        seen.lines << lines->itemText(i);
    seen.selected = lines->currentIndex();
    seen.offering = dialog.findChild<QCheckBox*>(QStringLiteral("RzCheckBox1"))->isChecked();
    return seen;
}

void Select(TFormDlgLineSelection& dialog, int index) {
    dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxLines"))->setCurrentIndex(index);
}

// Returns the dialog's result after the click; the runners pass it back as the dialog's outcome.
int Press(TFormDlgLineSelection& dialog, const char* button) {
    dialog.findChild<QPushButton*>(QLatin1String(button))->click();
    return dialog.result();
}

// A click on the device link opens the dialog, through the runner when one is set.
void ClickLink(TapiWindow& w) {
    QTest::mouseClick(w.find<QLabel>("Label9"), Qt::LeftButton);
}

} // namespace

class TestLineSelectionDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The scenario is loaded before every test, so each starts on the same devices.
    void init() { UseScenario(QStringLiteral("tapi_office.json")); }

    void okOpensTheChosenDevice() {
        TapiWindow w;
        w.writeSettings(SourceOn("Caller ID Modem"));
        TForm1* form = w.create();
        Seen seen;
        // The runner stands in for running the dialog: it receives the dialog and returns its
        // result code.
        form->setLineSelectionRunner([&](TFormDlgLineSelection& dialog) {
            seen = Look(dialog);
            Select(dialog, PbxLine);
            return Press(dialog, "RzDialogButtons1OK");
        });
        ClickLink(w);

        QCOMPARE(seen.title, QStringLiteral("Lijnselectie"));
        // Position i names device i, also for a device that cannot be used.
        QCOMPARE(seen.lines.size(), Devices.size());
        // Position 3, the empty name, is left out of the text checks but still counts in the size.
        for (int i : {CallerIdModem, DataModem, PbxLine, SecondPbxLine})
            QCOMPARE(seen.lines.at(i), Devices.at(i));
        QCOMPARE(seen.selected, CallerIdModem);
        QCOMPARE(Tapi.DeviceName, QStringLiteral("PBX Line"));
        QCOMPARE(Tapi.DeviceIndex, PbxLine);
        QCOMPARE(form->lineComponent()->Device()->ID(), PbxLine);
        QVERIFY(form->lineComponent()->Device()->Active());
        QCOMPARE(w.find<QLabel>("Label9")->text(), QStringLiteral("PBX Line"));
        // No message box came up along the way.
        QVERIFY(w.dialogs->boxes.isEmpty());
    }

    void cancelKeepsTheOfferingChoiceOnly() {
        TapiWindow w;
        w.writeSettings(SourceOn("Caller ID Modem"));
        TForm1* form = w.create();
        QVERIFY(!Tapi.Offering);
        form->setLineSelectionRunner([&](TFormDlgLineSelection& dialog) {
            // The Offering box is toggled and another device chosen, then Cancel: only the
            // offering choice is kept.
            dialog.findChild<QCheckBox*>(QStringLiteral("RzCheckBox1"))->click();
            Select(dialog, PbxLine);
            return Press(dialog, "RzDialogButtons1Cancel");
        });
        ClickLink(w);

        QVERIFY(Tapi.Offering);
        QCOMPARE(Tapi.DeviceName, QStringLiteral("Caller ID Modem"));
        QCOMPARE(form->lineComponent()->Device()->ID(), CallerIdModem);
        QVERIFY(form->lineComponent()->Device()->Active());

        // The offering choice works at once: an offered caller gives two rows.
        tapisim::CallSetup setup;
        setup.caller = {QStringLiteral("0612345678"), QString(), 0};
        // injectIncomingCall returns non-zero once a call has been placed on the device.
        QVERIFY(tapisim::injectIncomingCall(CallerIdModem, setup) != 0);
        Drain();
        // With offering on, the offered caller gives two rows.
        QCOMPARE(form->logModel()->rowCount(), 2);

        // The box shows the choice the next time, without changing it.
        Seen seen;
        form->setLineSelectionRunner([&](TFormDlgLineSelection& dialog) {
            seen = Look(dialog);
            return Press(dialog, "RzDialogButtons1Cancel");
        });
        ClickLink(w);
        QVERIFY(seen.offering);
        QVERIFY(Tapi.Offering);
    }

    void savedDeviceGoneShowsNothingSelected() {
        TapiWindow w;
        // The saved name matches no device, although an id is saved with it.
        w.writeSettings("tapiconnect=1\r\ntapidevice=Gone Modem\r\ntapideviceid=1\r\n");
        TForm1* form = w.create();
        Seen seen;
        form->setLineSelectionRunner([&](TFormDlgLineSelection& dialog) {
            seen = Look(dialog);
            return Press(dialog, "RzDialogButtons1OK");
        });
        ClickLink(w);

        // Nothing is selected, since no device carries the saved name.
        QCOMPARE(seen.selected, -1);
        // OK with nothing selected keeps the name; the window looks it up again.
        QCOMPARE(Tapi.DeviceName, QStringLiteral("Gone Modem"));
        // OK with nothing selected leaves the index at -1 and the name unchanged.
        QCOMPARE(Tapi.DeviceIndex, -1);
        QCOMPARE(w.find<QLabel>("Label9")->text(), QStringLiteral("Gone Modem"));
        QVERIFY(form->lineComponent()->Device()->Active());
        QVERIFY(w.dialogs->boxes.isEmpty());
    }

    void sameNameOpensTheFirstOfThatName() {
        TapiWindow w;
        w.writeSettings(SourceOn("Caller ID Modem"));
        TForm1* form = w.create();
        form->setLineSelectionRunner([&](TFormDlgLineSelection& dialog) {
            // The second "PBX Line" is chosen, but the saved index and the opened device are those
            // of the first.
            Select(dialog, SecondPbxLine);
            return Press(dialog, "RzDialogButtons1OK");
        });
        ClickLink(w);
        QCOMPARE(Tapi.DeviceName, QStringLiteral("PBX Line"));
        QCOMPARE(Tapi.DeviceIndex, PbxLine);
        QCOMPARE(form->lineComponent()->Device()->ID(), PbxLine);
    }

    void callsAreLoggedWhileTheDialogIsOpen() {
        TapiWindow w;
        w.writeSettings(SourceOn("Caller ID Modem"));
        TForm1* form = w.create();
        form->setLineSelectionRunner([&](TFormDlgLineSelection& dialog) {
            tapisim::CallSetup setup;
            setup.caller = {QStringLiteral("0612345678"), QString(), 0};
            // The call arrives while the dialog is still open, because the runner is running
            // inside it.
            tapisim::injectIncomingCall(CallerIdModem, setup);
            Drain();
            return Press(dialog, "RzDialogButtons1Cancel");
        });
        ClickLink(w);
        QCOMPARE(form->logModel()->rowCount(), 1);
        QCOMPARE(form->logModel()->cell(0, CallLogModel::ColNumber), QStringLiteral("0612345678"));
    }

    void modalDialogEndsWithItsButtons() {
        TapiWindow w;
        w.writeSettings(SourceOn("Caller ID Modem"));
        TForm1* form = w.create();
        form->show();
        // No runner: the dialog runs modally and is answered from the event loop.
        bool answered = false;
        QTimer answer;
        answer.setInterval(10);
        // The timer looks for the modal dialog every 10 ms; a failing QCOMPARE inside the lambda
        // only returns from the lambda.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TFormDlgLineSelection*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            answered = true;
            QCOMPARE(dialog->parentWidget(), form);
            Select(*dialog, PbxLine);
            Press(*dialog, "RzDialogButtons1OK");
        });
        answer.start();
        ClickLink(w);
        QVERIFY(answered);
        QCOMPARE(form->lineComponent()->Device()->ID(), PbxLine);
        // The dialog is gone from the window once its buttons have closed it.
        QVERIFY(form->findChildren<TFormDlgLineSelection*>().isEmpty());
    }

    void openingShowsTheSavedOfferingWithoutClicking() {
        // This test uses the global Tapi without a TapiWindow, so it is reset to defaults first.
        Tapi = TTApi{};
        Tapi.Offering = true;
        TFormDlgLineSelection dialog(nullptr);
        // Constructing the dialog already ticks the box from the saved Offering.
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("RzCheckBox1"))->isChecked());
        // No line component: an empty list, nothing selected.
        dialog.FillLines();
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxLines"))->count(), 0);
        Tapi.Offering = false;
        // FormCreate shows the now-false setting without writing it back through a click.
        dialog.FormCreate(); // showing the choice is no click
        QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("RzCheckBox1"))->isChecked());
        QVERIFY(!Tapi.Offering);
        // OK with nothing selected and no saved name sets the index to -1 and the name to empty.
        dialog.RzDialogButtons1ClickOk();
        QCOMPARE(Tapi.DeviceIndex, -1);
        QCOMPARE(Tapi.DeviceName, QString());
    }
};

QTEST_MAIN(TestLineSelectionDialog)
#include "test_line_selection_dialog.moc"
