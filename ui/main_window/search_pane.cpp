/*
 * Provides the search pane and a worker that runs the index on a low-priority thread of its own.
 * The pane sends update, search and updateFile to the worker as queued calls and takes progress,
 * updated and found back as signals. Each search carries a generation number, so only the answer
 * to the latest query is shown. updating_ and updateAgain_ let one update run at a time, with at
 * most one more waiting behind it. Library folders persist in QSettings and are searched together
 * with the folder the side pane shows.
 */
#include "search_pane.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString library_key = QStringLiteral("search/libraryFolders");
// This limit is passed to the index; a result list that reaches it is reported as "or more".
constexpr int most_hits = 50;

// The snippet with its hits marked, as rich text.
QString markedSnippet(const SearchIndex::Hit &hit)
{
    QString html;
    int at = 0;
    // Marks must come in order and not overlap. For the snippet "abcdef" with marks (1,2) and
    // (2,1), the second starts before at=3 and is skipped, as is any mark running past the
    // snippet's end.
    for (const auto &[start, length] : hit.marks) {
        if (start < at || start + length > hit.snippet.size())
            continue;
        html += hit.snippet.mid(at, start - at).toHtmlEscaped();
        html += QStringLiteral("<span style=\"background-color:#ffef7a\">%1</span>")
                    .arg(hit.snippet.mid(start, length).toHtmlEscaped());
        at = start + length;
    }
    html += hit.snippet.mid(at).toHtmlEscaped();
    return html;
}

// The first word or phrase of a query, for the find bar of the file opened.
QString firstTerm(const QString &query)
{
    const QString q = query.trimmed();
    // For "\"red apple\" tree" the text between the quotes, red apple, is taken; an unclosed quote
    // takes everything after it.
    if (q.startsWith(QLatin1Char('"'))) {
        const qsizetype end = q.indexOf(QLatin1Char('"'), 1);
        return end > 1 ? q.mid(1, end - 1) : q.mid(1);
    }
    // Otherwise the text up to the first space is taken: "red apple" gives "red".
    qsizetype end = 0;
    while (end < q.size() && !q.at(end).isSpace())
        ++end;
    return q.left(end);
}

} // namespace

SearchWorker::~SearchWorker() = default;

SearchIndex &SearchWorker::index()
{
    // The index is made on first use, which comes from a queued call, so it is opened on the
    // worker's thread, not the GUI thread.
    if (!index_)
        index_ = std::make_unique<SearchIndex>(indexPath_);
    return *index_;
}

void SearchWorker::update(const QStringList &folders)
{
    const SearchIndex::Report report = index().update(folders, [this](int done, int total) {
        Q_EMIT progress(done, total);
        // The callback answers false once interruption is requested, which the pane's destructor
        // does before it waits on the thread.
        return !QThread::currentThread()->isInterruptionRequested();
    });
    Q_EMIT updated(report);
}

void SearchWorker::search(const QString &query, const QStringList &folders, int generation)
{
    // The generation goes back unchanged so the pane can drop stale answers.
    Q_EMIT found(generation, index().search(query, folders, most_hits));
}

void SearchWorker::updateFile(const QString &path)
{
    index().updateFile(path);
}

SearchPane::SearchPane(QWidget *parent, QString indexPath)
    : QWidget(parent),
      pause_(new QTimer(this)),
      thread_(new QThread(this)),
      worker_(new SearchWorker(indexPath)),
      indexPath_(indexPath)
{
    setObjectName(QStringLiteral("searchPane"));
    library_ = QSettings().value(library_key).toStringList();

    query_ = new QLineEdit(this);
    query_->setObjectName(QStringLiteral("searchText"));
    query_->setPlaceholderText(QStringLiteral("すべてのスクラップ・ファイルから検索"));
    query_->setClearButtonEnabled(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("searchStatus"));
    results_ = new QListWidget(this);
    results_->setObjectName(QStringLiteral("searchResults"));
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setWordWrap(true);
    foldersLabel_ = new QLabel(this);
    foldersLabel_->setObjectName(QStringLiteral("searchFolders"));
    foldersLabel_->setWordWrap(true);
    auto *add = new QPushButton(QStringLiteral("フォルダを追加..."), this);
    add->setObjectName(QStringLiteral("searchAddFolder"));
    auto *remove = new QPushButton(QStringLiteral("外す..."), this);
    remove->setObjectName(QStringLiteral("searchRemoveFolder"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(query_);
    layout->addWidget(status_);
    layout->addWidget(results_, 1);
    layout->addWidget(foldersLabel_);
    layout->addLayout(buttons);

    pause_->setSingleShot(true);
    pause_->setInterval(150);
    // Each keystroke restarts the single-shot timer, so a search is sent 150 ms after the last
    // change.
    connect(query_, &QLineEdit::textChanged, pause_, qOverload<>(&QTimer::start));
    connect(pause_, &QTimer::timeout, this, &SearchPane::searchNow);
    connect(results_, &QListWidget::itemActivated, this, [this] { chooseCurrent(); });
    connect(add, &QPushButton::clicked, this, &SearchPane::addLibraryFolder);
    connect(remove, &QPushButton::clicked, this, &SearchPane::removeLibraryFolder);
    // Escape is caught in both widgets; Enter and the arrow keys are caught only in the query
    // field.
    query_->installEventFilter(this);
    results_->installEventFilter(this);

    // worker_ was made without a parent, since an object with a parent cannot be moved to another
    // thread; the finished connection schedules its deletion.
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &SearchWorker::found, this, &SearchPane::show);
    connect(worker_, &SearchWorker::progress, this, [this](int done, int total) {
        Q_EMIT progress(QStringLiteral("検索用の索引を作成中… %1 / %2 ファイル").arg(done).arg(total));
    });
    connect(worker_, &SearchWorker::updated, this, [this](const SearchIndex::Report &report) {
        updating_ = false;
        QString text = QStringLiteral("検索用の索引: %1 ファイルを読みこみました").arg(report.indexed);
        if (report.unreadable > 0)
            text += QStringLiteral("（%1 ファイルは読めませんでした）").arg(report.unreadable);
        Q_EMIT progress(text);
        // A refresh that came in during this update runs now; otherwise the current query is
        // searched again to take in what was just indexed.
        if (updateAgain_) {
            updateAgain_ = false;
            refresh();
        } else if (!query_->text().trimmed().isEmpty()) {
            searchNow();  // what the update brought in
        }
    });
    thread_->start(QThread::LowPriority);
    showFolders();
    hide();
}

SearchPane::~SearchPane()
{
    // Interruption comes first, so a running update can stop at its next progress callback; quit
    // then ends the event loop, and wait blocks until the thread is done.
    thread_->requestInterruption();
    thread_->quit();
    thread_->wait();
}

void SearchPane::open()
{
    QWidget::show();
    query_->setFocus(Qt::ShortcutFocusReason);
    query_->selectAll();
    // The first time in a run, the index catches up with the files.
    if (!refreshed_)
        refresh();
}

QStringList SearchPane::folders() const
{
    // The shown folder goes first unless it is already a library folder, so no folder is listed
    // twice.
    QStringList all = library_;
    if (!shownFolder_.isEmpty() && !all.contains(shownFolder_))
        all.prepend(shownFolder_);
    return all;
}

void SearchPane::setShownFolder(const QString &folder)
{
    if (folder == shownFolder_)
        return;
    shownFolder_ = folder;
    showFolders();
    // A hidden pane only updates the label; no update or search is sent.
    if (isVisible()) {
        refresh();
        if (!query_->text().trimmed().isEmpty())
            searchNow();
    }
}

void SearchPane::refresh()
{
    // Refreshes that arrive during an update collapse into one flag, and the updated handler runs
    // a single refresh afterwards.
    if (updating_) {
        updateAgain_ = true;
        return;
    }
    updating_ = true;
    refreshed_ = true;
    const QStringList all = folders();
    // The folder list is read here on the GUI thread and a copy travels with the call, so the
    // worker never reads pane state.
    QMetaObject::invokeMethod(worker_, [worker = worker_, all] { worker->update(all); }, Qt::QueuedConnection);
}

void SearchPane::fileSaved(const QString &path)
{
    // A user who never searched has no index to keep fresh.
    if (!QFileInfo::exists(indexPath_))
        return;
    // Queued calls to the one worker run in order, so this comes after any update or search
    // already sent.
    QMetaObject::invokeMethod(worker_, [worker = worker_, path] { worker->updateFile(path); },
                              Qt::QueuedConnection);
}

void SearchPane::searchNow()
{
    pause_->stop();
    const QString query = query_->text().trimmed();
    // The generation rises even for an empty query, so an answer still on its way for older text
    // is ignored.
    ++generation_;
    if (query.isEmpty()) {
        results_->clear();
        status_->clear();
        return;
    }
    const QStringList all = folders();
    const int generation = generation_;
    QMetaObject::invokeMethod(worker_, [worker = worker_, query, all, generation] {
        worker->search(query, all, generation);
    }, Qt::QueuedConnection);
}

void SearchPane::show(int generation, const QList<SearchIndex::Hit> &hits)
{
    if (generation != generation_)
        return;  // an answer to what the user typed before
    results_->clear();
    // A hit count equal to the limit means the index may hold more, so it reads as "N or more".
    status_->setText(hits.isEmpty() ? QStringLiteral("見つかりません")
                     : hits.size() >= most_hits ? QStringLiteral("%1 ファイル以上").arg(hits.size())
                                                : QStringLiteral("%1 ファイル").arg(hits.size()));
    for (const SearchIndex::Hit &hit : hits) {
        const QFileInfo file(hit.path);
        auto *item = new QListWidgetItem(results_);
        // The full path is kept in the item for chooseCurrent, while the visible text is a QLabel
        // set as the item widget, which is what allows rich text.
        item->setData(Qt::UserRole, hit.path);
        item->setToolTip(QDir::toNativeSeparators(hit.path));
        auto *label = new QLabel(results_);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setContentsMargins(2, 2, 2, 4);
        label->setText(QStringLiteral("<b>%1</b> <span style=\"color:gray\">%2 %3</span><br>%4")
                           .arg(file.fileName().toHtmlEscaped(),
                                QDir::toNativeSeparators(file.absolutePath()).toHtmlEscaped(),
                                hit.modified.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")),
                                markedSnippet(hit)));
        item->setSizeHint(label->sizeHint());
        results_->setItemWidget(item, label);
    }
    if (results_->count() > 0)
        results_->setCurrentRow(0);
}

void SearchPane::chooseCurrent()
{
    const QListWidgetItem *item = results_->currentItem();
    if (!item)
        return;
    Q_EMIT openRequested(item->data(Qt::UserRole).toString(), firstTerm(query_->text()));
}

bool SearchPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            hide();
            Q_EMIT closed();
            return true;
        }
        if (watched == query_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // A pending search is sent at once instead of waiting for the timer; chooseCurrent
            // then acts on whichever row is current now.
            if (pause_->isActive())
                searchNow();
            chooseCurrent();
            return true;
        }
        if (watched == query_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            // Up and Down move the list selection while focus stays in the query field; a move
            // past either end is ignored, but the key is still consumed.
            const int row = results_->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < results_->count())
                results_->setCurrentRow(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPane::addLibraryFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("検索するフォルダを追加"),
                                                             shownFolder_);
    if (folder.isEmpty() || library_.contains(folder))
        return;
    library_.append(QDir::cleanPath(folder));
    QSettings().setValue(library_key, library_);
    showFolders();
    refresh();
}

void SearchPane::removeLibraryFolder()
{
    if (library_.isEmpty())
        return;
    QMenu menu(this);
    for (const QString &folder : std::as_const(library_))
        menu.addAction(QDir::toNativeSeparators(folder))->setData(folder);
    // The menu opens below the pane's bottom-left corner; a dismissed menu returns null.
    const QAction *chosen = menu.exec(mapToGlobal(rect().bottomLeft()));
    if (!chosen)
        return;
    library_.removeAll(chosen->data().toString());
    // No refresh follows a removal; the folder's files simply stop being passed to searches.
    QSettings().setValue(library_key, library_);
    showFolders();
}

void SearchPane::showFolders()
{
    QStringList shown;
    for (const QString &folder : folders())
        shown << QDir::toNativeSeparators(folder);
    foldersLabel_->setText(QStringLiteral("検索するフォルダ（サブフォルダも）: %1").arg(shown.join(QStringLiteral("、"))));
}
