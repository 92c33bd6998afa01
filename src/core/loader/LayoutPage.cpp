/*
 * Turns a table of layout fields into editor fields for one page, keeping only the fields the
 * covered byte count wholly reaches and filling in their values when the structure's bytes are
 * given.
 */
#include "core/loader/LayoutPage.h"

#include <string>

#include "core/image/TextFormat.h"
#include "core/report/HeaderFields.h"

namespace vantle {

void AppendLayoutFields(EditorPage& page, std::span<const LayoutField> fields, bool is64, unsigned covered,
                        const uint8_t* bytes) {
    for (size_t row = 0; row < fields.size(); ++row) {
        const LayoutField& f = fields[row];
        const LayoutPlace& place = is64 ? f.place64 : f.place32;
        // A field must end within `covered`. For example, with covered 4 a field at offset 0 of
        // width 4 is kept, and one at offset 4 is dropped. Ids come from the row, so a dropped row
        // leaves a gap in the ids.
        if (unsigned{place.offset} + place.width > covered) continue;
        EditorField field;
        field.id = kFirstLayoutFieldId + static_cast<int>(row);
        field.leftLabel = std::string(f.name) + ":";
        field.rightLabel = Format("(%02Xh)", unsigned{place.width});
        field.limit = 2 * place.width;
        if (bytes != nullptr) field.text = FieldText(place.width, LayoutValue(f, is64, bytes));
        page.fields.push_back(std::move(field));
    }
}

}  // namespace vantle
