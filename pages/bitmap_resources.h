#pragma once
// The bitmap resources compiled into the program, found by their numeric identifiers. The
// bytes are produced at build time by tools/resource_container.

#include <cstdint>
#include <optional>
#include <span>

namespace lintaro {

inline constexpr int kPrologueResourceId = 313;

struct BitmapResource {
  int identifier;
  std::span<const uint8_t> bytes;
};

// Defined in the generated source of each resource.
extern const BitmapResource kPrologueBitmapResource;

std::optional<std::span<const uint8_t>> FindBitmapResource(int identifier);

}  // namespace lintaro
