/*
 * Finds a compiled-in bitmap's bytes by identifier; an identifier not in the list gives nullopt.
 */
#include "pages/bitmap_resources.h"

namespace lintaro {

std::optional<std::span<const uint8_t>> FindBitmapResource(int identifier) {
  for (const BitmapResource* resource : {&kPrologueBitmapResource}) {
    if (resource->identifier == identifier) return resource->bytes;
  }
  return std::nullopt;
}

}  // namespace lintaro
