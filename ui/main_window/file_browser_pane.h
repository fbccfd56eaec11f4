#pragma once

#include "file_browser.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class FolderTreeModel;
class QFileSystemWatcher;
class QStringListModel;
class QTimer;
class QListView;
class QModelIndex;
class QTreeView;
class QWidget;

// The left column of the main window: a drive list, the folder list of the
// chosen drive and the files of the chosen folder. The three follow each
// other: a drive shows its last folder, a folder shows its files.
class FileBrowserPane : public QObject, public FileBrowser
{
    Q_OBJECT

public:
    // Tells whether a folder can be listed. The pane never moves to a
    // folder that fails it.
    using FolderCheck = std::function<bool(const QString &path)>;

    struct Drive
    {
        QString root;   // where it is mounted
        QString label;  // what the drive list shows
    };

    // The drive list, folder list and file list become children of parent.
    explicit FileBrowserPane(QWidget *parent, FolderCheck canList = {});

    QComboBox *driveList() const { return Drive1; }
    QTreeView *folderList() const { return Dir1; }
    QListView *fileList() const { return File1; }
    // The folder the file list shows (or is reading).
    QString filePath() const;
    // The folder whose files the list holds now: the files are read, sorted
    // and filtered on a worker, and the list takes them whole.
    QString listedFolder() const { return listed_; }
    // The folder list's row of a folder.
    QModelIndex folderIndex(const QString &path) const;

    // The folders with the user's files: mounted volumes, less the file
    // systems of the kernel and of packages, with the root and the home
    // folder always there. Without allMounted, only the volume that holds
    // folder is asked about: a stalled network drive can't hold up start-up.
    static QList<Drive> drives(bool allMounted = true, const QString &folder = QString());

    // The file list's patterns.
    static const QStringList patterns;

    // FileBrowser
    QString folderPath() const override;
    QString fileName() const override;
    void refresh() override;

    // The open document, highlighted in the file list when its folder is shown.
    void setCurrentFile(const QString &path);

    // Shows path in the folder list and its files in the file list. A
    // folder that can't be listed leaves both as they were: false.
    bool setFolder(const QString &path);
    // Picks the drive at index of the drive list, as a user would.
    bool chooseDrive(int index);
    // Reads the mounted drives again (all of them, or only the one that
    // holds the shown folder), on a worker: asking a stalled network mount
    // can take minutes. The drive list takes them when they come; while a
    // reading is under way, another is not started.
    void reloadDrives(bool allMounted = true);
    // What reads the drives (drives() unless a test says otherwise).
    using DriveReader = std::function<QList<Drive>(bool allMounted, const QString &folder)>;
    void setDriveReader(DriveReader reader) { readDrives_ = std::move(reader); }

Q_SIGNALS:
    void folderChanged(const QString &path);
    // The file list holds the files of folder.
    void filesListed(const QString &folder);
    void fileDoubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepFolderInView();
    void selectCurrentFile();
    void onFolderActivated(const QModelIndex &index);
    void listFiles();
    void takeListing(const QString &folder, const QStringList &names, quint64 generation);
    int driveIndexFor(const QString &path) const;
    void takeDrives(QList<Drive> found);

    QComboBox *Drive1;
    QTreeView *Dir1;
    QListView *File1;
    FolderTreeModel *dirModel_;
    QStringListModel *files_;
    QFileSystemWatcher *watch_;
    QTimer *relist_;      // reads the folder again once its changes pause
    QString listed_;
    quint64 listings_ = 0;  // the newest listing asked for
    FolderCheck canList_;
    QList<Drive> drives_;
    DriveReader readDrives_ = [](bool allMounted, const QString &folder) { return drives(allMounted, folder); };
    bool readingDrives_ = false;
    QHash<QString, QString> lastFolder_;  // drive root -> last folder shown there
    QString folder_;
    QString currentFile_;
    bool moving_ = false;
    bool inView_ = false;  // the folder list follows the shown folder while it loads  // the pane itself is moving the folder list
};
