#pragma once
// The unwind information of one function of the exception directory, as the lines the viewer
// shows below its list and `vantle-cli exceptions --function N` prints.
//
// x64: the UNWIND_INFO record (version, flags by name, prolog size, code count, frame register
// and offset), its unwind codes by name with their operands, and the handler's address or the
// chained function, whose own unwind information follows (a chain is followed at most
// kMaxChainLinks links; a link back to a record already shown is reported as a loop).
// ARM64 and ARM: the packed fields decoded, or the .xdata record's header, epilog scopes,
// unwind codes (by name on ARM64) and handler. Other machines: the entry's words.
//
// Every read is bounded by the section (or header area) the record starts in and by the file;
// what lies beyond is reported on a line of its own starting "(*", never read.

#include <cstddef>
#include <string>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageFile.h"
#include "core/exceptions/RuntimeFunctionRows.h"

namespace vantle {

inline constexpr unsigned kMaxChainLinks = 32;

// Lines ended by "\r\n" for row `row` of `rows` (listed from `file` of machine `machine`).
std::string UnwindInfoText(const ImageFile& file, const AddressTranslator& translator, uint16_t machine,
                           const RuntimeFunctionRows& rows, size_t row);

// The x64 part alone: the record at `unwindRva` and its chain.
std::string X64UnwindText(const ImageFile& file, const AddressTranslator& translator, uint32_t unwindRva);
// The ARM64 (`arm64`) or ARM part alone for an entry's unwind word.
std::string ArmUnwindText(const ImageFile& file, const AddressTranslator& translator, uint32_t unwindWord, bool arm64);

}  // namespace vantle
