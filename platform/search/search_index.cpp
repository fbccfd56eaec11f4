#include "search_index.h"

#include "file_text.h"
#include "search_text.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextDocument>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Says the file is ours, and which layout it has. A file with another
// version was made by another build of the program: it is rebuilt.
constexpr int kApplicationId = 0x50744958;
constexpr int kSchemaVersion = 2;

// A file is looked up by path, time, size; blocks is the number of blocks
// its text is kept in (null when it can't be read). Each block is a row of
// blocks and a row of the words index, with the same id: the file's id
// times kBlockIds plus the block's number, so that a token found leads
// straight to the block that holds it. The words index holds tokens only
// (no copy of the text, no positions): the block, inflated and folded,
// confirms a candidate and gives the snippet. line is the number of line
// breaks before the block.
const char kSchema[] =
    "CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,"
    " mtime INTEGER NOT NULL, blocks INTEGER);"
    "CREATE INDEX files_by_time ON files(mtime);"
    "CREATE TABLE blocks(id INTEGER PRIMARY KEY, line INTEGER NOT NULL, text BLOB NOT NULL);"
    "CREATE VIRTUAL TABLE words USING fts5(tokens, content='', detail=none, columnsize=0,"
    " tokenize='ascii', prefix='1');"
    // Tokens are kept in memory up to 16 MB before they are written out,
    // and segments merged 8 at a time: a build writes and merges less.
    "INSERT INTO words(words, rank) VALUES('hashsize', 16777216);"
    "INSERT INTO words(words, rank) VALUES('automerge', 8);";

// A file of the largest size read (256 MB) has fewer blocks than this.
constexpr qint64 kBlockIds = qint64(1) << 20;

// Parsed files are written in batches this big, so that the write lock is
// held briefly and a cancelled update keeps what it read.
constexpr int kBatchFiles = 256;
constexpr qsizetype kBatchChars = 16 << 20;

bool indexable(const QString &name)
{
    static const char *const suffixes[] = {".ssf", ".rtf", ".txt", ".htm", ".html"};
    for (const char *s : suffixes)
        if (name.endsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    return false;
}

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Paths under folder sort between these two.
std::pair<QByteArray, QByteArray> range(const QString &folder)
{
    QByteArray low = absolute(folder).toUtf8();
    if (!low.endsWith('/'))
        low += '/';
    QByteArray high = low;
    high.back() = '/' + 1;
    return {low, high};
}

// A file's text is stored in blocks of about this many characters, each
// compressed alone and indexed alone: a hit is confirmed, and shown, by
// inflating the block that holds it and no other.
constexpr qsizetype kBlockChars = 8192;

// Where the block that starts at begin ends: before kBlockChars characters,
// never inside a word nor a surrogate pair, so that a word at the start of
// a block starts there (unless the block is all one word).
qsizetype blockEnd(QStringView folded, qsizetype begin)
{
    qsizetype end = begin + kBlockChars;
    if (end >= folded.size())
        return folded.size();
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
    Deflater() { deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    QByteArray block(QStringView text)
    {
        deflateReset(&z_);
        const uLong bound = deflateBound(&z_, uLong(text.size() * 2));
        QByteArray out(4 + qsizetype(bound), Qt::Uninitialized);
        const quint32 chars = quint32(text.size());
        memcpy(out.data(), &chars, 4);
        z_.next_in = reinterpret_cast<Bytef *>(const_cast<QChar *>(text.data()));
        z_.avail_in = uInt(text.size() * 2);
        z_.next_out = reinterpret_cast<Bytef *>(out.data() + 4);
        z_.avail_out = uInt(bound);
        deflate(&z_, Z_FINISH);
        out.resize(4 + qsizetype(z_.total_out));
        return out;
    }

private:
    z_stream z_{};
};

class Inflater
{
public:
    Inflater() { inflateInit2(&z_, -15); }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Appends a block to text; false when the data is damaged.
    bool block(const void *data, int size, QString *text)
    {
        quint32 chars;
        if (size < 4)
            return false;
        memcpy(&chars, data, 4);
        if (chars > quint32(kBlockChars))
            return false;
        const qsizetype head = text->size();
        text->resize(head + qsizetype(chars));
        inflateReset(&z_);
        z_.next_in = const_cast<Bytef *>(static_cast<const Bytef *>(data) + 4);
        z_.avail_in = uInt(size - 4);
        z_.next_out = reinterpret_cast<Bytef *>(text->data() + head);
        z_.avail_out = chars * 2;
        const int rc = inflate(&z_, Z_FINISH);
        if (rc != Z_STREAM_END || z_.avail_out != 0) {
            text->truncate(head);
            return false;
        }
        return true;
    }

private:
    z_stream z_{};
};

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
            s_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt *get() const { return s_; }

    Statement &bind(int i, qint64 v) { sqlite3_bind_int64(s_, i, v); return *this; }
    Statement &bind(int i, const QByteArray &v)
    {
        sqlite3_bind_text(s_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bindBlob(int i, const QByteArray &v)
    {
        sqlite3_bind_blob(s_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bindNull(int i) { sqlite3_bind_null(s_, i); return *this; }

    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
    void reset() { sqlite3_reset(s_); sqlite3_clear_bindings(s_); }

    qint64 integer(int i) const { return sqlite3_column_int64(s_, i); }
    QString text(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s_, i)),
                                 sqlite3_column_bytes(s_, i));
    }
    bool isNull(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
    bool inflate(int i, Inflater *z, QString *text) const
    {
        return z->block(sqlite3_column_blob(s_, i), sqlite3_column_bytes(s_, i), text);
    }

private:
    sqlite3_stmt *s_ = nullptr;
};

// What an update learnt about one file.
struct Parsed
{
    QString path;
    qint64 size = 0;
    qint64 mtime = 0;
    qint64 id = 0;         // 0 for a file new to the index
    bool readable = false;
    QString text;          // normalised
};

struct Seen
{
    qint64 size = -1;
    qint64 mtime = 0;
};

Seen stat(const QFileInfo &info)
{
    // A link to nothing has no size or time: it is read (and fails) once.
    if (!info.exists())
        return {-1, 0};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

} // namespace

struct SearchIndex::Private
{
    QString path;
    sqlite3 *db = nullptr;
    QTextDocument scratch;
    // Set when SQLite finds the file damaged: the next call starts afresh.
    bool damaged = false;

    ~Private() { sqlite3_close_v2(db); }

    void note(int rc)
    {
        const int primary = rc & 0xFF;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            damaged = true;
    }

    bool exec(const char *sql)
    {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        note(rc);
        return rc == SQLITE_OK;
    }

    int pragma(const char *name)
    {
        Statement s(db, (QByteArray("PRAGMA ") + name).constData());
        const int rc = s.step();
        note(rc);
        if (rc != SQLITE_ROW)
            return -1;
        return int(s.integer(0));
    }

    bool connect()
    {
        sqlite3_close_v2(db);
        db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            return false;
        // Another worker may be writing: wait for it rather than fail.
        sqlite3_busy_timeout(db, 10000);
        return true;
    }

    // Reads the start of each table: a file cut short or overwritten fails
    // here. Damage deeper in is found when it is met (damaged).
    bool readable()
    {
        Statement files(db, "SELECT count(*) FROM files WHERE id IN (SELECT id FROM files LIMIT 1)");
        Statement words(db, "SELECT rowid FROM words WHERE words MATCH 'a*' LIMIT 1");
        for (Statement *s : {&files, &words}) {
            const int rc = s->step();
            note(rc);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                return false;
        }
        return true;
    }

    // True when the file is ours and current, or new and now set up.
    bool prepare()
    {
        if (!connect())
            return false;
        const int app = pragma("application_id");
        const int version = pragma("user_version");
        if (app < 0 || version < 0)
            return false;
        if (app == kApplicationId && version == kSchemaVersion)
            return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") && readable();
        if (app != 0 || version != 0 || pragma("page_count") != 0)
            return false;  // someone else's, or an older layout
        return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL")
            && exec("BEGIN IMMEDIATE") && exec(kSchema)
            && exec(QByteArray("PRAGMA application_id=" + QByteArray::number(kApplicationId)).constData())
            && exec(QByteArray("PRAGMA user_version=" + QByteArray::number(kSchemaVersion)).constData())
            && exec("COMMIT");
    }

    void removeFiles()
    {
        sqlite3_close_v2(db);
        db = nullptr;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
    }

    void open()
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Two workers opening a damaged file must not both rebuild it.
        QLockFile lock(path + QLatin1String(".lock"));
        lock.lock();
        damaged = false;
        if (prepare())
            return;
        removeFiles();
        damaged = false;
        if (!prepare()) {
            // Nowhere to keep an index (a read-only cache): one in memory.
            sqlite3_close_v2(db);
            db = nullptr;
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
            exec(kSchema);
        }
    }

    void recoverIfDamaged()
    {
        if (!damaged)
            return;
        {
            QLockFile lock(path + QLatin1String(".lock"));
            lock.lock();
            removeFiles();
        }
        open();
    }

    // Reads a file's text; it is written later, with others.
    Parsed parse(const QString &file, Seen seen, qint64 id)
    {
        Parsed p{file, seen.size, seen.mtime, id, false, {}};
        QString text;
        if (seen.size >= 0 && filetext::read(file, &scratch, &text)) {
            p.readable = true;
            p.text = searchtext::normalize(text);
        }
        return p;
    }

    // Statements of a batch's writes, prepared once for the batch.
    struct Writer
    {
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
        Deflater deflater;
        Inflater inflater;
    };
    std::unique_ptr<Writer> writer;

    int run(Statement &s)
    {
        const int rc = s.step();
        note(rc);
        s.reset();
        return rc;
    }

    // Takes a file's blocks out, and their tokens out of the words index:
    // they are made again from the stored text, as they were made when it
    // went in.
    bool forget(qint64 id)
    {
        Writer &w = *writer;
        const qint64 low = id * kBlockIds, high = low + kBlockIds - 1;
        QString text;
        QList<qsizetype> starts;
        w.blocksOf.bind(1, low).bind(2, high);
        int rc;
        while ((rc = w.blocksOf.step()) == SQLITE_ROW) {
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

    bool write(const Parsed &p)
    {
        Writer &w = *writer;
        if (p.id && !forget(p.id))
            return false;
        const QString folded = p.readable ? searchtext::fold(p.text) : QString();
        QList<qsizetype> starts;
        for (qsizetype at = 0; at < folded.size(); at = blockEnd(folded, at))
            starts += at;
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
        const qint64 id = p.id ? p.id : sqlite3_last_insert_rowid(db);
        qint64 line = 0;
        for (qsizetype n = 0; n < starts.size(); ++n) {
            const qsizetype begin = starts[n];
            const qsizetype end = n + 1 < starts.size() ? starts[n + 1] : folded.size();
            const qint64 block = id * kBlockIds + n;
            w.addBlock.bind(1, block).bind(2, line).bindBlob(3, w.deflater.block(QStringView(p.text).sliced(begin, end - begin)));
            if (run(w.addBlock) != SQLITE_DONE)
                return false;
            w.addWords.bind(1, block)
                .bind(2, searchtext::indexTokens(folded, begin, qMin(folded.size(), end + searchtext::kReach)));
            if (run(w.addWords) != SQLITE_DONE)
                return false;
            line += QStringView(folded).sliced(begin, end - begin).count(u'\n');
        }
        return true;
    }

    bool remove(qint64 id)
    {
        if (!forget(id))
            return false;
        writer->dropFile.bind(1, id);
        return run(writer->dropFile) == SQLITE_DONE;
    }

    // Writes a batch in one transaction.
    bool commit(QList<Parsed> *batch, QList<qint64> *gone = nullptr)
    {
        if (batch->isEmpty() && (!gone || gone->isEmpty()))
            return true;
        bool ok = exec("BEGIN IMMEDIATE");
        writer = std::make_unique<Writer>(db);
        for (const Parsed &p : std::as_const(*batch))
            ok = ok && write(p);
        if (gone)
            for (qint64 id : std::as_const(*gone))
                ok = ok && remove(id);
        writer.reset();
        ok = ok && exec("COMMIT");
        if (!ok)
            exec("ROLLBACK");
        batch->clear();
        if (gone)
            gone->clear();
        return ok;
    }

    qint64 idOf(const QString &file, Seen *stored = nullptr, bool *readable = nullptr)
    {
        Statement s(db, "SELECT id, size, mtime, blocks IS NOT NULL FROM files WHERE path=?");
        s.bind(1, file.toUtf8());
        const int rc = s.step();
        note(rc);
        if (rc != SQLITE_ROW)
            return 0;
        if (stored)
            *stored = {s.integer(1), s.integer(2)};
        if (readable)
            *readable = s.integer(3) != 0;
        return s.integer(0);
    }

    Report update(const QStringList &folders, const std::function<bool(int, int)> &progress);

    QByteArray folderCondition(const QStringList &folders, QList<QByteArray> *params) const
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
};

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
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (!found.contains(it.key()))
            gone += it->id;
    report.removed = int(gone.size());

    QStringList todo;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const auto k = known.constFind(it.key());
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
        if (progress && !progress(done, total)) {
            report.cancelled = true;
            break;
        }
        const auto k = known.constFind(file);
        batch += parse(file, found.value(file), k == known.cend() ? 0 : k->id);
        ++(batch.back().readable ? report.indexed : report.unreadable);
        batchChars += batch.back().text.size();
        ++done;
        if (batch.size() >= kBatchFiles || batchChars >= kBatchChars) {
            commit(&batch);
            batchChars = 0;
        }
    }
    commit(&batch, &gone);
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
    d->recoverIfDamaged();
    return readable;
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
