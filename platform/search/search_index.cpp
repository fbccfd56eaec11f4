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
#include <QStandardPaths>
#include <QTextDocument>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Says the file is ours, and which layout it has. A file with another
// version was made by another build of the program: it is rebuilt.
constexpr int kApplicationId = 0x50744958;
constexpr int kSchemaVersion = 1;

// A file's text is looked up by path, time, size; the words index holds
// tokens only (no copy of the text, no positions): the stored text, folded,
// confirms a candidate and gives the snippet.
const char kSchema[] =
    "CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,"
    " mtime INTEGER NOT NULL, text BLOB);"
    "CREATE INDEX files_by_time ON files(mtime);"
    "CREATE VIRTUAL TABLE words USING fts5(tokens, content='', detail=none, columnsize=0,"
    " tokenize='ascii', prefix='1');";

// Parsed files are written in batches this big, so that the write lock is
// held briefly and a cancelled update keeps what it read.
constexpr int kBatchFiles = 64;
constexpr qsizetype kBatchChars = 8 << 20;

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

// A file's text is stored in blocks of this many characters, each
// compressed alone: a hit near the start of a long file (most hits of a
// common word) is shown without inflating the rest.
constexpr qsizetype kBlockChars = 8192;

// Blocks, each: its length in characters and in bytes (32 bits each, host
// order: the index never leaves the machine), then raw deflate data.
QByteArray compress(const QString &text)
{
    QByteArray out;
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    for (qsizetype at = 0, n = 0; at < text.size(); at += n) {
        n = qMin(kBlockChars, text.size() - at);
        if (at + n < text.size() && text[at + n - 1].isHighSurrogate())
            --n;
        deflateReset(&z);
        const uLong bound = deflateBound(&z, uLong(n * 2));
        const qsizetype head = out.size();
        out.resize(head + 8 + qsizetype(bound));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<QChar *>(text.constData() + at));
        z.avail_in = uInt(n * 2);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + head + 8);
        z.avail_out = uInt(bound);
        deflate(&z, Z_FINISH);
        const quint32 lengths[2] = {quint32(n), quint32(z.total_out)};
        memcpy(out.data() + head, lengths, 8);
        out.resize(head + 8 + qsizetype(z.total_out));
    }
    deflateEnd(&z);
    return out;
}

// Reads the blocks of a stored text in order.
class StoredText
{
public:
    StoredText(const void *data, int size)
        : p_(static_cast<const uchar *>(data)), end_(p_ + (size > 0 ? size : 0))
    {
        inflateInit2(&z_, -15);
    }
    ~StoredText() { inflateEnd(&z_); }
    StoredText(const StoredText &) = delete;
    StoredText &operator=(const StoredText &) = delete;

    bool atEnd() const { return p_ + 8 > end_; }
    // Appends the next block to text; false when the data is damaged.
    bool next(QString *text)
    {
        quint32 lengths[2];
        memcpy(lengths, p_, 8);
        p_ += 8;
        if (lengths[1] > quint32(end_ - p_) || lengths[0] > quint32(kBlockChars)) {
            p_ = end_;
            return false;
        }
        const qsizetype head = text->size();
        text->resize(head + qsizetype(lengths[0]));
        inflateReset(&z_);
        z_.next_in = const_cast<Bytef *>(p_);
        z_.avail_in = lengths[1];
        z_.next_out = reinterpret_cast<Bytef *>(text->data() + head);
        z_.avail_out = lengths[0] * 2;
        const int rc = inflate(&z_, Z_FINISH);
        p_ += lengths[1];
        if (rc != Z_STREAM_END || z_.avail_out != 0) {
            text->truncate(head);
            p_ = end_;
            return false;
        }
        return true;
    }

    static QString all(const void *data, int size)
    {
        StoredText blocks(data, size);
        QString text;
        while (!blocks.atEnd() && blocks.next(&text)) {
        }
        return text;
    }

private:
    const uchar *p_;
    const uchar *end_;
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
    QString storedText(int i) const
    {
        return StoredText::all(sqlite3_column_blob(s_, i), sqlite3_column_bytes(s_, i));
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

    // Takes a file's tokens out of the words index: they are made again
    // from its stored text, as they were made when it went in.
    bool forget(qint64 id)
    {
        Statement old(db, "SELECT text FROM files WHERE id=?");
        old.bind(1, id);
        const int rc = old.step();
        note(rc);
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE;
        if (old.isNull(0))
            return true;
        const QByteArray tokens = searchtext::indexTokens(searchtext::fold(old.storedText(0)));
        Statement del(db, "INSERT INTO words(words, rowid, tokens) VALUES('delete', ?, ?)");
        del.bind(1, id).bind(2, tokens);
        const int d = del.step();
        note(d);
        return d == SQLITE_DONE;
    }

    bool write(const Parsed &p)
    {
        if (p.id && !forget(p.id))
            return false;
        qint64 id = p.id;
        Statement row(db, p.id ? "UPDATE files SET size=?1, mtime=?2, text=?3 WHERE id=?4"
                               : "INSERT INTO files(size, mtime, text, path) VALUES(?1, ?2, ?3, ?4)");
        row.bind(1, p.size).bind(2, p.mtime);
        if (p.readable)
            row.bindBlob(3, compress(p.text));
        else
            row.bindNull(3);
        if (p.id)
            row.bind(4, p.id);
        else
            row.bind(4, p.path.toUtf8());
        int rc = row.step();
        note(rc);
        if (rc != SQLITE_DONE)
            return false;
        if (!id)
            id = sqlite3_last_insert_rowid(db);
        if (!p.readable)
            return true;
        Statement words(db, "INSERT INTO words(rowid, tokens) VALUES(?, ?)");
        words.bind(1, id).bind(2, searchtext::indexTokens(searchtext::fold(p.text)));
        rc = words.step();
        note(rc);
        return rc == SQLITE_DONE;
    }

    bool remove(qint64 id)
    {
        if (!forget(id))
            return false;
        Statement del(db, "DELETE FROM files WHERE id=?");
        del.bind(1, id);
        const int rc = del.step();
        note(rc);
        return rc == SQLITE_DONE;
    }

    // Writes a batch in one transaction.
    bool commit(QList<Parsed> *batch, QList<qint64> *gone = nullptr)
    {
        if (batch->isEmpty() && (!gone || gone->isEmpty()))
            return true;
        bool ok = exec("BEGIN IMMEDIATE");
        for (const Parsed &p : std::as_const(*batch))
            ok = ok && write(p);
        if (gone)
            for (qint64 id : std::as_const(*gone))
                ok = ok && remove(id);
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
        Statement s(db, "SELECT id, size, mtime, text IS NOT NULL FROM files WHERE path=?");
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
        Statement s(db, "SELECT id, path, size, mtime, text IS NOT NULL FROM files WHERE path >= ? AND path < ?");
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

// The line, snippet and marks of a hit in a stored text: blocks are read
// until every term the index can't vouch for is found (false when one is
// missing) and the first hit and the snippet around it are in.
bool describe(const void *data, int size, const QList<searchtext::Term> &terms, SearchIndex::Hit *hit)
{
    StoredText blocks(data, size);
    QString text, folded;
    qsizetype longest = 0;
    for (const searchtext::Term &t : terms)
        longest = qMax(longest, t.text.size());
    QList<qsizetype> at(terms.size(), -1);
    qsizetype first = -1, firstLength = 0;
    qsizetype searched = 0;  // hits starting before this were looked for
    auto complete = [&] {
        if (first < 0)
            return false;
        for (int i = 0; i < terms.size(); ++i)
            if (!terms[i].exact && at[i] < 0)
                return false;
        return true;
    };
    while (!complete()) {
        if (blocks.atEnd() || !blocks.next(&text))
            return false;
        folded += searchtext::fold(QStringView(text).sliced(folded.size()));
        // A hit across the edge of two blocks is found once both are in.
        const qsizetype from = qMax<qsizetype>(0, searched - longest + 1);
        for (int i = 0; i < terms.size(); ++i) {
            if (at[i] >= 0)
                continue;
            at[i] = searchtext::find(folded, terms[i].text, from);
            if (at[i] >= 0 && (first < 0 || at[i] < first)) {
                first = at[i];
                firstLength = terms[i].text.size();
            }
        }
        searched = folded.size();
    }
    // The rest of the line, for the snippet.
    while (folded.indexOf(u'\n', first) < 0 && folded.size() < first + firstLength + kWidth && !blocks.atEnd()
           && blocks.next(&text))
        folded += searchtext::fold(QStringView(text).sliced(folded.size()));

    const qsizetype lineStart = folded.lastIndexOf(u'\n', first) + 1;  // 0 when none
    qsizetype lineEnd = folded.indexOf(u'\n', first);
    if (lineEnd < 0)
        lineEnd = folded.size();
    hit->line = 1 + int(QStringView(folded).first(lineStart).count(u'\n'));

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

    QByteArrayList matches;
    bool exact = true;
    for (const searchtext::Term &t : terms) {
        if (!t.match.isEmpty())
            matches += t.match;
        exact = exact && t.exact;
    }
    QList<QByteArray> params;
    QByteArray sql = "SELECT path, size, mtime, text FROM files WHERE text IS NOT NULL";
    const QByteArray inFolders = d->folderCondition(folders, &params);
    if (!inFolders.isEmpty())
        sql += " AND " + inFolders;
    if (!matches.isEmpty()) {
        sql += " AND id IN (SELECT rowid FROM words WHERE words MATCH ?)";
        params += matches.join(" AND ");
    }
    sql += " ORDER BY mtime DESC, path";
    // Every file the index gives is a hit: no need to read past the last.
    if (exact)
        sql += " LIMIT " + QByteArray::number(limit);

    Statement s(d->db, sql.constData());
    for (int i = 0; i < params.size(); ++i)
        s.bind(i + 1, params.at(i));
    int rc = SQLITE_DONE;
    while (hits.size() < limit && (rc = s.step()) == SQLITE_ROW) {
        Hit hit;
        if (!describe(sqlite3_column_blob(s.get(), 3), sqlite3_column_bytes(s.get(), 3), terms, &hit))
            continue;
        hit.path = s.text(0);
        hit.size = s.integer(1);
        hit.modified = QDateTime::fromMSecsSinceEpoch(s.integer(2));
        hits += hit;
    }
    if (hits.size() < limit)
        d->note(rc);
    return hits;
}
