#include "rich_text_box.h"

#include "clippings.h"
#include "file_system.h"
#include "paste_special_dialog.h"
#include "picture_actions.h"
#include "picture_size_dialog.h"
#include "pictures.h"
#include "twips.h"
#include "web_pictures.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>


#include <cmath>

RichTextBox::RichTextBox(FileSystem &files, QWidget *parent)
    : QTextEdit(parent), files_(files), pasteSpecialAction_(new QAction(this)),
      webPictures_(new clippings::WebPictures(this))
{
    pasteSpecialAction_->setObjectName(QStringLiteral("paste_special"));
    pasteSpecialAction_->setText(QStringLiteral("形式を選択して貼り付け(&S)..."));
    connect(pasteSpecialAction_, &QAction::triggered, this, &RichTextBox::pasteSpecial);
    auto updatePasteSpecial = [this] { pasteSpecialAction_->setEnabled(!isReadOnly() && canPaste()); };
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, updatePasteSpecial);
    updatePasteSpecial();

    setAcceptRichText(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextBox::selChange);
    connect(this, &QTextEdit::selectionChanged, this, &RichTextBox::selChange);
    connect(this, &QTextEdit::textChanged, this, &RichTextBox::selChange);
    connect(this, &QTextEdit::textChanged, this, [this] { ++edits_; });
    installEventFilter(this);
    viewport()->installEventFilter(this);
    pacer_.watch(document());
}

bool RichTextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (building_ || loading_ || catchingUp_) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            deferred_.append({watched, event->clone()});
            return true;
        default:
            break;
        }
    }
    return QTextEdit::eventFilter(watched, event);
}

void RichTextBox::clearText()
{
    clear();
    setCurrentCharFormat(QTextCharFormat());
    document()->setModified(false);
}

void RichTextBox::setModified(bool modified)
{
    document()->setModified(modified);
}

bool RichTextBox::isModified() const
{
    return document()->isModified();
}

void RichTextBox::refresh()
{
    viewport()->update();
}

void RichTextBox::setRightMargin(double twips)
{
    // In the page's zoomed pixels, so that lines break where they would at
    // 100 %.
    wrapTwips_ = twips;
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(qMax(1, int(std::lround(twipsToPixels(twips) * zoom() / 100.0))));
}

void RichTextBox::setZoom(int percent)
{
    const int before = zoom();
    zoom_.setPercent(percent);
    if (zoom() == before)
        return;
    zoom_.apply(document());
    if (lineWrapMode() == QTextEdit::FixedPixelWidth && wrapTwips_ >= 0)
        setRightMargin(wrapTwips_);
    ensureCursorVisible();
    Q_EMIT zoomChanged(zoom());
}

void RichTextBox::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QTextEdit::wheelEvent(event);
        return;
    }
    // Ctrl+wheel zooms the page, a step a notch (a touchpad's small moves
    // add up to one); it never scales the document's fonts.
    wheelSteps_ += event->angleDelta().y();
    int percent = zoom();
    for (; wheelSteps_ >= 120; wheelSteps_ -= 120)
        percent = PageZoom::stepIn(percent);
    for (; wheelSteps_ <= -120; wheelSteps_ += 120)
        percent = PageZoom::stepOut(percent);
    setZoom(percent);
    event->accept();
}

void RichTextBox::setDocumentFont(const QFont &font)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{font.family()});
    if (font.pointSizeF() > 0)
        format.setFontPointSize(font.pointSizeF());
    format.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.italic());
    format.setFontUnderline(font.underline());

    // The font is the document's, not the widget's: it is written with the
    // document, goes with it when another file is opened, and an undo takes
    // it back. Empty paragraphs get it too, for what is typed into them.
    QTextCursor all(document());
    all.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        QTextCursor(block).mergeBlockCharFormat(format);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    all.endEditBlock();
    mergeCurrentCharFormat(format);
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    // Insert alone switches typing over on and off; with Shift or Ctrl it
    // stays paste and copy.
    if (event->key() == Qt::Key_Insert && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        Q_EMIT overwriteModeToggled(overwriteMode());
        event->accept();
        return;
    }
    // Ctrl+Shift+V pastes the text alone.
    if (event->key() == Qt::Key_V && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        paste(PasteMode::TextOnly);
        event->accept();
        return;
    }
    // Ctrl+Y redoes, as the help says, beside the desktop's Ctrl+Shift+Z.
    if (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        redo();
        event->accept();
        return;
    }
    // Going to the end of a page not yet laid out to its end would have Qt
    // lay out all the rest at once.
    if (event->matches(QKeySequence::MoveToEndOfDocument) || event->matches(QKeySequence::SelectEndOfDocument))
        finishLayout();
    const int sideways = horizontalScrollBar()->value();
    QTextEdit::keyPressEvent(event);
    scrollSidewaysByHalves(sideways);
}

// The rest of the page is laid out in slices while the window goes on;
// input waits, and is delivered once the page is laid out.
void RichTextBox::finishLayout()
{
    if (!pacer_.layingOut())
        return;
    catchingUp_ = true;
    Q_EMIT waitingForLayout(true);
    QEventLoop wait;
    QTimer slice;
    connect(&slice, &QTimer::timeout, &wait, [this, &wait] {
        pacer_.layOutFor(30);
        if (!pacer_.layingOut())
            wait.quit();
    });
    slice.start(0);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    catchingUp_ = false;
    Q_EMIT waitingForLayout(false);
    giveBackInput();
}

// Typing past the right edge of an unwrapped page scrolls it by half its
// width, not by the few pixels the caret moved: each sideways scroll
// repaints a strip across every line in view, and each of those lines is
// shaped again, so a key that scrolls costs as much as a screenful. The
// same going back past the left edge.
void RichTextBox::scrollSidewaysByHalves(int before)
{
    QScrollBar *bar = horizontalScrollBar();
    const int now = bar->value();
    if (now == before)
        return;
    const int caret = cursorRect().center().x() + now;  // from the page's left edge
    bar->setValue(qBound(bar->minimum(), caret - viewport()->width() / 2, bar->maximum()));
}

namespace {

// Characters as the user counts them: a surrogate pair or a letter with its
// combining marks is one.
int userCharacters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

// An input method's text. Until it is committed, the composition is only
// drawn (it is never part of the document, so a save can't write it) and
// the page is left as it was; the commit then goes in as one step for
// undo, together with what it replaces: the selection the composition began
// over, or, typing over, as many characters as it has up to the end of the
// paragraph.
void RichTextBox::inputMethodEvent(QInputMethodEvent *event)
{
    const int sideways = horizontalScrollBar()->value();
    composeOrCommit(event);
    scrollSidewaysByHalves(sideways);
}

void RichTextBox::composeOrCommit(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    const bool wasComposing = !cursor.block().layout()->preeditAreaText().isEmpty();
    // A composition dropped without a word (a click elsewhere) leaves
    // nothing to replace.
    if (!wasComposing || composedOver_.isNull() || composedOver_.document() != document())
        composedOver_ = QTextCursor();
    const bool composing = !event->preeditString().isEmpty();
    const bool committing = !event->commitString().isEmpty() || event->replacementLength() != 0;

    if (!wasComposing && composing && !committing && cursor.hasSelection()) {
        composedOver_ = cursor;
        cursor.setPosition(cursor.selectionStart());
        setTextCursor(cursor);
    }

    if (!committing) {
        QTextEdit::inputMethodEvent(event);
        if (!composing && !composedOver_.isNull()) {
            // Cancelled: the selection is as it was.
            setTextCursor(composedOver_);
            composedOver_ = QTextCursor();
        }
        return;
    }

    // Begun at the caret, so that an undo brings the caret back there.
    QTextCursor step = cursor;
    step.beginEditBlock();
    if (composedOver_.hasSelection()) {
        composedOver_.removeSelectedText();
    } else if (overwriteMode() && event->replacementLength() == 0 && !cursor.hasSelection()) {
        // Counted in the paragraph's text: the layout's cursor positions
        // take the composition drawn in it for text.
        const QTextBlock block = cursor.block();
        QTextBoundaryFinder rest(QTextBoundaryFinder::Grapheme,
                                 block.text().mid(cursor.position() - block.position()));
        int length = 0;
        for (int n = userCharacters(event->commitString()); n > 0; --n) {
            const int next = rest.toNextBoundary();
            if (next < 0)
                break;
            length = next;
        }
        QTextCursor over = cursor;
        over.setPosition(cursor.position() + length, QTextCursor::KeepAnchor);
        over.removeSelectedText();
    }
    composedOver_ = QTextCursor();
    QTextEdit::inputMethodEvent(event);
    step.endEditBlock();
}

// Drops and pastes from other programs, and copies to them.
bool RichTextBox::canInsertFromMimeData(const QMimeData *source) const
{
    // Nothing lands on the page while it is being read for a save.
    return !building_ && clippings::canInsert(source);
}

void RichTextBox::insertFromMimeData(const QMimeData *source)
{
    if (building_)
        return;
    insertClipping(source, PasteMode::AsIs);
}

bool RichTextBox::insertClipping(const QMimeData *source, PasteMode mode)
{
    QList<clippings::WebPicture> webPictures;
    const clippings::PictureFiles read = readPicturesAhead(source);
    const bool inserted = clippings::insert(this, source, mode, &webPictures, &read);
    webPictures_->take(webPictures);
    return inserted;
}

void RichTextBox::paste(PasteMode mode)
{
    if (mode == PasteMode::AsIs) {
        paste();
        return;
    }
    if (isReadOnly() || building_)
        return;
    if (insertClipping(QGuiApplication::clipboard()->mimeData(), mode))
        ensureCursorVisible();
}

void RichTextBox::pasteSpecial()
{
    if (isReadOnly() || !canPaste())
        return;
    PasteSpecialDialog dialog(this);
    dialog.setMode(lastPasteMode_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    lastPasteMode_ = dialog.mode();
    paste(lastPasteMode_);
}

void RichTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    // In the document's coordinates, for the link under the pointer.
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QMenu *menu = createStandardContextMenu(event->pos() + scrolled);
    pasteSpecialAction_->setEnabled(!isReadOnly() && canPaste());
    // Right after 貼り付け, where the user looks for it.
    QAction *after = nullptr;
    const QList<QAction *> actions = menu->actions();
    for (int i = 0; i + 1 < actions.size(); ++i) {
        if (actions.at(i)->objectName() == QLatin1String("edit-paste"))
            after = actions.at(i + 1);
    }
    if (!isReadOnly())
        menu->insertAction(after, pasteSpecialAction_);
    // A right-click on a picture selects it, for what the menu does to it.
    if (const auto picture = picture_actions::at(this, event->pos()))
        picture_actions::select(this, *picture);
    if (picture_actions::selected(this)) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("画像のサイズ(&Z)..."), this, &RichTextBox::resizePicture)
            ->setEnabled(!isReadOnly());
        menu->addAction(QStringLiteral("画像をコピー(&I)"), this, &RichTextBox::copyPicture);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMimeData *RichTextBox::createMimeDataFromSelection() const
{
    return clippings::fromSelection(this);
}

void RichTextBox::setLink(const QString &href)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        // The whole link the caret is in.
        const QTextBlock block = cursor.block();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int at = cursor.position();
            if (fragment.charFormat().isAnchor() && at >= fragment.position()
                && at <= fragment.position() + fragment.length()) {
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                break;
            }
        }
        if (!cursor.hasSelection())
            return;
    }
    QTextCharFormat format;
    format.setAnchor(!href.isEmpty());
    format.setAnchorHref(href);
    format.setFontUnderline(!href.isEmpty());
    if (href.isEmpty())
        format.clearForeground();
    else
        format.setForeground(palette().link());
    cursor.mergeCharFormat(format);
}

QString RichTextBox::linkAtCursor() const
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursor.selectionStart() + (cursor.hasSelection() ? 1 : 0));
    return cursor.charFormat().anchorHref();
}

bool RichTextBox::openable(const QString &href)
{
    const QUrl url(href);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return url.isValid();
    if (!url.isLocalFile())
        return false;
    const QFileInfo file(url.toLocalFile());
    return file.isFile() && !file.isExecutable() && file.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) != 0;
}

void RichTextBox::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    const QString href = anchorAt(event->position().toPoint());
    if (href != hovered_) {
        hovered_ = href;
        viewport()->setCursor(href.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
        Q_EMIT linkHovered(href);
    }
}

void RichTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Ctrl+click opens a link with the desktop's program for it; a plain
    // click edits the text, as everywhere else on the page.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        const QString href = anchorAt(event->position().toPoint());
        if (!href.isEmpty() && !textCursor().hasSelection() && openable(href)) {
            QDesktopServices::openUrl(QUrl(href));
            event->accept();
            return;
        }
    }
    QTextEdit::mouseReleaseEvent(event);
    // A click on a picture selects it.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && !textCursor().hasSelection()) {
        if (const auto picture = picture_actions::at(this, event->position().toPoint()))
            picture_actions::select(this, *picture);
    }
}

bool RichTextBox::resizePicture()
{
    const auto picture = picture_actions::selected(this);
    if (!picture || isReadOnly())
        return false;
    const QSize shown = QSizeF(picture->format.width(), picture->format.height()).toSize();
    const QSize original = picture_actions::originalSize(this, *picture);
    std::optional<QSize> size;
    if (askPictureSize_) {
        size = askPictureSize_(shown, original);
    } else {
        PictureSizeDialog dialog(shown, original, this);
        if (dialog.exec() == QDialog::Accepted)
            size = dialog.pictureSize();
    }
    if (size && !size->isEmpty() && *size != shown)
        picture_actions::resize(this, *picture, *size);
    return true;
}

bool RichTextBox::copyPicture()
{
    const auto picture = picture_actions::selected(this);
    if (!picture)
        return false;
    picture_actions::copy(this, *picture);
    return true;
}
