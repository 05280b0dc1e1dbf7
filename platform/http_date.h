#pragma once
// HTTP dates: the IMF-fixdate form that replies carry ("Sun, 06 Nov 1994 08:49:37 GMT"), and a
// parser for the three forms a client may send in If-Modified-Since (IMF-fixdate, RFC 850 and
// the asctime form).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lintaro {

// A calendar time in UTC, as the date texts spell it (month 1 to 12, full year).
struct HttpDateFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const HttpDateFields&) const = default;
};

// The UTC calendar fields of a time in seconds since 1970.
HttpDateFields HttpDateFieldsOf(int64_t unixSeconds);

// IMF-fixdate of the given time (seconds since 1970, UTC), or of now when none is given.
std::string HttpDate(std::optional<int64_t> unixSeconds = std::nullopt);

// Reads any of the three HTTP date forms. The weekday is required in its place but not checked
// against the date. Nothing when the text is none of the forms or a field is out of range.
std::optional<HttpDateFields> ParseHttpDate(std::string_view text);

}  // namespace lintaro
