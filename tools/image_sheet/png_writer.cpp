/*
 * Builds a whole PNG file in memory from top-to-bottom RGBA rows. The output is the signature, an
 * IHDR chunk, one IDAT holding every row deflated in a single zlib call, and an empty IEND.
 * PutChunk adds each chunk's length and CRC framing.
 */
#include "tools/image_sheet/png_writer.h"

#include <zlib.h>

#include <stdexcept>
#include <string_view>

namespace lintaro::sheet {

namespace {

// Writes v most significant byte first, the byte order PNG uses for lengths, sizes and CRCs.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The chunk's CRC covers its type and data, not its length.
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<uint32_t>(crc));
}

}  // namespace

// rgba must hold at least width * height * 4 bytes, in rows from top to bottom.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int width, int height) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive, no interlace
  PutChunk(out, "IHDR", header);

  // A row is width * 4 bytes, so a 640-wide row is 2560 bytes, or 2561 with its filter byte.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type None
    raw.insert(raw.end(), rgba.begin() + static_cast<long>(y * row),
               rgba.begin() + static_cast<long>((y + 1) * row));
  }
  // compressBound gives the worst-case deflated size, so the buffer always has room. compress2
  // then overwrites packedSize with the real length, which resize uses.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  packed.resize(packedSize);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace lintaro::sheet
