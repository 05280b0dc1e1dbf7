#pragma once
// The container that hides a text in a 32-bit bitmap: a 40-byte bitmap information header,
// then pixels whose fourth bytes, in storage order, carry the payload: the text's length
// (4 bytes, little-endian), its CRC-32 (4 bytes, little-endian) and the enciphered text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lintaro {

inline constexpr size_t kBitmapHeaderSize = 40;

// A whole container (header and pixels) holding `text`, enciphered under `passPhrase`.
std::vector<uint8_t> MakeScrambledContainer(std::string_view text, std::string_view passPhrase);

// The deciphered text followed by zero bytes, in a buffer as large as the container, so it
// always ends in NUL. nullopt for anything that is not a sound container under this pass
// phrase: too short, a length past the payload, or a CRC-32 that does not match.
std::optional<std::vector<char>> OpenScrambledContainer(std::span<const uint8_t> container,
                                                        std::string_view passPhrase);

}  // namespace lintaro
