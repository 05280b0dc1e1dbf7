/*
 * Decodes a JPEG held in memory with libjpeg, recording header facts (size, sampling factors,
 * coding mode, JFIF density) and then the pixels converted to RGB. ErrorTrap makes libjpeg's fatal
 * errors jump back into Decode, which then returns false. ProbeJpeg rejects empty input first and
 * scans the raw bytes for the baseline marker afterwards.
 */
#include "thumbnails/tests/jpeg_probe.h"

// clang-format off: jpeglib.h needs the standard declarations before it.
#include <csetjmp>
#include <cstdio>
// clang-format on
#include <jpeglib.h>

namespace lintaro::testing {
namespace {

// manager must stay the first member, because JumpBack turns the err pointer that libjpeg holds
// back into the whole ErrorTrap.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

bool HasBaselineMarker(const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) return true;
  }
  return false;
}

bool Decode(const std::vector<uint8_t>& bytes, JpegProbe& probe) {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JumpBack;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  probe.width = info.image_width;
  probe.height = info.image_height;
  probe.components = info.num_components;
  probe.lumaSampling[0] = info.comp_info[0].h_samp_factor;
  probe.lumaSampling[1] = info.comp_info[0].v_samp_factor;
  // At most two chroma entries are filled; a one-component file leaves them zero.
  for (int c = 1; c < info.num_components && c < 3; ++c) {
    probe.chromaSampling[c - 1][0] = info.comp_info[c].h_samp_factor;
    probe.chromaSampling[c - 1][1] = info.comp_info[c].v_samp_factor;
  }
  probe.progressive = info.progressive_mode != 0;
  probe.arithmetic = info.arith_code != 0;
  probe.jfif = info.saw_JFIF_marker != 0;
  probe.densityUnit = info.density_unit;
  probe.xDensity = info.X_density;
  probe.yDensity = info.Y_density;
  // Set after the header is read and before decompression starts, so libjpeg converts to RGB while
  // decoding.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  probe.rgb.resize(size_t{info.output_width} * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = probe.rgb.data() + size_t{info.output_scanline} * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

int JpegProbe::Luma(uint32_t x, uint32_t y) const {
  // The weights are in thousandths, with 500 added to round to nearest: white gives (255000 + 500)
  // / 1000 = 255, and black gives 0.
  return (299 * Channel(x, y, 0) + 587 * Channel(x, y, 1) + 114 * Channel(x, y, 2) + 500) / 1000;
}

std::optional<JpegProbe> ProbeJpeg(const std::vector<uint8_t>& bytes) {
  JpegProbe probe;
  if (bytes.empty() || !Decode(bytes, probe)) return std::nullopt;
  probe.baselineMarker = HasBaselineMarker(bytes);
  return probe;
}

}  // namespace lintaro::testing
