/*
 * Builds the DOS header, file header, optional header and data directory editors from one reading
 * of the open file. Each editor lays out its fields from a row table, with ids counted from 1000
 * and a limit of two characters per byte. Only when the file is a PE image does it read the header
 * and fill each field's text; otherwise the texts stay empty. The optional header editor takes its
 * layout from the image's bitness. The data directory editor builds an RVA column and a size
 * column, which DataDirectoryEditorText pairs back up by id.
 */
#include "core/editors/HeaderEditors.h"

#include <string_view>

#include "core/image/ImageReader.h"
#include "core/image/OptionalHeader.h"
#include "core/report/DosReport.h"
#include "core/report/HeaderFields.h"
#include "core/report/NtHeadersReport.h"

namespace vantle {

namespace {

constexpr int kFirstFieldId = 1000;
constexpr int kFirstSizeFieldId = 1030;

bool IsPeImage(const ImageFile* file) { return file != nullptr && IsPeFile(*file); }

// The most characters a field of `width` bytes shows: two per byte.
int LimitOf(unsigned width) { return static_cast<int>(2 * width); }

// The `index`th field of a header's column: its id, labels and limit; no text yet.
EditorField LabelledField(size_t index, std::string_view leftLabel, std::string_view rightLabel, unsigned width) {
    EditorField field;
    // Ids follow row order, so row 3 becomes field 1003.
    field.id = kFirstFieldId + static_cast<int>(index);
    field.leftLabel = leftLabel;
    field.rightLabel = rightLabel;
    field.limit = LimitOf(width);
    return field;
}

template <typename Header>
void FillOptionalHeader(const Header& header, bool is64, EditorPage& page) {
    for (size_t i = 0; i < kOptionalHeaderFields.size(); ++i) {
        const FieldPlace& place = is64 ? kOptionalHeaderFields[i].place64 : kOptionalHeaderFields[i].place32;
        EditorField& field = page.fields[i];
        // A width of 0 marks a member the layout lacks and shows kNoSuchField. page.fields must
        // already hold one field per row, because they are indexed by row here.
        field.text = place.width == 0 ? kNoSuchField : FieldText(place.width, header.Field(place.offset, place.width));
    }
}

}  // namespace

EditorPage DosHeaderEditor(const ImageFile* file) {
    EditorPage page;
    page.caption = kDosHeaderCaption;
    page.loaded = IsPeImage(file);
    DosHeader header;
    if (page.loaded) header = ReadDosHeader(*file);
    for (size_t i = 0; i < kDosHeaderFields.size(); ++i) {
        const DosHeaderField& row = kDosHeaderFields[i];
        EditorField field = LabelledField(i, row.editorLabel, row.sizeLabel, row.width);
        if (page.loaded) field.text = FormatDosHeaderValue(header, row);
        page.fields.push_back(std::move(field));
    }
    return page;
}

EditorPage FileHeaderEditor(const ImageFile* file) {
    EditorPage page;
    page.caption = kFileHeaderCaption;
    page.loaded = IsPeImage(file);
    FileHeader header;
    if (page.loaded) header = ReadFileHeader(*file);
    for (size_t i = 0; i < kFileHeaderFields.size(); ++i) {
        const FileHeaderField& row = kFileHeaderFields[i];
        EditorField field = LabelledField(i, row.editorLabel, row.sizeLabel, row.width);
        // The rows' offsets count from e_lfanew; the record starts after the 4-byte signature.
        if (page.loaded) field.text = FieldText(row.width, header.Field(row.offset - 4u, row.width));
        page.fields.push_back(std::move(field));
    }
    return page;
}

EditorPage OptionalHeaderEditor(const ImageFile* file) {
    EditorPage page;
    page.loaded = IsPeImage(file);
    // Without a PE image is64 stays false, so the labels and limits come from the 32-bit layout.
    const bool is64 = page.loaded && GetImageBitness(*file) == 64;
    page.caption = !page.loaded ? kOptionalHeaderCaption : is64 ? kOptionalHeader64Caption : kOptionalHeader32Caption;
    for (size_t i = 0; i < kOptionalHeaderFields.size(); ++i) {
        const OptionalHeaderField& row = kOptionalHeaderFields[i];
        const FieldPlace& place = is64 ? row.place64 : row.place32;
        // A field the layout lacks keeps the width of its 32-bit form.
        EditorField field = LabelledField(i, row.editorLabel, is64 ? row.sizeLabel64 : row.sizeLabel32,
                                          place.width != 0 ? place.width : row.place32.width);
        // The size label keeps its own id because its text differs between the 32-bit and 64-bit
        // layouts.
        field.rightLabelId = row.sizeLabelId;
        // A member the chosen layout lacks gets a read-only field; every row still gets a field.
        field.readOnly = place.width == 0;
        page.fields.push_back(std::move(field));
    }
    if (page.loaded) {
        // FillOptionalHeader indexes page.fields by row, so it must run after the loop has pushed
        // every field.
        if (is64) FillOptionalHeader(ReadOptionalHeader64(*file), true, page);
        else FillOptionalHeader(ReadOptionalHeader32(*file), false, page);
    }
    return page;
}

EditorPage DataDirectoryEditor(const ImageFile* file) {
    EditorPage page;
    page.caption = kDataDirectoryCaption;
    page.loaded = IsPeImage(file);
    DataDirectoryArray entries{};
    if (page.loaded) {
        entries = GetImageBitness(*file) == 64 ? ReadOptionalHeader64(*file).DataDirectories()
                                               : ReadOptionalHeader32(*file).DataDirectories();
    }
    static_assert(kDataDirectoryFields.size() == kDataDirectoryCount);
    // All RVA fields come first, then all size fields; only the RVA column carries a left label.
    for (int column = 0; column < 2; ++column) {
        for (size_t i = 0; i < kDataDirectoryFields.size(); ++i) {
            EditorField field;
            // Entry 2, for example, gets id 1002 for its RVA and 1032 for its size.
            field.id = (column == 0 ? kFirstFieldId : kFirstSizeFieldId) + static_cast<int>(i);
            if (column == 0) field.leftLabel = kDataDirectoryFields[i].editorLabel;
            field.limit = LimitOf(4);
            if (page.loaded) field.text = FieldText(4, column == 0 ? entries[i].virtualAddress : entries[i].size);
            page.fields.push_back(std::move(field));
        }
    }
    return page;
}

std::string DataDirectoryEditorText(const EditorPage& page) {
    std::string text = page.caption + "\r\n";
    for (size_t i = 0; i < kDataDirectoryFields.size(); ++i) {
        // Fields are looked up by id, not by position, so each line pairs entry i's RVA with its
        // own size.
        const EditorField* rva = FindField(page, kFirstFieldId + static_cast<int>(i));
        const EditorField* size = FindField(page, kFirstSizeFieldId + static_cast<int>(i));
        // An entry that lacks either field is left out of the text.
        if (rva == nullptr || size == nullptr) continue;
        text += FieldLine(rva->leftLabel, rva->text, size->text);
        text += "\r\n";
    }
    return text;
}

}  // namespace vantle
