/*
 * Implements the resource viewer's two models. ResourceTreeModel maps Qt indexes onto node numbers
 * of a ResourceTree: each index carries node + 1 as its internal id, rows come from the tree's
 * child lists, and parents come from each node's parent field. Labels of named nodes are read once
 * in SetTree and cached; the others are made when asked for. HexDumpModel presents a shared byte
 * vector as one display line per 16 bytes, formatted only when a line is requested.
 */
#include "gui/viewers/ResourceModels.h"

#include <span>
#include <string>

#include "core/resources/ResourceContent.h"

namespace vantle {

namespace {
// The internal id of an index is its node + 1; 0 is never used, so a default index is no node.
quintptr IdOf(uint32_t node) { return quintptr{node} + 1; }
}  // namespace

void ResourceTreeModel::SetTree(ResourceTree tree, const ImageFile* file) {
    beginResetModel();
    tree_ = std::move(tree);
    names_.clear();
    // Names are cached only for named nodes, and only when a file is given. With a null file the
    // map stays empty and Label makes every label without it.
    for (uint32_t i = 0; i < tree_.nodes.size(); ++i) {
        const ResourceNode& n = tree_.nodes[i];
        if (file != nullptr && n.Has(ResourceNode::kNamed)) names_[i] = QString::fromStdString(NodeLabel(tree_, *file, i));
    }
    endResetModel();
}

uint32_t ResourceTreeModel::NodeOf(const QModelIndex& index) const {
    // An invalid index is the invisible root. A valid one undoes IdOf: internal id 1 is node 0.
    return index.isValid() ? static_cast<uint32_t>(index.internalId() - 1) : ResourceTree::kNoNode;
}

QModelIndex ResourceTreeModel::IndexOf(uint32_t node) const {
    // kNoNode and out-of-range nodes give the invalid index, which Qt treats as the root. So
    // parent() of a node whose parent field is kNoNode yields the root.
    if (node == ResourceTree::kNoNode || node >= tree_.nodes.size()) return {};
    return createIndex(static_cast<int>(tree_.RowOf(node)), 0, IdOf(node));
}

QString ResourceTreeModel::Label(uint32_t node) const {
    if (auto it = names_.find(node); it != names_.end()) return it->second;
    // Numbered nodes: their label needs nothing from the file.
    static const ImageFile kNoFile = ImageFile::FromBytes({});
    return QString::fromStdString(NodeLabel(tree_, kNoFile, node));
}

QModelIndex ResourceTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const uint32_t p = NodeOf(parent);
    // Negative rows, columns other than 0 and rows past the parent's child count give no index.
    // For the root, ChildCount and Child are asked with kNoNode.
    if (row < 0 || column != 0 || static_cast<uint32_t>(row) >= tree_.ChildCount(p)) return {};
    return createIndex(row, 0, IdOf(tree_.Child(p, static_cast<uint32_t>(row))));
}

QModelIndex ResourceTreeModel::parent(const QModelIndex& child) const {
    const uint32_t node = NodeOf(child);
    if (node == ResourceTree::kNoNode) return {};
    return IndexOf(tree_.nodes[node].parent);
}

int ResourceTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.column() > 0) return 0;
    return static_cast<int>(tree_.ChildCount(NodeOf(parent)));
}

int ResourceTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ResourceTreeModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Label(NodeOf(index));
}

void HexDumpModel::SetBytes(std::shared_ptr<const std::vector<uint8_t>> bytes) {
    beginResetModel();
    bytes_ = std::move(bytes);
    endResetModel();
}

int HexDumpModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !bytes_) return 0;
    // A view holds at most INT_MAX rows; larger data is shown as far as that goes.
    const size_t rows = (bytes_->size() + 15) / 16;
    return rows > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(rows);
}

QVariant HexDumpModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || !bytes_) return {};
    // Row 2 starts at byte 32. With 33 bytes, the subspan below is min(16, 33 - 32) = 1 byte long.
    const size_t start = static_cast<size_t>(index.row()) * 16;
    if (start >= bytes_->size()) return {};
    std::string line;
    // The line's offset is passed as a 32-bit value.
    AppendHexDumpLine(line, static_cast<uint32_t>(start),
                      std::span(*bytes_).subspan(start, std::min<size_t>(16, bytes_->size() - start)));
    return QString::fromStdString(line);
}

}  // namespace vantle
