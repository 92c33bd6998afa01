/*
 * Holds the file a viewer reads. Open owns an ImageFile it opened, Over borrows one, and image_
 * points at whichever holds it, or is null.
 */
#include "core/viewers/ViewerFile.h"

namespace vantle {

// If this object owns the file, image_ must point at its own owned_; other's pointer would still
// aim at the source's storage.
ViewerFile::ViewerFile(ViewerFile&& other) noexcept
    : state_(other.state_), owned_(std::move(other.owned_)), image_(owned_ ? &*owned_ : other.image_) {}

ViewerFile& ViewerFile::operator=(ViewerFile&& other) noexcept {
    if (this != &other) {
        state_ = other.state_;
        owned_ = std::move(other.owned_);
        image_ = owned_ ? &*owned_ : other.image_;
    }
    return *this;
}

ViewerFile ViewerFile::Open(const std::string& path) {
    ViewerFile v;
    if (path.empty()) return v;
    v.owned_ = ImageFile::Open(path);
    if (!v.owned_) {
        v.state_ = FileState::CannotOpen;
        return v;
    }
    v.state_ = FileState::Open;
    v.image_ = &*v.owned_;
    return v;
}

ViewerFile ViewerFile::Over(const ImageFile& file) {
    ViewerFile v;
    v.state_ = FileState::Open;
    v.image_ = &file;
    return v;
}

ViewerFile ViewerFile::Unopened() {
    ViewerFile v;
    v.state_ = FileState::CannotOpen;
    return v;
}

}  // namespace vantle
