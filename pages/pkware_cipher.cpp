/*
 * Implements the ZIP format's CRC-32 and the traditional PKWARE stream cipher built on it. The CRC
 * table is computed at compile time. Both cipher directions share one key update, driven by the
 * plain byte.
 */
#include "pages/pkware_cipher.h"

#include <array>

namespace lintaro {
namespace {

// Reflected CRC-32 table for polynomial 0xEDB88320, eight shifts per entry.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32Step(uint32_t reg, uint8_t byte) {
  // Looks up the table by the low byte of register xor input, then xors in the register shifted
  // right by 8.
  return (reg >> 8) ^ kCrcTable[(reg ^ byte) & 0xFFu];
}

uint32_t CRC32_::Update(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) reg_ = Crc32Step(reg_, byte);
  // The register keeps running across calls; only the returned value is complemented.
  return ~reg_;
}

void CryptBase_::SetKeys(std::string_view passPhrase) {
  // Fixed starting keys of the ZIP format, so SetKeys can restart a used object.
  key0_ = 0x12345678u;
  key1_ = 0x23456789u;
  key2_ = 0x34567890u;
  for (char c : passPhrase) UpdateKeys(static_cast<uint8_t>(c));
}

uint8_t CryptBase_::KeystreamByte() const {
  const uint32_t t = (key2_ & 0xFFFFu) | 2u;
  return static_cast<uint8_t>((t * (t ^ 1u)) >> 8);
}

void CryptBase_::UpdateKeys(uint8_t plain) {
  key0_ = Crc32Step(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xFFu)) * 134775813u + 1u;
  key2_ = Crc32Step(key2_, static_cast<uint8_t>(key1_ >> 24));
}

void Decrypt_::DecryptInPlace(std::span<uint8_t> bytes) {
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(byte ^ KeystreamByte());
    // The byte just deciphered is the plain byte, so it drives the key update.
    UpdateKeys(byte);
  }
}

void Encrypt_::EncryptInPlace(std::span<uint8_t> bytes) {
  for (uint8_t& byte : bytes) {
    const uint8_t plain = byte;
    byte = static_cast<uint8_t>(plain ^ KeystreamByte());
    // Updates with the plain byte saved before enciphering, the same byte decryption will feed.
    UpdateKeys(plain);
  }
}

}  // namespace lintaro
