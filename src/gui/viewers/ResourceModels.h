#pragma once
// The item models of the resource viewer: the resource tree, and the lines of a hex dump.
//
// Both hold the core's values and make a text only when the view asks for it: the tree its nodes
// (and the few names, read while the file was open), the dump the resource's bytes.

#include <QAbstractItemModel>
#include <QAbstractListModel>

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/resources/ResourceTree.h"

namespace vantle {

class ResourceTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit ResourceTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    // Shows `tree`; the names of its named nodes are read from `file` now, which is then no more needed.
    void SetTree(ResourceTree tree, const ImageFile* file);
    const ResourceTree& Tree() const { return tree_; }
    // The node of an index, ResourceTree::kNoNode for the invisible root.
    uint32_t NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(uint32_t node) const;
    // The label of a node as the tree shows it.
    QString Label(uint32_t node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    ResourceTree tree_;
    std::unordered_map<uint32_t, QString> names_;  // labels of named nodes
};

class HexDumpModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit HexDumpModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void SetBytes(std::shared_ptr<const std::vector<uint8_t>> bytes);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace vantle
