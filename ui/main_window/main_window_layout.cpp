// The main window: where its controls go, the edge between the side pane
// and the page, and the least size of the window.
#include "main_window.h"

#include "file_browser_pane.h"
#include "find_bar.h"
#include "main_window_parts.h"
#include "rich_text_box.h"
#include "twips.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeView>

#include <cmath>

namespace {

// The edge between the side pane and the page: dragged, it moves to where
// the mouse is, and the window lays itself out around it.
class PaneEdge : public QWidget
{
public:
    PaneEdge(QWidget *parent, std::function<void(int)> moved)
        : QWidget(parent), moved_(std::move(moved))
    {
        setObjectName(QStringLiteral("sidePaneEdge"));
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            moved_(mapToParent(event->position().toPoint()).x());
    }

private:
    std::function<void(int)> moved_;
};

} // namespace

void MainWindow::createPaneEdge()
{
    paneEdge_ = new PaneEdge(client_, [this](int x) { setSidePaneWidth(x); });
}

void MainWindow::layoutControls()
{
    // The left column keeps its width; the editor takes the rest of the
    // client area down to the status bar, and the file list grows with it.
    const int top = px(controls_top - toolbar_height);
    const int w = client_->width();
    const int left = sidePaneWidth();
    const int h = client_->height();
    browser_->driveList()->setGeometry(0, top, left, px(drive_height));
    browser_->folderList()->setGeometry(0, px(dir_top - toolbar_height), left, px(dir_height));
    // The find bar goes under the page, or under the side pane too when
    // the page is narrower than the bar.
    int editorBottom = h;
    int fileBottom = h;
    if (findBar_ && !findBar_->isHidden()) {
        const int barHeight = findBar_->sizeHint().height();
        const bool roomy = w - left >= findBar_->minimumSizeHint().width();
        const int barLeft = roomy ? left : 0;
        editorBottom = qMax(top, h - barHeight);
        if (!roomy)
            fileBottom = editorBottom;
        findBar_->setGeometry(barLeft, editorBottom, qMax(0, w - barLeft), barHeight);
    }
    const int fileTop = px(file_top - toolbar_height);
    browser_->fileList()->setGeometry(0, fileTop, left, qMax(0, fileBottom - fileTop));
    int editorTop = top;
    if (reloadBar_ && !reloadBar_->isHidden()) {
        const int barHeight = reloadBar_->sizeHint().height();
        reloadBar_->setGeometry(left, top, qMax(0, w - left), barHeight);
        editorTop += barHeight;
    }
    RichTextBox1->setGeometry(left, editorTop, qMax(0, w - left), qMax(0, editorBottom - editorTop));
    // The edge to drag lies over the pane's border and the page's.
    paneEdge_->setGeometry(left - 3, top, 6, qMax(0, h - top));
    paneEdge_->raise();
    // Lines wrap far beyond the visible edge and the editor scrolls
    // sideways, as designed; or, when the user asks, at the window's edge.
    if (wrapAction_ && wrapAction_->isChecked())
        RichTextBox1->setLineWrapMode(QTextEdit::WidgetWidth);
    else
        RichTextBox1->setRightMargin(pixelsToTwips(RichTextBox1->width()) + right_margin_beyond);
}

int MainWindow::sidePaneWidth() const
{
    // The user's width while it leaves the page some room; the design's
    // until the user drags the edge.
    const int wanted = paneWidth_ > 0 ? paneWidth_ : px(left_width);
    const int most = qMax(least_pane_width, client_->width() - least_page_width);
    return qBound(least_pane_width, wanted, most);
}

void MainWindow::setSidePaneWidth(int pixels)
{
    paneWidth_ = qMax(least_pane_width, pixels);
    layoutControls();
}

void MainWindow::keepMinimumSize()
{
    // The smallest outer size includes the frame, which the window system
    // reports only once the window is on screen.
    const QSize frame = frameGeometry().size() - size();
    QSize least(twipsToPixels(min_outer_width) - frame.width(),
                int(std::ceil(min_outer_height / double(twips_per_pixel))) - frame.height());
    // At a large scale the least size can be more than the screen: the
    // screen wins.
    if (const QScreen *screen = this->screen())
        least = least.boundedTo(screen->availableGeometry().size() - frame);
    if (minimumSize() != least)
        setMinimumSize(least.expandedTo(QSize(0, 0)));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isMinimized())
        return;
    keepMinimumSize();
    // A size below the least can still arrive from the window system: snap
    // back, first the width, then the height.
    const QSize outer = frameGeometry().size();
    if (pixelsToTwips(outer.width()) < min_outer_width)
        resize(width() + twipsToPixels(min_outer_width) - outer.width(), height());
    else if (pixelsToTwips(outer.height()) < min_outer_height)
        resize(width(), height() + int(std::ceil(min_outer_height / double(twips_per_pixel))) - outer.height());
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    keepMinimumSize();
}
