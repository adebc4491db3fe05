/*
 * A modal, fixed-size dialog for choosing the TAPI line device and the "Offering" flag, working
 * directly on the Tapi record. The constructor places every child by absolute geometry and ends
 * with FormCreate, which shows the saved Offering. The constructor does not call FillLines, so
 * whoever runs the dialog calls it to list LineComponent's devices before exec. Offering is
 * written the moment the box is clicked, even if the dialog is then cancelled. The device index
 * and name are written only by OK, just before accept.
 */
#include "app/window/line_selection_dialog.h"

#include "app/station/tapi_record.h"

#include "telephony/line/line.h"
#include "telephony/line/line_device.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>

TFormDlgLineSelection::TFormDlgLineSelection(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormDlgLineSelection"));
    setWindowTitle(QStringLiteral("Lijnselectie"));
    // A fixed dialog border with the system menu only: the hints below replace the window
    // system's defaults (no minimise, maximise or help button), and the size is fixed.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // The children below are placed with setGeometry inside this 300 x 93 area, so resizing the
    // dialog means moving them by hand.
    setFixedSize(300, 93);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 251, 255));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QFont(QStringLiteral("Arial"), 8));

    auto* label = new QLabel(QStringLiteral("Selecteer een lijn:"), this);
    label->setGeometry(8, 8, 180, 16);

    RzCheckBox1 = new QCheckBox(QStringLiteral("Offering"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox1->setGeometry(212, 6, 80, 18);

    ComboBoxLines = new QComboBox(this);
    ComboBoxLines->setObjectName(QStringLiteral("ComboBoxLines"));
    ComboBoxLines->setEditable(false);
    ComboBoxLines->setGeometry(8, 28, 272, 22);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("RzDialogButtons1"));
    buttons->setGeometry(0, 56, 300, 37);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(8, 4, 8, 6);
    row->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), buttons);
    m_ok->setObjectName(QStringLiteral("RzDialogButtons1OK"));
    m_ok->setFixedWidth(100);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Annuleren"), buttons);
    m_cancel->setObjectName(QStringLiteral("RzDialogButtons1Cancel"));
    m_cancel->setFixedWidth(100);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);

    // clicked fires only on a user click, and it stores Offering at once, so Cancel does not undo
    // it.
    connect(RzCheckBox1, &QCheckBox::clicked, this, &TFormDlgLineSelection::RzCheckBox1Click);
    // The choice is written before accept, so the record is already updated when exec returns
    // Accepted.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        RzDialogButtons1ClickOk();
        accept();
    });
    // Cancel leaves DeviceIndex and DeviceName as they were.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TFormDlgLineSelection::FormCreate() {
    // Showing the saved choice is no click by the user.
    const QSignalBlocker blocker(RzCheckBox1);
    RzCheckBox1->setChecked(Tapi.Offering);
}

void TFormDlgLineSelection::FillLines() {
    ComboBoxLines->clear();
    // Without LineComponent the list stays empty, so the index below becomes -1.
    if (LineComponent)
        ComboBoxLines->addItems(LineComponent->Device()->List());
    const int index = Tapi.DeviceIndex;
    // Adding items to an empty, non-editable combo box selects the first one. Here an out-of-range
    // saved index, for example 3 with two devices listed, shows no line instead of that first one.
    ComboBoxLines->setCurrentIndex(index >= 0 && index < ComboBoxLines->count() ? index : -1);
}

void TFormDlgLineSelection::RzCheckBox1Click() {
    Tapi.Offering = RzCheckBox1->isChecked();
}

void TFormDlgLineSelection::RzDialogButtons1ClickOk() {
    // -1 is stored as well when no line is selected.
    Tapi.DeviceIndex = ComboBoxLines->currentIndex();
    // With nothing selected the saved name stays, so the window looks it up again.
    if (Tapi.DeviceIndex >= 0)
        Tapi.DeviceName = ComboBoxLines->currentText();
}
