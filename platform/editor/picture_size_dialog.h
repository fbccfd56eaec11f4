#pragma once

#include <QDialog>
#include <QSize>

class QCheckBox;
class QPushButton;
class QSpinBox;

// 画像のサイズ: the width and height a picture is shown at, in pixels. While
// 縦横比を保つ is ticked (as it is at first) one follows the other in the
// picture's own proportions; 元のサイズ goes back to the size it came in.
class PictureSizeDialog : public QDialog
{
    Q_OBJECT

public:
    PictureSizeDialog(const QSize &shown, const QSize &original, QWidget *parent = nullptr);

    QSize pictureSize() const;

    QSpinBox *widthBox() const { return width_; }
    QSpinBox *heightBox() const { return height_; }
    QCheckBox *keepRatioBox() const { return keepRatio_; }
    QPushButton *originalButton() const { return original_; }

private:
    void follow(QSpinBox *changed);

    QSize originalSize_;
    QSpinBox *width_;
    QSpinBox *height_;
    QCheckBox *keepRatio_;
    QPushButton *original_;
    bool following_ = false;
};
