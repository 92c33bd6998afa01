#pragma once
// The screens of the scaled test program, in device pixels.

#include <QRect>

#include <string>

namespace vantle::test {

// The primary screen: a 1280 x 800 panel, 640 x 400 at a scale factor of 2.
inline constexpr QRect kSmallScreen{0, 0, 1280, 800};
// Beside it, a 3840 x 2160 one, 1920 x 1080 at a scale factor of 2.
inline constexpr QRect kLargeScreen{1280, 0, 3840, 2160};

// The offscreen platform's configuration with these two screens.
inline std::string ScreensConfiguration() {
    auto screen = [](const char* name, const QRect& r) {
        return std::string("{\"name\": \"") + name + "\", \"x\": " + std::to_string(r.x()) +
               ", \"y\": " + std::to_string(r.y()) + ", \"width\": " + std::to_string(r.width()) +
               ", \"height\": " + std::to_string(r.height()) +
               ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}";
    };
    return "{\"windowFrameMargins\": true, \"screens\": [" + screen("laptop", kSmallScreen) + ", " +
           screen("monitor", kLargeScreen) + "]}\n";
}

}  // namespace vantle::test
