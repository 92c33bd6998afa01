// The JSON form of the resource viewer (resources), the version information (version-info) and
// the manifest (manifest): the tree the viewer walks, the version information it parses and the
// manifest text it decodes.

#include <string>

#include "core/json/JsonViews.h"
#include "core/resources/ResourceNames.h"
#include "core/resources/ResourceTree.h"
#include "core/resources/TextDecode.h"
#include "core/resources/VersionInfo.h"
#include "core/image/TextFormat.h"

namespace vantle {

namespace {

// What a node's flags say, as anomalies at `where`.
void NodeAnomalies(const ResourceNode& n, const std::string& where, JsonAnomalies& anomalies) {
    if (n.Has(ResourceNode::kLoop)) anomalies.Add(where, "resource_loop");
    if (n.Has(ResourceNode::kRepeated)) anomalies.Add(where, "resource_repeated");
    if (n.Has(ResourceNode::kTooDeep)) anomalies.Add(where, "resource_too_deep");
    if (n.Has(ResourceNode::kDirectoryOutside)) anomalies.Add(where, "directory_not_in_file");
    if (n.Has(ResourceNode::kCountClipped)) anomalies.Add(where, "table_truncated");
}

void WriteNode(JsonWriter& w, const ResourceTree& tree, const ImageFile& file, uint32_t node, uint32_t row,
               const std::string& where, JsonAnomalies& anomalies) {
    const ResourceNode& n = tree.nodes[node];
    w.StartObject();
    w.Member("index", row);
    if (n.Has(ResourceNode::kNamed)) {
        w.NullMember("id");
        if (n.id == kOutOfImage) {
            w.NullMember("name");
            anomalies.Add(where + ".name", "rva_untranslatable");
        } else {
            w.Member("name", std::string_view(NodeName(tree, file, node)));
        }
    } else {
        w.Member("id", n.id);
        w.NullMember("name");
    }
    w.Member("label", std::string_view(NodeLabel(tree, file, node)));
    NodeAnomalies(n, where, anomalies);
    if (n.IsLeaf()) {
        // IMAGE_RESOURCE_DATA_ENTRY, and where its data lies.
        if (n.offset == kOutOfImage) {
            w.NullMember("entry_file_offset");
            anomalies.Add(where, "directory_not_in_file");
        } else {
            w.Member("entry_file_offset", n.offset);
            w.Member("OffsetToData", n.dataRva);
            w.Member("Size", n.dataSize);
            w.Member("CodePage", n.codePage);
            if (n.dataOffset == kOutOfImage) {
                w.NullMember("file_offset");
                anomalies.Add(where + ".OffsetToData", "rva_untranslatable");
            } else {
                w.Member("file_offset", n.dataOffset);
                if (AvailableDataSize(n, file) < n.dataSize) anomalies.Add(where + ".Size", "table_truncated");
            }
        }
    } else {
        w.Key("rows");
        w.StartArray();
        for (uint32_t c = 0; c < n.childCount; ++c)
            WriteNode(w, tree, file, n.firstChild + c, c, where + JsonWhere(".rows", c), anomalies);
        w.EndArray();
    }
    w.EndObject();
}

std::string VersionText(uint32_t ms, uint32_t ls) {
    return Format("%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

}  // namespace

void WriteResourcesJson(JsonWriter& w, const JsonViewContext& context) {
    const ResourceTree tree = ReadResourceTree(context.file, context.sections);
    JsonAnomalies anomalies;
    if (tree.state == ResourceTree::State::Outside) anomalies.Add("rows", "directory_not_in_file");
    if (tree.rootFlags & ResourceNode::kCountClipped) anomalies.Add("rows", "table_truncated");
    if (tree.nodesClipped) anomalies.Add("rows", "rows_not_listed");
    w.StartObject();
    w.Member("present", tree.state != ResourceTree::State::NoDirectory);
    w.Member("count", static_cast<uint64_t>(tree.leafCount));
    if (tree.state == ResourceTree::State::Read) w.Member("file_offset", tree.rootOffset);
    w.Key("rows");
    w.StartArray();
    for (uint32_t t = 0; t < tree.topCount; ++t)
        WriteNode(w, tree, context.file, tree.topFirst + t, t, JsonWhere("rows", t), anomalies);
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

void WriteVersionInfoJson(JsonWriter& w, const JsonViewContext& context) {
    const ResourceTree tree = ReadResourceTree(context.file, context.sections);
    JsonAnomalies anomalies;
    w.StartObject();
    w.Key("rows");
    w.StartArray();
    size_t row = 0;
    for (uint32_t leaf = tree.FirstLeafOfType(kRtVersion); leaf != ResourceTree::kNoNode;
         leaf = tree.FirstLeafOfType(kRtVersion, leaf), ++row) {
        // Version information is at most 64 KiB: its length is a 16-bit field.
        const VersionInfo info = ParseVersionInfo(ReadLeafData(tree.nodes[leaf], context.file, 0x10000));
        const uint32_t name = tree.AncestorAt(leaf, 1);
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(row));
        if (name == ResourceTree::kNoNode) w.NullMember("name");
        else w.Member("name", std::string_view(NodeLabel(tree, context.file, name)));
        w.Member("language", std::string_view(NodeLabel(tree, context.file, leaf)));
        w.Key("fixed");
        if (!info.fixed) {
            w.Null();
        } else {
            // VS_FIXEDFILEINFO, and the two versions as the viewer writes them.
            const FixedFileInfo& f = *info.fixed;
            w.StartObject();
            w.Member("dwFileVersionMS", f.fileVersionMs);
            w.Member("dwFileVersionLS", f.fileVersionLs);
            w.Member("dwProductVersionMS", f.productVersionMs);
            w.Member("dwProductVersionLS", f.productVersionLs);
            w.Member("dwFileFlagsMask", f.flagsMask);
            w.Member("dwFileFlags", f.flags);
            w.Member("dwFileOS", f.os);
            w.Member("dwFileType", f.type);
            w.Member("dwFileSubtype", f.subtype);
            w.Member("dwFileDateMS", f.dateMs);
            w.Member("dwFileDateLS", f.dateLs);
            w.Member("file_version", std::string_view(VersionText(f.fileVersionMs, f.fileVersionLs)));
            w.Member("product_version", std::string_view(VersionText(f.productVersionMs, f.productVersionLs)));
            w.EndObject();
        }
        w.Key("string_tables");
        w.StartArray();
        for (const VersionStringTable& table : info.tables) {
            w.StartObject();
            w.Member("key", std::string_view(table.key));
            w.Key("rows");
            w.StartArray();
            for (const auto& [key, value] : table.strings) {
                w.StartObject();
                w.Member("key", std::string_view(key));
                w.Member("value", std::string_view(value));
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        w.Key("translations");
        w.StartArray();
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
        if (!info.problems.empty()) anomalies.Add(JsonWhere("rows", row) + ".problems", "version_info_abnormal");
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

void WriteManifestJson(JsonWriter& w, const JsonViewContext& context) {
    const ResourceTree tree = ReadResourceTree(context.file, context.sections);
    const uint32_t leaf = tree.FirstLeafOfType(kRtManifest);
    w.StartObject();
    w.Member("present", leaf != ResourceTree::kNoNode);
    if (leaf != ResourceTree::kNoNode) {
        const DecodedText text = DecodeDocument(ReadLeafData(tree.nodes[leaf], context.file));
        w.Member("encoding", EncodingName(text.encoding));
        w.Member("text", std::string_view(text.text));
    }
    JsonAnomalies().Write(w);
    w.EndObject();
}

}  // namespace vantle
