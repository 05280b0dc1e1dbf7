#pragma once
// The check of one decoded segment of a request path below a real folder.

#include <string>
#include <string_view>

namespace lintaro {

// A decoded segment that must not be joined to a real folder's path: "." and "..", and
// any text holding '/', '\\' or a NUL byte, which could leave the shared folder or cut the
// path short.
bool IsUnsafeSegment(std::string_view decoded);

}  // namespace lintaro
