#pragma once

#include "search_index.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QThread;
class QTimer;

// Works the search index on a thread of its own: the window asks, and
// takes the answers when they come.
class SearchWorker : public QObject
{
    Q_OBJECT

public:
    explicit SearchWorker(QString indexPath) : indexPath_(std::move(indexPath)) {}
    ~SearchWorker() override;

    // Called on the worker's thread (queued).
    void update(const QStringList &folders);
    void search(const QString &query, const QStringList &folders, int generation);
    void updateFile(const QString &path);

Q_SIGNALS:
    void progress(int done, int total);
    void updated(const SearchIndex::Report &report);
    void found(int generation, const QList<SearchIndex::Hit> &hits);

private:
    SearchIndex &index();

    QString indexPath_;
    std::unique_ptr<SearchIndex> index_;
};

// 横断検索: the words typed are looked up in every scrap file under the
// folder the side pane shows and the library folders the user added; the
// files that hold them are listed with a line around the first hit.
// Double-click or Enter opens one.
class SearchPane : public QWidget
{
    Q_OBJECT

public:
    explicit SearchPane(QWidget *parent, QString indexPath = SearchIndex::defaultPath());
    ~SearchPane() override;

    // Shows the pane with the field ready for typing.
    void open();
    // The folder the side pane shows; searched with the library folders.
    void setShownFolder(const QString &folder);
    QStringList folders() const;
    // Reads a file the program saved into the index at once.
    void fileSaved(const QString &path);
    // Brings the index up to date with the folders, in the background.
    void refresh();

    QLineEdit *queryField() const { return query_; }
    QListWidget *results() const { return results_; }
    QLabel *statusLabel() const { return status_; }

Q_SIGNALS:
    // The user chose a file from the list, for the query given.
    void openRequested(const QString &path, const QString &query);
    void progress(const QString &text);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void searchNow();
    void show(int generation, const QList<SearchIndex::Hit> &hits);
    void chooseCurrent();
    void addLibraryFolder();
    void removeLibraryFolder();
    void showFolders();

    QLineEdit *query_;
    QLabel *status_;
    QLabel *foldersLabel_;
    QListWidget *results_;
    QTimer *pause_;  // searches once the typing pauses
    QThread *thread_;
    SearchWorker *worker_;
    QString indexPath_;
    QString shownFolder_;
    QStringList library_;
    int generation_ = 0;
    bool updating_ = false;
    bool refreshed_ = false;
    bool updateAgain_ = false;
};
