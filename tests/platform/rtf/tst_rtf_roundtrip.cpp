// What is shown is what is saved: a document read from a real file, or
// pasted from a web page, is written and read back, and the two are compared
// block by block and character by character on every format the editor
// shows. Where RTF (or our writer) keeps a format otherwise, on purpose, the
// table below names it and says why, and the comparison looks at the format
// as both sides then show it.
#include "rtf_test_support.h"
#include "clippings/clippings.h"
#include "rtf/list_table.h"

#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

using namespace Qt::StringLiterals;

namespace {

// The differences a save makes on purpose.
const QList<QPair<QString, QString>> &deliberate()
{
    // Each entry pairs the short name used in the comments of shownChars, shownBlock and
    // shownFrame with the reason it is given. initTestCase prints them all, so a failure report
    // comes with the list of differences the comparison already allows for.
    static const QList<QPair<QString, QString>> table = {
        {u"weight"_s, u"RTF has bold and not bold: a weight of 600 or more is bold, any other is normal"_s},
        {u"size"_s, u"RTF sizes are half points: a size in pixels (96 to the inch) or a step up or down from the "
                    "document's size (a web page's h1, big, small) is saved as the point size shown, to half a point"_s},
        {u"family"_s, u"RTF names one font for a run: a web page's list of fallback fonts keeps its first"_s},
        {u"underline"_s, u"a spell-check underline is saved as the wave it is drawn with"_s},
        {u"colour"_s, u"RTF colours are opaque: transparency is not kept"_s},
        {u"vertical"_s, u"RTF raises and lowers text only: other vertical alignments (of pictures) are not kept"_s},
        {u"indent steps"_s, u"a block's indent steps (a web page's quotation) are saved as the margin they make"_s},
        {u"list margins"_s, u"a list paragraph is placed by its list's indent: its own left and first-line margins "
                            "are not kept"_s},
        {u"list suffix"_s, u"a list without a suffix of its own shows '.', and is saved with '.'"_s},
        {u"line distance"_s, u"RTF has no spacing added between lines: such a line height is not kept"_s},
        {u"link"_s, u"a web address is saved in its ASCII form, characters outside ASCII percent-encoded"_s},
        {u"column width"_s, u"RTF columns have widths in twips: a width in percent, or none, is saved as that share "
                            "of an A4 page's text width (9,638 twips)"_s},
        {u"cell border"_s, u"RTF has no 3-D borders: grooves, ridges, insets and outsets are saved solid, "
                           "dot-dash lines dashed; a cell is saved with the borders it is drawn with, its "
                           "table's where it has none of its own"_s},
    };
    // A function-local static is built once, on first call, and each later caller gets the same
    // list.
    return table;
}

// A character format as shown, with the deliberate differences applied.
QString shownChars(const QTextCharFormat &f, const QTextDocument &doc)
{
    // A picture is shown by its size, the byte count of its stored data and its link, and none of
    // the run formats below. So two pictures match only if the same bytes were kept at the same
    // size.
    if (f.isImageFormat()) {
        const QTextImageFormat i = f.toImageFormat();
        const picture::Original o = picture::original(doc, i);
        // The link goes through QUrl::toEncoded, so a link kept in either form shows the same
        // ASCII, percent-encoded text on both sides.
        return u"picture %1x%2 %3 bytes link %4"_s.arg(i.width()).arg(i.height()).arg(o.bytes.size())
            .arg(QString::fromLatin1(QUrl(i.anchorHref()).toEncoded()));
    }
    QStringList p;
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = f.property(QTextFormat::FontFamily).toString();
    // The shown family comes from the first of these that is present: the first fallback family,
    // the single family property, or the document's default font. For example, "Arial, sans-serif"
    // becomes Arial, and a run with no family shows the default.
    p << (!families.isEmpty() ? families.first() : !family.isEmpty() ? family : doc.defaultFont().family());  // family
    // The size is taken in three steps. A point size is used as it is. Failing that, a pixel size
    // is turned into points at 0.75. Failing both, a relative step is applied to the document's
    // size.
    double size = f.fontPointSize();
    if (size <= 0 && f.intProperty(QTextFormat::FontPixelSize) > 0)
        size = f.intProperty(QTextFormat::FontPixelSize) * 0.75;  // size
    if (size <= 0) {
        // There are seven factors, for size adjustments -2 to +4.
        static const double steps[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2, 2.4};
        const double base = doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF() : 12;
        // The adjustment is moved by 2 and clamped to 0..6, so an out-of-range step cannot index
        // past the table. For example, an adjustment of 1 with a 12pt default picks 1.2 and gives
        // 14.4.
        size = base * steps[qBound(0, f.intProperty(QTextFormat::FontSizeAdjustment) + 2, 6)];
    }
    // Rounding is to the nearest half point: 14.4*2 = 28.8 rounds to 29, which shows as 14.5.
    // Likewise, 11.25 becomes 22.5, rounds to 23 and shows as 11.5.
    p << QString::number(qRound(size * 2) / 2.0);
    // Only bold or not bold is kept, so any weight of 600 (DemiBold) or more shows as bold, and
    // 300 shows the same as normal.
    if (f.fontWeight() >= QFont::DemiBold)  // weight
        p << u"bold"_s;
    if (f.fontItalic())
        p << u"italic"_s;
    // A spell-check underline is shown as a wave, because that is how it is saved.
    int underline = f.underlineStyle();
    if (underline == QTextCharFormat::SpellCheckUnderline)  // underline
        underline = QTextCharFormat::WaveUnderline;
    // The font's underline flag can be set with no underline style. In that case style 1 (a single
    // line) is shown, so both ways of underlining compare equal.
    if (underline != QTextCharFormat::NoUnderline || f.fontUnderline())
        p << u"underline %1"_s.arg(underline ? underline : 1);
    if (f.fontStrikeOut())
        p << u"strike"_s;
    // Only raised and lowered text is shown. Other vertical alignments, such as a picture's middle
    // or top, drop out on both sides.
    const int v = f.verticalAlignment();  // vertical
    if (v == QTextCharFormat::AlignSuperScript || v == QTextCharFormat::AlignSubScript)
        p << u"vertical %1"_s.arg(v);
    // colour: as opaque RGB
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        p << u"fg "_s + f.foreground().color().name();
    // QColor::name gives #rrggbb with no alpha, so rgba(0,0,255,0.5) and opaque blue compare
    // equal. A brush of NoBrush counts as no colour at all.
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        p << u"bg "_s + f.background().color().name();
    if (f.isAnchor())  // link
        p << u"link "_s + QString::fromLatin1(QUrl(f.anchorHref()).toEncoded());
    // The parts are joined with spaces into one string, so two runs match exactly when every shown
    // property matches.
    return p.join(u' ');
}

// Shows one paragraph as its block format, then its text split into runs with each run's shown
// character format in braces.
QString shownBlock(const QTextBlock &b, const QTextDocument &doc)
{
    const QTextBlockFormat f = b.blockFormat();
    QStringList p;
    // Only the horizontal bits are kept, with AlignAbsolute taken out, so an absolute left and a
    // plain left show alike.
    p << u"align %1"_s.arg(int(f.alignment() & Qt::AlignHorizontal_Mask) & ~int(Qt::AlignAbsolute));
    if (QTextList *list = b.textList()) {
        const QTextListFormat l = list->format();
        // A list paragraph shows its list's style, indent, prefix and suffix, and start number
        // instead of its own margins. A missing suffix shows as "." and a missing start shows as
        // 1, which is how they are saved.
        p << u"list style %1 indent %2 [%3|%4] from %5"_s.arg(int(l.style())).arg(l.indent())
                 .arg(l.numberPrefix(), l.hasProperty(QTextFormat::ListNumberSuffix) ? l.numberSuffix() : u"."_s)
                 .arg(l.hasProperty(rtf::listproperty::Start) ? l.intProperty(rtf::listproperty::Start) : 1);
    } else {
        // indent steps, list margins
        p << u"left %1 first %2"_s.arg(qRound(f.leftMargin() + f.indent() * doc.indentWidth()))
                 .arg(qRound(f.textIndent()));
    }
    // Margins are rounded to whole units, so fractions lost in the save do not count as
    // differences.
    p << u"right %1 top %2 bottom %3"_s.arg(qRound(f.rightMargin())).arg(qRound(f.topMargin()))
             .arg(qRound(f.bottomMargin()));
    const int type = f.lineHeightType();
    // A line height is shown only when it changes spacing in a way RTF keeps. Single height, line
    // distance and proportional 100% all show nothing, so these three compare equal to each other.
    if (type != QTextBlockFormat::SingleHeight && type != QTextBlockFormat::LineDistanceHeight  // line distance
        && !(type == QTextBlockFormat::ProportionalHeight && qRound(f.lineHeight()) == 100))
        p << u"line %1 %2"_s.arg(type).arg(qRound(f.lineHeight()));
    // Only a page break before the block is checked. The After flag is not shown.
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        p << u"page break"_s;
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        p << u"bg "_s + f.background().color().name();
    // Runs of characters in one shown format, however Qt splits them.
    QString runs;
    QString last;
    // Each fragment's shown format is compared with the previous one's, and a new {format} opens
    // only when it changes. So adjacent fragments that differ only in ways not shown merge into
    // one run.
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QString format = shownChars(it.fragment().charFormat(), doc);
        if (format != last)
            runs += u" {"_s + format + u"}"_s;
        last = format;
        runs += it.fragment().text();
    }
    return p.join(u", "_s) + u" |"_s + runs;
}

// Declared ahead because shownRange and shownFrame call each other when a table cell holds another
// table.
void shownFrame(QTextFrame *frame, const QTextDocument &doc, QStringList *out, const QString &indent);

template <typename It>
void shownRange(It it, const QTextDocument &doc, QStringList *out, const QString &indent)
{
    // Walks one level of a frame or table cell: a child frame is shown in full by shownFrame, and
    // a block is shown on its own line. An invalid current block is skipped.
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame())
            shownFrame(child, doc, out, indent);
        else if (it.currentBlock().isValid())
            *out << indent + shownBlock(it.currentBlock(), doc);
    }
}

void shownFrame(QTextFrame *frame, const QTextDocument &doc, QStringList *out, const QString &indent)
{
    // A frame that is not a table adds no line of its own, and its contents are shown at the same
    // indent.
    auto *table = qobject_cast<QTextTable *>(frame);
    if (!table) {
        shownRange(frame->begin(), doc, out, indent);
        return;
    }
    const QTextTableFormat tf = table->format();
    QStringList widths;  // column width, in twips
    for (int c = 0; c < table->columns(); ++c) {
        const QTextLength l = tf.columnWidthConstraints().value(c);
        // Column widths are shown in twips. A fixed width is in pixels times 15 (1440 twips per
        // inch / 96), so 120px becomes 1800. A percentage is a share of 9638, so 30% becomes
        // 2891.4 and shows as 2891. A zero or variable width is an even share, so three columns
        // become 9638/3 = 3212 by integer division.
        const double twips = l.type() == QTextLength::FixedLength && l.rawValue() > 0 ? l.rawValue() * 15
            : l.type() == QTextLength::PercentageLength && l.rawValue() > 0 ? 9638 * l.rawValue() / 100
                                                                              : 9638 / table->columns();
        widths << QString::number(qRound(twips));
    }
    *out << indent + u"table %1x%2 widths %3"_s.arg(table->rows()).arg(table->columns()).arg(widths.join(u' '));
    // Cells are visited in row-major order, one line per place, so both tables must have the same
    // grid and spans for the lines to match.
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt returns the spanning cell for every place it covers. Only its top-left place
            // shows its formats, and the other places name it, so a span saved as a different
            // shape fails here.
            if (cell.row() != r || cell.column() != c) {  // merged cells: shown once, at their first place
                *out << indent + u" cell %1,%2 merged into %3,%4"_s.arg(r).arg(c).arg(cell.row()).arg(cell.column());
                continue;
            }
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            QStringList p;
            // The background is shown the same way as for characters and blocks: opaque RGB, and
            // nothing for NoBrush.
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
                p << u"bg "_s + f.background().color().name();
            // Each row holds a side's width, style and brush properties, in the order top, left,
            // bottom, right.
            const int sides[4][3] = {
                {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellTopBorderBrush},
                {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle, QTextFormat::TableCellLeftBorderBrush},
                {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellBottomBorderBrush},
                {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle, QTextFormat::TableCellRightBorderBrush}};
            // Each side shows the border as drawn. A side uses its own width when it has one, and
            // otherwise the table's border.
            for (const auto &side : sides) {  // cell border: as drawn
                const bool own = f.hasProperty(side[0]);
                const double width = own ? f.doubleProperty(side[0]) : tf.border();
                // A side with its own width but no style of its own takes the table's style.
                int style = own && f.hasProperty(side[1]) ? f.intProperty(side[1]) : tf.borderStyle();
                // A side of zero width, or of style none, shows "none", whatever its colour, since
                // nothing is drawn.
                if (width <= 0 || style == QTextFrameFormat::BorderStyle_None) {
                    p << u"none"_s;
                    continue;
                }
                // Styles RTF lacks are mapped to the ones they are saved as. Dot-dash and
                // dot-dot-dash become dashed. Groove, ridge, inset and outset, which come after
                // double in the enum, become solid. DotDash is also above Double, so it must be
                // tested first.
                if (style == QTextFrameFormat::BorderStyle_DotDash || style == QTextFrameFormat::BorderStyle_DotDotDash)
                    style = QTextFrameFormat::BorderStyle_Dashed;
                else if (style > QTextFrameFormat::BorderStyle_Double)
                    style = QTextFrameFormat::BorderStyle_Solid;
                const QBrush brush = f.brushProperty(side[2]);
                // The width is shown in twips, clamped to 1..1000: a 3px side shows 45. A colour
                // is shown only for a side with a border of its own and a brush.
                p << u"%1/%2%3"_s.arg(qBound(1, qRound(width * 15), 1000)).arg(style)
                         .arg(own && brush.style() != Qt::NoBrush ? u' ' + brush.color().name() : QString());
            }
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                p << u"spans %1x%2"_s.arg(cell.rowSpan()).arg(cell.columnSpan());
            *out << indent + u" cell %1,%2 %3"_s.arg(r).arg(c).arg(p.join(u' '));
            // The cell's contents are indented two more spaces, so nested tables and their
            // paragraphs keep their depth in the listing.
            shownRange(cell.begin(), doc, out, indent + u"  "_s);
        }
}

// The whole document becomes a list of lines: the title first, then every block and table cell in
// order.
QStringList shown(const QTextDocument &doc)
{
    QStringList out{u"title "_s + doc.metaInformation(QTextDocument::DocumentTitle)};
    shownFrame(doc.rootFrame(), doc, &out, QString());
    return out;
}

// Lines are compared one by one before the counts, so a failure reports the first line that
// differs rather than only a count mismatch.
void compareShown(const QTextDocument &before, const QTextDocument &after)
{
    const QStringList a = shown(before), b = shown(after);
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        QCOMPARE(b.at(i), a.at(i));
    QCOMPARE(b.size(), a.size());
}

} // namespace

// Each round-trip test writes a document to RTF, reads it back into a new document, and compares
// the two with compareShown.
class TestRtfRoundTrip : public QObject
{
    Q_OBJECT

    QDir corpus_{QStringLiteral(PETARIO_CORPUS_DIR)};

private Q_SLOTS:
    // Prints the deliberate differences once, before any test function runs.
    void initTestCase()
    {
        for (const auto &[what, why] : deliberate())
            qInfo("deliberate: %s: %s", qPrintable(what), qPrintable(why));
    }

    // Web pages as they are pasted: formats of every kind the editor shows.
    void pastedPages_data()
    {
        // Each row is an HTML fragment aimed at one group of formats that shownChars, shownBlock
        // or shownFrame compare.
        QTest::addColumn<QString>("html");
        // Pixel and point sizes, headings, big, small and named sizes all test the size rounding
        // and the relative steps.
        QTest::newRow("sizes") << u"<p style='font-size:15px'>fifteen px <span style='font-size:22px'>22px</span> "
                                  "<span style='font-size:9pt'>9pt</span></p><h1>heading</h1><h3>three</h3>"
                                  "<p><big>big</big> <small>small</small> "
                                  "<span style='font-size:x-large'>x-large</span></p>"_s;
        // Tests the first of several fallback families, a CJK family name, weights on both sides
        // of 600, and every run flag that is shown.
        QTest::newRow("faces") << u"<p style='font-family:Arial, sans-serif'>arial <span style='font-family:\"MS "
                                  "Mincho\"'>明朝</span> <b>bold</b> <span style='font-weight:600'>600</span> "
                                  "<span style='font-weight:300'>light</span> <i>italic</i> <u>under</u> "
                                  "<s>struck</s> <sup>up</sup> <sub>down</sub></p>"_s;
        // The half-transparent colour tests that alpha is ignored, and the last paragraph tests a
        // block background.
        QTest::newRow("colours") << u"<p><span style='color:#c81e28'>red</span> <span style='background-color:"
                                    "#ffff00'>marked</span> <span style='color:rgba(0,0,255,0.5)'>half</span></p>"
                                    "<p style='background-color:#eef'>shaded paragraph</p>"_s;
        // The second link holds characters outside ASCII, so it tests that both sides show the
        // same percent-encoded form.
        QTest::newRow("links") << u"<p>see <a href='https://example.com/a?b=1'>this</a> and "
                                  "<a href='https://example.jp/記事'>記事</a></p>"_s;
        // Covers alignment, every margin, a negative first-line indent, a quotation's indent
        // steps, proportional and fixed line heights, and a page break before a block.
        QTest::newRow("paragraphs")
            << u"<p align=center>centre</p><p align=right>right</p><p align=justify>justified</p>"
               "<p style='margin-left:30px; margin-right:12px; text-indent:-10px; margin-top:8px; "
               "margin-bottom:4px'>margins</p><blockquote>quoted</blockquote>"
               "<p style='line-height:150%'>one and a half</p><p style='line-height:20px'>twenty</p>"
               "<p style='page-break-before:always'>new page</p>"_s;
        // Nested, lettered, roman and differently bulleted lists test list style, indent, prefix,
        // suffix and start.
        QTest::newRow("lists")
            << u"<ol><li>one</li><li>two<ul><li>dot</li></ul></li></ol><ol type='a'><li>x</li></ol>"
               "<ul type='circle'><li>c</li></ul><ul type='square'><li>s</li></ul><ol type='I'><li>I</li></ol>"_s;
        // A paragraph follows the table, to test that text after a table stays outside it when
        // read back.
        QTest::newRow("table") << u"<table border=1><tr><td>a</td><td><b>b</b></td></tr>"
                                  "<tr><td>c</td><td><p align=right>d</p><p>e</p></td></tr></table><p>after</p>"_s;
        // Fixed and percent widths, cell backgrounds, a cell's own border against the table's
        // dotted one, and a table nested in a cell.
        QTest::newRow("table formats")
            << u"<table border=2 style='border-style:dotted'><tr><td width=120 bgcolor='#ffeeaa'>wide</td>"
               "<td width='30%'>share</td><td style='border-width:3px; border-style:dashed; border-color:#0000ff'>"
               "own border</td></tr><tr><td bgcolor='#00ff00'>green</td><td>"
               "<table border=0><tr><td>inner</td></tr></table></td><td>x</td></tr></table>"_s;
        // Row spans, column spans and both together test the "merged into" lines and the span
        // shapes.
        QTest::newRow("merged cells")
            << u"<table border=1><tr><th rowspan=2>name</th><th colspan=2 align=center>size</th></tr>"
               "<tr><td>w</td><td>h</td></tr><tr><td colspan=3 align=right>total</td></tr>"
               "<tr><td rowspan=2 colspan=2>block</td><td>1</td></tr><tr><td>2</td></tr></table>"_s;
    }

    void pastedPages()
    {
        QFETCH(QString, html);
        QTextDocument pasted;
        // The HTML is parsed straight into a document, as a paste of it would be, and it is not
        // passed through the editor.
        pasted.setHtml(html);
        QTextDocument back;
        // A read that does not end with status Ok fails the row before any comparison.
        QCOMPARE(rtf::read(rtf::write(pasted), &back).status, rtf::ReadResult::Ok);
        compareShown(pasted, back);
    }

    // Pages as whole sites make them (a news article, a blog post, a page of
    // tables, an old personal site in Shift-JIS), pasted in each way the
    // editor offers, then saved and read back.
    void pastedSites_data()
    {
        // Rows are every page crossed with every paste mode: 4 × 3 = 12.
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("mode");
        // Text the pasted page must show, so that a wrong decoding of a page (such as the
        // Shift-JIS one) fails before the save is tested.
        QTest::addColumn<QString>("says");  // text the paste must show
        const QList<QPair<QString, QString>> pages = {
            {u"news.html"_s, u"電子決済が過去最高に"_s},
            {u"blog.html"_s, u"塩切り麹"_s},
            {u"tables.html"_s, u"¥198,000"_s},
            {u"shift-jis-personal-site.html"_s, u"㈱や㍉、髙"_s},
        };
        const QList<QPair<const char *, PasteMode>> modes = {
            {"as it is", PasteMode::AsIs},
            {"structure only", PasteMode::StructureOnly},
            {"text only", PasteMode::TextOnly},
        };
        for (const auto &[page, says] : pages)
            for (const auto &[name, mode] : modes)
                QTest::addRow("%s, %s", qPrintable(page), name) << page << int(mode) << says;
    }

    void pastedSites()
    {
        QFETCH(QString, page);
        QFETCH(int, mode);
        QFETCH(QString, says);
        // The page is read from the directory that PETARIO_PAGES_DIR names.
        QFile file(QStringLiteral(PETARIO_PAGES_DIR "/") + page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QMimeData clipping;
        // The file's raw bytes are handed over as text/html, so the paste code must find the
        // page's encoding itself.
        clipping.setData(u"text/html"_s, file.readAll());
        QTextEdit editor;
        // The page goes through the editor's own paste path in the chosen mode, and what it leaves
        // in the editor's document is what gets saved.
        QVERIFY(clippings::insert(&editor, &clipping, PasteMode(mode)));
        const QTextDocument &pasted = *editor.document();
        // On failure, the first 200 characters of what was pasted are reported.
        QVERIFY2(pasted.toPlainText().contains(says), qPrintable(pasted.toPlainText().left(200)));

        QTextDocument back;
        QCOMPARE(rtf::read(rtf::write(pasted), &back).status, rtf::ReadResult::Ok);
        compareShown(pasted, back);
    }

    // Every real file that reads whole.
    void files_data()
    {
        // Rows are the corpus's .rtf files, sorted by name.
        QTest::addColumn<QString>("file");
        const QStringList files = corpus_.entryList({u"*.rtf"_s}, QDir::Files, QDir::Name);
        for (const QString &f : files)
            QTest::newRow(qPrintable(f)) << f;
        // An empty corpus still gets one row, so the test reports a skip instead of running no
        // rows at all.
        if (files.isEmpty())
            QTest::newRow("none") << QString();
    }

    void files()
    {
        QFETCH(QString, file);
        // The empty file name is the marker for that placeholder row.
        if (file.isEmpty())
            QSKIP("no RTF corpus (set the CMake cache variable PETARIO_CORPUS_DIR)");
        QFile in(corpus_.filePath(file));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QTextDocument read;
        // Only files that read whole are compared. A partial first read has no full document for
        // the round trip to match.
        if (!rtf::read(in.readAll(), &read).readWhole())
            QSKIP("the file does not read whole");
        QTextDocument back;
        // The second read must succeed outright, even where the first did not report Ok.
        QCOMPARE(rtf::read(rtf::write(read), &back).status, rtf::ReadResult::Ok);
        compareShown(read, back);
    }
};

// QTEST_MAIN builds an application object and runs every private slot of the test object as a
// test.
QTEST_MAIN(TestRtfRoundTrip)
#include "tst_rtf_roundtrip.moc"
