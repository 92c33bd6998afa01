#pragma once
// The names analysts know resource types and languages by.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantle {

// Standard resource type ids.
inline constexpr uint32_t kRtCursor = 1;
inline constexpr uint32_t kRtBitmap = 2;
inline constexpr uint32_t kRtIcon = 3;
inline constexpr uint32_t kRtString = 6;
inline constexpr uint32_t kRtGroupCursor = 12;
inline constexpr uint32_t kRtGroupIcon = 14;
inline constexpr uint32_t kRtVersion = 16;
inline constexpr uint32_t kRtHtml = 23;
inline constexpr uint32_t kRtManifest = 24;

// The most of a resource's data the views read for the version information (its length is a
// 16-bit field) and for a manifest (a short XML text; a hostile Size is not read whole).
inline constexpr size_t kVersionInfoLimit = 0x10000;
inline constexpr size_t kManifestLimit = 0x100000;

// "RT_ICON" for a standard type id, nullptr for any other.
const char* StandardTypeName(uint32_t id);
// "RT_ICON 图标" for a standard type, "#N" for any other number.
std::string TypeLabel(uint32_t id);
// "0804 中文(简体)" for a language the program knows, "XXXX" (four hex digits) for any other.
std::string LanguageLabel(uint32_t lcid);

}  // namespace vantle
