/*
 * Builds the main window around a Document record: the editor as the central widget, a menu whose
 * items call FileCommands members, and a one-second QtTimer whose ticks go to the AutoSaver.
 * Members are built in declaration order, so commands_ and autoSaver_ take references to objects
 * already made. Closing runs through closeEvent, which asks before unsaved changes are lost unless
 * unload is doing the closing.
 */
#include "form1.h"

#include "message_box.h"
#include "rich_text_box.h"

#include <QCloseEvent>
#include <QDir>
#include <QMenuBar>

Form1::Form1(QWidget *parent)
    : QMainWindow(parent),
      dialogs_(this),
      messages_(this),
      RichTextBox1(new RichTextBox(files_, this)),
      commands_(doc_, {*RichTextBox1, dialogs_, messages_, *this, files_, Timer1, *this}),
      autoSaver_(doc_, *RichTextBox1, messages_, commands_)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ペタリオ"));
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    setCentralWidget(RichTextBox1);
    createMenus();

    // Every touch of the editor marks the document as changed.
    connect(RichTextBox1, &RichTextBox::selChange, this, [this] { doc_.text_change = 1; });
    // Each timeout is one tick of the autosaver.
    connect(&Timer1, &QTimer::timeout, this, [this] { autoSaver_.tick(); });

    save_limit = default_save_limit;
    // One second; the destructor and closeEvent set it back to 0.
    Timer1.setInterval(1000);
    RichTextBox1->setFocus();
}

Form1::~Form1()
{
    Timer1.setInterval(0);
}

void Form1::createMenus()
{
    QMenu *mnu = menuBar()->addMenu(QStringLiteral("メニュー"));
    mnu->setObjectName(QStringLiteral("mnu"));
    // Binds a FileCommands member to a menu item and gives the item an object name, so it can be
    // found by name.
    auto add = [&](const char *name, const QString &text, void (FileCommands::*command)()) {
        QAction *a = mnu->addAction(text, this, [this, command] { (commands_.*command)(); });
        a->setObjectName(QLatin1String(name));
        return a;
    };
    add("mnu_open", QStringLiteral("開く"), &FileCommands::open);
    // 保存 calls saveAs, and 上書き保存 calls save.
    add("mnu_save", QStringLiteral("保存"), &FileCommands::saveAs);
    add("mnu_save2", QStringLiteral("上書き保存"), &FileCommands::save);
    mnu->addSeparator()->setObjectName(QStringLiteral("sepa2"));
    add("mnu_end", QStringLiteral("終了"), &FileCommands::exit);
}

void Form1::unload()
{
    // Tells closeEvent not to ask; cleared after close returns, whether or not the window closed.
    unloading_ = true;
    close();
    unloading_ = false;
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closing by the close box asks the same question as Exit: unsaved work
    // is never dropped without asking.
    if (!unloading_ && doc_.text_change == 1) {
        const int answer = messages_.show(
            QStringLiteral("データが変更されていますけど、それでも終了しますか？"),
            QStringLiteral("Caution"), MessageBox::OkCancel + MessageBox::Warning);
        // Only Cancel keeps the window open; any other answer closes it.
        if (answer == MessageBox::Cancel) {
            event->ignore();
            return;
        }
    }
    Timer1.setInterval(0);
    event->accept();
}

QString Form1::folderPath() const
{
    return QDir::currentPath();
}

QString Form1::fileName() const
{
    // Always empty.
    return {};
}

void Form1::refresh()
{
}
