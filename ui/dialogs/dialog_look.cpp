#include "dialog_look.h"

#include "twips.h"

#include <QLabel>

namespace dialog_look {

int pixels(int twips)
{
    return twipsToPixels(twips);
}

QRect rect(int left, int top, int width, int height)
{
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}

QLabel *label(QWidget *parent, const char *name, const QString &text,
              int left, int top, int width, int height)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1StringView(name));
    label->setGeometry(rect(left, top, width, height));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Text too long for one line goes on to the next, as the design's
    // two-line labels expect.
    label->setWordWrap(true);
    return label;
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void growToText(QLabel *label)
{
    QSize size = label->size();
    if (label->wordWrap())
        size.setHeight(qMax(size.height(), label->heightForWidth(size.width())));
    else
        size = size.expandedTo(label->sizeHint());
    label->resize(size);
}

QFont designFont(double points)
{
    QFont font;
    // The proportional Gothic faces first: the design's texts were fitted to
    // one, and a fixed-width face cuts the longer labels short.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(points);
    return font;
}

QFont windowFont()
{
    return designFont(9);
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/petario-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace dialog_look
