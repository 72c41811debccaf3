// Screenshots: the frame in the back buffer written as a PNG.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace pw::gl {

// Reads the bound framebuffer (width x height, RGB) and writes it to `path` as PNG, creating
// the folder. False with `error` when the file cannot be written.
bool writeScreenshot(const std::filesystem::path& path, int width, int height, std::string& error);

// Rows of an RGB image from OpenGL's bottom-up order into the file's top-down order.
void flipRows(std::vector<unsigned char>& rgb, int width, int height);

// A fresh file name in `folder`: screenshot-YYYYMMDD-HHMMSS[-n].png.
std::filesystem::path nextScreenshotName(const std::filesystem::path& folder);

}  // namespace pw::gl
