#include "thumbnails/jpeg_encoder.h"

// clang-format off: jpeglib.h needs the standard declarations before it.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
// clang-format on
#include <jpeglib.h>

namespace lintaro {
namespace {

constexpr int kQuality = 90;
constexpr UINT16 kDotsPerInch = 96;

// libjpeg's default error handler ends the whole process; this one jumps back instead.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void StayQuiet(j_common_ptr) {}

struct FreeMalloc {
  void operator()(unsigned char* block) const { std::free(block); }
};

// Only objects without destructors live here: the jump on error would skip them. The output
// block belongs to the caller whether or not encoding succeeded.
bool Compress(const RgbPicture& picture, unsigned char** output, unsigned long* length) {
  jpeg_compress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JumpBack;
  trap.manager.output_message = StayQuiet;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, output, length);
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kQuality, TRUE);
  info.write_JFIF_header = TRUE;
  info.density_unit = 1;  // dots per inch
  info.X_density = kDotsPerInch;
  info.Y_density = kDotsPerInch;
  jpeg_start_compress(&info, TRUE);
  const size_t stride = size_t{picture.width} * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(picture.pixels.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const RgbPicture& picture) {
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() != size_t{picture.width} * picture.height * 3)
    return {};
  unsigned char* output = nullptr;
  unsigned long length = 0;
  const bool encoded = Compress(picture, &output, &length);
  const std::unique_ptr<unsigned char, FreeMalloc> owner(output);
  if (!encoded || output == nullptr) return {};
  return std::vector<uint8_t>(output, output + length);
}

}  // namespace lintaro
