/*
 * Tests the three paste modes: as it is, structure only and text only. Each mode is applied to an
 * HTML page, office RTF and plain text placed on the clipboard. clipping builds each source.
 * structure, notLikeThePage and looks read the resulting document three ways: which structural
 * pieces survive, whether anything is still styled unlike the page, and a flattened list of how
 * each run of text is drawn. pasteKeeps also round-trips the pasted document through rtf::write
 * and rtf::read and checks that one undo empties it. Further slots cover spanned table cells, the
 * Ctrl+Shift+V shortcut, and the context menu with its mode dialog.
 */
#include "paste_special_dialog.h"
#include "qt_file_system.h"
#include "rich_text_box.h"
#include "rtf_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QTextTable>
#include <QTimer>

using namespace Qt::StringLiterals;

// 形式を選択して貼り付け: a clipping pasted as it is, as its structure alone,
// or as its text alone; each one step for undo, and saved as it was shown.
class TestPasteModes : public QObject
{
    Q_OBJECT

    QtFileSystem fs;

    // The font the page is being typed in where the paste lands.
    static QTextCharFormat pageFormat()
    {
        QTextCharFormat format;
        // notLikeThePage measures pasted text against exactly this family list and 13 pt size.
        format.setFontFamilies({u"Noto Sans CJK JP"_s});
        format.setFontPointSize(13);
        return format;
    }

    // RTF as an office program writes it: anything beyond ASCII as \uN.
    static QByteArray rtfText(const QString &text)
    {
        QByteArray out;
        for (QChar c : text) {
            // ASCII passes through untouched, so backslashes and braces in the argument stay RTF
            // control words and groups.
            if (c.unicode() < 0x80)
                out += char(c.unicode());
            else
                out += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
        }
        return out;
    }

    // Returns a new QMimeData; once passed to QClipboard::setMimeData the clipboard owns it. Each
    // kind also carries a plain-text version of the same words.
    static QMimeData *clipping(const QString &kind)
    {
        auto *mime = new QMimeData;
        if (kind == "html"_L1) {
            // A 4×4 PNG is embedded as a base64 data URI, so the pasted picture needs no fetch.
            const QByteArray png = rtftest::encoded(rtftest::sampleImage(4, 4), "PNG").toBase64();
            mime->setHtml(u"<html><body>"
                          "<h1 style=\"font-family:Courier; color:#ff0000; font-size:30pt\">見出し</h1>"
                          "<p style=\"margin-left:40px; text-align:center\">本文 <span style=\"color:#0000ff;"
                          " font-size:20pt; background-color:#ffff00; font-family:Serif\">色付き</span>"
                          " <b>太字</b> <i>斜体</i></p>"
                          "<ul><li>一つ目</li><li>二つ目</li></ul>"
                          "<table border=\"1\" width=\"80%\" style=\"background-color:#eeeeee\"><tr>"
                          "<td width=\"200\" bgcolor=\"#cccccc\">左</td><td>右</td></tr></table>"
                          "<p><a href=\"https://example.com/\">リンク</a> <img src=\"data:image/png;base64,"_s
                          + QString::fromLatin1(png)
                          + u"\" width=\"4\" height=\"4\"></p></body></html>"_s);
            // Lines break at block boundaries and the two table cells are joined by a tab;
            // text-only paste of the web page is expected to show exactly this string.
            mime->setText(u"見出し\n本文 色付き 太字 斜体\n一つ目\n二つ目\n左\t右\nリンク"_s);
        } else if (kind == "rtf"_L1) {
            // Colour 1 in the table is red; \fs counts half-points, so \fs24 is 12 pt, and \fs40
            // on 色付き gives the 20 pt that an as-is paste must keep, the same as the HTML's
            // font-size:20pt.
            mime->setData(u"text/rtf"_s,
                          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                          "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24 "
                          + rtfText(u"本文 {\\f1\\fs40\\cf1 色付き} {\\b 太字} {\\i 斜体}\\par}"_s));
            mime->setText(u"本文 色付き 太字 斜体"_s);
        } else {
            // The \r\n is expected to show as a single line break.
            mime->setText(u"一行目\r\n二行目\tタブ"_s);
        }
        return mime;
    }

    // What of a clipping's structure the page shows.
    static QStringList structure(const QTextDocument &doc)
    {
        // The checks run in a fixed order, so a document that keeps everything compares equal to
        // the full list in pasteKeeps_data.
        QStringList found;
        if (rtftest::blockWith(doc, u"見出し"_s).blockFormat().headingLevel() == 1)
            found << u"heading"_s;
        if (rtftest::blockWith(doc, u"一つ目"_s).textList())
            found << u"list"_s;
        for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
            // Only a table of exactly two columns counts, matching the 左/右 row of the web
            // clipping.
            if (auto *table = qobject_cast<QTextTable *>(frame); table && table->columns() == 2)
                found << u"table"_s;
        }
        if (rtftest::formatOf(doc, u"リンク"_s).anchorHref() == "https://example.com/"_L1)
            found << u"link"_s;
        if (!rtftest::pictures(doc).isEmpty())
            found << u"picture"_s;
        if (rtftest::formatOf(doc, u"太字"_s).fontWeight() == QFont::Bold)
            found << u"bold"_s;
        if (rtftest::formatOf(doc, u"斜体"_s).fontItalic())
            found << u"italic"_s;
        return found;
    }

    // The first piece of text that is not dressed as the page: the page's
    // font and size (headings a step up from it), no colour but a link's,
    // no background; empty when all are.
    static QString notLikeThePage(const QTextDocument &doc)
    {
        // A block's left margin or alignment counts against it before any of its text is looked
        // at.
        const QTextCharFormat page = pageFormat();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (b.blockFormat().hasProperty(QTextFormat::BlockLeftMargin)
                || b.blockFormat().hasProperty(QTextFormat::BlockAlignment))
                return b.text();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isImageFormat())
                    continue;
                // In a heading the size must be relative, set as an adjustment with no point size
                // of its own; elsewhere it must equal the page's 13 pt.
                const bool sized = b.blockFormat().headingLevel() > 0
                                       ? f.hasProperty(QTextFormat::FontSizeAdjustment) && f.fontPointSize() == 0
                                       : f.fontPointSize() == page.fontPointSize();
                // A foreground colour is allowed only on link text.
                if (f.fontFamilies() != page.fontFamilies() || !sized
                    || f.hasProperty(QTextFormat::BackgroundBrush)
                    || (f.hasProperty(QTextFormat::ForegroundBrush) && !f.isAnchor()))
                    return it.fragment().text();
            }
        }
        // Only tables and frames directly under the root frame are checked.
        for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
            const QTextFrameFormat f = frame->frameFormat();
            if (f.hasProperty(QTextFormat::FrameWidth) || f.hasProperty(QTextFormat::TableColumnWidthConstraints)
                || f.hasProperty(QTextFormat::BackgroundBrush))
                return u"a table's width or colour"_s;
            if (auto *table = qobject_cast<QTextTable *>(frame)) {
                for (int r = 0; r < table->rows(); ++r)
                    for (int c = 0; c < table->columns(); ++c)
                        if (table->cellAt(r, c).format().hasProperty(QTextFormat::BackgroundBrush))
                            return u"a cell's colour"_s;
            }
        }
        return {};
    }

    // The text as shown, piece by piece: weight, slant, underline, link,
    // colour and size, the size a heading's step from the document's.
    static QStringList looks(const QTextDocument &doc)
    {
        // FontSizeAdjustment runs from -2 to 4 and, offset by 2, indexes this table; with a 10 pt
        // default font, adjustment 2 picks index 4 and gives 15 pt. Values outside that range are
        // clamped to the ends.
        static const double steps[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2, 2.4};
        QStringList out;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isImageFormat()) {
                    const QTextImageFormat image = f.toImageFormat();
                    // A picture is recorded by its size and link, since it has no text or font.
                    out << u"[picture %1x%2] %3"_s.arg(image.width()).arg(image.height()).arg(image.anchorHref());
                    continue;
                }
                double size = f.fontPointSize();
                if (size <= 0)
                    size = doc.defaultFont().pointSizeF()
                           * steps[qBound(0, f.intProperty(QTextFormat::FontSizeAdjustment) + 2, 6)];
                const QString look = u"%1 b%2 i%3 u%4 %5 %6 %7pt"_s.arg(
                    it.fragment().text())
                    .arg(f.fontWeight() >= QFont::Bold).arg(f.fontItalic()).arg(f.fontUnderline())
                    .arg(f.anchorHref(), f.hasProperty(QTextFormat::ForegroundBrush)
                                             ? f.foreground().color().name() : QString())
                    .arg(size);
                // Pieces split differently with the same look are the same text.
                if (!out.isEmpty() && out.last().section(u' ', 1) == look.section(u' ', 1))
                    out.last().prepend(look.section(u' ', 0, 0));
                else
                    out << look;
            }
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // What a paste puts in the page; fetching its web pictures after the
        // paste is tst_web_pictures' business.
        QSettings().setValue(u"clippings/fetchPictures"_s, u"never"_s);
    }

    void pasteKeeps_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("sourceLook");

        // The modes travel through the data table as ints and are turned back into PasteMode when
        // used.
        const int asIs = int(PasteMode::AsIs), structure = int(PasteMode::StructureOnly),
                  text = int(PasteMode::TextOnly);
        // A table ends in a paragraph of its own, as in any web page pasted.
        const QString page = u"見出し\n本文 色付き 太字 斜体\n•\t一つ目\n•\t二つ目\n左\n右\n\nリンク \uFFFC"_s;
        const QStringList all{u"heading"_s, u"list"_s, u"table"_s, u"link"_s, u"picture"_s, u"bold"_s,
                              u"italic"_s};
        QTest::newRow("web page, as it is") << "html" << asIs << page << all << true;
        // Structure only keeps the same text and every structural piece as an as-is paste, but all
        // the source's fonts, colours and sizes are dropped.
        QTest::newRow("web page, structure only") << "html" << structure << page << all << false;
        // Text only shows the clipping's plain-text version unchanged, with no structure at all.
        QTest::newRow("web page, text only")
            << "html" << text << u"見出し\n本文 色付き 太字 斜体\n一つ目\n二つ目\n左\t右\nリンク"_s << QStringList()
            << false;
        const QString rtf = u"本文 色付き 太字 斜体"_s;
        const QStringList emphasis{u"bold"_s, u"italic"_s};
        QTest::newRow("office rtf, as it is") << "rtf" << asIs << rtf << emphasis << true;
        // RTF carries no heading, list, table, link or picture here, so only bold and italic can
        // survive.
        QTest::newRow("office rtf, structure only") << "rtf" << structure << rtf << emphasis << false;
        QTest::newRow("office rtf, text only") << "rtf" << text << rtf << QStringList() << false;
        const QString plain = u"一行目\n二行目\tタブ"_s;
        // Plain text shows the same in all three modes.
        QTest::newRow("plain text, as it is") << "text" << asIs << plain << QStringList() << false;
        QTest::newRow("plain text, structure only") << "text" << structure << plain << QStringList() << false;
        QTest::newRow("plain text, text only") << "text" << text << plain << QStringList() << false;
    }

    void pasteKeeps()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(QString, shown);
        QFETCH(QStringList, kept);
        QFETCH(bool, sourceLook);

        RichTextBox box(fs);
        // The cursor carries the page format, so whatever the paste does not style itself must
        // come out in it.
        box.setCurrentCharFormat(pageFormat());
        QGuiApplication::clipboard()->setMimeData(clipping(kind));
        box.paste(PasteMode(mode));
        const QTextDocument &doc = *box.document();

        QCOMPARE(rtftest::shownText(doc), shown);
        QCOMPARE(structure(doc), kept);
        // Only as-is pastes keep the source's colour and its 20 pt size on 色付き; every other paste
        // must match the page exactly.
        if (sourceLook) {
            const QTextCharFormat coloured = rtftest::formatOf(doc, u"色付き"_s);
            QVERIFY(coloured.hasProperty(QTextFormat::ForegroundBrush));
            QCOMPARE(coloured.fontPointSize(), 20.0);
        } else {
            QCOMPARE(notLikeThePage(doc), QString());
        }

        // Saved and read back, the page looks as the paste showed it.
        QTextDocument reread;
        // Written to RTF and read back, the document must show the same text and draw every run
        // the same way.
        QCOMPARE(rtf::read(rtf::write(doc), &reread).status, rtf::ReadResult::Ok);
        QCOMPARE(rtftest::shownText(reread), shown);
        QCOMPARE(looks(reread), looks(doc));

        // One step for undo.
        box.undo();
        QCOMPARE(box.toPlainText(), QString());
        // After one undo the document is empty and there is nothing left to undo, so the paste was
        // a single step.
        QVERIFY(!doc.isUndoAvailable());
    }

    // Cells a web table joins stay joined in every paste that keeps tables
    // (restyling the paragraphs once took each cell's span with it, and the
    // rows after fell apart).
    void joinedCellsStayJoined_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("as it is") << int(PasteMode::AsIs);
        QTest::newRow("structure only") << int(PasteMode::StructureOnly);
    }

    void joinedCellsStayJoined()
    {
        // The first header cell spans two rows, the second spans two columns, and the table has
        // three rows of three cells.
        QFETCH(int, mode);
        auto *source = new QMimeData;
        source->setHtml(u"<table border=1><tr><th rowspan=2>機種</th><th colspan=2>性能</th></tr>"
                        "<tr><td>CPU</td><td>メモリ</td></tr><tr><td>A</td><td>8コア</td><td>16GB</td></tr></table>"_s);
        QGuiApplication::clipboard()->setMimeData(source);
        RichTextBox box(fs);
        box.paste(PasteMode(mode));
        QTextCursor at(box.document());
        // The table starts after the document's first block, so the cursor steps one block forward
        // to reach it.
        at.movePosition(QTextCursor::NextBlock);
        QTextTable *table = at.currentTable();
        QVERIFY(table);
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->cellAt(0, 0).rowSpan(), 2);
        QCOMPARE(table->cellAt(0, 1).columnSpan(), 2);
        // cellAt returns the spanning cell for every position it covers, so 性能 appears at (0,1)
        // and (0,2), and 機種 at (0,0) and (1,0).
        const QStringList expected{u"機種"_s, u"性能"_s, u"性能"_s, u"機種"_s, u"CPU"_s, u"メモリ"_s,
                                   u"A"_s, u"8コア"_s, u"16GB"_s};
        QStringList cells;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor text = cell.firstCursorPosition();
                // Selecting from the cell's first to its last cursor position yields just that
                // cell's text.
                text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << text.selectedText();
            }
        QCOMPARE(cells, expected);
    }

    // Ctrl+Shift+V pastes the text alone, over the selection, as one step.
    void ctrlShiftVPastesTextOnly()
    {
        RichTextBox box(fs);
        box.setPlainText(u"前 置き換え 後"_s);
        QTextCursor c = box.textCursor();
        // Positions 2 to 6 select 置き換え, leaving 前 and a space before it and a space and 後 after
        // it.
        c.setPosition(2);
        c.setPosition(6, QTextCursor::KeepAnchor);
        box.setTextCursor(c);
        QGuiApplication::clipboard()->setMimeData(clipping(u"html"_s));
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        // The selection is replaced by the web clipping's plain-text version, so the text now runs
        // from 前 through リンク to 後.
        QVERIFY(box.toPlainText().startsWith(u"前 見出し\n本文"_s));
        QVERIFY(box.toPlainText().endsWith(u"リンク 後"_s));
        QCOMPARE(structure(*box.document()), QStringList());
        box.undo();
        // A single undo brings back the original text with 置き換え in it.
        QCOMPARE(box.toPlainText(), u"前 置き換え 後"_s);
    }

    // The page's context menu offers it right after 貼り付け, while there is
    // something to paste; choosing 構造のみ in the dialog pastes that way.
    void contextMenuAndDialog()
    {
        RichTextBox box(fs);
        box.setCurrentCharFormat(pageFormat());
        box.resize(300, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QGuiApplication::clipboard()->setMimeData(clipping(u"html"_s));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), box.mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(box.viewport(), &event);
        // Polls until the context menu has become the active popup.
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        const QList<QAction *> actions = menu->actions();
        const qsizetype at = actions.indexOf(box.pasteSpecialAction());
        QVERIFY(at > 0);
        // The paste-special action must directly follow the action named edit-paste.
        QCOMPARE(actions.at(at - 1)->objectName(), u"edit-paste"_s);
        // The clipboard holds the web clipping, so the action is enabled.
        QVERIFY(box.pasteSpecialAction()->isEnabled());
        menu->close();

        // The timer can only fire once an event loop runs, which here is the dialog's own loop
        // started by trigger below. The lambda therefore finds the open dialog, picks the second
        // of its three rows and confirms with Return.
        QTimer::singleShot(0, &box, [&box] {
            auto *dialog = box.findChild<PasteSpecialDialog *>();
            QVERIFY(dialog);
            auto *modes = dialog->findChild<QListWidget *>(u"paste_modes"_s);
            QCOMPARE(modes->count(), 3);
            modes->setCurrentRow(1);
            QTest::keyClick(modes, Qt::Key_Return);
        });
        box.pasteSpecialAction()->trigger();
        // The paste keeps all seven structural pieces with nothing styled unlike the page, which
        // only structure-only gives for this clipping.
        QCOMPARE(structure(*box.document()).size(), 7);
        QCOMPARE(notLikeThePage(*box.document()), QString());

        QGuiApplication::clipboard()->clear();
        // QTRY waits, because the action's enabled state is expected to follow the clipboard
        // change rather than flip at once.
        QTRY_VERIFY(!box.pasteSpecialAction()->isEnabled());
    }
};

QTEST_MAIN(TestPasteModes)
#include "tst_paste_modes.moc"
