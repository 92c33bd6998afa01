#pragma once
// The one way to the clipboard.

#include <string>

namespace vantle {

// Replaces what the clipboard holds with `text` (UTF-8) as plain text, the form Linux desktop
// programs exchange; an empty text empties it. False when there is no clipboard to take it.
bool CopyTextToClipboard(const std::string& text);

}  // namespace vantle
