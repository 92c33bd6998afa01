#pragma once
// The texts of the file information page: a frame of two 96 '=' rules around a body that is a
// hint (modes 0 to 2) or the file information (mode 3).

#include <string>
#include <string_view>

#include "core/image/SectionList.h"

namespace vantle {

enum class FileInfoMode {
    DropHint = 0,      // nothing opened yet: drag a file onto the window
    FolderHint = 1,    // a folder was dropped
    OneFileHint = 2,   // several items were dropped or named
    FileInfo = 3,      // the path and the summary, or why there is none
};

// What mode 3 found at the path.
enum class FileInfoOutcome { NoPath, CannotOpen, NotPe, Pe };

// The mode-3 body for `path` (empty: no file chosen), shown as given. The path is opened anew
// (a folder or anything else that is not a regular file cannot be opened) and closed again.
// `sections` must be the list the structure report of this same path has just filled.
// `outcome`, when given, receives what was found.
std::string AppendFileInfo(const std::string& path, const SectionList& sections,
                           FileInfoOutcome* outcome = nullptr);

// The body for a file that is not a PE image. It invites a report of a misrecognised file to
// the build's contact address; a build without one (the default: no address is made up) says
// only that the file is not a PE image.
std::string NotPeText(std::string_view contactAddress);

// The whole page text in the given mode: the body between a rule of 96 '=' (with its line end)
// and the same rule without one. `path` and `sections` are used by mode 3 only; the hint modes
// report NoPath through `outcome`.
std::string FileInfoPageText(FileInfoMode mode, const std::string& path, const SectionList& sections,
                             FileInfoOutcome* outcome = nullptr);

}  // namespace vantle
