#pragma once
// Texts kept in the program as scrambled bitmap resources (the page prologue is 313).

#include <optional>
#include <vector>

namespace lintaro {

// The deciphered text of the resource followed by zero bytes (the buffer is as large as the
// resource), or nullopt when there is no such resource or it fails its check. Nothing is
// cached: each call deciphers the resource afresh.
std::optional<std::vector<char>> LoadScrambledResource(int identifier);

}  // namespace lintaro
