#pragma once
// The file a viewer reads for one load.
//
// Every load opens the current file anew by its path and closes it before it returns. What the
// viewers show differs by what they found: no file was ever opened (an empty path), the file
// cannot be opened, or it is open (and then may or may not be a PE image).

#include <optional>
#include <string>

#include "core/image/ImageFile.h"

namespace vantle {

enum class FileState { NoFile, CannotOpen, Open };

class ViewerFile {
public:
    // Opens `path` read-only for the length of this object; an empty path is no file.
    static ViewerFile Open(const std::string& path);
    // A file already open (the command-line tool, tests): it must outlive this object.
    static ViewerFile Over(const ImageFile& file);
    static ViewerFile None() { return ViewerFile(); }
    static ViewerFile Unopened();

    ViewerFile(ViewerFile&& other) noexcept;
    ViewerFile& operator=(ViewerFile&& other) noexcept;
    ViewerFile(const ViewerFile&) = delete;
    ViewerFile& operator=(const ViewerFile&) = delete;

    FileState State() const { return state_; }
    // The open file, nullptr unless State() is Open.
    const ImageFile* Image() const { return image_; }

private:
    ViewerFile() = default;

    FileState state_ = FileState::NoFile;
    std::optional<ImageFile> owned_;
    const ImageFile* image_ = nullptr;
};

}  // namespace vantle
