#pragma once
// The fields of a loader structure as editor fields: id 1000 + row, the field's name with a
// colon on the left, its size ("(04h)") on the right, its value in the editors' form.

#include <cstdint>
#include <span>

#include "core/editors/EditorPage.h"
#include "core/image/LittleEndian.h"
#include "core/loader/LoaderFields.h"

namespace vantle {

inline constexpr int kFirstLayoutFieldId = 1000;

// Appends one field per row of `fields` that lies wholly within the first `covered` bytes of the
// structure in its layout; with `bytes` (the structure as read, at least as long as the layout),
// the fields get their values, else they stay empty.
void AppendLayoutFields(EditorPage& page, std::span<const LayoutField> fields, bool is64, unsigned covered,
                        const uint8_t* bytes);

// The value of a field in the structure `bytes`.
inline uint64_t LayoutValue(const LayoutField& field, bool is64, const uint8_t* bytes) {
    const LayoutPlace& place = is64 ? field.place64 : field.place32;
    return LittleEndian(bytes + place.offset, place.width);
}

}  // namespace vantle
