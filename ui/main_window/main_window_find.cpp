// The main window: find in the page and search across files.
#include "main_window.h"

#include "file_browser_pane.h"
#include "find_bar.h"
#include "rich_text_box.h"
#include "search_index.h"
#include "search_pane.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>

// Opens the find bar in find or replace mode, seeded with the query when one is given. Layout is
// redone because a visible find bar takes room under the page and shortens the editor. The cursor
// is then scrolled back into view in case the smaller page hid it.
void MainWindow::showFind(bool replace, const QString &query)
{
    findBar_->open(replace, query);
    layoutControls();
    RichTextBox1->ensureCursorVisible();
}

// The search dock is created hidden on the right and appears only through showSearch. The pane
// follows the folder shown in the file browser and reports progress in the hint panel. Closing it
// hides the dock and gives focus back to the page, and each file the page writes is passed on to
// it.
void MainWindow::createSearchPane()
{
    searchDock_ = new QDockWidget(QStringLiteral("横断検索"), this);
    searchDock_->setObjectName(QStringLiteral("searchDock"));
    searchDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    searchPane_ = new SearchPane(searchDock_);
    searchDock_->setWidget(searchPane_);
    addDockWidget(Qt::RightDockWidgetArea, searchDock_);
    searchDock_->hide();
    // The current folder is set first because the connection below only carries later changes.
    searchPane_->setShownFolder(browser_->folderPath());
    connect(browser_, &FileBrowserPane::folderChanged, searchPane_, &SearchPane::setShownFolder);
    connect(searchPane_, &SearchPane::progress, hint_, &QLabel::setText);
    connect(searchPane_, &SearchPane::closed, this, [this] {
        searchDock_->hide();
        RichTextBox1->setFocus();
    });
    connect(searchPane_, &SearchPane::openRequested, this, &MainWindow::openSearchHit);
    connect(RichTextBox1, &RichTextBox::fileWritten, searchPane_, &SearchPane::fileSaved);
}

// The pane refreshes only when an index file already exists at the default path; otherwise nothing
// happens.
void MainWindow::refreshSearchIndex()
{
    if (QFileInfo::exists(SearchIndex::defaultPath()))
        searchPane_->refresh();
}

void MainWindow::showSearch()
{
    searchDock_->show();
    searchPane_->open();
}

void MainWindow::openSearchHit(const QString &path, const QString &query)
{
    // As Open does: the page's changes are asked about first; the file
    // then opens with the hit selected and the find bar showing the words.
    whenIdle([this, path, query] {
        commands_.openFile(path);
        // Comparing QFileInfo values checks that the page now shows the requested file; if the
        // open was cancelled or failed, the other file stays untouched. An empty query skips the
        // find.
        if (QFileInfo(doc_.ofile) == QFileInfo(path) && !query.isEmpty()) {
            RichTextBox1->moveCursor(QTextCursor::Start);
            showFind(false, query);
            RichTextBox1->setFocus();
        }
    });
}

// With an empty query field there is nothing to step to, so the bar opens for typing instead.
void MainWindow::findAgain(bool forward)
{
    if (findBar_->queryField()->text().isEmpty()) {
        showFind(false);
        return;
    }
    // A bar that was closed but still holds words is shown again, with layout redone, before it
    // steps.
    if (findBar_->isHidden()) {
        findBar_->show();
        layoutControls();
    }
    if (forward)
        findBar_->findNext();
    else
        findBar_->findPrevious();
}
