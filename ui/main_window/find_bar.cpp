/*
 * Find-and-replace bar for a QTextEdit. search matches the query against a FoldedText copy of the
 * editor's plain text, built with the case and kana options. That copy is rebuilt only when stale_
 * is set by an edit, a new document or a changed option. Hits land in hits_, which the lower_bound
 * lookups need ordered by start. step, select and the replace methods move the editor's selection
 * onto a hit. markHitsInSight paints the hits in view as extra selections. Edits restart a
 * single-shot timer so searching waits for typing to pause; any action that needs current hits
 * stops it and searches at once.
 */
#include "find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// More marks than this in sight at once is more than anyone reads, and
// painting them costs.
constexpr int most_marks = 2000;

// These buttons never become the default button and take focus only by Tab, so a click leaves the
// keyboard in the text field.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

FindBar::FindBar(QTextEdit *editor, QWidget *parent)
    : QWidget(parent), editor_(editor), again_(new QTimer(this))
{
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);

    auto *findRow = new QHBoxLayout;
    findRow->setContentsMargins(4, 2, 4, 2);
    query_ = new QLineEdit(this);
    query_->setObjectName(QStringLiteral("findText"));
    query_->setClearButtonEnabled(true);
    // The query field is at least one and a half times as wide as this sample phrase.
    query_->setMinimumWidth(query_->fontMetrics().horizontalAdvance(QStringLiteral("検索する言葉")) * 3 / 2);
    findRow->addWidget(query_, 1);
    auto arrow = [this](const char *name, Qt::ArrowType type, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(type);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton *previous = arrow("findPrevious", Qt::UpArrow, QStringLiteral("前を検索 (Shift+F3)"));
    QToolButton *next = arrow("findNext", Qt::DownArrow, QStringLiteral("次を検索 (F3)"));
    findRow->addWidget(previous);
    findRow->addWidget(next);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("findCount"));
    // Wide enough for a three-digit count in each place.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("000 / 000")));
    findRow->addWidget(count_);
    // Short labels, for the bar fits a narrow window; the tips say it all.
    exactCase_ = new QCheckBox(QStringLiteral("Aa"), this);
    exactCase_->setObjectName(QStringLiteral("findExactCase"));
    exactCase_->setToolTip(QStringLiteral("大文字と小文字を区別"));
    kana_ = new QCheckBox(QStringLiteral("あ=ア"), this);
    kana_->setObjectName(QStringLiteral("findKanaAlike"));
    kana_->setToolTip(QStringLiteral("ひらがなとカタカナを区別しない"));
    findRow->addWidget(exactCase_);
    findRow->addWidget(kana_);
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("findClose"));
    closeButton->setText(QStringLiteral("×"));
    closeButton->setToolTip(QStringLiteral("閉じる (Esc)"));
    closeButton->setAutoRaise(true);
    findRow->addWidget(closeButton);

    replaceRow_ = new QWidget(this);
    auto *replaceRow = new QHBoxLayout(replaceRow_);
    replaceRow->setContentsMargins(4, 0, 4, 2);
    replaceRow->addWidget(new QLabel(QStringLiteral("置換後:"), replaceRow_));
    replacement_ = new QLineEdit(replaceRow_);
    replacement_->setObjectName(QStringLiteral("replaceText"));
    replaceRow->addWidget(replacement_, 1);
    QPushButton *replace = button(replaceRow_, "replaceOne", QStringLiteral("置換"));
    QPushButton *replaceAllButton = button(replaceRow_, "replaceAll", QStringLiteral("すべて置換"));
    replaceRow->addWidget(replace);
    replaceRow->addWidget(replaceAllButton);
    replaceRow->addStretch();

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addLayout(findRow);
    rows->addWidget(replaceRow_);
    // The bar starts hidden; open shows it.
    hide();

    // Typing moves the selection to the first hit at or after anchor_.
    connect(query_, &QLineEdit::textChanged, this, [this] { search(true); });
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    connect(replace, &QPushButton::clicked, this, &FindBar::replaceOne);
    connect(replaceAllButton, &QPushButton::clicked, this, &FindBar::replaceAll);
    for (QCheckBox *box : {exactCase_, kana_})
        connect(box, &QCheckBox::toggled, this, [this] {
            // The options change how the text is folded, so the folded copy is rebuilt;
            // search(false) leaves the user's selection where it is.
            stale_ = true;
            search(false);
        });
    query_->installEventFilter(this);
    replacement_->installEventFilter(this);

    // The page changed: its hits are found again once the typing pauses,
    // without moving the cursor away from where the user types.
    again_->setSingleShot(true);
    again_->setInterval(300);
    connect(again_, &QTimer::timeout, this, [this] { search(false); });
    // A hidden bar only marks the text stale and rebuilds it on its next search, so edits cost
    // nothing while it is closed.
    connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] {
        stale_ = true;
        if (isVisible())
            again_->start();
    });
    // A new document in the editor is another page altogether.
    connect(editor_, &QTextEdit::textChanged, this, [this] { stale_ = true; });
    // Scrolling changes which hits are in view, so the marks are redone.
    for (QScrollBar *bar : {editor_->verticalScrollBar(), editor_->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &FindBar::markHitsInSight);
}

void FindBar::open(bool replace, const QString &query)
{
    replaceRow_->setVisible(replace);
    const QTextCursor cursor = editor_->textCursor();
    // search(true) starts from here, so the hits begin at the selection itself, or after the
    // cursor when nothing is selected.
    anchor_ = cursor.selectionStart();
    const bool wasHidden = isHidden();
    show();
    QString wanted = query;
    // A selection within one line is what the user wants to find.
    if (wanted.isEmpty() && cursor.hasSelection() && wasHidden) {
        const QString selected = cursor.selectedText();
        if (!selected.contains(QChar::ParagraphSeparator) && selected.size() <= 200)
            wanted = selected;
    }
    // setText searches through textChanged; when the text is unchanged no signal fires, so search
    // runs directly.
    if (!wanted.isEmpty() && wanted != query_->text())
        query_->setText(wanted);  // searches
    else
        search(true);
    query_->selectAll();
    query_->setFocus(Qt::ShortcutFocusReason);
}

void FindBar::close()
{
    again_->stop();
    hide();
    // Removes the marks so none remain in the editor after closing.
    editor_->setExtraSelections({});
    editor_->setFocus(Qt::OtherFocusReason);
    Q_EMIT closed();
}

MatchOptions FindBar::options() const
{
    return {exactCase_->isChecked(), kana_->isChecked()};
}

void FindBar::search(bool move)
{
    if (stale_) {
        folded_ = FoldedText(editor_->document()->toPlainText(), options());
        stale_ = false;
    }
    // An empty query gives no hits and an empty count.
    hits_ = query_->text().isEmpty() ? QList<TextHit>() : folded_.findAll(query_->text());
    current_ = -1;
    if (!hits_.isEmpty()) {
        if (move) {
            // First hit starting at or after anchor_, wrapping to the first. With hits at 5, 20
            // and 40, anchor 21 picks 40, and anchor 41 goes past the end and picks 5.
            const auto after = std::lower_bound(hits_.cbegin(), hits_.cend(), anchor_,
                                                [](const TextHit &h, int at) { return h.start < at; });
            select(after == hits_.cend() ? 0 : int(after - hits_.cbegin()));
            return;
        }
        // The selection stays; it is the current hit if it is one.
        const QTextCursor cursor = editor_->textCursor();
        // Only a selection covering exactly a hit's range makes it current; otherwise current_
        // stays -1 and the count shows just the total.
        for (int i = 0; i < hits_.size(); ++i)
            if (hits_[i].start == cursor.selectionStart() && hits_[i].length == cursor.selectionEnd() - cursor.selectionStart())
                current_ = i;
    }
    showCount();
    markHitsInSight();
}

bool FindBar::findNext()
{
    return step(true);
}

bool FindBar::findPrevious()
{
    return step(false);
}

bool FindBar::step(bool forward)
{
    // A running timer means the text changed since the last search, so the hits are refreshed
    // before stepping.
    if (stale_ || again_->isActive()) {
        again_->stop();
        search(false);
    }
    if (hits_.isEmpty())
        return false;
    const QTextCursor cursor = editor_->textCursor();
    int index;
    if (forward) {
        // Starting one past a selection skips the hit already selected. With hits at 5, 20 and 40
        // and 20 to 23 selected, the search starts at 21 and picks 40; a bare cursor at 20 picks
        // 20.
        const int from = cursor.hasSelection() ? cursor.selectionStart() + 1 : cursor.position();
        const auto it = std::lower_bound(hits_.cbegin(), hits_.cend(), from,
                                         [](const TextHit &h, int at) { return h.start < at; });
        index = it == hits_.cend() ? 0 : int(it - hits_.cbegin());
    } else {
        const int before = cursor.selectionStart();
        const auto it = std::lower_bound(hits_.cbegin(), hits_.cend(), before,
                                         [](const TextHit &h, int at) { return h.start < at; });
        // Last hit starting before the selection, wrapping to the last hit. A selection at 20
        // picks 5, and a selection at 5 picks 40.
        index = it == hits_.cbegin() ? int(hits_.size()) - 1 : int(it - hits_.cbegin()) - 1;
    }
    select(index);
    return true;
}

void FindBar::select(int index)
{
    current_ = index;
    const TextHit hit = hits_.at(index);
    QTextCursor cursor(editor_->document());
    cursor.setPosition(hit.start);
    cursor.setPosition(hit.start + hit.length, QTextCursor::KeepAnchor);
    selecting_ = true;
    editor_->setTextCursor(cursor);
    editor_->ensureCursorVisible();
    selecting_ = false;
    // The count and marks follow the new current hit.
    showCount();
    markHitsInSight();
}

void FindBar::showCount()
{
    // Empty when there is no query, "not found" when there are no hits, the total alone when no
    // hit is current, and "n / total" otherwise.
    if (hits_.isEmpty())
        count_->setText(query_->text().isEmpty() ? QString() : QStringLiteral("見つかりません"));
    else if (current_ < 0)
        count_->setText(QStringLiteral("%1 件").arg(hits_.size()));
    else
        count_->setText(QStringLiteral("%1 / %2").arg(current_ + 1).arg(hits_.size()));
}

void FindBar::markHitsInSight()
{
    QList<QTextEdit::ExtraSelection> marks;
    if (isVisible() && !hits_.isEmpty()) {
        const QRect sight = editor_->viewport()->rect();
        // Whole blocks at the top-left and bottom-right corners of the viewport set the range, so
        // hits in partly visible lines are marked too.
        const int first = editor_->cursorForPosition(sight.topLeft()).block().position();
        const QTextBlock lastBlock = editor_->cursorForPosition(sight.bottomRight()).block();
        const int last = lastBlock.position() + lastBlock.length();
        QTextCharFormat all;
        all.setBackground(QColor(0xff, 0xef, 0x7a));
        QTextCharFormat current;
        current.setBackground(QColor(0xff, 0x96, 0x32));
        auto it = std::lower_bound(hits_.cbegin(), hits_.cend(), first,
                                   [](const TextHit &h, int at) { return h.start < at; });
        // Stops at the first hit past the visible range or after most_marks marks.
        for (; it != hits_.cend() && it->start <= last && marks.size() < most_marks; ++it) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(editor_->document());
            mark.cursor.setPosition(it->start);
            mark.cursor.setPosition(it->start + it->length, QTextCursor::KeepAnchor);
            // The current hit gets its own format; all others share one.
            mark.format = int(it - hits_.cbegin()) == current_ ? current : all;
            marks.append(mark);
        }
    }
    editor_->setExtraSelections(marks);
}

void FindBar::replaceOne()
{
    if (stale_ || again_->isActive()) {
        again_->stop();
        search(false);
    }
    if (current_ < 0) {
        // Nothing selected yet: the first replace only finds.
        findNext();
        return;
    }
    // Rewrites the current hit's range in place with the replacement text.
    const TextHit hit = hits_.at(current_);
    QTextCursor cursor(editor_->document());
    cursor.setPosition(hit.start);
    cursor.setPosition(hit.start + hit.length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement_->text());
    // The insert restarted the timer through contentsChanged; the search runs now instead.
    again_->stop();
    stale_ = true;
    // The search resumes after the inserted text. A hit at 20 of length 3 replaced by four
    // characters puts anchor_ at 24, so the next hit is selected without matching the replacement
    // again.
    anchor_ = cursor.position();
    search(true);
}

void FindBar::replaceAll()
{
    if (stale_ || again_->isActive()) {
        again_->stop();
        search(false);
    }
    if (hits_.isEmpty())
        return;
    // Kept before search changes hits_, for the message below.
    const qsizetype replaced = hits_.size();
    QTextCursor cursor(editor_->document());
    // One edit block, so a single undo restores every replacement.
    cursor.beginEditBlock();
    // From the last hit back, so the positions of those before stay true.
    for (auto it = hits_.crbegin(); it != hits_.crend(); ++it) {
        cursor.setPosition(it->start);
        cursor.setPosition(it->start + it->length, QTextCursor::KeepAnchor);
        cursor.insertText(replacement_->text());
    }
    cursor.endEditBlock();
    again_->stop();
    stale_ = true;
    search(false);
    // Set after search so it overwrites the count that search wrote.
    count_->setText(QStringLiteral("%1 件を置換しました").arg(replaced));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Escape closes the bar from either field.
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Return in the replacement field replaces one hit; in the query field it finds the next
        // hit, or the previous one with Shift. The key is consumed so the line edit does not
        // handle it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == replacement_)
                replaceOne();
            else if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
