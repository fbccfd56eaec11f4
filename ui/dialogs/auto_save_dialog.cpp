/*
 * Keeps the program's auto-save interval editable in one window at a time. showForm either brings
 * the open dialog forward or builds one and calls load, which fills the spinner from
 * AutoSaveSettings. The spinner's own text is hidden, so showValue copies each new value into
 * Label4. Any close, by the button or by the window's close box, runs apply once: it writes the
 * minutes as seconds along with the remember flag, stores them, and emits applied.
 */
#include "auto_save_dialog.h"

#include "auto_save_settings.h"
#include "dialog_look.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace {

// WA_DeleteOnClose deletes the dialog when it closes, and this QPointer then reads null, so the
// next showForm builds and loads a fresh one.
QPointer<AutoSaveDialog> open_auto_save_dialog;

// Twips added under the design's window for the check box.
constexpr int remember_row = 360;

// The spinner is only its arrows: its value is shown by the label beside it.
class UpDown : public QSpinBox
{
public:
    explicit UpDown(QWidget *parent) : QSpinBox(parent)
    {
        // Label4, kept in step by showValue, is what shows the value.
        lineEdit()->hide();
        lineEdit()->setReadOnly(true);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        setFrame(false);
    }
};

} // namespace

AutoSaveDialog *AutoSaveDialog::showForm()
{
    // The open dialog is not reloaded, so choices not yet applied stay as the user left them.
    if (open_auto_save_dialog) {
        open_auto_save_dialog->show();
        open_auto_save_dialog->raise();
        open_auto_save_dialog->activateWindow();
        return open_auto_save_dialog;
    }
    open_auto_save_dialog = new AutoSaveDialog;
    open_auto_save_dialog->load();
    open_auto_save_dialog->show();
    return open_auto_save_dialog;
}

AutoSaveDialog::AutoSaveDialog()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form3"));  // its short name in the design
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(dialog_look::windowFont());
    setWindowTitle(QStringLiteral("オート・セーバー設定"));
    setWindowIcon(dialog_look::programIcon());
    // The design's window, and below it a row for the choice to remember.
    setFixedSize(dialog_look::pixels(2955), dialog_look::pixels(1815 + remember_row));

    Label1 = dialog_look::label(this, "Label1", QStringLiteral("オート・セーバー稼動頻度"),
                                240, 240, 2055, 255);
    Label2 = dialog_look::label(this, "Label2", QStringLiteral("分おき"), 1155, 765, 495, 255);
    Label3 = dialog_look::label(this, "Label3", QStringLiteral("３～１０分の間で設定できます"),
                                405, 1290, 2400, 285);

    Label4 = dialog_look::label(this, "Label4", QStringLiteral("5"), 600, 660, 270, 315);
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label4->setFont(dialog_look::designFont(14.25));
    dialog_look::setBackground(Label4, Qt::white);

    for (QLabel *label : {Label1, Label2, Label3, Label4})
        dialog_look::growToText(label);

    UpDown1 = new UpDown(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(dialog_look::rect(885, 630, 240, 375));
    connect(UpDown1, &QSpinBox::valueChanged, this, &AutoSaveDialog::showValue);

    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(dialog_look::rect(1890, 630, 690, 375));
    Command1->setAutoDefault(false);
    Command1->setDefault(false);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    remember_ = new QCheckBox(QStringLiteral("次回の起動時も使う"), this);
    remember_->setObjectName(QStringLiteral("remember"));
    remember_->setGeometry(dialog_look::rect(240, 1665, 2600, 300));

    setTabOrder(UpDown1, Command1);
    setTabOrder(Command1, remember_);
}

void AutoSaveDialog::load()
{
    // The range is set before setValue, so a remembered value outside it is clamped. For example,
    // save_limit 720 seconds gives 12, which is stored as 10.
    UpDown1->setMinimum(3);
    UpDown1->setMaximum(10);
    const AutoSaveSettings &settings = AutoSaveSettings::program();
    remember_->setChecked(settings.remember);
    UpDown1->setValue(settings.remember ? settings.save_limit / 60 : 5);
    // This is called directly because valueChanged does not fire when setValue leaves the value
    // unchanged, for example when it is already 3 after the minimum clamp.
    showValue(UpDown1->value());
    UpDown1->setFocus();
}

void AutoSaveDialog::showValue(int minutes)
{
    Label4->setText(QString::number(minutes));
    // "10" is wider than the design's box in our face: the box grows to the
    // left, so it stays against the spinner.
    const QRect design = dialog_look::rect(600, 660, 270, 315);
    const int width = qMax(design.width(), Label4->sizeHint().width());
    // The right edge stays at the design's right edge. For a box 18 pixels wide at x 40, the right
    // edge is at 58. A 24-pixel text then gives x = 58 - 24 = 34.
    Label4->setGeometry(design.right() + 1 - width, design.top(), width, design.height());
}

void AutoSaveDialog::apply()
{
    // Guards against a second write and signal if a close event arrives again.
    if (applied_)
        return;
    applied_ = true;
    AutoSaveSettings &settings = AutoSaveSettings::program();
    // The value is stored in seconds, the inverse of load's division. For example, 7 minutes
    // becomes 420.
    settings.save_limit = qint32(UpDown1->value()) * 60;
    settings.remember = remember_->isChecked();
    settings.store();
    Q_EMIT applied();
}

void AutoSaveDialog::closeEvent(QCloseEvent *event)
{
    apply();
    event->accept();
}
