#pragma once

// What the search index's source files share: the pieces of its SQLite
// file (statements, compressed blocks, block ids) and the index's own state.

#include "search_index.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTextDocument>

#include <sqlite3.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <utility>

namespace searchindex {

// A file of the largest size read (256 MB) has fewer blocks than this.
constexpr qint64 kBlockIds = qint64(1) << 20;

inline QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Paths under folder sort between these two.
inline std::pair<QByteArray, QByteArray> range(const QString &folder)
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

} // namespace searchindex

struct SearchIndex::Private
{
    QString path;
    sqlite3 *db = nullptr;
    QTextDocument scratch;
    // Set when SQLite finds the file damaged: the next call starts afresh.
    bool damaged = false;

    ~Private();

    // Opening the file, and starting afresh when it is damaged
    // (search_index_schema.cpp).
    void note(int rc);
    bool exec(const char *sql);
    int pragma(const char *name);
    bool connect();
    bool readable();
    bool prepare();
    void removeFiles();
    void open();
    void recoverIfDamaged();

    // Reading files and writing them in (search_index.cpp).
    searchindex::Parsed parse(const QString &file, searchindex::Seen seen, qint64 id);
    struct Writer;
    std::unique_ptr<Writer> writer;
    int run(searchindex::Statement &s);
    bool forget(qint64 id);
    bool write(const searchindex::Parsed &p);
    bool remove(qint64 id);
    bool commit(QList<searchindex::Parsed> *batch, QList<qint64> *gone = nullptr);
    qint64 idOf(const QString &file, searchindex::Seen *stored = nullptr, bool *readable = nullptr);
    Report update(const QStringList &folders, const std::function<bool(int, int)> &progress);

    // Searching (search_index_query.cpp).
    QByteArray folderCondition(const QStringList &folders, QList<QByteArray> *params) const;
};
