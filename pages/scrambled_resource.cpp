/*
 * Finds a bitmap resource by identifier and opens it as a scrambled container under the program's
 * resource pass phrase.
 */
#include "pages/scrambled_resource.h"

#include "pages/bitmap_resources.h"
#include "pages/resource_pass_phrase.h"
#include "pages/scrambled_container.h"

namespace lintaro {

std::optional<std::vector<char>> LoadScrambledResource(int identifier) {
  const std::optional<std::span<const uint8_t>> bytes = FindBitmapResource(identifier);
  if (!bytes) return std::nullopt;
  return OpenScrambledContainer(*bytes, kResourcePassPhrase);
}

}  // namespace lintaro
