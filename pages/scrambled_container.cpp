/*
 * Packs a text into an uncompressed 32-bit bitmap and gets it back. MakeScrambledContainer
 * prefixes the text with its length and CRC-32, enciphers only the text, and puts one payload byte
 * into the fourth byte of each pixel. OpenScrambledContainer collects those bytes, checks the
 * length, deciphers, and checks the CRC-32 over the plain text.
 */
#include "pages/scrambled_container.h"

#include <algorithm>

#include "pages/pkware_cipher.h"

namespace lintaro {
namespace {

constexpr size_t kPayloadHeadSize = 8;  // length and CRC-32
constexpr uint32_t kBitmapWidth = 64;

void PutLittleEndian32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian32(const uint8_t* in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
  return value;
}

// A BITMAPINFOHEADER for a bottom-up 32-bit uncompressed bitmap of the given size.
void WriteBitmapInfoHeader(uint8_t* out, uint32_t width, uint32_t height) {
  // Unset fields, compression among them, stay zero.
  std::fill(out, out + kBitmapHeaderSize, uint8_t{0});
  PutLittleEndian32(out + 0, static_cast<uint32_t>(kBitmapHeaderSize));
  PutLittleEndian32(out + 4, width);
  PutLittleEndian32(out + 8, height);
  out[12] = 1;   // planes
  out[14] = 32;  // bits per pixel; compression stays 0 (uncompressed)
  // Image size in bytes at 4 per pixel: 64 × 2 pixels give 512.
  PutLittleEndian32(out + 20, width * height * 4);
  PutLittleEndian32(out + 24, 3780);  // 96 dpi in pixels per metre
  PutLittleEndian32(out + 28, 3780);
}

}  // namespace

std::vector<uint8_t> MakeScrambledContainer(std::string_view text, std::string_view passPhrase) {
  // The length and CRC head stays plain; only the body after it is enciphered.
  std::vector<uint8_t> payload(kPayloadHeadSize + text.size());
  std::copy(text.begin(), text.end(), payload.begin() + kPayloadHeadSize);
  std::span<uint8_t> body(payload.data() + kPayloadHeadSize, text.size());
  CRC32_ crc;
  PutLittleEndian32(payload.data(), static_cast<uint32_t>(text.size()));
  // The CRC is taken over the plain text before enciphering, so opening checks it after
  // deciphering.
  PutLittleEndian32(payload.data() + 4, crc.Update(body));
  Encrypt_ cipher;
  cipher.SetKeys(passPhrase);
  cipher.EncryptInPlace(body);

  // Rows of 64 pixels, rounded up: a 100-byte text gives a 108-byte payload and height 2, so the
  // container is 40 + 64 × 2 × 4 = 552 bytes.
  const uint32_t height = static_cast<uint32_t>((payload.size() + kBitmapWidth - 1) / kBitmapWidth);
  std::vector<uint8_t> container(kBitmapHeaderSize + size_t{kBitmapWidth} * height * 4, 0);
  WriteBitmapInfoHeader(container.data(), kBitmapWidth, height);
  for (size_t i = 0; i < payload.size(); ++i) {
    // Offset 3 of each 4-byte pixel; the other three bytes and the padding pixels stay zero.
    container[kBitmapHeaderSize + 4 * i + 3] = payload[i];
  }
  return container;
}

std::optional<std::vector<char>> OpenScrambledContainer(std::span<const uint8_t> container,
                                                        std::string_view passPhrase) {
  if (container.size() < kBitmapHeaderSize) return std::nullopt;
  // Every 4-byte group that starts before the end gives one payload byte; a group cut short
  // at the end has no fourth byte and gives nothing.
  std::vector<uint8_t> payload;
  payload.reserve((container.size() - kBitmapHeaderSize) / 4);
  // For a 552-byte container this reads offsets 43, 47 and so on up to 551, which is 128 bytes,
  // the first 108 of them the payload.
  for (size_t at = kBitmapHeaderSize + 3; at < container.size(); at += 4) {
    payload.push_back(container[at]);
  }
  if (payload.size() < kPayloadHeadSize) return std::nullopt;
  const uint32_t length = GetLittleEndian32(payload.data());
  const uint32_t storedCrc = GetLittleEndian32(payload.data() + 4);
  // Compared against the space left after the head, so a length beyond the payload is rejected
  // before any read; padding past the length is ignored.
  if (length > payload.size() - kPayloadHeadSize) return std::nullopt;

  std::span<uint8_t> text(payload.data() + kPayloadHeadSize, length);
  Decrypt_ cipher;
  cipher.SetKeys(passPhrase);
  cipher.DecryptInPlace(text);
  CRC32_ crc;
  if (crc.Update(text) != storedCrc) return std::nullopt;

  // Sized as the container, which is always longer than the text, so zero bytes follow it.
  std::vector<char> result(container.size(), '\0');
  std::copy(text.begin(), text.end(), result.begin());
  return result;
}

}  // namespace lintaro
