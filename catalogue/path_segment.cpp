/*
 * Tests one decoded request path segment.
 */
#include "catalogue/path_segment.h"

namespace lintaro {

bool IsUnsafeSegment(std::string_view decoded) {
  // The explicit length 3 keeps NUL among searched characters.
  return decoded == "." || decoded == ".." ||
         decoded.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
}

}  // namespace lintaro
