#include "layout_pacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

namespace {

// How far past the last place asked for the next ask goes. Asking past
// where the layout has got to lays out at least that far, and on to the
// next of the layout's own stopping places (a few screens apart): a few
// milliseconds of work at most.
constexpr int kChunk = 4000;

} // namespace

LayoutPacer::LayoutPacer(QObject *parent) : QObject(parent) {}

void LayoutPacer::watch(QTextDocument *doc)
{
    if (layout_) {
        layout_->removeEventFilter(this);
        disconnect(layout_, nullptr, this, nullptr);
    }
    if (doc_)
        disconnect(doc_, nullptr, this, nullptr);
    doc_ = doc;
    layout_ = doc ? doc->documentLayout() : nullptr;
    asked_ = 0;
    height_ = 0;
    if (!layout_)
        return;
    layout_->installEventFilter(this);
    // A page laid out again from its start (a new width, a new zoom) is
    // told by its height going down: the pacer starts over from the top,
    // where asking costs nothing up to where the layout has got to.
    connect(layout_, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this](const QSizeF &size) {
        if (size.height() < height_)
            asked_ = 0;
        height_ = size.height();
    });
    // Qt's layout goes wrong when the page changes before it is laid out to
    // its end: the blocks after the change are placed too high and the page
    // ends short, so what is further down can't be scrolled to. Laid out
    // again from the top after such a change, the page comes out right.
    connect(doc_, &QTextDocument::contentsChange, this, [this] {
        if (!relayOutQueued_ && layingOut()) {
            relayOutQueued_ = true;
            QTimer::singleShot(0, this, &LayoutPacer::relayOut);
        }
    });
}

// The layout has two timers: one that steps the lazy layout every few
// milliseconds until the page is laid out to its end, and one at no
// interval that tells the window the page's new size. Only the first is
// ours to take.
QList<QAbstractEventDispatcher::TimerInfo> LayoutPacer::layoutTimers() const
{
    QAbstractEventDispatcher *dispatcher = layout_ ? QAbstractEventDispatcher::instance(layout_->thread()) : nullptr;
    return dispatcher ? dispatcher->registeredTimers(layout_) : QList<QAbstractEventDispatcher::TimerInfo>();
}

bool LayoutPacer::layingOut() const
{
    const QList<QAbstractEventDispatcher::TimerInfo> timers = layoutTimers();
    return std::any_of(timers.begin(), timers.end(),
                       [](const QAbstractEventDispatcher::TimerInfo &timer) { return timer.interval > 0; });
}

void LayoutPacer::relayOut()
{
    relayOutQueued_ = false;
    if (!doc_ || !layout_)
        return;
    // What the window shows stays where it is: the page is laid out again
    // at once as far as the window's bottom, the rest a slice at a time.
    auto *view = qobject_cast<QAbstractScrollArea *>(parent());
    const int scrolled = view ? view->verticalScrollBar()->value() : 0;
    const int shownTo = view ? layout_->hitTest(QPointF(0, scrolled + view->viewport()->height()), Qt::FuzzyHit) : 0;
    doc_->setPageSize(doc_->pageSize());
    asked_ = qMax(0, shownTo);
    layout_->blockBoundingRect(doc_->findBlock(asked_));
    if (view) {
        QScrollBar *bar = view->verticalScrollBar();
        bar->setMaximum(qMax(bar->maximum(), scrolled));
        bar->setValue(scrolled);
    }
}

bool LayoutPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == layout_ && event->type() == QEvent::Timer
        && isStepTimer(static_cast<QTimerEvent *>(event)->timerId())) {
        layOutFor(budgetMs);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool LayoutPacer::isStepTimer(int timerId) const
{
    const QList<QAbstractEventDispatcher::TimerInfo> timers = layoutTimers();
    return std::any_of(timers.begin(), timers.end(), [timerId](const QAbstractEventDispatcher::TimerInfo &timer) {
        return timer.timerId == timerId && timer.interval > 0;
    });
}

void LayoutPacer::layOutFor(int ms)
{
    if (!doc_)
        return;
    const int end = doc_->characterCount() - 1;
    // The layout's timer runs until the page is laid out to its end: ticking
    // after the end was asked for, the layout started over unseen.
    if (asked_ >= end)
        asked_ = 0;
    QElapsedTimer clock;
    clock.start();
    do {
        asked_ = qMin(end, asked_ + kChunk);
        // Asking for a block's place lays the page out as far as that block.
        layout_->blockBoundingRect(doc_->findBlock(asked_));
    } while (asked_ < end && clock.elapsed() < ms);
}
