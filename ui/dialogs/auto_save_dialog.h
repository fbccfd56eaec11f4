#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The auto-saver settings: how many minutes (3 to 10) between auto-saves,
// for every window of the program. One window at a time, shown without an
// owner; it opens at five minutes, or at the remembered choice when the
// user asked for it to be kept for the next start. Closing it, by its
// button or by the close box, writes the new limit and tells the main
// window to start its clock again.
class AutoSaveDialog : public QWidget
{
    Q_OBJECT

public:
    // Creates the dialog and shows it, or brings the open one forward as it is.
    static AutoSaveDialog *showForm();

    QSpinBox *upDown() const { return UpDown1; }
    QLabel *valueLabel() const { return Label4; }
    QPushButton *closeButton() const { return Command1; }
    QCheckBox *rememberBox() const { return remember_; }

Q_SIGNALS:
    // The limit has been written; the auto-saver may tick again.
    void applied();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AutoSaveDialog();
    void load();
    void showValue(int minutes);
    void apply();

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QSpinBox *UpDown1;
    QPushButton *Command1;
    QCheckBox *remember_;
    bool applied_ = false;
};
