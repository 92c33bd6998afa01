/*
 * Builds an editor page's command-line text, one line per field, and finds a page's field by id.
 */
#include "core/editors/EditorPage.h"

namespace vantle {

const EditorField* FindField(const EditorPage& page, int id) {
    for (const EditorField& field : page.fields)
        if (field.id == id) return &field;
    return nullptr;
}

std::string FieldLine(std::string_view left, std::string_view text, std::string_view right) {
    std::string line;
    for (std::string_view part : {left, text, right}) {
        // An empty label or text adds no blank, so a field with only a value prints as the value
        // alone.
        if (part.empty()) continue;
        if (!line.empty()) line += ' ';
        line += part;
    }
    return line;
}

std::string EditorPageText(const EditorPage& page) {
    std::string text = page.caption + "\r\n";
    for (const EditorField& field : page.fields) {
        text += FieldLine(field.leftLabel, field.text, field.rightLabel);
        text += "\r\n";
    }
    return text;
}

}  // namespace vantle
