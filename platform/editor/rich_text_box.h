#pragma once

#include "clippings.h"
#include "editor.h"
#include "layout_pacer.h"
#include "page_zoom.h"

#include <QEventLoop>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <optional>

class FileSystem;
class QAction;
class VersionStore;
namespace clippings {
class WebPictures;
}

// The document editor: a QTextEdit that reads and writes RTF files through
// the program's file system.
class RichTextBox : public QTextEdit, public Editor
{
    Q_OBJECT

public:
    explicit RichTextBox(FileSystem &files, QWidget *parent = nullptr);

    Loaded loadFile(const QString &path, QString *error, FileStamp *stamp = nullptr) override;
    Loaded loadData(const QByteArray &bytes, const QString &name, QString *error) override;
    bool saveFile(const QString &path, QString *error, FileStamp *stamp = nullptr) override;
    void clearText() override;
    void refresh() override;
    bool isModified() const override;
    bool isSaving() const override { return saving_ || building_ || loading_; }
    void setModified(bool modified) override;

    // The page as RTF, built on a worker: the window goes on painting and
    // its timers run meanwhile, and input waits until the page is read (it
    // is delivered right after), so the page can't change under the writer.
    QByteArray buildRtf();

    // Where the previous content of a file a save replaces is kept; none
    // when not set.
    void setVersionStore(VersionStore *versions) { versions_ = versions; }

    // The width in twips at which lines wrap.
    void setRightMargin(double twips);

    // Gives the whole document, and what is typed next, this font's family,
    // size, weight, slant and underline; other formatting of the text stays.
    // One step for undo. The font is the document's: the widget keeps its
    // own for the documents opened or started later.
    void setDocumentFont(const QFont &font);

    // Ctrl+V's paste stays paste().
    using QTextEdit::paste;
    // Pastes the clipboard keeping what mode says, as one step for undo.
    void paste(PasteMode mode);
    // 形式を選択して貼り付け: asks which mode, then pastes.
    void pasteSpecial();
    // 形式を選択して貼り付け... for a menu: enabled while there is something
    // to paste, and shown in the page's context menu too.
    QAction *pasteSpecialAction() const { return pasteSpecialAction_; }

    // Makes the selection (or the link the caret is in) a link to href, or
    // plain text again when href is empty; one step for undo.
    void setLink(const QString &href);
    // The link at the caret, or of the selection's start ("" when none).
    QString linkAtCursor() const;
    // Whether Ctrl+click may hand href to the desktop: web and mail
    // addresses, and files that exist and are neither programs nor
    // desktop entries.
    static bool openable(const QString &href);

    // Fetches the pictures on the web that pastes leave as links.
    clippings::WebPictures *webPictures() const { return webPictures_; }

    // The page drawn at percent of its size (PageZoom::least to most); the
    // document, and so what is saved, stays as it is. Documents opened
    // later are drawn at it too. Ctrl+wheel steps it.
    int zoom() const { return zoom_.percent(); }
    void setZoom(int percent);

    // 画像のサイズ... and 画像をコピー (also in the page's context menu) for
    // the selected picture, or the one just before the caret; false when
    // there is none. askPictureSize gets the size shown and the picture's
    // own, and answers nothing for a cancel.
    bool resizePicture();
    bool copyPicture();
    using SizeAsk = std::function<std::optional<QSize>(const QSize &shown, const QSize &original)>;
    void setPictureSizeAsk(SizeAsk ask) { askPictureSize_ = std::move(ask); }

Q_SIGNALS:
    // The caret or the selection moved, or the text changed.
    void selChange();
    // The Insert key switched between inserting and typing over.
    void overwriteModeToggled(bool overwrite);
    // A save went through, but the version it replaced could not be kept.
    void versionNotKept(const QString &reason);
    // The page was written to path (by any save).
    void fileWritten(const QString &path);
    // The mouse went onto a link ("" when it left it).
    void linkHovered(const QString &href);
    // The zoom changed (by setZoom or Ctrl+wheel).
    void zoomChanged(int percent);
    // Going to the end of the page waits (true) for the rest of a page just
    // opened to be laid out, or is done waiting (false).
    void waitingForLayout(bool waiting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void adopt(QTextDocument *doc);
    Loaded load(const std::function<bool(QByteArray *, QString *, FileStamp *)> &read, const QString &path,
                QString *error, FileStamp *stamp);
    bool insertClipping(const QMimeData *source, PasteMode mode);
    void composeOrCommit(QInputMethodEvent *event);
    void scrollSidewaysByHalves(int before);
    // Lays out the rest of the page before the caret goes to its end.
    void finishLayout();
    // Runs work on a worker while the window goes on; see the definition.
    template <typename Work>
    auto onWorker(bool *busy, QEventLoop::ProcessEventsFlags flags, Work work);
    // Input held back while the page was busy, delivered now.
    void giveBackInput();
    // The picture files a clipping offers, read and decoded on a worker.
    clippings::PictureFiles readPicturesAhead(const QMimeData *source);

    FileSystem &files_;
    QAction *pasteSpecialAction_;
    clippings::WebPictures *webPictures_;
    PasteMode lastPasteMode_ = PasteMode::StructureOnly;
    VersionStore *versions_ = nullptr;
    bool saving_ = false;
    bool building_ = false;
    bool loading_ = false;
    bool catchingUp_ = false;  // laying out the rest of the page
    // Input that arrived while the page was read (an input method's text
    // comes outside the window system's input queue), given back after.
    QList<QPair<QObject *, QEvent *>> deferred_;
    quint64 edits_ = 0;  // changes of the content, counted to tell what a save missed
    // The selection a composition began over: it stays in the page until
    // the composition is committed, and comes back selected if cancelled.
    QTextCursor composedOver_;
    QString hovered_;  // the link under the mouse
    PageZoom zoom_{this};
    LayoutPacer pacer_{this};
    int wheelSteps_ = 0;      // eighths of a degree, toward the next zoom step
    double wrapTwips_ = -1;   // setRightMargin's width, kept for a new zoom
    SizeAsk askPictureSize_;
};
