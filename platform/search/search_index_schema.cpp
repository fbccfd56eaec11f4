// The search index: its SQLite file, opened, set up when new, and deleted
// and made again when it is damaged or not ours.
#include "search_index_private.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

using namespace searchindex;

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

} // namespace

void SearchIndex::Private::note(int rc)
{
    const int primary = rc & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        damaged = true;
}

bool SearchIndex::Private::exec(const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    note(rc);
    return rc == SQLITE_OK;
}

int SearchIndex::Private::pragma(const char *name)
{
    Statement s(db, (QByteArray("PRAGMA ") + name).constData());
    const int rc = s.step();
    note(rc);
    if (rc != SQLITE_ROW)
        return -1;
    return int(s.integer(0));
}

bool SearchIndex::Private::connect()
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
bool SearchIndex::Private::readable()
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
bool SearchIndex::Private::prepare()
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

void SearchIndex::Private::removeFiles()
{
    sqlite3_close_v2(db);
    db = nullptr;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

void SearchIndex::Private::open()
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

void SearchIndex::Private::recoverIfDamaged()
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
