/*
 * Captures the bound framebuffer as a PNG on disk. writeScreenshot reads the pixels back, turns
 * them the right way up with flipRows, encodes them into a string and hands that to
 * writeFileAtomic, while nextScreenshotName finds a free path to pass in. The read needs a current
 * OpenGL context.
 */
#include "app/render/screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstring>
#include <ctime>
#include <string>

#include "platform/storage/paths.h"

namespace pw::gl {

// Swaps row y with row height - 1 - y up to the middle: at height 5, rows 0 and 4 then 1 and 3
// change places and row 2 stays. Rows must be packed without padding.
void flipRows(std::vector<unsigned char>& rgb, int width, int height) {
    const std::size_t row = std::size_t(width) * 3;
    std::vector<unsigned char> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* a = &rgb[std::size_t(y) * row];
        unsigned char* b = &rgb[std::size_t(height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

bool writeScreenshot(const std::filesystem::path& path, int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the window has no area";
        return false;
    }
    std::vector<unsigned char> px(std::size_t(width) * std::size_t(height) * 3);
    // With the default alignment of 4, a width of 5 would take 16 bytes per row instead of 15 and
    // run past the end of px.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    flipRows(px, width, height);
    // Encoded in memory, then written like every file the game makes: atomically, 0600, never
    // over a link or a device.
    std::string png;
    // The encoder may deliver its output in several pieces, so each is appended.
    auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 3, px.data(), width * 3)) {
        error = "cannot encode " + path.string();
        return false;
    }
    std::string why;
    if (path.has_parent_path()) createPrivateDirectories(path.parent_path());
    if (!writeFileAtomic(path, png, &why)) {
        error = "cannot write " + path.string() + " (" + why + ")";
        return false;
    }
    return true;
}

std::filesystem::path nextScreenshotName(const std::filesystem::path& folder) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path p = folder / (std::string("screenshot-") + stamp + ".png");
    // Numbering starts at 2, so a second shot within the same second ends in "-2".
    for (int n = 2; std::filesystem::exists(p); ++n)
        p = folder / (std::string("screenshot-") + stamp + "-" + std::to_string(n) + ".png");
    return p;
}

}  // namespace pw::gl
