// The yardstick of the start-up benchmark: a plain Qt main window with the
// same kinds of widgets as petario's (menu bar, toolbar, status bar, a
// drive list, a folder tree, a file list and a text editor), and nothing else.
#include "first_paint_probe.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("File"));
    for (const char *name : {"Open", "Save As", "Save", "Exit"})
        file->addAction(QLatin1String(name));
    window.menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About"));
    QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
    for (const char *name : {"New", "Open", "Save", "Settings", "Font", "Exit"})
        tools->addAction(QLatin1String(name));
    window.statusBar()->showMessage(QStringLiteral("ready"));

    auto *split = new QSplitter;
    auto *left = new QWidget;
    auto *column = new QVBoxLayout(left);
    auto *drives = new QComboBox;
    drives->addItem(QDir::rootPath());
    auto *dirs = new QFileSystemModel(&window);
    dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirs->setRootPath(QDir::currentPath());
    auto *tree = new QTreeView;
    tree->setModel(dirs);
    tree->setCurrentIndex(dirs->index(QDir::currentPath()));
    auto *files = new QFileSystemModel(&window);
    files->setFilter(QDir::Files);
    auto *list = new QListView;
    list->setModel(files);
    list->setRootIndex(files->setRootPath(QDir::currentPath()));
    column->addWidget(drives);
    column->addWidget(tree);
    column->addWidget(list);
    split->addWidget(left);
    split->addWidget(new QTextEdit);
    window.setCentralWidget(split);
    window.resize(657, 551);

    installFirstPaintProbe(&window);
    window.show();
    return app.exec();
}
