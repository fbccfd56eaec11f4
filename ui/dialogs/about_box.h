#pragma once

#include <QWidget>

class QLabel;

// The About box: the program's name, version and maker beside a dolphin.
// Borderless and kept out of the taskbar; clicking the dolphin closes it,
// and nothing else in it answers the user (the window system may still
// close it, as it closes any window).
class AboutBox : public QWidget
{
    Q_OBJECT

public:
    // Creates the box centred on the screen, or brings the open one forward.
    static AboutBox *showForm();

    QLabel *picture() const { return Image1; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AboutBox();
    void closeByPicture();

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QWidget *Shape1;
    QLabel *Image1;
};
