#pragma once
// Readable names for the rows of parameterised upload and password tests, so that ctest
// lists "Table/X.Y/ScopeInLowerCase" rather than the bytes of the row.

#include <cctype>
#include <string>
#include <string_view>

namespace lintaro::upload_test {

// The letters and digits of `text` as CamelCase words; "Row" when it has none.
inline std::string CamelCaseName(std::string_view text) {
  std::string name;
  bool wordStart = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) {
      name.push_back(wordStart ? static_cast<char>(std::toupper(byte)) : c);
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  return name.empty() ? "Row" : name;
}

// Names a row by its `why` text.
struct ByWhy {
  template <class Info>
  std::string operator()(const Info& info) const {
    return CamelCaseName(info.param.why);
  }
};

// Names a row by its number and a text of it, for tables whose texts may repeat once reduced
// to letters and digits.
template <auto Field>
struct ByNumberAnd {
  template <class Info>
  std::string operator()(const Info& info) const {
    return "Row" + std::to_string(info.index) + "_" + CamelCaseName(info.param.*Field);
  }
};

}  // namespace lintaro::upload_test
