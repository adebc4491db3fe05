// The update dialog offscreen, with its message boxes answered in advance, against a real
// update server on 127.0.0.1: the runs a user sees (no update, No, Yes, an error, Cancel), the
// "moi" address, and the "Update" button of the main window pausing the poll timer.

#include "update_fixture.h"
#include "window_fixture.h"

#include "app/update/pending_restart.h"
#include "app/update/update_address.h"
#include "app/window/update_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
// Collects the text of every row of the list widget, from top to bottom.
QStringList lines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// A dialog on a window for the program installed in fx.programDir.
struct DialogRig {
    UpdateFixture fx;
    WindowFixture window;
    // The dialog is made in open(). Before that, find() and idle() must not be called.
    std::unique_ptr<TdlgUpdate> dialog;

    // Returns false only when the fixture's server does not start. The host variable is set before
    // the window and the dialog are created, and the version and key are set before any click
    // starts a run.
    bool open(const QStringList& args = {}) {
        if (!fx.start())
            return false;
        qputenv("VORBEL_UPDATE_HOST", fx.server.host().toLatin1());
        updatedlg::SetMainWindowTexts();
        window.createShown(args);
        dialog =
            std::make_unique<TdlgUpdate>(window.form.get(), window.dialogs, args,
                                         QDir(fx.programDir).filePath(QStringLiteral("vorbel")));
        // Only the fixture's key is trusted, so the fixture's signed releases verify.
        dialog->webUpdate()->TrustedKeys = {fx.key.publicKey};
        dialog->webUpdate()->CurrentVersion = QVersionNumber({1, 0, 0, 0});
        dialog->webUpdate()->Limits.stallMs = 5000;
        dialog->show();
        return true;
    }
    template <typename T> T* find(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // The resting state after a run: the button reads Start again, Close can be clicked, the bar
    // is back at zero and no run is going on.
    bool idle() const {
        return find<QPushButton>("Button1")->text() == u"Start" &&
               find<QPushButton>("OkBtn")->isEnabled() &&
               find<QProgressBar>("ProgressBar1")->value() == 0 &&
               !dialog->webUpdate()->isRunning();
    }
};
} // namespace

class TestUpdateDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, so a restart left by one test or its host setting does not carry into
    // the next.
    void init() {
        clearPendingRestart();
        qunsetenv("VORBEL_UPDATE_HOST");
    }
    void endsIdle_data();
    void endsIdle();
    void yesInstallsAndClosesTheProgram();
    void cancelDuringDownload();
    void moiShowsTheTestAddress();
    void updateButtonOpensTheDialog_data();
    void updateButtonOpensTheDialog();
};

// The columns are: the version the server publishes (empty means nothing is published, so the
// server answers 404), the information texts expected, the questions expected, the start of the
// one error expected (empty means none), and whether the list ends in "Cancelled".
void TestUpdateDialog::endsIdle_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("informations");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("errorStart");
    QTest::addColumn<bool>("cancelled");
    const QStringList none;
    QTest::newRow("no newer version")
        << "1.0.0.0" << QStringList{"No Updates available"} << none << QString() << false;
    QTest::newRow("newer version, No")
        << "2.0" << none << QStringList{"Update available! Download and Install?"} << QString()
        << true;
    QTest::newRow("404") << "" << none << none << "Error: The update server answered 404" << true;
    QTest::newRow("older version")
        << "0.9" << none << none << "Error: The server offers version 0.9" << true;
}

void TestUpdateDialog::endsIdle() {
    QFETCH(QString, server);
    QFETCH(QStringList, informations);
    QFETCH(QStringList, questions);
    QFETCH(QString, errorStart);
    QFETCH(bool, cancelled);
    DialogRig rig;
    if (!server.isEmpty())
        rig.fx.publish(server);
    QVERIFY(rig.open());
    // The answer false is taken for No if a question is asked. Only the "newer version" row asks
    // one.
    rig.window.dialogs->answers.enqueue(false);
    // A picture of the program folder, taken so the test can show that a run which ends idle
    // changes no file.
    const auto before = rig.fx.snapshot();

    // The click returns only once the run has ended, so all the checks below see its final state.
    QTest::mouseClick(rig.find<QPushButton>("Button1"), Qt::LeftButton);

    QCOMPARE(rig.window.dialogs->informations, informations);
    QCOMPARE(rig.window.dialogs->asked, questions);
    if (errorStart.isEmpty()) {
        QVERIFY(rig.window.dialogs->errors.isEmpty());
    } else {
        QCOMPARE(rig.window.dialogs->errors.size(), 1);
        QVERIFY2(rig.window.dialogs->errors.constFirst().startsWith(errorStart),
                 qPrintable(rig.window.dialogs->errors.constFirst()));
    }
    const QStringList list = lines(rig.find<QListWidget>("ListBox1"));
    QVERIFY(list.constFirst().startsWith(QStringLiteral(">1 >0 ")));
    QCOMPARE(list.contains(QStringLiteral("Cancelled")), cancelled);
    if (cancelled)
        QCOMPARE(list.constLast(), QStringLiteral("Cancelled"));
    // The line just before "Cancelled" is the status line. Its second number must be non-zero,
    // unlike the ">0" of a run without an error.
    if (!errorStart.isEmpty()) // the status line carries the error code
        QVERIFY(QRegularExpression(QStringLiteral("^>\\d+ >[1-9]\\d* "))
                    .match(list.at(list.size() - 2))
                    .hasMatch());
    QVERIFY(rig.idle());
    QCOMPARE(rig.fx.snapshot(), before);
    QVERIFY(rig.dialog->isVisible());
    QVERIFY(!pendingRestart());
}

void TestUpdateDialog::yesInstallsAndClosesTheProgram() {
    DialogRig rig;
    const QString phonebook = rig.window.dataPath(QStringLiteral("book.csv"));
    rig.window.writeSettings("Phonebook=" + phonebook.toUtf8() + "\r\n");
    rig.fx.publish(QStringLiteral("1.1"));
    QVERIFY(rig.open({QStringLiteral("test"), QStringLiteral("other")}));
    rig.window.dialogs->answers.enqueue(true);

    QTest::mouseClick(rig.find<QPushButton>("Button1"), Qt::LeftButton);

    QCOMPARE(rig.window.dialogs->asked.size(), 1);
    QVERIFY(rig.window.dialogs->errors.isEmpty());
    // The last status line is reached only at the end of a successful install.
    QVERIFY(
        lines(rig.find<QListWidget>("ListBox1")).constLast().startsWith(QStringLiteral(">10 >0 ")));
    QMap<QString, QByteArray> expected;
    for (const ArchiveItem& f : UpdateFixture::newFiles())
        expected.insert(f.name, f.data);
    // After the install the program folder holds exactly the new release's files and nothing else.
    QCOMPARE(rig.fx.snapshot(), expected);
    // Restart with the first parameter only; the dialog and the main window close.
    QCOMPARE(pendingRestart()->arguments, QStringList{QStringLiteral("test")});
    QVERIFY(!rig.dialog->isVisible());
    QVERIFY(!rig.window.form->isVisible());
    // The normal shutdown writes settings, call log and phonebook.
    rig.dialog.reset();
    rig.window.destroy();
    for (const QString& file : {rig.window.dataPath(QStringLiteral("config.cfg")),
                                rig.window.dataPath(QStringLiteral("log2.csv")), phonebook})
        QVERIFY2(QFile::exists(file), qPrintable(file));
}

void TestUpdateDialog::cancelDuringDownload() {
    DialogRig rig;
    const ReleaseFiles r = rig.fx.publish(QStringLiteral("2.0"));
    UpdateServer::Route stall;
    // The server sends half of the real archive and then stops sending, so the download hangs
    // partway.
    stall.mode = UpdateServer::Route::Mode::StallAfterHalf;
    stall.body = UpdateFixture::readFile(r.archive);
    rig.fx.server.route(QStringLiteral("/updates/vorbel/") + QFileInfo(r.archive).fileName(),
                        stall);
    QVERIFY(rig.open());
    rig.window.dialogs->answers.enqueue(true);
    const auto before = rig.fx.snapshot();
    auto* button = rig.find<QPushButton>("Button1");
    auto* list = rig.find<QListWidget>("ListBox1");

    // While the download hangs the dialog still answers: Cancel is pressed then.
    bool pressed = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // A status line starting with ">6 >0 " after a line break is a later step of a run that
        // has no error so far.
        if (!pressed && lines(list).join(u'\n').contains(QStringLiteral("\n>6 >0 "))) {
            pressed = true;
            QCOMPARE(button->text(), QStringLiteral("Cancel"));
            QVERIFY(!rig.find<QPushButton>("OkBtn")->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    watcher.start(20);
    QTest::mouseClick(button, Qt::LeftButton); // returns when the run has ended
    watcher.stop();

    QVERIFY(pressed);
    QCOMPARE(lines(list).constLast(), QStringLiteral("Cancelled"));
    QVERIFY(rig.idle());
    QVERIFY(rig.window.dialogs->errors.isEmpty());
    // A cancelled download leaves the program folder as it was.
    QCOMPARE(rig.fx.snapshot(), before);
    QVERIFY(!pendingRestart());
}

void TestUpdateDialog::moiShowsTheTestAddress() {
    DialogRig rig;
    // With "moi" as an argument, the address is shown as soon as the dialog opens, with "$" still
    // standing in for the host.
    QVERIFY(rig.open({QStringLiteral("moi")}));
    QCOMPARE(rig.window.dialogs->informations,
             QStringList{QStringLiteral("Update URL=http://$/updates/vorbel/xvorbel.INF")});
    QCOMPARE(rig.dialog->UpdateAddress, QStringLiteral("http://$/updates/vorbel/xvorbel.INF"));
    rig.window.dialogs->informations.clear();
    QTest::mouseClick(rig.find<QPushButton>("Button1"), Qt::LeftButton);
    // The first request the server sees uses the xvorbel file name that "moi" chooses.
    QCOMPARE(rig.fx.server.requests().value(0), QStringLiteral("/updates/vorbel/xvorbel.INF"));
}

void TestUpdateDialog::updateButtonOpensTheDialog_data() {
    QTest::addColumn<bool>("active");
    QTest::newRow("Actief on") << true;
    QTest::newRow("Actief off") << false;
}

void TestUpdateDialog::updateButtonOpensTheDialog() {
    QFETCH(bool, active);
    WindowFixture window;
    // Active decides whether the poll timer runs. Port 9 on the local host gives the settings a
    // URL without a real server behind it.
    window.writeSettings(QByteArray("URL=127.0.0.1:9\r\nINTERVAL=60\r\nActive=") +
                         (active ? "1" : "0") + "\r\n");
    TForm1* form = window.createShown();
    auto* timer = form->findChild<QTimer*>(QStringLiteral("Timer1"));
    QCOMPARE(timer->isActive(), active);

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TdlgUpdate*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        QVERIFY(!timer->isActive());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Search for updates"));
        QCOMPARE(dialog->size(), QSize(364, 292));
        QCOMPARE(dialog->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(dialog->font().pointSize(), 10);
        QCOMPARE(dialog->palette().color(QPalette::Window), QColor(Qt::white));
        auto* start = dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("OkBtn"));
        QCOMPARE(start->text(), QStringLiteral("Start"));
        QVERIFY(start->font().bold());
        QVERIFY(start->isDefault());
        QCOMPARE(start->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(close->text(), QStringLiteral("Close"));
        for (QPushButton* b : {start, close}) {
            QCOMPARE(b->palette().color(QPalette::Button), QColor(166, 202, 240));
            QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(Qt::black));
        }
        QVERIFY(dialog->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")));
        QVERIFY(dialog->findChild<QListWidget*>(QStringLiteral("ListBox1")));
        auto* hosts = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        QVERIFY(!hosts->isVisible());
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("Label1"))->isVisible());
        QCOMPARE(hosts->itemText(0), builtInUpdateHost());
        // Escape answers the closing button, which ends the dialog.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("RzBitBtn2")), Qt::LeftButton);
    QVERIFY(seen);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(timer->isActive(), active);
}

QTEST_MAIN(TestUpdateDialog)
#include "test_update_dialog.moc"
