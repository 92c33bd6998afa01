#pragma once
// The DOS header, file header, optional header and data directory editors: each one reading of
// the open file turned into the editor's caption and fields. A null file (none open), or a file
// that is not a PE image, gives every field empty.

#include <string>

#include "core/editors/EditorPage.h"
#include "core/image/ImageFile.h"

namespace vantle {

inline constexpr const char kDosHeaderCaption[] = "[ IMAGE_DOS_HEADER (DOS文件头) ]";
inline constexpr const char kFileHeaderCaption[] = "[ IMAGE_FILE_HEADER (映像文件头) ]";
inline constexpr const char kOptionalHeaderCaption[] = "[ IMAGE_OPTIONAL_HEADER (可选映像头) ]";
inline constexpr const char kOptionalHeader32Caption[] = "[ IMAGE_OPTIONAL_HEADER32 (可选映像头) ]";
inline constexpr const char kOptionalHeader64Caption[] = "[ IMAGE_OPTIONAL_HEADER64 (可选映像头) ]";
inline constexpr const char kDataDirectoryCaption[] = "[ IMAGE_DATA_DIRECTORY (数据目录表) ]";

// The text the optional header editor shows for BaseOfData in the 64-bit layout, which has none.
inline constexpr const char kNoSuchField[] = "无此项";

// Nineteen fields 1000 to 1018, one per member of IMAGE_DOS_HEADER.
EditorPage DosHeaderEditor(const ImageFile* file);

// Seven fields 1000 to 1006, one per member of IMAGE_FILE_HEADER.
EditorPage FileHeaderEditor(const ImageFile* file);

// Thirty fields 1000 to 1029, Magic to NumberOfRvaAndSizes, in the layout the file header's
// Machine names. Without a PE image the caption is the generic one and the fields keep the
// 32-bit layout's labels and limits.
EditorPage OptionalHeaderEditor(const ImageFile* file);

// Thirty-two fields: the RVA of entry i as field 1000 + i (with the entry's label on its left),
// then its size as field 1030 + i.
EditorPage DataDirectoryEditor(const ImageFile* file);

// The command-line text of the data directory editor: the caption, then one line per entry, its
// label, RVA text and size text joined by one blank; every line ends with "\r\n".
std::string DataDirectoryEditorText(const EditorPage& page);

}  // namespace vantle
