/*
 * Parses a version-information resource from a byte span and renders it as text. Parser reads
 * blocks with little-endian reads that yield 0 past the data, clips each child to its parent, and
 * adds up to 64 problem texts to the VersionInfo being built. ParseVersionInfo reads the root,
 * then the fixed information when its signature matches, then walks StringFileInfo tables and
 * VarFileInfo translations through nested Children visits. VersionInfoText formats the result,
 * naming flag, OS, type and subtype values from the lookup tables.
 */
#include "core/resources/VersionInfo.h"

#include <algorithm>

#include "core/image/TextFormat.h"
#include "core/resources/TextDecode.h"

namespace vantle {

namespace {

// The first 32-bit word of the value must equal this before any fixed field is read.
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
// Thirteen 32-bit words: the last one read, dateLs at v + 48, ends exactly at 52.
constexpr size_t kFixedSize = 52;

// Offsets of one parsed block: [start, end) is the block, the value begins at valueStart and the
// children at childrenStart, and Read keeps both of these at or below end.
struct Block {
    size_t start = 0;
    size_t end = 0;          // clipped to the parent
    uint16_t valueLength = 0;
    uint16_t type = 0;
    std::string key;
    size_t valueStart = 0;
    size_t childrenStart = 0;
};

class Parser {
public:
    explicit Parser(std::span<const uint8_t> data, std::vector<std::string>& problems)
        : data_(data), problems_(problems) {}

    // Reads past the data return 0, so a truncated block reads as zeros. U32 is built from two U16
    // reads, so a word straddling the end keeps only its low half.
    uint16_t U16(size_t at) const {
        return at + 2 <= data_.size() ? static_cast<uint16_t>(data_[at] | data_[at + 1] << 8) : 0;
    }
    uint32_t U32(size_t at) const { return uint32_t{U16(at)} | uint32_t{U16(at + 2)} << 16; }

    // Rounds up to a multiple of four, e.g. 13 gives 16 and 16 stays 16.
    static size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

    // The UTF-16 text at `at` up to its zero or `limit`; `end` receives the offset after its zero.
    std::string Text(size_t at, size_t limit, size_t& end, bool& terminated) const {
        size_t p = at;
        terminated = false;
        while (p + 2 <= limit) {
            if (U16(p) == 0) {
                terminated = true;
                break;
            }
            p += 2;
        }
        std::string text = Utf16ToUtf8(data_.subspan(at, p - at));
        // When no zero unit is found before limit, end is limit itself, so a value after an
        // unterminated key starts at the block's end.
        end = terminated ? p + 2 : limit;
        return text;
    }

    // The block at `at` inside [at, limit); nullopt when not even its header fits.
    std::optional<Block> Read(size_t at, size_t limit) {
        // The six header bytes are the length, value length and type words.
        if (at + 6 > limit) {
            Problem("(*块头超出数据)");
            return std::nullopt;
        }
        Block b;
        b.start = at;
        const uint16_t length = U16(at);
        // A length below the header size could not move the walk forward, so nullopt is returned,
        // which ends the parent's Children loop.
        if (length < 6) {
            Problem(Format("(*块长度异常: %u)", length));
            return std::nullopt;
        }
        b.end = at + length;
        // An overlong block is cut to its parent rather than dropped, so its readable part is
        // still parsed.
        if (b.end > limit) {
            Problem("(*子块超出父块)");
            b.end = limit;
        }
        b.valueLength = U16(at + 2);
        b.type = U16(at + 4);
        size_t keyEnd = 0;
        bool terminated = false;
        // OneLine escapes control characters, so keys stay on one line both in problem texts and
        // in the output.
        b.key = OneLine(Text(at + 6, b.end, keyEnd, terminated));
        if (!terminated) Problem("(*键名未结束: " + b.key + ")");
        b.valueStart = std::min(Align4(keyEnd), b.end);
        // Type 1 marks text, whose value length counts UTF-16 units, so the byte count is twice
        // it; other types count bytes. E.g. valueStart 0x28 with a text length of 5 gives
        // childrenStart = Align4(0x28 + 10) = 0x34.
        const size_t valueBytes = b.type == 1 ? size_t{b.valueLength} * 2 : b.valueLength;
        b.childrenStart = std::min(Align4(b.valueStart + valueBytes), b.end);
        return b;
    }

    // The children of `parent`, in order.
    template <typename Visit>
    void Children(const Block& parent, Visit visit) {
        // Each child starts at the aligned end of the previous one. Read guarantees end > at, so
        // at strictly grows and the loop ends.
        for (size_t at = parent.childrenStart; at < parent.end;) {
            auto child = Read(at, parent.end);
            if (!child) return;
            visit(*child);
            at = Align4(child->end);
        }
    }

    // A string's value: UTF-16 up to its zero or the end of its block.
    std::string StringValue(const Block& b) {
        // Reads to the zero unit or the block end, whatever valueLength says. An odd byte count
        // with no zero means the last byte is ignored by the UTF-16 decode.
        size_t end = 0;
        bool terminated = false;
        std::string value = Text(b.valueStart, b.end, end, terminated);
        if ((b.end - b.valueStart) % 2 != 0 && !terminated) Problem("(*UTF-16 字节数为奇数: " + b.key + ")");
        return OneLine(value);
    }

    void Problem(std::string text) {
        // Caps the list at 64 entries, so malformed data cannot grow it without bound.
        if (problems_.size() < 64) problems_.push_back(std::move(text));
    }

    std::span<const uint8_t> data_;
    std::vector<std::string>& problems_;
};

// Splits each 32-bit half into two 16-bit parts, e.g. ms 0x00010002 and ls 0x00030004 give
// 1.2.3.4.
std::string Version(uint32_t ms, uint32_t ls) {
    return Format("%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

struct Named {
    uint32_t value;
    const char* name;
};

constexpr Named kFlags[] = {{0x01, "VS_FF_DEBUG"},        {0x02, "VS_FF_PRERELEASE"},
                            {0x04, "VS_FF_PATCHED"},      {0x08, "VS_FF_PRIVATEBUILD"},
                            {0x10, "VS_FF_INFOINFERRED"}, {0x20, "VS_FF_SPECIALBUILD"}};
constexpr Named kOs[] = {{0x00000000, "VOS_UNKNOWN"},      {0x00000004, "VOS__WINDOWS32"},
                         {0x00010001, "VOS_DOS_WINDOWS16"}, {0x00010004, "VOS_DOS_WINDOWS32"},
                         {0x00040000, "VOS_NT"},            {0x00040004, "VOS_NT_WINDOWS32"}};
constexpr Named kTypes[] = {{0, "VFT_UNKNOWN"}, {1, "VFT_APP"},  {2, "VFT_DLL"},       {3, "VFT_DRV"},
                            {4, "VFT_FONT"},    {5, "VFT_VXD"},  {7, "VFT_STATIC_LIB"}};
constexpr Named kDriverTypes[] = {{1, "VFT2_DRV_PRINTER"},  {2, "VFT2_DRV_KEYBOARD"},   {3, "VFT2_DRV_LANGUAGE"},
                                  {4, "VFT2_DRV_DISPLAY"},  {5, "VFT2_DRV_MOUSE"},      {6, "VFT2_DRV_NETWORK"},
                                  {7, "VFT2_DRV_SYSTEM"},   {8, "VFT2_DRV_INSTALLABLE"}, {9, "VFT2_DRV_SOUND"},
                                  {10, "VFT2_DRV_COMM"},    {12, "VFT2_DRV_VERSIONED_PRINTER"}};
constexpr Named kFontTypes[] = {{1, "VFT2_FONT_RASTER"}, {2, "VFT2_FONT_VECTOR"}, {3, "VFT2_FONT_TRUETYPE"}};

// Prints the hex value, followed by its name when the table has an exact match.
template <size_t N>
std::string ValueWithName(uint32_t value, const Named (&names)[N]) {
    std::string out = Format("%08X", value);
    for (const Named& n : names)
        if (n.value == value) return out + " " + n.name;
    return out;
}

}  // namespace

VersionInfo ParseVersionInfo(std::span<const uint8_t> data) {
    VersionInfo info;
    Parser p(data, info.problems);
    // A root whose header does not fit leaves info empty apart from that one problem.
    auto root = p.Read(0, data.size());
    if (!root) return info;
    if (root->key != "VS_VERSION_INFO") p.Problem("(*根块键名不是 VS_VERSION_INFO: " + root->key + ")");
    // The fixed fields are read only when valueLength and the clipped block both hold 52 bytes and
    // the signature matches. The fields then start at v + 8, which skips the word at v + 4.
    if (root->valueLength >= kFixedSize && root->valueStart + kFixedSize <= root->end &&
        p.U32(root->valueStart) == kFixedSignature) {
        const size_t v = root->valueStart;
        FixedFileInfo f;
        f.fileVersionMs = p.U32(v + 8);
        f.fileVersionLs = p.U32(v + 12);
        f.productVersionMs = p.U32(v + 16);
        f.productVersionLs = p.U32(v + 20);
        f.flagsMask = p.U32(v + 24);
        f.flags = p.U32(v + 28);
        f.os = p.U32(v + 32);
        f.type = p.U32(v + 36);
        f.subtype = p.U32(v + 40);
        f.dateMs = p.U32(v + 44);
        f.dateLs = p.U32(v + 48);
        info.fixed = f;
    } else {
        p.Problem("(*无固定文件信息)");
    }
    // Only StringFileInfo and VarFileInfo are descended. Each level is one more Children visit, so
    // tables are grandchildren of the root and their strings great-grandchildren.
    p.Children(*root, [&](const Block& child) {
        if (child.key == "StringFileInfo") {
            info.hasStringFileInfo = true;
            p.Children(child, [&](const Block& table) {
                VersionStringTable t;
                t.key = table.key;
                // Each string block adds one key and value pair in file order, and repeated keys
                // are kept.
                p.Children(table, [&](const Block& s) { t.strings.emplace_back(s.key, p.StringValue(s)); });
                info.tables.push_back(std::move(t));
            });
        } else if (child.key == "VarFileInfo") {
            p.Children(child, [&](const Block& var) {
                if (var.key != "Translation") return;
                // Words are taken up to valueLength bytes or the block end, whichever comes first;
                // a trailing partial word is skipped.
                const size_t end = std::min(var.valueStart + var.valueLength, var.end);
                for (size_t at = var.valueStart; at + 4 <= end; at += 4) info.translations.push_back(p.U32(at));
            });
        } else {
            p.Problem("(*未知子块: " + child.key + ")");
        }
    });
    // Checked after the whole walk, so the problem appears only when no child had that key.
    if (!info.hasStringFileInfo) p.Problem("(*无 StringFileInfo)");
    return info;
}

std::string VersionInfoText(const VersionInfo& info) {
    std::string out;
    if (info.fixed) {
        const FixedFileInfo& f = *info.fixed;
        AppendFormat(out, "文件版本: %s\r\n", Version(f.fileVersionMs, f.fileVersionLs).c_str());
        AppendFormat(out, "产品版本: %s\r\n", Version(f.productVersionMs, f.productVersionLs).c_str());
        // Only flags that flagsMask marks as valid are shown; e.g. flags 0x03 with mask 0x01
        // prints 00000001 VS_FF_DEBUG.
        AppendFormat(out, "文件标志: %08X", f.flags & f.flagsMask);
        for (const Named& n : kFlags)
            if (f.flags & f.flagsMask & n.value) AppendFormat(out, " %s", n.name);
        AppendFormat(out, "\r\n操作系统: %s\r\n", ValueWithName(f.os, kOs).c_str());
        AppendFormat(out, "文件类型: %s\r\n", ValueWithName(f.type, kTypes).c_str());
        // The subtype is named only for types 3 and 4, which kTypes lists as VFT_DRV and VFT_FONT;
        // any other subtype is printed in hex only.
        if (f.type == 3) AppendFormat(out, "文件子类型: %s\r\n", ValueWithName(f.subtype, kDriverTypes).c_str());
        else if (f.type == 4) AppendFormat(out, "文件子类型: %s\r\n", ValueWithName(f.subtype, kFontTypes).c_str());
        else AppendFormat(out, "文件子类型: %08X\r\n", f.subtype);
        // The high date word is printed first, then the low word, as one 16-digit hex value.
        AppendFormat(out, "文件日期: %08X%08X\r\n", f.dateMs, f.dateLs);
    }
    for (const VersionStringTable& t : info.tables) {
        out += "StringFileInfo: " + t.key + "\r\n";
        for (const auto& [key, value] : t.strings) out += key + ": " + value + "\r\n";
    }
    for (uint32_t t : info.translations)
        AppendFormat(out, "VarFileInfo\\Translation: %04X %04X\r\n", t & 0xFFFF, t >> 16);
    // Problems come last, in the order the parse found them.
    for (const std::string& problem : info.problems) out += problem + "\r\n";
    return out;
}

}  // namespace vantle
