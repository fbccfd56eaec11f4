#pragma once

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QPointer>

class QAbstractTextDocumentLayout;
class QTextDocument;

// Lays out a page that was just opened in slices of a few milliseconds.
//
// Qt's text layout lays out what is not yet seen on a timer of its own, in
// steps that double each time up to 200,000 characters: on a big page that
// is a fifth of a second and more of a window that takes no input, again
// and again until the page is laid out. The pacer takes that timer's ticks
// and lays out only as much as fits in its budget at each, wherever the
// layout has got to. A page changed before it is laid out to its end is
// laid out again from its top (Qt's layout would end it short).
class LayoutPacer : public QObject
{
public:
    explicit LayoutPacer(QObject *parent = nullptr);

    // Paces the layout of doc (the one the editor shows from now on).
    void watch(QTextDocument *doc);

    // Whether the page is not yet laid out to its end.
    bool layingOut() const;
    // Lays out what fits in ms milliseconds, from where the layout got to.
    void layOutFor(int ms);

    // What one tick may take.
    static constexpr int budgetMs = 8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QAbstractEventDispatcher::TimerInfo> layoutTimers() const;
    bool isStepTimer(int timerId) const;
    void relayOut();

    QPointer<QTextDocument> doc_;
    QPointer<QAbstractTextDocumentLayout> layout_;
    int asked_ = 0;      // the page is laid out at least this far
    double height_ = 0;  // of what is laid out, as the layout last said
    bool relayOutQueued_ = false;
};
