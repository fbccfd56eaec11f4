#include "file_browser_pane.h"

#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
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

// Names in the order people read them: case aside, numbers by value.
class NameOrder : public QSortFilterProxyModel
{
public:
    explicit NameOrder(QObject *parent) : QSortFilterProxyModel(parent)
    {
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
        collator_.setNumericMode(true);
    }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        return collator_.compare(left.data().toString(), right.data().toString()) < 0;
    }

    // The model keeps the folders on the way to each folder it has shown,
    // whatever its filter says: in the shown folder, a subfolder visited
    // before would list as if it were a file.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = static_cast<const QFileSystemModel *>(sourceModel());
        return !(files->filePath(parent) == files->rootPath() && files->isDir(files->index(row, 0, parent)));
    }

public:
    // After the model's root path changed.
    void refilter() { invalidateFilter(); }

private:
    QCollator collator_;
};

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
      dirModel_(new QFileSystemModel(this)),
      fileModel_(new QFileSystemModel(this)),
      fileOrder_(new NameOrder(this)),
      canList_(canList ? std::move(canList) : FolderCheck(listable))
{
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Dir1->setObjectName(QStringLiteral("Dir1"));
    File1->setObjectName(QStringLiteral("File1"));

    connect(Drive1, &QComboBox::activated, this, &FileBrowserPane::chooseDrive);

    // Both lists read their folders in the background, so a slow or large
    // folder never holds up the window.
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirModel_->setRootPath(QString());
    dirModel_->sort(0);
    Dir1->setModel(dirModel_);
    Dir1->setHeaderHidden(true);
    for (int column = 1; column < dirModel_->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows above the folder arrive in the background and push it down,
    // and sorting them moves it again: keep it in view until the user
    // scrolls the list.
    connect(dirModel_, &QFileSystemModel::directoryLoaded, this, &FileBrowserPane::keepFolderInView);
    connect(dirModel_, &QFileSystemModel::layoutChanged, this, &FileBrowserPane::keepFolderInView);
    connect(Dir1->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { inView_ = false; });
    Dir1->viewport()->installEventFilter(this);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onFolderActivated(current); });

    // Normal and read-only files, not hidden ones.
    fileModel_->setFilter(QDir::Files);
    fileModel_->setNameFilters(patterns);
    fileModel_->setNameFilterDisables(false);
    // Sorted by name here: the model leaves files it learns of late where
    // they came in.
    fileOrder_->setSourceModel(fileModel_);
    fileOrder_->sort(0);
    File1->setModel(fileOrder_);
    File1->setSelectionMode(QAbstractItemView::SingleSelection);
    File1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(fileModel_, &QFileSystemModel::directoryLoaded, this, [this] { selectCurrentFile(); });
    connect(File1, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT fileDoubleClicked();
    });

    // The lists start on the program's current folder, or the home folder
    // when that can't be listed.
    if (!setFolder(QDir::currentPath()))
        setFolder(QDir::homePath());
    // The other drives are read when the user opens the list.
    reloadDrives(false);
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
    if (currentFile_.isEmpty() || QFileInfo(currentFile_).absolutePath() != folder_)
        return;
    const QModelIndex index = fileOrder_->mapFromSource(fileModel_->index(currentFile_));
    if (index.isValid() && File1->currentIndex() != index)
        File1->setCurrentIndex(index);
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
    return fileModel_->fileName(fileOrder_->mapToSource(index));
}

void FileBrowserPane::refresh()
{
    // The model notices new files by itself, but only after a while; asking
    // it for each matching file shows a file just written at once.
    const QFileInfoList files = QDir(folder_).entryInfoList(patterns, QDir::Files);
    for (const QFileInfo &file : files)
        fileModel_->index(file.absoluteFilePath());
}

QString FileBrowserPane::filePath() const
{
    return fileModel_->filePath(fileOrder_->mapToSource(File1->rootIndex()));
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

    File1->clearSelection();
    fileModel_->setRootPath(clean);
    static_cast<NameOrder *>(fileOrder_)->refilter();
    File1->setRootIndex(fileOrder_->mapFromSource(fileModel_->index(clean)));
    File1->setCurrentIndex(QModelIndex());
    selectCurrentFile();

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
    QList<Drive> found = drives(allMounted, folder_);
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
