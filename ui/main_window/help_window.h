#pragma once

#include <QTextBrowser>

// The program's manual in a window of its own. There is one at a time; F1
// anywhere in the program shows it or brings it forward. It doesn't keep
// the program running once the other windows are closed.
class HelpWindow : public QTextBrowser
{
    Q_OBJECT

public:
    static HelpWindow *showHelp();
    // Makes F1 show the manual in every window of the program.
    static void installHelpKey();

private:
    HelpWindow();
};
