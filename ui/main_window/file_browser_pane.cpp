#include "file_browser_pane.h"

#include "folder_tree_model.h"
#include "name_order.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QStringListModel>
#include <QTimer>
#include <QtConcurrent>
#include <QStorageInfo>
#include <QTreeView>

#include <algorithm>

const QStringList FileBrowserPane::patterns = QStringLiteral("*.ssf;*.rtf;*.txt;*.doc;*.htm;*.html")
                                                  .split(QLatin1Char(';'));

namespace {

bool listable(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

// File systems that hold no documents of the user's.
bool isSystemVolume(const QStorageInfo &volume)
{
    static const QSet<QByteArray> kinds = {
        "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "securityfs",
        "pstore", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs",
        "bpf", "autofs", "binfmt_misc", "squashfs", "efivarfs", "nsfs", "ramfs", "overlay",
    };
    if (kinds.contains(volume.fileSystemType()))
        return true;
    const QString root = volume.rootPath();
    for (const char *prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot", "/etc", "/var/lib"}) {
        const QString p = QLatin1String(prefix);
        if (root == p || root.startsWith(p + QLatin1Char('/')))
            return !root.startsWith(QStringLiteral("/run/media/"));
    }
    return false;
}

// A drive list that reads the mounted drives again each time it opens, so a
// stick plugged in meanwhile is there.
class DriveList : public QComboBox
{
public:
    DriveList(QWidget *parent, std::function<void()> reload) : QComboBox(parent), reload_(std::move(reload)) {}

    void showPopup() override
    {
        reload_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> reload_;
};

// The names of the files the list shows, in the order people read them
// (case aside, numbers by value): read on a worker, so a folder of
// thousands of files never holds up the window.
QStringList listFolder(const QString &folder)
{
    QSet<QString> suffixes;
    for (const QString &pattern : FileBrowserPane::patterns)
        suffixes.insert(pattern.mid(2).toLower());  // "*.ssf" -> "ssf"
    QStringList names;
    const QStringList all = QDir(folder).entryList(QDir::Files, QDir::NoSort);
    for (const QString &name : all) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0 && suffixes.contains(name.mid(dot + 1).toLower()))
            names.append(name);
    }
    sortNames(names);
    return names;
}

} // namespace

QList<FileBrowserPane::Drive> FileBrowserPane::drives(bool allMounted, const QString &folder)
{
    QList<Drive> list;
    QSet<QString> roots;
    auto add = [&](const QString &root, const QString &label) {
        if (roots.contains(root))
            return;
        roots.insert(root);
        list.append({root, label});
    };
    const QString home = QDir::homePath();
#if defined(Q_OS_WIN)
    for (const QFileInfo &drive : QDir::drives())
        add(drive.absoluteFilePath(), QDir::toNativeSeparators(drive.absoluteFilePath()));
    add(home, QStringLiteral("%1 [ホーム]").arg(QDir::toNativeSeparators(home)));
#else
    add(QStringLiteral("/"), QStringLiteral("/"));
    add(home, QStringLiteral("%1 [ホーム]").arg(home));
    QList<QStorageInfo> volumes;
    if (allMounted)
        volumes = QStorageInfo::mountedVolumes();
    else if (!folder.isEmpty())
        volumes = {QStorageInfo(folder)};
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo &a, const QStorageInfo &b) {
        return a.rootPath() < b.rootPath();
    });
    for (const QStorageInfo &volume : volumes) {
        if (!volume.isValid() || !volume.isReady() || isSystemVolume(volume))
            continue;
        const QString name = volume.displayName();
        add(volume.rootPath(), name.isEmpty() || name == volume.rootPath()
                                   ? volume.rootPath()
                                   : QStringLiteral("%1 [%2]").arg(volume.rootPath(), name));
    }
#endif
    return list;
}

FileBrowserPane::FileBrowserPane(QWidget *parent, FolderCheck canList)
    : QObject(parent),
      Drive1(new DriveList(parent, [this] { reloadDrives(); })),
      Dir1(new QTreeView(parent)),
      File1(new QListView(parent)),
      dirModel_(new FolderTreeModel(this)),
      files_(new QStringListModel(this)),
      watch_(new QFileSystemWatcher(this)),
      relist_(new QTimer(this)),
      canList_(canList ? std::move(canList) : FolderCheck(listable))
{
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Dir1->setObjectName(QStringLiteral("Dir1"));
    File1->setObjectName(QStringLiteral("File1"));

    connect(Drive1, &QComboBox::activated, this, &FileBrowserPane::chooseDrive);

    // Both lists read their folders in the background, so a slow or large
    // folder never holds up the window.
    Dir1->setModel(dirModel_);
    Dir1->setHeaderHidden(true);
    Dir1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows above the folder arrive in the background and push it down,
    // and sorting them moves it again: keep it in view until the user
    // scrolls the list.
    connect(dirModel_, &FolderTreeModel::folderRead, this, &FileBrowserPane::keepFolderInView);
    connect(Dir1->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { inView_ = false; });
    Dir1->viewport()->installEventFilter(this);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onFolderActivated(current); });

    // Normal and read-only files of the patterns, not hidden ones.
    File1->setModel(files_);
    File1->setSelectionMode(QAbstractItemView::SingleSelection);
    File1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    File1->setUniformItemSizes(true);
    relist_->setSingleShot(true);
    relist_->setInterval(200);
    connect(relist_, &QTimer::timeout, this, &FileBrowserPane::listFiles);
    connect(watch_, &QFileSystemWatcher::directoryChanged, relist_, qOverload<>(&QTimer::start));
    connect(File1, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT fileDoubleClicked();
    });

    // The lists start on the program's current folder, or the home folder
    // when that can't be listed.
    if (!setFolder(QDir::currentPath()))
        setFolder(QDir::homePath());
    // The other drives are read when the user opens the list.
    takeDrives(readDrives_(false, folder_));
    if (const int drive = driveIndexFor(folder_); drive >= 0)
        lastFolder_[drives_[drive].root] = folder_;
}

void FileBrowserPane::setCurrentFile(const QString &path)
{
    currentFile_ = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    selectCurrentFile();
}

// The open document is highlighted in the file list when its folder is shown.
void FileBrowserPane::selectCurrentFile()
{
    if (currentFile_.isEmpty() || QFileInfo(currentFile_).absolutePath() != listed_)
        return;
    const int row = int(files_->stringList().indexOf(QFileInfo(currentFile_).fileName()));
    const QModelIndex index = files_->index(row, 0);
    if (row >= 0 && File1->currentIndex() != index)
        File1->setCurrentIndex(index);
}

QModelIndex FileBrowserPane::folderIndex(const QString &path) const
{
    return dirModel_->index(path);
}

QString FileBrowserPane::folderPath() const
{
    return folder_;
}

QString FileBrowserPane::fileName() const
{
    const QModelIndex index = File1->currentIndex();
    if (!index.isValid() || !File1->selectionModel()->isSelected(index))
        return {};
    return index.data().toString();
}

void FileBrowserPane::refresh()
{
    // A file just written shows as soon as the folder is read again, without
    // waiting for the folder's watch.
    relist_->stop();
    listFiles();
}

QString FileBrowserPane::filePath() const
{
    return folder_;
}

void FileBrowserPane::listFiles()
{
    const QString folder = folder_;
    const quint64 generation = ++listings_;
    auto *reading = new QFutureWatcher<QStringList>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading, folder, generation] {
        takeListing(folder, reading->result(), generation);
        reading->deleteLater();
    });
    reading->setFuture(QtConcurrent::run(listFolder, folder));
}

void FileBrowserPane::takeListing(const QString &folder, const QStringList &names, quint64 generation)
{
    if (generation != listings_)
        return;  // the user has gone on to another folder, or it changed again
    // The same file stays chosen when the folder is read again.
    const QString chosen = folder == listed_ ? fileName() : QString();
    files_->setStringList(names);
    listed_ = folder;
    File1->setCurrentIndex(QModelIndex());
    if (const qsizetype row = chosen.isEmpty() ? -1 : names.indexOf(chosen); row >= 0)
        File1->setCurrentIndex(files_->index(int(row), 0));
    else
        File1->clearSelection();
    selectCurrentFile();
    Q_EMIT filesListed(folder);
}

bool FileBrowserPane::setFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!canList_(clean))
        return false;

    folder_ = clean;
    const QModelIndex index = dirModel_->index(clean);
    moving_ = true;
    Dir1->setCurrentIndex(index);
    moving_ = false;
    // Like a folder list: the way down from the root open, the folder's own
    // subfolders shown under it.
    for (QModelIndex open = index; open.isValid(); open = open.parent())
        Dir1->expand(open);
    Dir1->scrollTo(index);
    inView_ = true;

    // The list empties at once and fills when the folder has been read.
    files_->setStringList({});
    listed_.clear();
    if (!watch_->directories().isEmpty())
        watch_->removePaths(watch_->directories());
    watch_->addPath(clean);
    relist_->stop();
    listFiles();

    const int drive = driveIndexFor(clean);
    if (drive >= 0) {
        lastFolder_[drives_[drive].root] = clean;
        Drive1->setCurrentIndex(drive);
    }
    Q_EMIT folderChanged(clean);
    return true;
}

void FileBrowserPane::reloadDrives(bool allMounted)
{
    if (readingDrives_)
        return;
    readingDrives_ = true;
    auto *reading = new QFutureWatcher<QList<Drive>>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        reading->deleteLater();
        readingDrives_ = false;
        takeDrives(reading->result());
    });
    reading->setFuture(QtConcurrent::run([read = readDrives_, allMounted, folder = folder_] {
        return read(allMounted, folder);
    }));
}

void FileBrowserPane::takeDrives(QList<Drive> found)
{
    bool same = found.size() == drives_.size();
    for (qsizetype i = 0; same && i < found.size(); ++i)
        same = found[i].root == drives_[i].root && found[i].label == drives_[i].label;
    if (same)
        return;
    drives_ = std::move(found);
    const QSignalBlocker quiet(Drive1);
    Drive1->clear();
    for (const Drive &drive : std::as_const(drives_))
        Drive1->addItem(drive.label, drive.root);
    Drive1->setCurrentIndex(driveIndexFor(folder_));
}

bool FileBrowserPane::chooseDrive(int index)
{
    if (index < 0 || index >= drives_.size())
        return false;
    const QString root = drives_[index].root;
    const QString last = lastFolder_.value(root);
    // A drive comes back on the folder it showed last; a drive that can't be
    // read leaves everything on the folder shown before.
    if ((!last.isEmpty() && setFolder(last)) || setFolder(root))
        return true;
    const int shown = driveIndexFor(folder_);
    Drive1->setCurrentIndex(shown);
    return false;
}

void FileBrowserPane::keepFolderInView()
{
    if (inView_)
        Dir1->scrollTo(dirModel_->index(folder_));
}

bool FileBrowserPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Dir1->viewport() && (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress))
        inView_ = false;
    return QObject::eventFilter(watched, event);
}

void FileBrowserPane::onFolderActivated(const QModelIndex &index)
{
    if (moving_ || !index.isValid())
        return;
    if (!setFolder(dirModel_->filePath(index))) {
        // Stay on the folder the file list shows.
        moving_ = true;
        Dir1->setCurrentIndex(dirModel_->index(folder_));
        moving_ = false;
    }
}

int FileBrowserPane::driveIndexFor(const QString &path) const
{
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < drives_.size(); ++i) {
        QString root = drives_[i].root;
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        const QString probe = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        if (probe.startsWith(root) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}
