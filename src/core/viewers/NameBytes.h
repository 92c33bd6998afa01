#pragma once
// Names that the lists read from the file (imported and exported functions, forwarders): the
// bytes up to their zero, and their text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/viewers/FileSnapshot.h"

namespace vantle {

// The bytes from `start` up to the first zero byte, at most `limit` bytes; a name that the end of
// the file (or what `names` holds) cuts ends there. The bytes are had as one run where they lie
// in one, else they are copied into `copy`, which has room for `limit` bytes.
std::string_view ZeroEndedBytes(const FileSnapshot& names, uint64_t start, size_t limit, char* copy);

// True when the name is printable ASCII throughout and needs no decoding.
bool IsPlainName(std::string_view name);

// The text of name bytes of code page 936 (as they are when plain).
void AppendNameText(std::string& out, std::string_view name);

}  // namespace vantle
