// The search index: the files that hold every term of a query, and where.
#include "search_index_private.h"

#include "search_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

using namespace searchindex;

QByteArray SearchIndex::Private::folderCondition(const QStringList &folders, QList<QByteArray> *params) const
{
    QByteArrayList parts;
    for (const QString &f : folders) {
        const auto [low, high] = range(f);
        parts += "(path >= ? AND path < ?)";
        *params += low;
        *params += high;
    }
    return parts.isEmpty() ? QByteArray() : "(" + parts.join(" OR ") + ")";
}

namespace {

constexpr int kBefore = 20; // characters shown before the first hit
constexpr int kWidth = 80;  // characters in a snippet, at most (but for a longer hit)

bool splitsPair(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate();
}

// The blocks of one file, inflated and folded as they are needed.
class FileBlocks
{
public:
    struct Block
    {
        qint64 line = 0;  // line breaks before it
        QString text;
        QString folded;
    };

    FileBlocks(Statement *read, Inflater *inflater, qint64 file, int count)
        : read_(read), inflater_(inflater), file_(file), count_(count)
    {
    }

    int count() const { return count_; }
    // Null when the block can't be read.
    const Block *at(int n)
    {
        auto it = cache_.find(n);
        if (it != cache_.end())
            return &it->second;
        read_->bind(1, file_ * kBlockIds + n);
        const int rc = read_->step();
        Block b;
        const bool ok = rc == SQLITE_ROW && read_->inflate(1, inflater_, &b.text);
        if (ok)
            b.line = read_->integer(0);
        read_->reset();
        if (!ok) {
            damaged_ = damaged_ || rc == SQLITE_ROW || (rc & 0xFF) == SQLITE_CORRUPT;
            return nullptr;
        }
        b.folded = searchtext::fold(b.text);
        return &cache_.emplace(n, std::move(b)).first->second;
    }
    bool damaged() const { return damaged_; }

private:
    Statement *read_;
    Inflater *inflater_;
    qint64 file_;
    int count_;
    bool damaged_ = false;
    std::map<int, Block> cache_;
};

// Where a term first starts in block n (a hit across the edge with the next
// block included), -1 if nowhere, -2 if a block can't be read.
qsizetype findIn(FileBlocks &blocks, int n, QStringView term)
{
    const FileBlocks::Block *b = blocks.at(n);
    if (!b)
        return -2;
    const qsizetype at = searchtext::find(b->folded, term);
    if (at >= 0 || term.size() < 2 || n + 1 >= blocks.count())
        return at;
    const FileBlocks::Block *next = blocks.at(n + 1);
    if (!next)
        return -2;
    // The end of this block, one character before the first start that
    // crosses the edge (for the word-start check), and the start of the next.
    const qsizetype tail = qMin(b->folded.size(), term.size());
    QString edge = b->folded.last(tail);
    edge += QStringView(next->folded).first(qMin(next->folded.size(), term.size() - 1));
    const qsizetype from = tail - term.size() + 1;
    const qsizetype e = searchtext::find(edge, term, qMax<qsizetype>(0, from));
    return e >= 0 && e < tail ? b->folded.size() - tail + e : -1;
}

// The line, snippet and marks of a hit in a file: each term is looked for
// in the blocks the index gives for it (every block for a term without a
// token), in order; false when one is in none of them.
bool describe(FileBlocks &blocks, const QList<searchtext::Term> &terms, const QList<const QList<int> *> &candidates,
              SearchIndex::Hit *hit)
{
    int firstBlock = -1;
    qsizetype first = -1, firstLength = 0;
    for (int i = 0; i < terms.size(); ++i) {
        const QString &term = terms[i].text;
        auto look = [&](int n) {
            const qsizetype at = findIn(blocks, n, term);
            if (at >= 0 && (firstBlock < 0 || n < firstBlock || (n == firstBlock && at < first))) {
                firstBlock = n;
                first = at;
                firstLength = term.size();
            }
            return at;
        };
        qsizetype at = -1;
        if (const QList<int> *list = candidates[i]) {
            for (int n : *list)
                if ((at = look(n)) != -1)
                    break;
        } else {
            for (int n = 0; n < blocks.count(); ++n)
                if ((at = look(n)) != -1)
                    break;
        }
        if (at < 0)
            return false;
    }

    // The hit's block, the one before when the line starts there, and those
    // after until the end of the line or of the snippet.
    const FileBlocks::Block *b = blocks.at(firstBlock);
    int lo = firstBlock, hi = firstBlock;
    if (lo > 0 && first <= kBefore && QStringView(b->folded).first(first).lastIndexOf(u'\n') < 0)
        --lo;
    QString text, folded;
    qint64 lineBefore = 0;
    for (int n = lo; n <= hi; ++n) {
        const FileBlocks::Block *x = blocks.at(n);
        if (!x)
            return false;
        if (n == lo)
            lineBefore = x->line;
        if (n == firstBlock)
            first += text.size();
        text += x->text;
        folded += x->folded;
        if (n == hi && hi + 1 < blocks.count() && folded.indexOf(u'\n', first) < 0
            && folded.size() < first + firstLength + kWidth)
            ++hi;
    }

    const qsizetype lineStart = folded.lastIndexOf(u'\n', first) + 1;  // 0 when none
    qsizetype lineEnd = folded.indexOf(u'\n', first);
    if (lineEnd < 0)
        lineEnd = folded.size();
    hit->line = 1 + int(lineBefore + QStringView(folded).first(lineStart).count(u'\n'));

    qsizetype start = qMax(lineStart, first - kBefore);
    qsizetype end = qMin(lineEnd, qMax(start + kWidth, first + firstLength));
    if (splitsPair(text, start))
        --start;
    if (splitsPair(text, end))
        ++end;
    const QString lead = start > lineStart ? QStringLiteral("…") : QString();
    hit->snippet = lead + text.mid(start, end - start);
    if (end < lineEnd)
        hit->snippet += QStringLiteral("…");
    hit->snippet.replace(u'\t', u' ');
    hit->snippet.replace(QChar(QChar::LineSeparator), u' ');

    QList<std::pair<int, int>> marks;
    for (const searchtext::Term &t : terms) {
        const qsizetype length = t.text.size();
        for (qsizetype at = searchtext::find(folded, t.text, start); at >= 0 && at < end;
             at = searchtext::find(folded, t.text, at + length))
            marks += {int(lead.size() + at - start), int(qMin(length, end - at))};
    }
    std::sort(marks.begin(), marks.end());
    hit->marks.clear();
    for (const auto &m : std::as_const(marks)) {
        if (!hit->marks.isEmpty() && m.first <= hit->marks.back().first + hit->marks.back().second) {
            auto &last = hit->marks.back();
            last.second = qMax(last.first + last.second, m.first + m.second) - last.first;
        } else {
            hit->marks += m;
        }
    }
    return true;
}

} // namespace

QList<SearchIndex::Hit> SearchIndex::search(const QString &query, const QStringList &folders, int limit)
{
    d->recoverIfDamaged();
    QList<Hit> hits;
    const QList<searchtext::Term> terms = searchtext::parseQuery(query);
    if (terms.isEmpty() || limit <= 0)
        return hits;

    // The blocks each term may be in, by file. A file is a candidate when
    // every term with tokens has a block in it.
    QList<QHash<qint64, QList<int>>> blocksOf(terms.size());
    QSet<qint64> candidates;
    bool filtered = false;
    {
        Statement match(d->db, "SELECT rowid FROM words WHERE words MATCH ?");
        for (int i = 0; i < terms.size(); ++i) {
            if (terms[i].match.isEmpty())
                continue;
            match.bind(1, terms[i].match);
            int rc;
            while ((rc = match.step()) == SQLITE_ROW) {
                const qint64 id = match.integer(0);
                blocksOf[i][id / kBlockIds] += int(id % kBlockIds);
            }
            d->note(rc);
            match.reset();
            QSet<qint64> files;
            for (auto it = blocksOf[i].cbegin(); it != blocksOf[i].cend(); ++it)
                if (!filtered || candidates.contains(it.key()))
                    files.insert(it.key());
            candidates = std::move(files);
            filtered = true;
            if (candidates.isEmpty())
                return hits;
        }
    }

    QList<QByteArray> params;
    QByteArray sql = "SELECT id, path, size, mtime, blocks FROM files WHERE blocks IS NOT NULL";
    const QByteArray inFolders = d->folderCondition(folders, &params);
    if (!inFolders.isEmpty())
        sql += " AND " + inFolders;
    sql += " ORDER BY mtime DESC, path";

    Statement s(d->db, sql.constData());
    Statement read(d->db, "SELECT line, text FROM blocks WHERE id=?");
    Inflater inflater;
    for (int i = 0; i < params.size(); ++i)
        s.bind(i + 1, params.at(i));
    int rc = SQLITE_DONE;
    QList<const QList<int> *> lists(terms.size());
    while (hits.size() < limit && (rc = s.step()) == SQLITE_ROW) {
        const qint64 file = s.integer(0);
        if (filtered && !candidates.contains(file))
            continue;
        for (int i = 0; i < terms.size(); ++i) {
            const auto it = blocksOf[i].constFind(file);
            lists[i] = it == blocksOf[i].cend() ? nullptr : &*it;
        }
        FileBlocks blocks(&read, &inflater, file, int(s.integer(4)));
        Hit hit;
        const bool found = describe(blocks, terms, lists, &hit);
        if (blocks.damaged())
            d->damaged = true;
        if (!found)
            continue;
        hit.path = s.text(1);
        hit.size = s.integer(2);
        hit.modified = QDateTime::fromMSecsSinceEpoch(s.integer(3));
        hits += hit;
    }
    if (hits.size() < limit)
        d->note(rc);
    return hits;
}
