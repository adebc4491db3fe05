// The window for keyboard users and other fonts, offscreen, widgets found by objectName: the Tab
// order of the "Opties" and "Telefoonlijst" tabs, every control showing its focus, a path typed
// into "Tel. lijst:" loaded on Enter or on leaving the field, the toolbar mnemonics, the tab
// strip and status bar sized from the font, the status panes drawn as panes, and the window
// flags of the main window and of "Lijnselectie".

#include "window_fixture.h"

#include "app/core/phonebook_model.h"
#include "app/window/line_selection_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

class TestMainWindowKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void optionsTabOrder_data();
    void optionsTabOrder();
    void tabLeavesThePhonebookGrid();
    void everyFocusableControlShowsItsFocus();
    void deviceLinkRunsFromTheKeyboard();
    void typedPhonebookPathIsLoaded_data();
    void typedPhonebookPathIsLoaded();
    void newPhonebookPathKeepsTheEntries();
    void toolbarMnemonics_data();
    void toolbarMnemonics();
    void barsFollowTheFont_data();
    void barsFollowTheFont();
    void statusPanesAreDrawnAsPanes();
    void mainWindowFlags();
    void lineSelectionFlags();
};

namespace {

// The named control a focus widget belongs to: a spin box's editor or a tab widget's tab bar
// count as the spin box or the tab widget.
QString controlName(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"))
            return w->objectName();
    }
    return {};
}

// The controls Tab visits from start on, as the focus chain gives them: every visible,
// enabled widget that takes focus by Tab, until the chain comes back to start.
QStringList chainFrom(QWidget* start) {
    QStringList names;
    QWidget* w = start;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(start->window()) &&
            w->isVisible() && w->isEnabled() && !w->focusProxy())
            names << controlName(w);
        w = w->nextInFocusChain();
    } while (w != start && names.size() < 100);
    return names;
}

// The controls that pressing Tab count times from start visits, start included.
QStringList tabWalk(QWidget* start, int count, QList<QWidget*>* widgets = nullptr) {
    start->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (int i = 0; i <= count; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        names << controlName(focus);
        if (widgets)
            widgets->append(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return names;
}

QTabWidget* showTab(WindowFixture& f, int index) {
    auto* tabs = f.find<QTabWidget>("RzPageControl1");
    tabs->setCurrentIndex(index);
    return tabs;
}

bool activate(TForm1* form) {
    form->activateWindow();
    return QTest::qWaitForWindowActive(form);
}

} // namespace

void TestMainWindowKeyboard::optionsTabOrder_data() {
    QTest::addColumn<QByteArray>("lijnen");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    const QStringList top{"RzButtonEdit1", "RzButtonEdit1Button", "RzBitBtn2", "RzPageControl2"};
    QStringList four = top;
    four << "RzCheckBox1"
         << "RzComboBox1"
         << "RzSpinEdit1"
         << "RzEdit1"
         << "RzComboBox2";
    for (int n = 2; n <= 5; ++n)
        four << QStringLiteral("RzCheckBox%1").arg(n) << QStringLiteral("RzEdit%1").arg(n);
    QStringList eight = four;
    for (int n = 6; n <= 9; ++n)
        eight << QStringLiteral("RzCheckBox%1").arg(n) << QStringLiteral("RzEdit%1").arg(n);
    QTest::newRow("XML, 4 lijnen") << QByteArray("Lijnen=0") << 0 << four;
    QTest::newRow("XML, 8 lijnen") << QByteArray("Lijnen=1") << 0 << eight;
    QTest::newRow("Tapi") << QByteArray("Lijnen=0") << 1
                          << (top + QStringList{"RzCheckBox10", "Label9"});
}

void TestMainWindowKeyboard::optionsTabOrder() {
    QFETCH(QByteArray, lijnen);
    QFETCH(int, page);
    QFETCH(QStringList, order);
    WindowFixture f;
    f.writeSettings(lijnen + "\r\n");
    TForm1* form = f.createShown();
    QVERIFY(activate(form));
    showTab(f, 2);
    f.find<QTabWidget>("RzPageControl2")->setCurrentIndex(page);
    auto* field = f.find<QLineEdit>("RzButtonEdit1");
    // The focus chain and what the Tab key really does agree, in this order.
    QCOMPARE(chainFrom(field).mid(0, order.size()), order);
    QCOMPARE(tabWalk(field, int(order.size()) - 1), order);
}

void TestMainWindowKeyboard::tabLeavesThePhonebookGrid() {
    WindowFixture f;
    TForm1* form = f.createShown();
    QVERIFY(activate(form));
    showTab(f, 1);
    auto* grid = f.find<QTableView>("PGrid");
    grid->setFocus(Qt::TabFocusReason);
    QVERIFY(grid->hasFocus());
    QVERIFY(grid->currentIndex().isValid());
    // The arrow keys move between the cells.
    const QModelIndex first = grid->currentIndex();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentIndex().row(), first.row() + 1);
    // Tab and Shift+Tab leave the grid, wherever the cursor stands.
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != grid);
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != grid);
    // The phonebook tab's chain holds the grid once, among the other controls.
    const QStringList chain = chainFrom(grid);
    QCOMPARE(chain.count(QStringLiteral("PGrid")), 1);
    QVERIFY(chain.size() > 1);
    QCOMPARE(tabWalk(grid, 1).value(1), chain.value(1));

    // While a cell is edited, Tab takes the typed number and goes on to the name.
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(form->phonebookModel()->index(0, PhonebookModel::ColNumber));
    QTest::keyClick(grid, Qt::Key_0); // typing starts the editor
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    QTest::keyClicks(editor, QStringLiteral("301234567"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(form->phonebookModel()->cell(0, PhonebookModel::ColNumber),
             QStringLiteral("0301234567"));
    QCOMPARE(grid->currentIndex(), form->phonebookModel()->index(0, PhonebookModel::ColName));
}

void TestMainWindowKeyboard::everyFocusableControlShowsItsFocus() {
    WindowFixture f;
    f.writeSettings("Lijnen=1\r\n");
    TForm1* form = f.createShown();
    QVERIFY(activate(form));
    auto* away = f.find<QToolButton>("RzToolButton1");
    int checked = 0;
    // Each control that Tab reaches looks different with the focus than without it.
    const auto checkWalk = [&](QWidget* start, int count) {
        QList<QWidget*> visited;
        tabWalk(start, count, &visited);
        for (QWidget* w : visited) {
            if (w == away)
                continue;
            w->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(w->hasFocus());
            const QImage focused = w->grab().toImage();
            away->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(!w->hasFocus());
            const QImage unfocused = w->grab().toImage();
            QVERIFY2(focused != unfocused,
                     qPrintable(controlName(w) + QStringLiteral(" (") +
                                QString::fromLatin1(w->metaObject()->className()) +
                                QStringLiteral(") shows no focus")));
            ++checked;
        }
    };
    showTab(f, 2);
    checkWalk(f.find<QLineEdit>("RzButtonEdit1"), 25);
    f.find<QTabWidget>("RzPageControl2")->setCurrentIndex(1);
    checkWalk(f.find<QCheckBox>("RzCheckBox10"), 1);
    showTab(f, 1);
    checkWalk(f.find<QTableView>("PGrid"), 0);
    showTab(f, 3);
    checkWalk(f.find<QWidget>("RzMemo1"), 0);
    showTab(f, 0);
    checkWalk(f.find<QTableView>("DGrid"), 3);
    QVERIFY(checked > 25);
}

void TestMainWindowKeyboard::deviceLinkRunsFromTheKeyboard() {
    WindowFixture f;
    TForm1* form = f.createShown();
    QVERIFY(activate(form));
    int runs = 0;
    form->setLineSelectionRunner([&runs](TFormDlgLineSelection&) {
        ++runs;
        return int(QDialog::Rejected);
    });
    showTab(f, 2);
    f.find<QTabWidget>("RzPageControl2")->setCurrentIndex(1);
    auto* link = f.find<QLabel>("Label9");
    link->setFocus(Qt::TabFocusReason);
    QVERIFY(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Space);
    QTest::keyClick(link, Qt::Key_A); // other keys do nothing
    QCOMPARE(runs, 2);
}

void TestMainWindowKeyboard::typedPhonebookPathIsLoaded_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("leaving the field with Tab") << int(Qt::Key_Tab);
}

void TestMainWindowKeyboard::typedPhonebookPathIsLoaded() {
    QFETCH(int, key);
    WindowFixture f;
    const QString path = f.dataPath(QStringLiteral("getypt.csv"));
    f.writeFile(path, "30,Derde\r\n2,Twee\r\n");
    TForm1* form = f.createShown();
    QVERIFY(activate(form));
    showTab(f, 2);
    auto* field = f.find<QLineEdit>("RzButtonEdit1");
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, path);
    QCOMPARE(form->phonebookModel()->rowCount(), 10); // not while typing
    QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(form->phonebookModel()->rowCount(), 2);
    QCOMPARE(form->phonebookModel()->cell(0, 0), QStringLiteral("30"));
    QCOMPARE(form->LookupName(QStringLiteral("2")), std::optional<QString>(u"Twee"_qs));
    // Entering the same path again reads nothing again: an edit stays.
    form->phonebookModel()->setCell(0, 1, QStringLiteral("Gewijzigd"));
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(form->phonebookModel()->cell(0, 1), QStringLiteral("Gewijzigd"));
    QVERIFY(f.dialogs->errors.isEmpty());

    // A file that cannot be read as a phonebook is told, as when it is chosen.
    const QString empty = f.dataPath(QStringLiteral("leeg.csv"));
    f.writeFile(empty, QByteArray());
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClicks(field, empty);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(f.dialogs->errors, QStringList{QStringLiteral("Error:\n\rFile is empty")});
}

void TestMainWindowKeyboard::newPhonebookPathKeepsTheEntries() {
    WindowFixture f;
    const QString old = f.dataPath(QStringLiteral("oud.csv"));
    f.writeFile(old, "1,Een\r\n");
    f.writeSettings("Phonebook=" + old.toLocal8Bit() + "\r\n");
    TForm1* form = f.createShown();
    QVERIFY(activate(form));
    showTab(f, 2);
    auto* field = f.find<QLineEdit>("RzButtonEdit1");
    const QString fresh = f.dataPath(QStringLiteral("nieuw.csv"));
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClicks(field, fresh);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(form->LookupName(QStringLiteral("1")), std::optional<QString>(u"Een"_qs));
    f.destroy();
    QCOMPARE(WindowFixture::readFile(fresh), QByteArray("1,Een\r\n"));
}

void TestMainWindowKeyboard::toolbarMnemonics_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("key");
    QTest::newRow("Wis Log...") << QByteArray("BtnDelete") << 0 << int(Qt::Key_W);
    QTest::newRow("Toevoegen") << QByteArray("BtnInsertRecord") << 1 << int(Qt::Key_T);
    QTest::newRow("Verwijderen...") << QByteArray("BtnDeleteRecord") << 1 << int(Qt::Key_V);
}

void TestMainWindowKeyboard::toolbarMnemonics() {
    QFETCH(QByteArray, name);
    QFETCH(int, tab);
    QFETCH(int, key);
    WindowFixture f;
    TForm1* form = f.createShown();
    QVERIFY(activate(form));
    showTab(f, tab);
    auto* button = f.find<QToolButton>(name.constData());
    QCOMPARE(QKeySequence::mnemonic(button->text()), QKeySequence(Qt::ALT | Qt::Key(key)));
    int clicks = 0;
    connect(button, &QToolButton::clicked, button, [&clicks] { ++clicks; });
    f.find<QTabWidget>("RzPageControl1")->tabBar()->setFocus();
    QTest::keyClick(form, Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(clicks, 1); // a mnemonic clicks the button as the eye can follow
}

void TestMainWindowKeyboard::barsFollowTheFont_data() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("designed 8 pt") << 8;
    QTest::newRow("14 pt") << 14;
    QTest::newRow("28 pt") << 28;
}

void TestMainWindowKeyboard::barsFollowTheFont() {
    QFETCH(int, pointSize);
    WindowFixture f;
    TForm1* form = f.createShown();
    QFont font = form->font();
    font.setPointSize(pointSize);
    form->setFont(font);
    QFont bold = font;
    bold.setBold(true);
    const int textHeight = QFontMetrics(bold).height();
    auto* strip = f.find<QTabWidget>("RzPageControl1")->tabBar();
    auto* bar = f.find<QStatusBar>("RzStatusBar1");
    QTRY_VERIFY(strip->height() >= textHeight + 6);
    QVERIFY(strip->height() >= 19);
    // The captions are drawn in that font, and every tab, current or not, lies wholly inside
    // the strip, so no caption loses its descenders.
    QCOMPARE(strip->font().pointSize(), pointSize);
    for (int i = 0; i < strip->count(); ++i) {
        QVERIFY2(strip->tabRect(i).height() >= textHeight, qPrintable(strip->tabText(i)));
        QVERIFY2(strip->tabRect(i).height() <= strip->height(), qPrintable(strip->tabText(i)));
    }
    QTRY_VERIFY(bar->height() >= textHeight + 6);
    QVERIFY(bar->height() >= 19);
    if (textHeight + 6 <= 19)
        QCOMPARE(bar->height(), 19); // the designed height where the font allows it
}

void TestMainWindowKeyboard::statusPanesAreDrawnAsPanes() {
    WindowFixture f;
    f.createShown();
    for (const char* name : {"RzStatusPane2", "RzStatusPane1", "RzVersionInfoStatus1"}) {
        auto* pane = f.find<QLabel>(name);
        QVERIFY(pane);
        QCOMPARE(pane->frameShape(), QFrame::Panel);
        QCOMPARE(pane->frameShadow(), QFrame::Sunken);
        QVERIFY(pane->frameWidth() > 0);
        // The border is drawn: the pane's edge differs from its inside.
        const QImage image = pane->grab().toImage();
        const int mid = image.height() / 2;
        QVERIFY2(image.pixel(0, mid) != image.pixel(image.width() / 2, 1) ||
                     image.pixel(image.width() - 1, mid) != image.pixel(image.width() / 2, 1),
                 name);
    }
}

void TestMainWindowKeyboard::mainWindowFlags() {
    WindowFixture f;
    TForm1* form = f.createShown();
    const Qt::WindowFlags flags = form->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    // The hints replace the window system's defaults: title, system menu and close only.
    for (Qt::WindowType wanted : {Qt::CustomizeWindowHint, Qt::WindowTitleHint,
                                  Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint})
        QVERIFY(flags.testFlag(wanted));
    for (Qt::WindowType unwanted : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                    Qt::WindowContextHelpButtonHint, Qt::FramelessWindowHint})
        QVERIFY(!flags.testFlag(unwanted));
    // The toolbar's "Minimize " takes the minimise role.
    f.find<QToolButton>("RzToolButton1")->click();
    QVERIFY(form->windowState() & Qt::WindowMinimized);
}

void TestMainWindowKeyboard::lineSelectionFlags() {
    WindowFixture f;
    TForm1* form = f.createShown();
    TFormDlgLineSelection dialog(form);
    const Qt::WindowFlags flags = dialog.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    for (Qt::WindowType wanted : {Qt::CustomizeWindowHint, Qt::WindowTitleHint,
                                  Qt::WindowSystemMenuHint, Qt::MSWindowsFixedSizeDialogHint})
        QVERIFY(flags.testFlag(wanted));
    for (Qt::WindowType unwanted : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                    Qt::WindowContextHelpButtonHint, Qt::FramelessWindowHint})
        QVERIFY(!flags.testFlag(unwanted));
    // A fixed border: the size cannot change.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.size(), QSize(300, 93));
    QCOMPARE(dialog.parentWidget(), form);
}

QTEST_MAIN(TestMainWindowKeyboard)
#include "test_main_window_keyboard.moc"
