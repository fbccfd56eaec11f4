#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

// The index of the words in every scrap file under the folders the user
// searches: an SQLite file in the cache folder, rebuilt from the files
// whenever it is lost or damaged. Each object holds its own connection and
// belongs to one thread; several objects (one per worker) may share a file.
//
// Files indexed: .ssf, .rtf, .txt, .htm and .html, in any case, hidden ones
// left out; their text as the editor shows it, pictures left out.
class SearchIndex
{
public:
    // Opens (creating if needed) the index at dbPath. A damaged, foreign or
    // outdated file is deleted and rebuilt: never an error for the user.
    explicit SearchIndex(const QString &dbPath = defaultPath());
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // $XDG_CACHE_HOME/petario/index.sqlite
    static QString defaultPath();

    struct Report
    {
        int indexed = 0;    // new or changed files read into the index
        int removed = 0;    // files gone from the folders, taken out
        int unchanged = 0;  // files as they were at the last update
        int unreadable = 0; // files that can't be read (also when unchanged)
        bool cancelled = false;
    };
    // Walks the folders (recursively), indexes files whose size or time
    // changed or that are new, drops files that are gone. progress(done,
    // total) is called on the calling thread as files are read; returning
    // false stops the update, keeping what was done.
    Report update(const QStringList &folders, const std::function<bool(int, int)> &progress = {});
    // One file, at once (after the program saved it). False when it can't
    // be read (a file that is gone is taken out of the index).
    bool updateFile(const QString &path);

    struct Hit
    {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        int line = 0;     // 1-based line of the first hit in the file's text
        QString snippet;  // the first hit and a few dozen characters around it, on its line
        QList<std::pair<int, int>> marks;  // (start, length) of the hits within snippet
    };
    // Files under any of folders (recursively; all indexed files when
    // folders is empty) that hold every word and phrase of the query,
    // newest first; at most limit of them.
    QList<Hit> search(const QString &query, const QStringList &folders, int limit = 50);

    // Where the index is.
    QString path() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
