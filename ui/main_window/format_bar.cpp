/*
 * Builds the format toolbar from the format menu's actions, found by object name, so each button
 * and its menu item are one QAction with one check and one shortcut. Two colour buttons are made
 * here: each keeps its last colour in a "color" property, shows it as a bar under its picture, and
 * applies it on a click; the drop-down lists swatches, なし for the highlight, and a dialog through
 * askColor.
 */
#include "format_bar.h"

#include "rich_text_box.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace Qt::StringLiterals;

// name goes into the action's object name; text is the menu label.
struct Swatch
{
    const char *name;
    QString text;
    QColor color;
};

// The button's picture with the colour it gives as a bar under it.
QIcon colorIcon(const QString &picture, const QColor &color)
{
    QIcon icon;
    // Pixmaps of 16 and 32 pixels, so the icon stays sharp on double-density screens.
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // The picture is painted in logical 16 by 16 units; the device pixel ratio scales it.
        QIcon(picture).paint(&p, QRect(0, 0, 16, 16));
        if (color.isValid())
            p.fillRect(QRectF(1, 12.5, 14, 3.5), color);
        else
            p.setPen(QColor(0x99, 0x99, 0x99)), p.drawRect(QRectF(1.5, 13, 13, 2.5));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon swatchIcon(const QColor &color)
{
    // A small square filled with the colour; an invalid colour gets a red slash, the picture for
    // なし.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x66, 0x66, 0x66));
    if (color.isValid()) {
        p.fillRect(QRect(2, 2, 12, 12), color);
    } else {
        p.setPen(QColor(0xcc, 0x22, 0x22));
        p.drawLine(3, 13, 13, 3);
        p.setPen(QColor(0x66, 0x66, 0x66));
    }
    // A 12 by 12 outline around the fill.
    p.drawRect(QRect(2, 2, 11, 11));
    return QIcon(pixmap);
}

// A colour button: a click gives the colour it shows, the arrow offers
// others. apply takes an invalid colour for なし.
QToolButton *colorButton(QToolBar *bar, const char *name, const QString &tip, const QString &picture,
                         const QColor &first, const QList<Swatch> &swatches, bool offerNone,
                         const std::function<void(const QColor &)> &apply, const std::function<QColor()> &askOther)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(35, 22);
    button->setProperty("color", first);
    button->setIcon(colorIcon(picture, first));
    // なし (an invalid colour) is applied but not kept, so the button keeps showing its last real
    // colour.
    auto choose = [button, picture, apply](const QColor &color) {
        if (color.isValid()) {
            button->setProperty("color", color);
            button->setIcon(colorIcon(picture, color));
        }
        apply(color);
    };
    // A click applies the colour the button shows, without opening the menu.
    QObject::connect(button, &QToolButton::clicked, button,
                     [button, apply] { apply(button->property("color").value<QColor>()); });

    auto *menu = new QMenu(button);
    menu->setObjectName(QLatin1String(name) + u"_menu"_s);
    if (offerNone) {
        QAction *none = menu->addAction(swatchIcon(QColor()), u"なし"_s, button, [choose] { choose(QColor()); });
        none->setObjectName(QLatin1String(name) + u"_none"_s);
        menu->addSeparator();
    }
    for (const Swatch &swatch : swatches) {
        QAction *action = menu->addAction(swatchIcon(swatch.color), swatch.text, button,
                                          [choose, color = swatch.color] { choose(color); });
        // For example "text_color_red".
        action->setObjectName(QLatin1String(name) + u'_' + QLatin1String(swatch.name));
        action->setData(swatch.color);
    }
    menu->addSeparator();
    QAction *other = menu->addAction(u"その他の色..."_s, button, [choose, askOther] {
        const QColor color = askOther();
        // A cancelled dialog gives an invalid colour, and nothing changes.
        if (color.isValid())
            choose(color);
    });
    other->setObjectName(QLatin1String(name) + u"_other"_s);
    button->setMenu(menu);
    bar->addWidget(button);
    return button;
}

} // namespace

void fillFormatBar(QToolBar *bar, const QMenu *formatMenu, RichTextBox *editor, const AskColor &askColor)
{
    // Letters where a letter says it best, pictures for the rest.
    const struct { const char *action; const char *picture; bool separatorBefore; } buttons[] = {
        {"mnu_bold", "bold", false},
        {"mnu_italic", "italic", false},
        {"mnu_underline", "underline", false},
        {"mnu_strike", "strike", false},
        {nullptr, nullptr, true},  // the colours
        {"mnu_bigger", "bigger", true},
        {"mnu_smaller", "smaller", false},
        {"mnu_left", "align_left", true},
        {"mnu_center", "align_center", false},
        {"mnu_right", "align_right", false},
        {"mnu_bullets", "bullets", true},
        {"mnu_numbers", "numbers", false},
    };
    // The entry with no action is where both colour buttons go.
    for (const auto &button : buttons) {
        if (button.separatorBefore)
            bar->addSeparator();
        if (!button.action) {
            const QList<Swatch> inks = {
                {"black", u"黒"_s, QColor(0, 0, 0)},       {"red", u"赤"_s, QColor(0xd0, 0x10, 0x10)},
                {"blue", u"青"_s, QColor(0x10, 0x40, 0xc0)}, {"green", u"緑"_s, QColor(0x10, 0x80, 0x30)},
                {"orange", u"橙"_s, QColor(0xe0, 0x70, 0x00)}, {"gray", u"灰色"_s, QColor(0x80, 0x80, 0x80)},
            };
            const QList<Swatch> markers = {
                {"yellow", u"黄"_s, QColor(0xff, 0xf1, 0x4d)},    {"green", u"黄緑"_s, QColor(0xb8, 0xf0, 0x7a)},
                {"cyan", u"水色"_s, QColor(0x9d, 0xe3, 0xff)},    {"pink", u"桃色"_s, QColor(0xff, 0xb3, 0xd9)},
                {"orange", u"だいだい"_s, QColor(0xff, 0xcc, 0x80)},
            };
            // Without askColor, その他の色... gets an invalid colour and does nothing.
            auto ask = [editor, askColor](const QColor &now, const QString &title) {
                return askColor ? askColor(now, title) : QColor();
            };
            // The text colour button starts with red, inks.at(1), and the highlight with yellow,
            // markers.at(0).
            colorButton(bar, "text_color", u"文字の色"_s, u":/toolbar/text_color.svg"_s, inks.at(1).color, inks, false,
                        [editor](const QColor &c) { setTextColor(editor, c); },
                        [editor, ask] {
                            const QColor now = textColorAt(editor);
                            // With no colour set at the caret, the dialog starts at the palette's
                            // text colour.
                            return ask(now.isValid() ? now : editor->palette().text().color(), u"文字の色"_s);
                        });
            colorButton(bar, "highlight", u"蛍光ペン"_s, u":/toolbar/highlight.svg"_s, markers.at(0).color, markers, true,
                        [editor](const QColor &c) { setHighlight(editor, c); },
                        [editor, ask] {
                            const QColor now = highlightAt(editor);
                            // With no highlight at the caret, the dialog starts at yellow.
                            return ask(now.isValid() ? now : QColor(Qt::yellow), u"蛍光ペン"_s);
                        });
            continue;
        }
        // fillFormatMenu must have run first to make these names; the assertion only checks in
        // debug builds.
        QAction *action = formatMenu->findChild<QAction *>(QLatin1String(button.action));
        Q_ASSERT(action);
        // The icon is set on the shared action, so the menu item shows it too.
        action->setIcon(QIcon(u":/toolbar/%1.svg"_s.arg(QLatin1String(button.picture))));
        bar->addAction(action);
        // The bar makes a QToolButton for the action; this sizes it and labels it.
        if (auto *tool = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
            tool->setFixedSize(23, 22);
            tool->setAccessibleName(action->text());
            // The action's text, followed by the shortcut in the platform's form when there is
            // one.
            tool->setToolTip(action->shortcut().isEmpty()
                                 ? action->text()
                                 : u"%1 (%2)"_s.arg(action->text(), action->shortcut().toString(QKeySequence::NativeText)));
        }
    }
}

QToolButton *formatBarColorButton(const QToolBar *bar, const char *name)
{
    // findChild searches the bar's children recursively; null when no child has the name.
    return bar->findChild<QToolButton *>(QLatin1String(name));
}
