#pragma once
// Code page 936 (GBK) <-> UTF-8.
//
// Bytes taken from an inspected file (names, paths) are GBK and enter our UTF-8 texts through
// GbkToUtf8, after any byte limit has been applied to the raw bytes. The conversion never fails
// and never loses a byte: a byte that is not part of a valid GBK character becomes the private
// use character U+F700 + byte, which Utf8ToGbk turns back into that byte. So converting a text
// back gives exactly the bytes the file held.

#include <string>
#include <string_view>

namespace vantle {

std::string GbkToUtf8(std::string_view gbk);

// UTF-8 -> GBK. Characters GBK cannot hold become '?'. Invalid UTF-8 bytes are copied as they are.
std::string Utf8ToGbk(std::string_view utf8);

// Number of characters (code points) in a UTF-8 text.
size_t Utf8Length(std::string_view utf8);

}  // namespace vantle
