#pragma once
// Content type of a file by its extension, from the system table /etc/mime.types
// (loaded once, on first use, thread-safe).

#include <string>
#include <string_view>

namespace lintaro {

inline constexpr std::string_view kDefaultContentType = "application/x-msdownload";

// The extension is the text after the last '.' of the whole path; when a '/' follows that
// dot (it lies in a folder name) or there is none, the default is given. The extension is
// compared without regard to ASCII case. A registered type longer than 39 characters
// does not fit the value's buffer and gives the default too.
std::string ContentTypeOf(std::string_view path);

// The same lookup against a table file of one's choice, read afresh (for tests).
std::string ContentTypeOf(std::string_view path, const std::string& mimeTypesFile);

}  // namespace lintaro
