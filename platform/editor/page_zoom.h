#pragma once

#include <QPaintDevice>

#include <memory>

class QTextDocument;
class QWidget;

// The page drawn larger or smaller, its document untouched. The page's
// formats carry their sizes in points, which the document's layout turns
// into pixels through the resolution of the device it lays out for: a
// device of the screen's resolution times the zoom makes text, table
// widths, margins and pictures grow alike, while the caret, the selection
// and the mouse keep working in the page's own pixels. Nothing of it is
// saved.
class PageZoom
{
public:
    static constexpr int least = 50;  // percent
    static constexpr int most = 400;

    // widget gives the screen's resolution.
    explicit PageZoom(const QWidget *widget);
    ~PageZoom();

    int percent() const { return percent_; }
    // Clamped to least..most.
    void setPercent(int percent);
    // Lays doc out at the zoom (again), e.g. a document just opened.
    void apply(QTextDocument *doc) const;

    // The next step up or down from percent: 10 % steps near 100 %,
    // larger ones further out.
    static int stepIn(int percent);
    static int stepOut(int percent);

private:
    class Device;
    std::unique_ptr<Device> device_;
    int percent_ = 100;
};
