#include "layout_pacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimerEvent>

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
}

bool LayoutPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == layout_ && event->type() == QEvent::Timer
        && isStepTimer(static_cast<QTimerEvent *>(event)->timerId())) {
        step();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The layout has two timers: one that steps the lazy layout every few
// milliseconds, and one at no interval that tells the window the page's
// new size. Only the first is ours to take.
bool LayoutPacer::isStepTimer(int timerId) const
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(layout_->thread());
    if (!dispatcher)
        return false;
    const QList<QAbstractEventDispatcher::TimerInfo> timers = dispatcher->registeredTimers(layout_);
    for (const QAbstractEventDispatcher::TimerInfo &timer : timers)
        if (timer.timerId == timerId)
            return timer.interval > 0;
    return false;
}

void LayoutPacer::step()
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
    } while (asked_ < end && clock.elapsed() < budgetMs);
}
