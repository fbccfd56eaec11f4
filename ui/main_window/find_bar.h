#pragma once

#include "text_match.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;

// The find bar under the page: finds as the user types, marks every hit in
// sight, selects the current one and keeps it in view, counts them (3 / 17),
// and replaces one or all (all as one step for undo). Esc closes it and
// leaves the selection on the hit.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    FindBar(QTextEdit *editor, QWidget *parent);

    // Shows the bar (with the replace row when asked), the query field
    // ready for typing; a query given is searched at once.
    void open(bool replace, const QString &query = QString());
    void close();

    // The next and the previous hit from the current one (or from the
    // cursor), round the end of the page. False when there is none.
    bool findNext();
    bool findPrevious();
    void replaceOne();
    void replaceAll();

    QLineEdit *queryField() const { return query_; }
    QLineEdit *replaceField() const { return replacement_; }
    QLabel *countLabel() const { return count_; }
    QCheckBox *exactCaseBox() const { return exactCase_; }
    QCheckBox *kanaBox() const { return kana_; }
    const QList<TextHit> &hits() const { return hits_; }
    int current() const { return current_; }
    // True while the bar itself moves the selection to a hit: finding is
    // not a change to the page.
    bool selecting() const { return selecting_; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MatchOptions options() const;
    // Finds the query's hits again; with move, selects the first from where
    // the search began, else keeps the selection where it is.
    void search(bool move);
    bool step(bool forward);
    void select(int index);
    void showCount();
    void markHitsInSight();

    QTextEdit *editor_;
    QLineEdit *query_;
    QLabel *count_;
    QCheckBox *exactCase_;
    QCheckBox *kana_;
    QWidget *replaceRow_;
    QLineEdit *replacement_;
    QTimer *again_;           // searches again a moment after the page changed

    FoldedText folded_;       // the page as matched, made again when it changed
    bool stale_ = true;
    QList<TextHit> hits_;
    int current_ = -1;
    int anchor_ = 0;
    bool selecting_ = false;          // where the search began: the first hit is the one after it
};
