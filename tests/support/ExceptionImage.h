#pragma once
// Images with an exception directory for the tests of the exception directory viewer.
//
// Three sections: .text at RVA 0x1000, the unwind records (.xdata) at RVA 0x2000 and the function
// table (.pdata) at RVA 0x3000, or after .xdata when that is larger than a page (the last sized
// to the table). The unwind records are the bytes
// given, placed at the start of .xdata, whose raw size is their length rounded up to 0x200.

#include <cstdint>
#include <string>
#include <vector>

#include "support/PeBuilder.h"

namespace vantle::test {

inline constexpr uint32_t kTextRva = 0x1000;
inline constexpr uint32_t kXdataRva = 0x2000;
inline constexpr uint32_t kPdataRva = 0x3000;

// An entry of the function table as the words it holds (three for x64, two for ARM).
using FunctionWords = std::vector<uint32_t>;

// An image of `machine` (0x8664 gives PE32+, others PE32 unless `is64`); the exception directory
// names `directorySize` bytes at .pdata, by default all the entries.
PeBuilder ExceptionImage(uint16_t machine, const std::vector<FunctionWords>& entries, const std::string& xdata,
                         uint32_t directorySize = ~0u);

// An x64 image whose function table lists `count` functions of 16 bytes in .text, each with its
// own unwind record of two codes (the benchmarks' image: 200,000 functions).
PeBuilder ManyFunctionsImage(uint32_t count);

// Little-endian bytes of 32-bit words, for unwind records.
std::string Words(std::initializer_list<uint32_t> words);

}  // namespace vantle::test
