#pragma once
// The lenient base64 decoding of Basic credentials.

#include <optional>
#include <string>
#include <string_view>

namespace lintaro {

// Decodes `text` in whole groups of four characters (RFC 4648 alphabet). Browsers and clients
// rely on these leniencies, so they are kept on purpose: a remainder of one to three
// characters at the end is ignored, a group that starts with '=' yields nothing, and padding
// does not end the decoding (groups after a padded group are decoded too). Nothing for empty
// text, a byte of 0x80 or above, or a character outside the alphabet. The result may hold NUL
// bytes; readers of credentials stop at the first one.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace lintaro
