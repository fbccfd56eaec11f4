/*
 * Zooms a text document's layout by giving it a paint device that reports the widget's resolution
 * times the zoom. setPercent clamps the percent and stores the factor in the one Device, which the
 * layout reads through metric. apply then switches the layout onto that device, or back to the
 * screen, and marks the whole document for layout again. setPercent has to come before apply for a
 * new zoom to show. stepIn and stepOut walk a fixed, sorted ladder of percents.
 */
#include "page_zoom.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// Kept ascending, as upper_bound and lower_bound in stepIn and stepOut require; the ends match
// least and most.
constexpr std::array<int, 15> steps = {50, 60, 70, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 350, 400};

} // namespace

// Never painted on: only its resolution is read, by the layout.
class PageZoom::Device : public QPaintDevice
{
public:
    explicit Device(const QWidget *widget) : widget_(widget) {}
    double factor = 1;

    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    // Only the resolution metrics are scaled. Size, millimetres, pixel ratio, colours and depth
    // pass through from the widget, so only point-to-pixel conversion grows. At 150 % on a 96 dpi
    // screen, PdmDpiX returns qRound(96 * 1.5) = 144. Any metric not listed returns 0.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return qRound(widget_->logicalDpiX() * factor);
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return qRound(widget_->logicalDpiY() * factor);
        case PdmDevicePixelRatio:
            return qRound(widget_->devicePixelRatioF());
        case PdmDevicePixelRatioScaled:
            return qRound(widget_->devicePixelRatioF() * devicePixelRatioFScale());
        case PdmWidth:
            return widget_->width();
        case PdmHeight:
            return widget_->height();
        case PdmWidthMM:
            return widget_->widthMM();
        case PdmHeightMM:
            return widget_->heightMM();
        case PdmNumColors:
            return widget_->colorCount();
        case PdmDepth:
            return widget_->depth();
        }
        return 0;
    }

private:
    const QWidget *widget_;
};

PageZoom::PageZoom(const QWidget *widget) : device_(std::make_unique<Device>(widget)) {}

PageZoom::~PageZoom() = default;

void PageZoom::setPercent(int percent)
{
    // setPercent(30) stores 50 and a factor of 0.5; setPercent(500) stores 400 and a factor of 4.
    percent_ = std::clamp(percent, least, most);
    device_->factor = percent_ / 100.0;
}

void PageZoom::apply(QTextDocument *doc) const
{
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // At 100 % the layout asks the screen, exactly as without a zoom.
    QPaintDevice *wanted = percent_ == 100 ? nullptr : device_.get();
    // Already on the screen's resolution and asked for 100 %, so the whole-document relayout is
    // skipped.
    if (!wanted && !layout->paintDevice())
        return;
    layout->setPaintDevice(wanted);
    doc->markContentsDirty(0, doc->characterCount());
}

int PageZoom::stepIn(int percent)
{
    // upper_bound gives the first step strictly above percent, so stepIn(100) is 110 and
    // stepIn(112) is 125; at 400 or more it gives most.
    const auto next = std::upper_bound(steps.begin(), steps.end(), percent);
    return next == steps.end() ? most : *next;
}

int PageZoom::stepOut(int percent)
{
    // The step before the first one not below percent is strictly below it, so stepOut(100) is 90
    // and stepOut(112) is 110; at 50 or less it gives least.
    const auto at = std::lower_bound(steps.begin(), steps.end(), percent);
    return at == steps.begin() ? least : *(at - 1);
}
