// The search index: brought up to date with the files in the folders, a
// batch of files at a time.
#include "search_index_private.h"

#include "file_text.h"
#include "search_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <cstring>

using namespace searchindex;

namespace {

// Parsed files are written in batches this big, so that the write lock is
// held briefly and a cancelled update keeps what it read.
constexpr int kBatchFiles = 256;
// Either limit closes a batch: 256 files, or 16 << 20 = 16,777,216 characters of normalised text,
// whichever comes first.
constexpr qsizetype kBatchChars = 16 << 20;

// Matches by suffix in any case, so "Notes.RTF" is indexed too.
bool indexable(const QString &name)
{
    static const char *const suffixes[] = {".ssf", ".rtf", ".txt", ".htm", ".html"};
    for (const char *s : suffixes)
        if (name.endsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    return false;
}

// Where the block that starts at begin ends: before kBlockChars characters,
// never inside a word nor a surrogate pair, so that a word at the start of
// a block starts there (unless the block is all one word).
qsizetype blockEnd(QStringView folded, qsizetype begin)
{
    // Example: begin 0 in a 20,000-character text gives end 8192. The cut walks back while it sits
    // inside a word or a surrogate pair. If it reaches begin + 1, the whole span is one word, so
    // end is kept, one back if it would split a pair. The result is always greater than begin, so
    // the loop in write always ends.
    qsizetype end = begin + kBlockChars;
    if (end >= folded.size())
        return folded.size();
    // at is always at least begin + 1 here, so at - 1 is inside the block.
    auto inside = [&](qsizetype at) {
        if (folded[at].isLowSurrogate() && folded[at - 1].isHighSurrogate())
            return true;
        return searchtext::isWordChar(folded[at - 1].unicode()) && searchtext::isWordChar(folded[at].unicode());
    };
    qsizetype cut = end;
    while (cut > begin + 1 && inside(cut))
        --cut;
    if (cut > begin + 1)
        return cut;
    return folded[end].isLowSurrogate() && folded[end - 1].isHighSurrogate() ? end - 1 : end;
}

// One block: its length in characters (32 bits, host order: the index
// never leaves the machine), then raw deflate data.
class Deflater
{
public:
    // Window bits -15 give raw deflate with no zlib header, matching the Inflater's
    // inflateInit2(-15). Level 1 trades size for speed.
    Deflater() { deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    QByteArray block(QStringView text)
    {
        deflateReset(&z_);
        // The input is UTF-16, two bytes a character. Sizing the output by deflateBound lets a
        // single Z_FINISH call finish the stream.
        const uLong bound = deflateBound(&z_, uLong(text.size() * 2));
        QByteArray out(4 + qsizetype(bound), Qt::Uninitialized);
        const quint32 chars = quint32(text.size());
        memcpy(out.data(), &chars, 4);
        z_.next_in = reinterpret_cast<Bytef *>(const_cast<QChar *>(text.data()));
        z_.avail_in = uInt(text.size() * 2);
        z_.next_out = reinterpret_cast<Bytef *>(out.data() + 4);
        z_.avail_out = uInt(bound);
        deflate(&z_, Z_FINISH);
        // total_out starts again from 0 after deflateReset, so it counts this block only.
        out.resize(4 + qsizetype(z_.total_out));
        return out;
    }

private:
    z_stream z_{};
};

// Size -1 makes parse skip reading. The row is stored unreadable with -1 and 0, which the next
// update finds unchanged.
Seen stat(const QFileInfo &info)
{
    // A link to nothing has no size or time: it is read (and fails) once.
    if (!info.exists())
        return {-1, 0};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

} // namespace

// Statements of a batch's writes, prepared once for the batch.
struct SearchIndex::Private::Writer
{
    // Built by commit after BEGIN and destroyed before COMMIT. dropWords is the full-text table's
    // 'delete' command, which must be given the tokens that were inserted for that rowid.
    Writer(sqlite3 *db)
        : blocksOf(db, "SELECT text FROM blocks WHERE id BETWEEN ? AND ? ORDER BY id"),
          dropBlocks(db, "DELETE FROM blocks WHERE id BETWEEN ? AND ?"),
          dropWords(db, "INSERT INTO words(words, rowid, tokens) VALUES('delete', ?, ?)"),
          addBlock(db, "INSERT INTO blocks(id, line, text) VALUES(?, ?, ?)"),
          addWords(db, "INSERT INTO words(rowid, tokens) VALUES(?, ?)"),
          addFile(db, "INSERT INTO files(size, mtime, blocks, path) VALUES(?1, ?2, ?3, ?4)"),
          setFile(db, "UPDATE files SET size=?1, mtime=?2, blocks=?3 WHERE id=?4"),
          dropFile(db, "DELETE FROM files WHERE id=?")
    {
    }
    Statement blocksOf, dropBlocks, dropWords, addBlock, addWords, addFile, setFile, dropFile;
    // One deflate and one inflate stream per batch, reset for each block rather than set up again.
    Deflater deflater;
    Inflater inflater;
};

SearchIndex::Private::~Private()
{
    sqlite3_close_v2(db);
}

// Reads a file's text; it is written later, with others.
Parsed SearchIndex::Private::parse(const QString &file, Seen seen, qint64 id)
{
    // Defaults to unreadable with empty text; a file with size -1 is never opened.
    Parsed p{file, seen.size, seen.mtime, id, false, {}};
    QString text;
    if (seen.size >= 0 && filetext::read(file, &scratch, &text)) {
        p.readable = true;
        p.text = searchtext::normalize(text);
    }
    return p;
}

int SearchIndex::Private::run(Statement &s)
{
    // Reset and cleared bindings let a Writer statement be reused for the next row. note sees
    // every result code, so damage is recorded.
    const int rc = s.step();
    note(rc);
    s.reset();
    return rc;
}

// Takes a file's blocks out, and their tokens out of the words index:
// they are made again from the stored text, as they were made when it
// went in.
bool SearchIndex::Private::forget(qint64 id)
{
    Writer &w = *writer;
    // A file owns a range of block ids. File 3 owns 3 × 1,048,576 = 3,145,728 through 4,194,303.
    const qint64 low = id * kBlockIds, high = low + kBlockIds - 1;
    QString text;
    QList<qsizetype> starts;
    w.blocksOf.bind(1, low).bind(2, high);
    int rc;
    while ((rc = w.blocksOf.step()) == SQLITE_ROW) {
        // Records each block's offset in the joined text before it is appended.
        starts += text.size();
        if (!w.blocksOf.inflate(0, &w.inflater, &text)) {
            damaged = true;
            break;
        }
    }
    note(rc);
    w.blocksOf.reset();
    if (damaged || (rc != SQLITE_DONE && rc != SQLITE_ROW))
        return false;
    // The whole file is folded and each block's tokens reach kReach past its end, as in write, so
    // the same tokens reach the delete command.
    const QString folded = searchtext::fold(text);
    for (qsizetype n = 0; n < starts.size(); ++n) {
        const qsizetype end = n + 1 < starts.size() ? starts[n + 1] : folded.size();
        w.dropWords.bind(1, low + n)
            .bind(2, searchtext::indexTokens(folded, starts[n], qMin(folded.size(), end + searchtext::kReach)));
        if (run(w.dropWords) != SQLITE_DONE)
            return false;
    }
    w.dropBlocks.bind(1, low).bind(2, high);
    return run(w.dropBlocks) == SQLITE_DONE;
}

bool SearchIndex::Private::write(const Parsed &p)
{
    Writer &w = *writer;
    // A known file loses its old blocks and tokens first; if that fails, so does the batch.
    if (p.id && !forget(p.id))
        return false;
    // An unreadable file keeps a files row with null blocks and gets no blocks.
    const QString folded = p.readable ? searchtext::fold(p.text) : QString();
    QList<qsizetype> starts;
    // Empty readable text gives no blocks and a count of 0, not null, so it stays apart from an
    // unreadable file.
    for (qsizetype at = 0; at < folded.size(); at = blockEnd(folded, at))
        starts += at;
    // Both statements number their parameters ?1 to ?4, so the same binds serve both: the fourth
    // is the id for an update and the path for an insert.
    Statement &row = p.id ? w.setFile : w.addFile;
    row.bind(1, p.size).bind(2, p.mtime);
    if (p.readable)
        row.bind(3, qint64(starts.size()));
    else
        row.bindNull(3);
    if (p.id)
        row.bind(4, p.id);
    else
        row.bind(4, p.path.toUtf8());
    if (run(row) != SQLITE_DONE)
        return false;
    // Taken right after addFile ran on this connection.
    const qint64 id = p.id ? p.id : sqlite3_last_insert_rowid(db);
    qint64 line = 0;
    for (qsizetype n = 0; n < starts.size(); ++n) {
        const qsizetype begin = starts[n];
        const qsizetype end = n + 1 < starts.size() ? starts[n + 1] : folded.size();
        // Example: block 2 of file 7 has id 7 × 1,048,576 + 2 = 7,340,034.
        const qint64 block = id * kBlockIds + n;
        w.addBlock.bind(1, block).bind(2, line).bindBlob(3, w.deflater.block(QStringView(p.text).sliced(begin, end - begin)));
        if (run(w.addBlock) != SQLITE_DONE)
            return false;
        w.addWords.bind(1, block)
            .bind(2, searchtext::indexTokens(folded, begin, qMin(folded.size(), end + searchtext::kReach)));
        if (run(w.addWords) != SQLITE_DONE)
            return false;
        // Each block stores the count of line breaks before it, which search adds to give line
        // numbers.
        line += QStringView(folded).sliced(begin, end - begin).count(u'\n');
    }
    return true;
}

bool SearchIndex::Private::remove(qint64 id)
{
    if (!forget(id))
        return false;
    // The files row goes only after its blocks and tokens are gone.
    writer->dropFile.bind(1, id);
    return run(writer->dropFile) == SQLITE_DONE;
}

// Writes a batch in one transaction.
bool SearchIndex::Private::commit(QList<Parsed> *batch, QList<qint64> *gone)
{
    // No transaction at all when there is nothing to write.
    if (batch->isEmpty() && (!gone || gone->isEmpty()))
        return true;
    // IMMEDIATE takes the write lock at once. The ok && chain skips every step after the first
    // failure, and then the whole batch is rolled back.
    bool ok = exec("BEGIN IMMEDIATE");
    writer = std::make_unique<Writer>(db);
    for (const Parsed &p : std::as_const(*batch))
        ok = ok && write(p);
    if (gone)
        for (qint64 id : std::as_const(*gone))
            ok = ok && remove(id);
    // The batch's statements are finalised before COMMIT or ROLLBACK.
    writer.reset();
    ok = ok && exec("COMMIT");
    if (!ok)
        exec("ROLLBACK");
    // Cleared even on failure: the files of a failed batch are not tried again in this update.
    batch->clear();
    if (gone)
        gone->clear();
    return ok;
}

qint64 SearchIndex::Private::idOf(const QString &file, Seen *stored, bool *readable)
{
    Statement s(db, "SELECT id, size, mtime, blocks IS NOT NULL FROM files WHERE path=?");
    s.bind(1, file.toUtf8());
    const int rc = s.step();
    note(rc);
    // 0 means the file is not in the index, as for a step that fails.
    if (rc != SQLITE_ROW)
        return 0;
    if (stored)
        *stored = {s.integer(1), s.integer(2)};
    if (readable)
        *readable = s.integer(3) != 0;
    return s.integer(0);
}

SearchIndex::SearchIndex(const QString &dbPath) : d(std::make_unique<Private>())
{
    d->path = absolute(dbPath);
    d->open();
}

SearchIndex::~SearchIndex() = default;

QString SearchIndex::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QLatin1String("/petario/index.sqlite");
}

QString SearchIndex::path() const
{
    return d->path;
}

SearchIndex::Report SearchIndex::Private::update(const QStringList &folders, const std::function<bool(int, int)> &progress)
{
    Report report;

    // What is there now.
    QHash<QString, Seen> found;
    for (const QString &folder : folders) {
        // System also lists links to nothing, which stat handles. Without QDir::Hidden, hidden
        // files are skipped.
        QDirIterator it(absolute(folder), QDir::Files | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (indexable(info.fileName()))
                found.insert(absolute(info.filePath()), stat(info));
        }
    }

    // What the index holds.
    struct Known
    {
        qint64 id;
        Seen seen;
        bool readable;
    };
    QHash<QString, Known> known;
    {
        // One statement, bound once per folder. range gives "folder/" up to "folder0", so files in
        // subfolders fall inside it.
        Statement s(db, "SELECT id, path, size, mtime, blocks IS NOT NULL FROM files WHERE path >= ? AND path < ?");
        for (const QString &folder : folders) {
            const auto [low, high] = range(folder);
            s.bind(1, low).bind(2, high);
            int rc;
            while ((rc = s.step()) == SQLITE_ROW)
                known.insert(s.text(1), {s.integer(0), {s.integer(2), s.integer(3)}, s.integer(4) != 0});
            note(rc);
            s.reset();
        }
    }

    QList<qint64> gone;
    // Files the index holds under the folders but the walk no longer found.
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (!found.contains(it.key()))
            gone += it->id;
    report.removed = int(gone.size());

    QStringList todo;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const auto k = known.constFind(it.key());
        // Unchanged needs both size and time equal. An unreadable file is not read again until one
        // of them changes.
        if (k != known.cend() && k->seen.size == it->size && k->seen.mtime == it->mtime) {
            ++(k->readable ? report.unchanged : report.unreadable);
            continue;
        }
        todo += it.key();
    }
    // Oldest first is no better than any order; by path, a folder's files
    // come in together.
    todo.sort();

    const int total = int(todo.size());
    QList<Parsed> batch;
    qsizetype batchChars = 0;
    int done = 0;
    for (const QString &file : std::as_const(todo)) {
        // Called before each file. Returning false ends the loop, and what was read so far is
        // still committed below.
        if (progress && !progress(done, total)) {
            report.cancelled = true;
            break;
        }
        const auto k = known.constFind(file);
        batch += parse(file, found.value(file), k == known.cend() ? 0 : k->id);
        ++(batch.back().readable ? report.indexed : report.unreadable);
        batchChars += batch.back().text.size();
        ++done;
        // commit's result is ignored here; damage it meets is left in damaged for the caller.
        if (batch.size() >= kBatchFiles || batchChars >= kBatchChars) {
            commit(&batch);
            batchChars = 0;
        }
    }
    // The last batch and the removals go in one transaction, even after a cancel.
    commit(&batch, &gone);
    // A last call reports done == total when the update was not cancelled.
    if (progress && !report.cancelled)
        progress(done, total);
    return report;
}

SearchIndex::Report SearchIndex::update(const QStringList &folders, const std::function<bool(int, int)> &progress)
{
    d->recoverIfDamaged();
    Report report = d->update(folders, progress);
    // Damage met on the way: the index starts afresh, and is filled again.
    if (d->damaged) {
        d->recoverIfDamaged();
        report = d->update(folders, progress);
    }
    return report;
}

bool SearchIndex::updateFile(const QString &path)
{
    d->recoverIfDamaged();
    const QString file = absolute(path);
    const QFileInfo info(file);
    const qint64 id = d->idOf(file);
    // A link to nothing fails exists but passes isSymLink, so it goes on to parse and is stored
    // unreadable instead of being removed.
    if (!info.exists() && !info.isSymLink()) {
        if (id) {
            QList<Parsed> none;
            QList<qint64> gone{id};
            d->commit(&none, &gone);
        }
        return false;
    }
    QList<Parsed> batch{d->parse(file, stat(info), id)};
    const bool readable = batch.back().readable;
    d->commit(&batch);
    // Damage met while writing this file is dealt with now, before the next call.
    d->recoverIfDamaged();
    return readable;
}
