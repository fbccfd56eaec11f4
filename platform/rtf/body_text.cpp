#include "body_text.h"

#include "list_table.h"
#include "document_builder.h"
#include "formats.h"

namespace rtf {

// Starts a run with the group's characters, unless the pending run has
// them already. They are compared only after something could have changed
// them (a control word, the end of a group).
void BodyText::continueRun(const GroupState &group, int codePage)
{
    if (run_.isEmpty()) {
        runChars_ = group.chars;
        runCodePage_ = codePage;
        compare_ = false;
        return;
    }
    if (compare_) {
        compare_ = false;
        if (runChars_ != group.chars) {
            flush(group);
            runChars_ = group.chars;
            runCodePage_ = codePage;
        }
    }
}

void BodyText::addBytes(QByteArrayView bytes, const GroupState &group, int codePage)
{
    continueRun(group, codePage);
    run_.addBytes(bytes, runCodePage_);
}

void BodyText::addUnit(char16_t unit, const GroupState &group, int codePage)
{
    continueRun(group, codePage);
    run_.addUnit(unit);
}

void BodyText::flush(const GroupState &group)
{
    QString &text = run_.text();
    keepStorable(text);
    if (text.isEmpty())
        return;
    const int level = group.para.level();
    if (runChars_.label) {
        CharState chars = runChars_;
        chars.label = 0;
        if (!paragraphStarted_) {
            labelText_ += text;
            labelFormat_ = formats_.charFormat(chars);
        } else if (!paragraphNumbered_) {
            // A label after the paragraph's first text: shown where it is.
            builder_.insertText(text, formats_.charFormat(chars), level);
        }
        run_.clear();  // keeps its buffers for the next run
        return;
    }
    startParagraph(group);
    // Hidden text is shown: a load and save must not drop it.
    builder_.insertText(text, formats_.charFormat(runChars_), level);
    run_.clear();
}

void BodyText::startParagraph(const GroupState &group)
{
    if (paragraphStarted_)
        return;
    paragraphStarted_ = true;
    const ParaState &p = group.para;
    // A paragraph of a known list is numbered by its QTextList: the label
    // the file gives for other readers is not text of the paragraph.
    paragraphNumbered_ = lists_.knows(p.list);
    QString label = paragraphNumbered_ ? QString() : labelText_;
    keepStorable(label);
    if (!label.isEmpty()) {
        CharState chars = group.chars;
        chars.label = 0;
        builder_.insertText(label, labelText_.isEmpty() ? formats_.charFormat(chars) : labelFormat_, p.level());
    }
    labelText_.clear();
}

void BodyText::endParagraph(const GroupState &group)
{
    startParagraph(group);
    paragraphStarted_ = false;
}

} // namespace rtf
