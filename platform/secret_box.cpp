#include "platform/secret_box.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/user_paths.h"

namespace lintaro {
namespace {

using Key = std::vector<unsigned char>;

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<Key> ReadKey(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes) || bytes.size() != crypto_secretbox_KEYBYTES) {
    return std::nullopt;
  }
  return Key(bytes.begin(), bytes.end());
}

// The key of this user, made on first use. Creation goes through a temporary file and
// link(), which fails when the key exists, so two racing writers agree on one key and no
// reader ever sees a partly written one.
std::optional<Key> ReadOrCreateKey() {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  const std::string path = SecretKeyPath();
  if (auto key = ReadKey(path)) return key;

  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder, 0700)) return std::nullopt;
  Key key(crypto_secretbox_KEYBYTES);
  crypto_secretbox_keygen(key.data());
  const std::string temp = path + ".new";
  const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
  if (!WriteFileAtomically(temp, bytes, 0600)) return std::nullopt;
  if (::link(temp.c_str(), path.c_str()) != 0) {
    // Another process made one meanwhile, or the old one is damaged: a damaged key can
    // open nothing, so replacing it loses nothing that was still readable.
    if (!ReadKey(path) && ::rename(temp.c_str(), path.c_str()) != 0) {
      ::unlink(temp.c_str());
      return std::nullopt;
    }
  }
  ::unlink(temp.c_str());
  sodium_memzero(key.data(), key.size());
  return ReadKey(path);
}

}  // namespace

std::string SecretKeyPath() {
  return DataHome() + "/Lintaro/secret.key";
}

bool IsProtected(std::string_view stored) {
  return stored.starts_with(kProtectedPrefix);
}

std::string Protect(std::string_view plain) {
  if (!SodiumReady()) return {};
  const auto key = ReadOrCreateKey();
  if (!key) return {};
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                    plain.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key->data());
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_encoded_len(sealed.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), variant);
  text.resize(text.find('\0'));
  return std::string(kProtectedPrefix) + text;
}

std::optional<std::string> Unprotect(std::string_view stored) {
  if (!IsProtected(stored) || !SodiumReady()) return std::nullopt;
  const std::string_view text = stored.substr(kProtectedPrefix.size());
  // Shorter than a nonce and a tag: nothing to open (and no empty buffer for libsodium).
  if (text.size() < 4 * (crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) / 3) {
    return std::nullopt;
  }
  std::vector<unsigned char> sealed(text.size());
  size_t sealedLength = 0;
  if (sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr,
                        &sealedLength, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      sealedLength < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  const auto key = ReadKey(SecretKeyPath());
  if (!key) return std::nullopt;
  const unsigned char* nonce = sealed.data();
  const size_t cipherLength = sealedLength - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherLength - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 nonce + crypto_secretbox_NONCEBYTES, cipherLength, nonce,
                                 key->data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace lintaro
