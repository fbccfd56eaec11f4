#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <memory>
#include <vector>

// The folders of the file system as a tree, read on a worker a folder at a
// time as the view asks (when a folder is opened): a folder of thousands of
// files or subfolders never holds up the window. Files are never read.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit FolderTreeModel(QObject *parent = nullptr);
    ~FolderTreeModel() override;

    // The index of a folder, made at once (with the folders on the way to
    // it) when it has not been read yet; its brothers come when their
    // parent has been read.
    QModelIndex index(const QString &path);
    QString filePath(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

Q_SIGNALS:
    // The subfolders of path have been read.
    void folderRead(const QString &path);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    Node *childNamed(Node *node, const QString &name) const;
    void insertChild(Node *node, const QString &name);
    void takeFolders(Node *node, const QStringList &names);

    std::unique_ptr<Node> root_;  // above "/": not shown
    QIcon folderIcon_;
    std::shared_ptr<bool> alive_;  // answers from workers after the model is gone are dropped
};
