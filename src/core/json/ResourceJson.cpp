// The JSON forms of the resource views: the tree, the version information and the manifest,
// read as `vantle-cli resources`, `version-info` and `manifest` read them.

#include "core/image/TextFormat.h"
#include "core/json/JsonViews.h"
#include "core/resources/ResourceNames.h"
#include "core/resources/ResourceTree.h"
#include "core/resources/TextDecode.h"
#include "core/resources/VersionInfo.h"

namespace vantle {

namespace {

// Version information is at most 64 KiB: its length is a 16-bit field.

// What a node's flags say that kept the walk short, as anomaly codes.
void AddNodeAnomalies(JsonAnomalies& anomalies, const std::string& where, uint16_t flags) {
    // Each flag bit has its own code, so a node cut short for several reasons gets several
    // anomalies at the same path.
    if (flags & ResourceNode::kLoop) anomalies.Add(where, "resource_loop");
    if (flags & ResourceNode::kRepeated) anomalies.Add(where, "resource_repeated");
    if (flags & ResourceNode::kTooDeep) anomalies.Add(where, "resource_too_deep");
    if (flags & ResourceNode::kDirectoryOutside) anomalies.Add(where, "resource_directory_outside");
    if (flags & ResourceNode::kCountClipped) anomalies.Add(where, "count_exceeds_file");
}

// The members every node has: its level, its id or name, and the label the tree shows.
void WriteNodeName(JsonWriter& w, const ResourceTree& tree, const ImageFile& file, uint32_t node) {
    // Both `id` and `name` are always written, one of them null, so every node has the same
    // members.
    const ResourceNode& n = tree.nodes[node];
    w.Member("level", n.level);
    if (n.Has(ResourceNode::kNamed)) {
        w.NullMember("id");
        w.Member("name", NodeName(tree, file, node));
    } else {
        w.Member("id", n.id);
        w.NullMember("name");
    }
    w.Member("label", NodeLabel(tree, file, node));
}

// A leaf's data entry, and whether the file holds its data.
void WriteLeafEntry(JsonWriter& w, const ResourceNode& leaf, const ImageFile& file, JsonAnomalies& anomalies,
                    const std::string& where) {
    // When the data entry itself lies outside the file, only its null offset is written and the
    // function returns: OffsetToData, Size and CodePage are not known.
    if (leaf.offset == kOutOfImage) {
        anomalies.Add(where, "data_entry_outside");
        w.NullMember("entry_file_offset");
        return;
    }
    w.Member("entry_file_offset", leaf.offset);
    w.Member("OffsetToData", leaf.dataRva);
    w.Member("Size", leaf.dataSize);
    w.Member("CodePage", leaf.codePage);
    // Here the entry was read, but its data RVA has no file offset.
    if (leaf.dataOffset == kOutOfImage) {
        w.NullMember("file_offset");
        anomalies.Add(where, "rva_untranslatable");
    } else {
        w.Member("file_offset", leaf.dataOffset);
        // The file holds fewer bytes from the data offset than Size claims.
        if (AvailableDataSize(leaf, file) < leaf.dataSize) anomalies.Add(where, "data_exceeds_file");
    }
}

// The resource a view shows: its type, name and language as the tree shows them.
void WriteResourceOf(JsonWriter& w, const ResourceTree& tree, const ImageFile& file, uint32_t leaf) {
    w.Key("resource");
    w.StartObject();
    // The ancestor at level 1 gives the name; when there is none, the name is null.
    const uint32_t name = tree.AncestorAt(leaf, 1);
    if (name == ResourceTree::kNoNode) w.NullMember("name");
    else w.Member("name", NodeLabel(tree, file, name));
    const ResourceNode& n = tree.nodes[leaf];
    // On the leaf, the id is the language; a named leaf has a null language but still has its
    // label.
    if (n.Has(ResourceNode::kNamed)) w.NullMember("language");
    else w.Member("language", n.id);
    w.Member("language_label", NodeLabel(tree, file, leaf));
    if (n.dataOffset == kOutOfImage) w.NullMember("file_offset");
    else w.Member("file_offset", n.dataOffset);
    w.EndObject();
}

std::string VersionText(uint32_t ms, uint32_t ls) {
    return Format("%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

void WriteVersionInfo(JsonWriter& w, const VersionInfo& info) {
    w.Key("fixed");
    // With no fixed block, `fixed` is null, but the arrays below are still written.
    if (!info.fixed) {
        w.Null();
    } else {
        const FixedFileInfo& f = *info.fixed;
        w.StartObject();
        w.Member("dwFileVersionMS", f.fileVersionMs);
        w.Member("dwFileVersionLS", f.fileVersionLs);
        w.Member("file_version", VersionText(f.fileVersionMs, f.fileVersionLs));
        w.Member("dwProductVersionMS", f.productVersionMs);
        w.Member("dwProductVersionLS", f.productVersionLs);
        w.Member("product_version", VersionText(f.productVersionMs, f.productVersionLs));
        w.Member("dwFileFlagsMask", f.flagsMask);
        w.Member("dwFileFlags", f.flags);
        w.Member("dwFileOS", f.os);
        w.Member("dwFileType", f.type);
        w.Member("dwFileSubtype", f.subtype);
        w.Member("dwFileDateMS", f.dateMs);
        w.Member("dwFileDateLS", f.dateLs);
        w.EndObject();
    }
    w.Key("string_tables");
    w.StartArray();
    for (const VersionStringTable& table : info.tables) {
        w.StartObject();
        w.Member("key", table.key);
        w.Key("strings");
        w.StartArray();
        for (const auto& [key, value] : table.strings) {
            w.StartObject();
            w.Member("key", key);
            w.Member("value", value);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.Key("translations");
    w.StartArray();
    // The low 16 bits are the language and the high 16 bits are the code page. For example,
    // 0x04B00409 gives language 1033 and code page 1200.
    for (uint32_t t : info.translations) {
        w.StartObject();
        w.Member("language", static_cast<uint16_t>(t & 0xFFFF));
        w.Member("code_page", static_cast<uint16_t>(t >> 16));
        w.EndObject();
    }
    w.EndArray();
    w.Key("problems");
    w.StartArray();
    for (const std::string& problem : info.problems) w.String(problem);
    w.EndArray();
}

}  // namespace

// Writes the directory members and location, then the walked tree as nested `types` and
// `children`, then the anomalies.
void WriteResourcesJson(JsonWriter& w, const JsonViewContext& context) {
    const ResourceTree tree = ReadResourceTree(context.file, context.sections);
    JsonAnomalies anomalies;
    w.StartObject();
    LoaderDirectoryMembers(w, tree.directory, anomalies);
    w.Member("directory_rva", tree.directoryRva);
    w.Member("directory_size", tree.directorySize);
    // The root's file offset is known only when the tree was read; in every other state it is
    // null.
    if (tree.state == ResourceTree::State::Read) w.Member("directory_file_offset", tree.rootOffset);
    else w.NullMember("directory_file_offset");
    if (tree.state == ResourceTree::State::Outside) anomalies.Add("directory_rva", "rva_untranslatable");
    if (tree.rootFlags & ResourceNode::kCountClipped) anomalies.Add("types", "count_exceeds_file");
    if (tree.nodesClipped) anomalies.Add("types", "rows_not_listed");
    w.Member("leaf_count", static_cast<uint64_t>(tree.leafCount));
    // Three levels at most: the depth of the recursion is bounded by the walk's.
    auto visit = [&](auto& self, uint32_t node, const std::string& where) -> void {
        const ResourceNode& n = tree.nodes[node];
        w.StartObject();
        WriteNodeName(w, tree, context.file, node);
        AddNodeAnomalies(anomalies, where, n.flags);
        if (n.IsLeaf()) {
            WriteLeafEntry(w, n, context.file, anomalies, where);
        } else {
            w.Key("children");
            w.StartArray();
            // A node's children are contiguous in `nodes`, from firstChild, and the top-level
            // types are laid out the same way from topFirst.
            for (uint32_t c = 0; c < n.childCount; ++c)
                self(self, n.firstChild + c, Format("%s.children[%u]", where.c_str(), c));
            w.EndArray();
        }
        w.EndObject();
    };
    w.Key("types");
    w.StartArray();
    for (uint32_t t = 0; t < tree.topCount; ++t) visit(visit, tree.topFirst + t, Format("types[%u]", t));
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

void WriteVersionInfoJson(JsonWriter& w, const JsonViewContext& context) {
    // The tree is read for the version type only, and each leaf's data read is capped by
    // kVersionInfoLimit.
    const ResourceTree tree = ReadResourceTree(context.file, context.sections, kRtVersion);
    JsonAnomalies anomalies;
    w.StartObject();
    LoaderDirectoryMembers(w, tree.directory, anomalies);
    w.Key("rows");
    w.StartArray();
    uint32_t index = 0;
    for (uint32_t leaf = tree.FirstLeafOfType(kRtVersion); leaf != ResourceTree::kNoNode;
         leaf = tree.FirstLeafOfType(kRtVersion, leaf), ++index) {
        const VersionInfo info = ParseVersionInfo(ReadLeafData(tree.nodes[leaf], context.file, kVersionInfoLimit));
        w.StartObject();
        w.Member("index", index);
        WriteResourceOf(w, tree, context.file, leaf);
        WriteVersionInfo(w, info);
        w.EndObject();
        // Added after the row is written, at `rows[index]`, when the parse reported any problem.
        if (!info.problems.empty()) anomalies.Add(Format("rows[%u]", index), "version_info_damaged");
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

void WriteManifestJson(JsonWriter& w, const JsonViewContext& context) {
    const ResourceTree tree = ReadResourceTree(context.file, context.sections, kRtManifest);
    // Only the first manifest leaf is shown.
    const uint32_t leaf = tree.FirstLeafOfType(kRtManifest);
    JsonAnomalies anomalies;
    w.StartObject();
    LoaderDirectoryMembers(w, tree.directory, anomalies);
    // With no manifest, the three members are still written, as null, so the document keeps its
    // shape.
    if (leaf == ResourceTree::kNoNode) {
        w.NullMember("resource");
        w.NullMember("encoding");
        w.NullMember("text");
    } else {
        const DecodedText decoded = DecodeDocument(ReadLeafData(tree.nodes[leaf], context.file, kManifestLimit));
        WriteResourceOf(w, tree, context.file, leaf);
        w.Member("encoding", EncodingName(decoded.encoding));
        w.Member("text", decoded.text);
    }
    anomalies.Write(w);
    w.EndObject();
}

}  // namespace vantle
