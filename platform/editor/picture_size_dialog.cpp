/*
 * Edits a width and a height in two spin boxes, which can be tied to the proportions of
 * originalSize_. Each box's valueChanged runs follow, which sets the other box from that ratio.
 * The following_ flag stops the resulting change from feeding back into the first box. The
 * original-size button loads originalSize_ with both boxes' signals blocked, so each value lands
 * as given. pictureSize returns the boxes as they stand.
 */
#include "picture_size_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace Qt::StringLiterals;

// Upper bound of both spin boxes.
constexpr int most_pixels = 20000;

} // namespace

PictureSizeDialog::PictureSizeDialog(const QSize &shown, const QSize &original, QWidget *parent)
    : QDialog(parent),
      originalSize_(original.isValid() && !original.isEmpty() ? original : shown),
      width_(new QSpinBox(this)),
      height_(new QSpinBox(this)),
      keepRatio_(new QCheckBox(u"縦横比を保つ(&K)"_s, this)),
      original_(new QPushButton(u"元のサイズ(&O)"_s, this))
{
    setObjectName(u"picture_size"_s);
    setWindowTitle(u"画像のサイズ"_s);
    width_->setObjectName(u"picture_width"_s);
    height_->setObjectName(u"picture_height"_s);
    keepRatio_->setObjectName(u"picture_keep_ratio"_s);
    original_->setObjectName(u"picture_original_size"_s);
    for (QSpinBox *box : {width_, height_}) {
        box->setRange(1, most_pixels);
        box->setSuffix(u" ピクセル"_s);
    }
    // Kept at 1 or more, matching the boxes' lower bound.
    width_->setValue(qMax(1, shown.width()));
    height_->setValue(qMax(1, shown.height()));
    keepRatio_->setChecked(true);
    original_->setToolTip(u"%1 × %2 ピクセル"_s.arg(originalSize_.width()).arg(originalSize_.height()));

    connect(width_, &QSpinBox::valueChanged, this, [this] { follow(width_); });
    connect(height_, &QSpinBox::valueChanged, this, [this] { follow(height_); });
    connect(original_, &QPushButton::clicked, this, [this] {
        // Blocked so that setting the width does not rescale the height before the height is set.
        const QSignalBlocker w(width_), h(height_);
        width_->setValue(originalSize_.width());
        height_->setValue(originalSize_.height());
    });

    auto *form = new QFormLayout;
    form->addRow(u"幅(&W):"_s, width_);
    form->addRow(u"高さ(&H):"_s, height_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(original_, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(keepRatio_);
    layout->addWidget(buttons);
    width_->setFocus();
    width_->selectAll();
}

QSize PictureSizeDialog::pictureSize() const
{
    return {width_->value(), height_->value()};
}

// The other side follows in the picture's own proportions, not the ones it
// is shown in now: a picture squeezed once comes back straight.
void PictureSizeDialog::follow(QSpinBox *changed)
{
    // Setting the other box emits its valueChanged and re-enters follow; the flag ends that call
    // at once, so a rounded value never changes the box the user edited.
    if (!keepRatio_->isChecked() || following_ || originalSize_.isEmpty())
        return;
    following_ = true;
    // An original of 400 by 300 gives a ratio of 0.75: a width of 200 sets the height to 150, and
    // a height of 100 sets the width to lround(133.33) = 133.
    const double ratio = double(originalSize_.height()) / originalSize_.width();
    if (changed == width_)
        height_->setValue(qMax(1, int(std::lround(width_->value() * ratio))));
    else
        width_->setValue(qMax(1, int(std::lround(height_->value() / ratio))));
    following_ = false;
}
