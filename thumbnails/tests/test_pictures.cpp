/*
 * Makes real picture files for tests, and temporary folders that delete themselves.
 * WriteSolidPicture fills a buffer of width × height copies of one pixel, wraps it as an 8-bit
 * libvips image, and saves it in the format the file name's suffix selects. TempFolder makes a
 * unique directory with mkdtemp and removes it recursively when destroyed.
 */
#include "thumbnails/tests/test_pictures.h"

#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace lintaro::testing {

bool WriteSolidPicture(const std::filesystem::path& file, uint32_t width, uint32_t height,
                       Rgba colour, int bands) {
  static std::once_flag once;
  // libvips must be initialised before its first use. call_once does this exactly once, however
  // many pictures the tests write.
  std::call_once(once, [] { VIPS_INIT("lintaro-tests"); });
  const uint8_t all[4] = {colour.red, colour.green, colour.blue, colour.alpha};
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t{width} * height * static_cast<size_t>(bands));
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    pixels.insert(pixels.end(), all, all + (bands == 1 ? 1 : bands));
  }
  VipsImage* image =
      vips_image_new_from_memory(pixels.data(), pixels.size(), static_cast<int>(width),
                                 static_cast<int>(height), bands, VIPS_FORMAT_UCHAR);
  if (image == nullptr) return false;
  image->Type = bands >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W;
  const bool written = vips_image_write_to_file(image, file.c_str(), nullptr) == 0;
  if (!written) std::fprintf(stderr, "%s\n", vips_error_buffer());
  // Clears the libvips error buffer so an old message cannot appear with a later failure.
  vips_error_clear();
  g_object_unref(image);
  return written;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lintaro-tn-XXXXXX").string();
  // A constructor cannot return failure, so a folder that cannot be created ends the test program.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace lintaro::testing
