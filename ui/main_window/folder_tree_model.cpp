/*
 * Keeps a tree of Node records under a hidden root whose one child is "/", and serves it to a view
 * as a QAbstractItemModel whose indexes carry their Node pointer. When the view opens a folder,
 * fetchMore reads its subfolder names on a worker; back on the main thread the node is found again
 * from its path and takeFolders merges the names in. index(path) can make the folders on the way
 * ahead of any read, and takeFolders later fits the read names around them without moving them.
 * alive_ is shared with each pending read, so a read that ends after the model is gone does
 * nothing.
 */
#include "folder_tree_model.h"

#include "name_order.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>

struct FolderTreeModel::Node
{
    // One path component, or "/" for the top folder.
    QString name;
    // The full path, built from the parent's path when the node is made.
    QString path;
    // Null only on the hidden root.
    Node *parent = nullptr;
    // insertChild places by comesBefore, and takeFolders merges in the same order.
    std::vector<std::unique_ptr<Node>> children;
    bool read = false;     // the subfolders are all there
    // Set while a worker reads this folder, so neither fetchMore nor canFetchMore starts a second
    // read.
    bool reading = false;
};

namespace {

// The subfolders of path, hidden ones left out, in the order people read
// them; on a worker.
QStringList subfolders(const QString &path)
{
    // Without QDir::Hidden, hidden folders are left out; NoSort because sortNames orders them
    // next. A folder that cannot be read gives an empty list and so shows no subfolders.
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    sortNames(names);
    return names;
}

bool comesBefore(const QString &a, const QString &b)
{
    // One collator per thread, built on its first call and kept.
    static thread_local const QCollator collator = nameCollator();
    return collator.compare(a, b) < 0;
}

} // namespace

FolderTreeModel::FolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent),
      root_(std::make_unique<Node>()),
      folderIcon_(QFileIconProvider().icon(QFileIconProvider::Folder)),
      alive_(std::make_shared<bool>(true))
{
    // The root counts as read, so canFetchMore never asks for it; it only ever holds "/".
    root_->read = true;
    auto top = std::make_unique<Node>();
    top->name = QStringLiteral("/");
    top->path = QStringLiteral("/");
    top->parent = root_.get();
    root_->children.push_back(std::move(top));
}

// Pending finished handlers test this flag and return.
FolderTreeModel::~FolderTreeModel()
{
    *alive_ = false;
}

FolderTreeModel::Node *FolderTreeModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the hidden root.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : root_.get();
}

QModelIndex FolderTreeModel::indexOf(Node *node) const
{
    // The root has no index, so the parent of "/" comes out invalid.
    if (!node || node == root_.get())
        return {};
    const auto &brothers = node->parent->children;
    // The row is found by a linear search among the parent's children.
    const auto at = std::find_if(brothers.begin(), brothers.end(), [node](const auto &n) { return n.get() == node; });
    return createIndex(int(at - brothers.begin()), 0, node);
}

// Exact, case-sensitive match; null when there is none.
FolderTreeModel::Node *FolderTreeModel::childNamed(Node *node, const QString &name) const
{
    for (const auto &child : node->children)
        if (child->name == name)
            return child.get();
    return nullptr;
}

void FolderTreeModel::insertChild(Node *node, const QString &name)
{
    auto &children = node->children;
    // The row is that of the first child the name comes before, which keeps the order: with
    // children "a" and "c", "b" goes to row 1.
    const auto at = std::find_if(children.begin(), children.end(),
                                 [&name](const auto &child) { return comesBefore(name, child->name); });
    const int row = int(at - children.begin());
    auto child = std::make_unique<Node>();
    child->name = name;
    // No doubled slash under "/": "/" and "usr" give "/usr", "/usr" and "lib" give "/usr/lib".
    child->path = node->path.endsWith(QLatin1Char('/')) ? node->path + name : node->path + QLatin1Char('/') + name;
    child->parent = node;
    // The rows are announced before the insert and closed after it, as the model contract needs.
    beginInsertRows(indexOf(node), row, row);
    children.insert(children.begin() + row, std::move(child));
    endInsertRows();
}

QModelIndex FolderTreeModel::index(const QString &path)
{
    // For example "/usr//lib/../share" becomes "/usr/share" and splits into "usr" and "share"; a
    // relative path gives an invalid index, and "/" alone gives the top folder.
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(QLatin1Char('/')))
        return {};
    Node *node = root_->children.front().get();
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        Node *child = childNamed(node, part);
        if (!child) {
            // Once a folder is read its children are final, so a name not among them, hidden ones
            // included, gives an invalid index.
            if (node->read)
                return {};  // no such folder
            // Not read yet: the folder on the way stands alone until then.
            insertChild(node, part);
            // insertChild does not return the node, so it is looked up again.
            child = childNamed(node, part);
        }
        node = child;
    }
    return indexOf(node);
}

QString FolderTreeModel::filePath(const QModelIndex &index) const
{
    // An invalid index gives a null string, not a path.
    return index.isValid() ? nodeOf(index)->path : QString();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    // Only column 0 exists; rows out of range give an invalid index.
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only items in column 0 have children.
    return parent.column() > 0 ? 0 : int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip shows the full path with native separators, the text just the name.
        return role == Qt::ToolTipRole ? QDir::toNativeSeparators(nodeOf(index)->path) : nodeOf(index)->name;
    case Qt::DecorationRole:
        return folderIcon_;
    default:
        return {};
    }
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    // Until a folder is read, it may have subfolders: the view offers to open it.
    return !node->read || !node->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    // Neither a read in flight nor a finished one starts another.
    return !node->read && !node->reading;
}

void FolderTreeModel::fetchMore(const QModelIndex &parent)
{
    Node *node = nodeOf(parent);
    if (node->read || node->reading)
        return;
    // Marked before the worker starts, so canFetchMore turns false at once.
    node->reading = true;
    const QString path = node->path;
    auto *reading = new QFutureWatcher<QStringList>(this);
    // The node is found again by its path: the tree may have changed meanwhile.
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading, path, alive = alive_] {
        // The watcher goes whether or not its answer is used.
        reading->deleteLater();
        if (!*alive)
            return;
        // If the path no longer leads to a folder, the names are dropped, but folderRead still
        // goes out.
        const QModelIndex at = index(path);
        if (at.isValid())
            takeFolders(nodeOf(at), reading->result());
        Q_EMIT folderRead(path);
    });
    // Only the path is handed to the worker; no Node is touched off the main thread.
    reading->setFuture(QtConcurrent::run(subfolders, path));
}

void FolderTreeModel::takeFolders(Node *node, const QStringList &names)
{
    node->reading = false;
    node->read = true;
    // Inserting children does not move the node itself, so this index holds for every run.
    const QModelIndex parent = indexOf(node);
    // Folders made on the way to a shown folder stay (and keep their
    // indexes); the others come in around them, a run at a time.
    auto &children = node->children;
    // at walks the children; run gathers new names that go in together just before children[at].
    size_t at = 0;
    QStringList run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        // Rows at to at + run.size() - 1, announced as one block.
        beginInsertRows(parent, int(at), int(at) + int(run.size()) - 1);
        std::vector<std::unique_ptr<Node>> made;
        made.reserve(size_t(run.size()));
        for (const QString &name : std::as_const(run)) {
            auto child = std::make_unique<Node>();
            child->name = name;
            child->path = node->path.endsWith(QLatin1Char('/')) ? node->path + name : node->path + QLatin1Char('/') + name;
            child->parent = node;
            made.push_back(std::move(child));
        }
        children.insert(children.begin() + qsizetype(at), std::make_move_iterator(made.begin()),
                        std::make_move_iterator(made.end()));
        endInsertRows();
        // at moves past the new rows and so points again at the child that stopped the run.
        at += size_t(run.size());
        run.clear();
    };
    for (const QString &name : names) {
        // Folders made on the way that are not among those read (hidden
        // ones) stay where they are.
        while (at < children.size() && children[at]->name != name && comesBefore(children[at]->name, name)) {
            flush();
            ++at;
        }
        // A folder already made on the way is kept as it is, so its index and children stay.
        if (at < children.size() && children[at]->name == name) {
            flush();
            ++at;
            continue;
        }
        run.append(name);
    }
    flush();
    // Read and empty now, hasChildren turns false; dataChanged makes the view ask again.
    if (children.empty())
        Q_EMIT dataChanged(parent, parent);  // no subfolders: the view drops the arrow
}
