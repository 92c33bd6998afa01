#pragma once
// What a header editor shows: its caption and its fields, each with the labels beside it. The
// editors' dialogs show these texts and the command-line tool prints them, so a window and its
// text can never disagree.

#include <string>
#include <string_view>
#include <vector>

namespace vantle {

// One edit field of an editor with its labels.
struct EditorField {
    int id = 0;                // the edit control's id (1000, 1001, ...)
    std::string leftLabel;     // "e_magic:"; empty for a field without one
    std::string text;          // the value text; empty before a PE image was read
    std::string rightLabel;    // "(02h) [\"MZ\"头]*"; empty for a field without one
    int rightLabelId = 0;      // the right label's own id where its text changes with the file
    int limit = 0;             // the most characters the field takes; 0 for no limit
    bool readOnly = false;
};

// An editor after one reading of the open file.
struct EditorPage {
    std::string caption;
    std::vector<EditorField> fields;
    // True when the file was a PE image and the fields (and, where they change with the file,
    // the labels, limits and read-only states) describe it. Otherwise every text is empty and
    // the rest is the editor's first layout.
    bool loaded = false;
};

// The field at `id`, nullptr when the page has none.
const EditorField* FindField(const EditorPage& page, int id);

// A field's line for the command-line tool: the left label, the text and the right label joined
// by one blank, leaving out the parts that are empty.
std::string FieldLine(std::string_view left, std::string_view text, std::string_view right);

// The caption, then one field line per field in page order; every line ends with "\r\n".
std::string EditorPageText(const EditorPage& page);

}  // namespace vantle
