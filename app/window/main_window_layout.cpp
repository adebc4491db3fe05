// The window's controls: built once, named after their declared names.

#include "app/window/aligned_columns_delegate.h"
#include "app/window/help_text.h"
#include "app/window/main_window.h"

#include "app/window/desktop_options_box.h"
#include "app/window/mqtt_options_box.h"
#include "app/window/tabbed_list_delegate.h"

#include "app/core/call_log_filter.h"
#include "app/core/call_log_model.h"
#include "app/core/phonebook_model.h"

#include "vorbel_version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Applied to the main window's Window palette role in buildLayout; auto-fill is turned on there so
// the window actually paints it.
const QColor WindowBackground(240, 251, 255);

// Sets the object name from a Latin-1 C string and returns the same pointer with its own type, so
// a widget can be created, named and stored in one expression. The style sheet's #Label9 and
// #RzPageControl1TabBar selectors match names set this way.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Builds an auto-raised button with its caption beside a standard icon taken from the parent's
// style, so parent must not be null. The button is only parented here; the caller still adds it to
// the toolbar. An empty hint leaves no tooltip.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint, QStyle::StandardPixmap icon) {
    auto* button = named(new QToolButton(parent), name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

// The designed height of the tab strip and the status bar, for the designed 8 pt font.
constexpr int DesignedBarHeight = 19;

// A bar holding one line of text in font: the text's height plus the margins the designed
// height leaves around the designed font (13 px), never below the designed height. Bold,
// because the current tab's caption is drawn bold.
int barHeightFor(const QFont& font) {
    QFont bold(font);
    bold.setBold(true);
    // The 6 px margin is the designed 19 px minus the designed font's 13 px. A bold height of 13
    // gives max(19, 19) = 19, and a bold height of 20 gives max(19, 26) = 26.
    return std::max(DesignedBarHeight, QFontMetrics(bold).height() + 6);
}

// Tahoma 8 pt is shared by both grids and, in bold, by the log grid's header. Their fixed row
// heights are derived from this font's metrics.
QFont gridFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}
} // namespace

// Builds the toolbar, the four-page tab widget, the trace list and the status bar, then sizes the
// bars. The grids take m_logFilter and m_phonebook as models, and a modelReset connection is made
// on m_logFilter, so both must exist before this runs.
void TForm1::buildLayout() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Caller Identification VORBEL"));
    // System menu and close button only: "Minimize " on the toolbar takes the minimise role.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The bar heights set by fitBarsToFont are derived from this font.
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPointSize(8);
    setFont(windowFont);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WindowBackground);
    setPalette(pal);
    setAutoFillBackground(true);
    // Fields, and the device link, take a light yellow background while they have the focus;
    // a grid shows it by its border, also while it has no cell to mark.
    setStyleSheet(
        QStringLiteral("QLineEdit:focus, QSpinBox:focus, QComboBox:focus, QLabel#Label9:focus"
                       " { background-color: rgb(255, 255, 164); }"
                       "QTableView:focus { border: 1px solid palette(highlight); }"
                       "QTabBar#RzPageControl1TabBar::tab:selected { font-weight: bold; }"));
    resize(611, 433);
    // Any saved size is taken as it is: the layout must not enlarge a small window.
    setMinimumSize(1, 1);

    // The toolbar is fixed at 29 px and can be neither moved nor floated. PreventContextMenu keeps
    // a right-click on it from reaching the main window's menu for hiding toolbars.
    RzToolbar1 = named(new QToolBar(this), "RzToolbar1");
    RzToolbar1->setMovable(false);
    RzToolbar1->setFloatable(false);
    RzToolbar1->setFixedHeight(29);
    RzToolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RzToolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    BtnDelete = toolButton(RzToolbar1, "BtnDelete", QStringLiteral("&Wis Log..."),
                           QStringLiteral("Clear log from beginning to selected row"),
                           QStyle::SP_DialogDiscardButton);
    BtnInsertRecord =
        toolButton(RzToolbar1, "BtnInsertRecord", QStringLiteral("&Toevoegen"),
                   QStringLiteral("Add Line to Phonebook"), QStyle::SP_FileDialogNewFolder);
    BtnDeleteRecord =
        toolButton(RzToolbar1, "BtnDeleteRecord", QStringLiteral("&Verwijderen..."),
                   QStringLiteral("Delete entry from Phonebook"), QStyle::SP_DialogCancelButton);
    RzToolButton1 = toolButton(RzToolbar1, "RzToolButton1", QStringLiteral("Minimize "), {},
                               QStyle::SP_TitleBarMinButton);
    // Both phonebook buttons start disabled; nothing in this method enables them.
    BtnInsertRecord->setEnabled(false);
    BtnDeleteRecord->setEnabled(false);
    RzToolbar1->addWidget(BtnDelete);
    RzToolbar1->addWidget(BtnInsertRecord);
    RzToolbar1->addWidget(BtnDeleteRecord);
    // The expanding spacer pushes RzToolButton1 to the right end of the toolbar.
    auto* spacer = new QWidget(RzToolbar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    RzToolbar1->addWidget(spacer);
    RzToolbar1->addWidget(RzToolButton1);
    addToolBar(Qt::TopToolBarArea, RzToolbar1);

    // Zero margins and spacing let the tab widget and the trace list below it meet edge to edge.
    auto* central = named(new QWidget(this), "CentralPanel");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    RzPageControl1 = named(new QTabWidget(central), "RzPageControl1");
    // The tab bar gets its own name so the style sheet's QTabBar#RzPageControl1TabBar rule can
    // bold the selected caption.
    RzPageControl1->tabBar()->setObjectName(QStringLiteral("RzPageControl1TabBar"));
    RzPageControl1->setDocumentMode(false);
    TabSheet1 = named(buildLogTab(), "TabSheet1");
    TabSheet2 = named(buildPhonebookTab(), "TabSheet2");
    TabSheet3 = named(buildOptionsTab(), "TabSheet3");
    TabSheet4 = named(buildHelpTab(), "TabSheet4");
    // The order of addTab fixes the tab indices: 0 Log, 1 Telefoonlijst, 2 Opties, 3 Help.
    RzPageControl1->addTab(TabSheet1, QStringLiteral("Log"));
    RzPageControl1->addTab(TabSheet2, QStringLiteral("Telefoonlijst"));
    RzPageControl1->addTab(TabSheet3, QStringLiteral("Opties"));
    RzPageControl1->addTab(TabSheet4, QStringLiteral("Help"));
    // Stretch 1 gives the tab widget all the height left over by the trace list, which is fixed at
    // 206 px.
    column->addWidget(RzPageControl1, 1);

    RzTabbedListBox1 = named(new QListWidget(central), "RzTabbedListBox1");
    RzTabbedListBox1->setFixedHeight(206);
    RzTabbedListBox1->setUniformItemSizes(true);
    // appendTrace widens this delegate through its fit method as trace lines arrive. Uniform item
    // sizes let the list skip measuring each of its up to 5000 items.
    RzTabbedListBox1->setItemDelegate(new TabbedListDelegate(RzTabbedListBox1));
    column->addWidget(RzTabbedListBox1);
    setCentralWidget(central);

    // The status bar must exist before fitBarsToFont runs, because that method returns early while
    // RzStatusBar1 is null.
    buildStatusBar();
    fitBarsToFont();
}

// Sizes the tab strip and the status bar from the window's current font. For example, a font whose
// bold height is 13 px gives both bars 19 px. The tab strip may be taller if its own size hint
// asks for more, while the status bar gets barHeightFor exactly.
void TForm1::fitBarsToFont() {
    if (!RzPageControl1 || !RzStatusBar1)
        return; // a font change while the window is being built
    // The style sheet's bold caption would otherwise leave the strip at the application font.
    QTabBar* strip = RzPageControl1->tabBar();
    strip->setFont(font());
    // Taking the maximum with the strip's size hint keeps a style that draws taller tabs from
    // having them clipped.
    strip->setFixedHeight(std::max(barHeightFor(font()), strip->sizeHint().height()));
    RzStatusBar1->setFixedHeight(barHeightFor(font()));
}

// Places the search row above DGrid. DGrid shows m_logFilter rather than the log model itself, and
// keepLogRow hears each change of the current row.
QWidget* TForm1::buildLogTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildLogSearch(page));
    DGrid = named(new QTableView(page), "DGrid");
    DGrid->setModel(m_logFilter);
    // The selection model only exists once setModel has run, so this connection has to follow it.
    connect(DGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm1::keepLogRow);
    DGrid->setFont(gridFont());
    // Whole rows are selected, several at a time, and cells are never edited in place.
    DGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The delegate is handed the direction and time columns.
    DGrid->setItemDelegate(
        new AlignedColumnsDelegate({CallLogModel::ColDirection, CallLogModel::ColTime}, DGrid));
    DGrid->setWordWrap(false);
    // The grid always has a current row, also right after a log is loaded, so "Wis Log..." has
    // a row to ask about; the first row, as the grid starts with.
    connect(m_logFilter, &QAbstractItemModel::modelReset, DGrid, [this] {
        // This runs only when the reset leaves rows and no current index. An empty log gets no
        // current row, and a current row that survived the reset is kept.
        if (m_logFilter->rowCount() > 0 && !DGrid->currentIndex().isValid())
            DGrid->selectionModel()->setCurrentIndex(m_logFilter->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    });
    // Fixed row heights keep a very long log cheap to lay out.
    QHeaderView* rows = DGrid->verticalHeader();
    rows->setVisible(false);
    // Fixed rows take the font height plus 4 px, so a 13 px font gives 17 px rows. The minimum of
    // 1 keeps the style's minimum from raising that default.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(QFontMetrics(DGrid->font()).height() + 4);
    QHeaderView* header = DGrid->horizontalHeader();
    QFont headerFont = gridFont();
    headerFont.setBold(true);
    header->setFont(headerFont);
    // A minimum section size of 0 lets a column shrink to nothing; UpdateLineColumn hides the line
    // column by setting its width to 0.
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    DGrid->setColumnWidth(CallLogModel::ColDirection, 41);
    // 100 px here matches the width UpdateLineColumn restores when RzCheckBox1 is checked.
    DGrid->setColumnWidth(CallLogModel::ColLine, 100);
    DGrid->setColumnWidth(CallLogModel::ColTime, 48);
    DGrid->setColumnWidth(CallLogModel::ColNumber, 125);
    DGrid->setColumnWidth(CallLogModel::ColName, 261);
    DGrid->setColumnWidth(CallLogModel::ColDate, 80);
    layout->addWidget(DGrid);
    return page;
}

// PGrid edits m_phonebook in place. A double-click, the edit key or any typed key opens the
// current cell, and a selection is one contiguous block of cells.
QWidget* TForm1::buildPhonebookTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    PGrid = named(new QTableView(page), "PGrid");
    PGrid->setModel(m_phonebook);
    PGrid->setFont(gridFont());
    PGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    PGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    PGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // Tab leaves the grid; the arrow keys move between cells, and Tab while editing a cell
    // goes on to the next one.
    PGrid->setTabKeyNavigation(false);
    PGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PGrid->verticalHeader()->setVisible(false);
    PGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are sized by the same font-height-plus-4 rule as in the log grid.
    PGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(PGrid->font()).height() + 4);
    PGrid->horizontalHeader()->setStretchLastSection(true);
    PGrid->setColumnWidth(PhonebookModel::ColNumber, 120);
    PGrid->setColumnWidth(PhonebookModel::ColName, 383);
    layout->addWidget(PGrid);
    return page;
}

// Wraps the options in a scroll area so every group can be reached in a small window.
// widgetResizable lets the content follow the area's width. From top to bottom the content holds
// the phonebook path row, the XML/Tapi tabs with stretch 1, the Opties group, the desktop box and
// the MQTT box.
QWidget* TForm1::buildOptionsTab() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = named(new QWidget, "ScrollBox1");
    auto* layout = new QVBoxLayout(content);

    auto* top = named(new QWidget(content), "TopPanel");
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(4, 4, 4, 4);
    auto* bookLabel = new QLabel(QStringLiteral("Tel. lijst:"), top);
    RzButtonEdit1 = named(new QLineEdit(top), "RzButtonEdit1");
    // The folder button is a control of its own, so Tab reaches it right after the field.
    RzButtonEdit1Button = named(new QToolButton(top), "RzButtonEdit1Button");
    RzButtonEdit1Button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    RzButtonEdit1Button->setToolTip(QStringLiteral("Choose the phonebook file"));
    RzButtonEdit1Button->setAccessibleName(QStringLiteral("Choose the phonebook file"));
    // StrongFocus lets the button take focus by click as well as by Tab.
    RzButtonEdit1Button->setFocusPolicy(Qt::StrongFocus);
    bookLabel->setBuddy(RzButtonEdit1);
    RzBitBtn2 = named(new QPushButton(QStringLiteral("Update"), top), "RzBitBtn2");
    topRow->addWidget(bookLabel);
    topRow->addWidget(RzButtonEdit1, 1);
    topRow->addWidget(RzButtonEdit1Button);
    topRow->addWidget(RzBitBtn2);
    layout->addWidget(top);

    RzPageControl2 = named(new QTabWidget(content), "RzPageControl2");
    // The tabs sit down the left edge of the page.
    RzPageControl2->setTabPosition(QTabWidget::West);
    auto* xml = named(buildXmlPage(), "TabSheetXml");
    auto* tapi = named(buildTapiPage(), "TabSheetTapi");
    RzPageControl2->addTab(xml, QStringLiteral("XML"));
    RzPageControl2->addTab(tapi, QStringLiteral("Tapi"));
    layout->addWidget(RzPageControl2, 1);
    layout->addWidget(buildOptionsGroup(content));
    // The desktop box is reached only through the layout; no member keeps it. m_mqttBox is kept
    // because startMqtt needs it.
    layout->addWidget(new DesktopOptionsBox(content));
    m_mqttBox = new MqttOptionsBox(content);
    layout->addWidget(m_mqttBox);

    scroll->setWidget(content);
    return scroll;
}

namespace {
// The Window role is white and auto-fill is on, so the XML and Tapi pages paint white instead of
// the window's background colour.
QWidget* whitePage() {
    auto* page = new QWidget;
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    page->setAutoFillBackground(true);
    return page;
}
} // namespace

// Column 0 holds the labels and column 1 the fields. Rows 0 to 4 hold the settings, row 5 the
// headings and rows 6 to 13 the eight line rows.
QWidget* TForm1::buildXmlPage() {
    QWidget* page = whitePage();
    auto* grid = new QGridLayout(page);

    RzCheckBox1 = named(new QCheckBox(QStringLiteral("Actief"), page), "RzCheckBox1");
    grid->addWidget(RzCheckBox1, 0, 1);

    RzComboBox1 = named(new QComboBox(page), "RzComboBox1");
    RzComboBox1->addItems({QStringLiteral("SPA 501G, 504G, 508G"), QStringLiteral("SPA 941, 942")});
    RzComboBox1->setCurrentIndex(0);
    // Events for this combo box pass through TForm1's eventFilter before the box itself sees them.
    RzComboBox1->installEventFilter(this);
    auto* typeLabel = new QLabel(QStringLiteral("Type tel:"), page);
    typeLabel->setBuddy(RzComboBox1);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(RzComboBox1, 1, 1);

    RzSpinEdit1 = named(new QSpinBox(page), "RzSpinEdit1");
    // The interval is 1 to 100 seconds. Timer1Timer multiplies it by 1000, so the default of 2
    // gives a 2000 ms tick.
    RzSpinEdit1->setRange(1, 100);
    RzSpinEdit1->setValue(2);
    auto* intervalLabel = new QLabel(QStringLiteral("Interval (s):"), page);
    intervalLabel->setBuddy(RzSpinEdit1);
    grid->addWidget(intervalLabel, 2, 0);
    grid->addWidget(RzSpinEdit1, 2, 1);

    RzEdit1 = named(new QLineEdit(page), "RzEdit1");
    auto* urlLabel = new QLabel(QStringLiteral("IP-nr telefoon:"), page);
    urlLabel->setBuddy(RzEdit1);
    grid->addWidget(urlLabel, 3, 0);
    grid->addWidget(RzEdit1, 3, 1);

    RzComboBox2 = named(new QComboBox(page), "RzComboBox2");
    // PollPhone maps this index to a line count through StatusPageParser::lineCountForIndex.
    RzComboBox2->addItems({QStringLiteral("4 lijnen"), QStringLiteral("8 lijnen")});
    RzComboBox2->setCurrentIndex(0);
    auto* countLabel = new QLabel(QStringLiteral("Aantal lijnen:"), page);
    countLabel->setBuddy(RzComboBox2);
    grid->addWidget(countLabel, 4, 0);
    grid->addWidget(RzComboBox2, 4, 1);

    grid->addWidget(new QLabel(QStringLiteral("Actief:"), page), 5, 0);
    grid->addWidget(new QLabel(QStringLiteral("Omschrijving lijn:"), page), 5, 1);
    // For i = 0 to 7 this builds the captions Lijn 1 to Lijn 8 and the names RzCheckBox2 to
    // RzCheckBox9 and RzEdit2 to RzEdit9, so no name clashes with RzCheckBox1 or with RzCheckBox10
    // on the Tapi page.
    for (int i = 0; i < 8; ++i) {
        const auto at = static_cast<std::size_t>(i);
        auto* box = new QCheckBox(QStringLiteral("Lijn %1:").arg(i + 1), page);
        box->setObjectName(QStringLiteral("RzCheckBox%1").arg(i + 2));
        // Caption to the left of the box.
        box->setLayoutDirection(Qt::RightToLeft);
        box->setChecked(false);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("RzEdit%1").arg(i + 2));
        edit->setMaxLength(50);
        // at() throws std::out_of_range if either array holds fewer than eight entries.
        // enabledLines reads the boxes back in this same order.
        m_lineBoxes.at(at) = box;
        m_lineEdits.at(at) = edit;
        grid->addWidget(box, 6 + i, 0);
        grid->addWidget(edit, 6 + i, 1);
    }
    grid->setColumnStretch(1, 1);
    // Row 14 is the first row after the line rows, so it takes any extra height and the controls
    // stay at the top.
    grid->setRowStretch(14, 1);
    return page;
}

// Holds the Actief box, the device link in Label9 and the status text beneath it. Row 3 takes any
// spare height.
QWidget* TForm1::buildTapiPage() {
    QWidget* page = whitePage();
    auto* grid = new QGridLayout(page);
    RzCheckBox10 = named(new QCheckBox(QStringLiteral("Actief"), page), "RzCheckBox10");
    grid->addWidget(RzCheckBox10, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Device:"), page), 1, 0);
    Label9 = named(new QLabel(QStringLiteral("<select>"), page), "Label9");
    // Plain text makes "<select>" show literally; under rich-text detection it would be read as a
    // tag.
    Label9->setTextFormat(Qt::PlainText);
    QPalette pal = Label9->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    // The blue colour, the underline and the pointing-hand cursor make the label look like a link.
    // The style sheet's QLabel#Label9:focus rule shows when it has the focus.
    Label9->setPalette(pal);
    QFont underlined = Label9->font();
    underlined.setUnderline(true);
    Label9->setFont(underlined);
    Label9->setCursor(Qt::PointingHandCursor);
    // Reached with Tab and run with Enter or Space (see eventFilter).
    Label9->setFocusPolicy(Qt::StrongFocus);
    Label9->installEventFilter(this);
    grid->addWidget(Label9, 1, 1);
    // What keeps the line from being watched, and when the next attempt comes; empty otherwise.
    TapiStatusLabel = named(new QLabel(page), "TapiStatusLabel");
    TapiStatusLabel->setTextFormat(Qt::PlainText);
    TapiStatusLabel->setWordWrap(true);
    grid->addWidget(TapiStatusLabel, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    return page;
}

// Shows helpText() in a read-only, non-wrapping monospace view so that its columns line up.
QWidget* TForm1::buildHelpTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    RzMemo1 = named(new QPlainTextEdit(page), "RzMemo1");
    RzMemo1->setReadOnly(true);
    // Read-only, but scrolled and selected from the keyboard too.
    RzMemo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RzMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setPointSize(9);
    // The Monospace style hint still selects a fixed-pitch font where Courier New is not
    // installed.
    mono.setStyleHint(QFont::Monospace);
    RzMemo1->setFont(mono);
    QPalette pal = RzMemo1->palette();
    // The colours are taken from the same palette's tooltip roles.
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    RzMemo1->setPalette(pal);
    RzMemo1->setPlainText(helpText());
    layout->addWidget(RzMemo1);
    return page;
}

// Every pane is permanent, so temporary status messages never cover them. Left to right they are
// FileStatusPane, MqttStatusPane, RzStatusPane2 (stretch 1), RzStatusPane1 (181 px) and the
// version (73 px); a hidden pane takes no space.
void TForm1::buildStatusBar() {
    RzStatusBar1 = named(new QStatusBar(this), "RzStatusBar1");
    RzStatusBar1->setSizeGripEnabled(false);
    RzStatusPane2 = named(new QLabel(RzStatusBar1), "RzStatusPane2");
    RzStatusPane1 = named(new QLabel(RzStatusBar1), "RzStatusPane1");
    RzStatusPane1->setFixedWidth(181);
    RzVersionInfoStatus1 = named(new QLabel(RzStatusBar1), "RzVersionInfoStatus1");
    RzVersionInfoStatus1->setFixedWidth(73);
    RzVersionInfoStatus1->setAlignment(Qt::AlignCenter);
    // VORBEL_VERSION_STRING must expand to a string literal for QStringLiteral to accept it.
    RzVersionInfoStatus1->setText(QStringLiteral(VORBEL_VERSION_STRING));
    // Shown only while a file cannot be written, so that the user knows calls are at risk.
    FileStatusPane = named(new QLabel(RzStatusBar1), "FileStatusPane");
    FileStatusPane->setVisible(false);
    RzStatusBar1->addPermanentWidget(FileStatusPane);
    MqttStatusPane = named(new QLabel(RzStatusBar1), "MqttStatusPane");
    MqttStatusPane->setVisible(false);
    RzStatusBar1->addPermanentWidget(MqttStatusPane);
    // Sunken panes, so each shows where it begins and ends.
    for (QLabel* pane :
         {FileStatusPane, MqttStatusPane, RzStatusPane2, RzStatusPane1, RzVersionInfoStatus1})
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RzStatusBar1->addPermanentWidget(RzStatusPane2, 1);
    RzStatusBar1->addPermanentWidget(RzStatusPane1);
    RzStatusBar1->addPermanentWidget(RzVersionInfoStatus1);
    setStatusBar(RzStatusBar1);
}
