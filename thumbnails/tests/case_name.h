#pragma once
// Readable names for the rows of parameterised tests, so that ctest lists "3_odd_tif" instead
// of a dump of the row's bytes.

#include <string>
#include <string_view>

namespace lintaro::testing {

inline std::string CaseName(size_t index, std::string_view text) {
  std::string name = std::to_string(index);
  if (!text.empty()) name += '_';
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  return name;
}

}  // namespace lintaro::testing
