/*
 * Turns a group's character and paragraph states into Qt formats and builds each distinct state's
 * format only once, storing it in a hash keyed by the state. charFormat also holds the last state
 * and format it returned, so a run that repeats the previous state skips the hash lookup.
 * makeCharFormat looks up fonts, colours and link targets by index in tables the maker holds by
 * reference, so those tables must outlive it. makeBlockFormat converts twips to pixels, and it
 * places the paragraphs of a known list through list properties rather than through their own
 * indents.
 */
#include "formats.h"

#include "destinations.h"
#include "document_builder.h"
#include "list_table.h"
#include "twips.h"

namespace rtf {

// A repeat of the last state is answered first. Any other state is looked up in charFormats_ and
// built on a miss. Either way it becomes the new last state.
QTextCharFormat FormatMaker::charFormat(const CharState &chars)
{
    // Runs mostly alternate between a few formats; the last one is at hand.
    if (lastValid_ && chars == lastChars_)
        return lastFormat_;
    auto it = charFormats_.constFind(chars);
    if (it == charFormats_.constEnd())
        it = charFormats_.insert(chars, makeCharFormat(chars));
    lastFormat_ = it.value();
    lastChars_ = chars;
    lastValid_ = true;
    return lastFormat_;
}

QTextBlockFormat FormatMaker::blockFormat(const ParaState &para)
{
    auto it = blockFormats_.constFind(para);
    if (it == blockFormats_.constEnd())
        it = blockFormats_.insert(para, makeBlockFormat(para));
    return it.value();
}

QTextCharFormat FormatMaker::makeCharFormat(const CharState &chars) const
{
    QTextCharFormat f;
    // A negative font number falls back to the default font set by setDefaultFont. An unknown
    // font, or one without a name, leaves the family unset.
    if (const FontTable::Font *font = fonts_.find(chars.font < 0 ? defaultFont_ : chars.font))
        if (!font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
    const bool asian = chars.doubleByte;
    // Sizes are kept in half-points: \fs24 gives 12 pt. For \dbch text with \afs28 the size is 14
    // pt, and an assocSize of 0 falls back to size.
    f.setFontPointSize((asian && chars.assocSize ? chars.assocSize : chars.size) / 2.0);
    if (chars.bold || (asian && chars.assocBold))
        f.setFontWeight(QFont::Bold);
    if (chars.italic || (asian && chars.assocItalic))
        f.setFontItalic(true);
    switch (chars.underline) {
    case CharState::NoUnderline: break;
    case CharState::Dotted: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
    case CharState::Dash: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
    case CharState::DashDot: f.setUnderlineStyle(QTextCharFormat::DashDotLine); break;
    case CharState::DashDotDot: f.setUnderlineStyle(QTextCharFormat::DashDotDotLine); break;
    case CharState::Wave: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
    // Single, Double, Thick and Words underlines all end up here and are drawn as one plain
    // underline.
    default: f.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
    }
    if (chars.strike)
        f.setFontStrikeOut(true);
    if (chars.vertical == CharState::Super)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (chars.vertical == CharState::Sub)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    const QColor fg = colors_.at(chars.foreground);
    if (fg.isValid())
        f.setForeground(fg);
    // A highlight colour wins over \cb. An index that gives no valid colour leaves that colour
    // unset.
    QColor bg = colors_.at(chars.highlight);
    if (!bg.isValid())
        bg = colors_.at(chars.background);
    if (bg.isValid())
        f.setBackground(bg);
    // A link index outside the link targets gives plain text with no anchor.
    if (chars.link >= 0 && chars.link < links_.size()) {
        f.setAnchor(true);
        f.setAnchorHref(links_.at(chars.link));
    }
    return f;
}

QTextBlockFormat FormatMaker::makeBlockFormat(const ParaState &para) const
{
    QTextBlockFormat f;
    // A paragraph of a known list is indented by its list, as deep as its
    // level: its own \li and \fi place the list's label in other programs.
    const bool listed = lists_.knows(para.list);
    if (listed) {
        f.setProperty(blockproperty::List, para.list);
        // The level is clamped to the levels the list has, so a deeper \ilvl uses the list's last
        // level.
        f.setProperty(blockproperty::ListLevel, lists_.level(para.list, para.listLevel));
    }
    switch (para.align) {
    case ParaState::Right: f.setAlignment(Qt::AlignRight); break;
    case ParaState::Center: f.setAlignment(Qt::AlignHCenter); break;
    case ParaState::Justify: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    // Twips to pixels, 15 to one.
    if (para.leftIndent && !listed)
        f.setLeftMargin(para.leftIndent / double(twips_per_pixel));
    if (para.rightIndent)
        f.setRightMargin(para.rightIndent / double(twips_per_pixel));
    if (para.firstIndent && !listed)
        f.setTextIndent(para.firstIndent / double(twips_per_pixel));
    if (para.spaceBefore)
        f.setTopMargin(para.spaceBefore / double(twips_per_pixel));
    if (para.spaceAfter)
        f.setBottomMargin(para.spaceAfter / double(twips_per_pixel));
    if (para.lineSpacing) {
        // A multiple is counted in 240ths of a line: \sl360\slmult1 gives 360 * 100 / 240 = 150
        // percent.
        if (para.lineMultiple && para.lineSpacing > 0)
            f.setLineHeight(para.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (para.lineSpacing > 0)
            f.setLineHeight(para.lineSpacing / double(twips_per_pixel), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-double(para.lineSpacing) / double(twips_per_pixel), QTextBlockFormat::FixedHeight);
    }
    if (para.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (const QColor background = colors_.at(para.background); background.isValid())
        f.setBackground(background);
    return f;
}

} // namespace rtf
