#pragma once
// Real image files for the tests, written by libvips in the format their name asks for.

#include <cstdint>
#include <filesystem>
#include <string>

namespace lintaro::testing {

struct Rgba {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
};

// A picture of one colour; `bands` 1 (grey: the red value), 3 (RGB) or 4 (RGBA). False with
// libvips's message on stderr when it cannot be written.
bool WriteSolidPicture(const std::filesystem::path& file, uint32_t width, uint32_t height,
                       Rgba colour, int bands = 3);

// A folder of its own below the temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace lintaro::testing
