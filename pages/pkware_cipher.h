#pragma once
// The traditional PKWARE stream cipher of the ZIP format and the CRC-32 it is built on. The
// page prologue is kept under this cipher; it hides the text from a casual look at the
// binary, it does not protect a secret.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace lintaro {

// One step of the reflected CRC-32 register of the ZIP format.
uint32_t Crc32Step(uint32_t reg, uint8_t byte);

class CRC32_ {
 public:
  virtual ~CRC32_() = default;

  // Steps the register over the bytes and gives the check value so far (the complement of
  // the register), so one call over a whole text gives that text's CRC-32.
  uint32_t Update(std::span<const uint8_t> bytes);

 private:
  uint32_t reg_ = 0xFFFFFFFFu;
};

class CryptBase_ {
 public:
  virtual ~CryptBase_() = default;

  // Starts the three keys afresh and mixes the pass phrase into them.
  void SetKeys(std::string_view passPhrase);

 protected:
  uint8_t KeystreamByte() const;
  // The keys always follow the plain byte, in either direction.
  void UpdateKeys(uint8_t plain);

 private:
  uint32_t key0_ = 0x12345678u;
  uint32_t key1_ = 0x23456789u;
  uint32_t key2_ = 0x34567890u;
};

class Decrypt_ : public CryptBase_ {
 public:
  ~Decrypt_() override = default;
  void DecryptInPlace(std::span<uint8_t> bytes);
};

// The other direction, used where containers are made (the build-time generator, tests).
class Encrypt_ : public CryptBase_ {
 public:
  ~Encrypt_() override = default;
  void EncryptInPlace(std::span<uint8_t> bytes);
};

}  // namespace lintaro
