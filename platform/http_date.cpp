/*
 * Formats and parses HTTP dates. HttpDate and HttpDateFieldsOf convert seconds with gmtime_r, so
 * the result is UTC whatever the process time zone. ParseHttpDate trims blanks and tries three
 * parsers in turn. Each parser drives its own DateReader over the whole text and succeeds only
 * when the reader reaches the end; its fields must then pass InRange. Month names are looked up in
 * kMonths, so a stored month is that index plus one.
 */
#include "platform/http_date.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace lintaro {
namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kLongWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A cursor over the date text; every Take* fails without moving when the text does not match.
class DateReader {
 public:
  explicit DateReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return position_ == text_.size(); }

  bool TakeLiteral(std::string_view literal) {
    // substr stops at the end of the text, so a literal longer than what is left compares unequal
    // instead of reading past the end.
    if (text_.substr(position_, literal.size()) != literal) return false;
    position_ += literal.size();
    return true;
  }

  // One of `names`, compared without regard to case; gives its index.
  template <size_t N>
  std::optional<int> TakeName(const std::array<const char*, N>& names) {
    // Names are tried in array order and the first prefix match wins; no name in these tables is a
    // prefix of another in the same table.
    for (size_t i = 0; i < N; ++i) {
      const std::string_view name = names[i];
      if (text_.size() - position_ >= name.size() &&
          strncasecmp(text_.data() + position_, name.data(), name.size()) == 0) {
        position_ += name.size();
        return static_cast<int>(i);
      }
    }
    return std::nullopt;
  }

  // Exactly `digits` decimal digits.
  std::optional<int> TakeNumber(size_t digits) {
    // position_ never passes the end, so this subtraction cannot wrap; "7" read with two digits
    // fails here.
    if (text_.size() - position_ < digits) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < digits; ++i) {
      const char c = text_[position_ + i];
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      // Example: "08" gives 0 * 10 + 0 = 0, then 0 * 10 + 8 = 8.
      value = value * 10 + (c - '0');
    }
    position_ += digits;
    return value;
  }

  // "HH:MM:SS"
  bool TakeTime(HttpDateFields& fields) {
    const auto hour = TakeNumber(2);
    if (!hour || !TakeLiteral(":")) return false;
    const auto minute = TakeNumber(2);
    if (!minute || !TakeLiteral(":")) return false;
    const auto second = TakeNumber(2);
    if (!second) return false;
    fields.hour = *hour;
    fields.minute = *minute;
    fields.second = *second;
    return true;
  }

 private:
  std::string_view text_;
  size_t position_ = 0;
};

// Only upper bounds are needed for the time fields because TakeNumber gives no negative values;
// the day is checked against 31 for every month, and the year is not checked.
bool InRange(const HttpDateFields& f) {
  return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 && f.hour <= 23 &&
         f.minute <= 59 && f.second <= 60;  // 60: a leap second
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<HttpDateFields> ParseImfFixdate(std::string_view text) {
  DateReader reader(text);
  HttpDateFields f;
  if (!reader.TakeName(kWeekdays) || !reader.TakeLiteral(", ")) return std::nullopt;
  const auto day = reader.TakeNumber(2);
  if (!day || !reader.TakeLiteral(" ")) return std::nullopt;
  const auto month = reader.TakeName(kMonths);
  if (!month || !reader.TakeLiteral(" ")) return std::nullopt;
  const auto year = reader.TakeNumber(4);
  if (!year || !reader.TakeLiteral(" ") || !reader.TakeTime(f)) return std::nullopt;
  if (!reader.TakeLiteral(" GMT") || !reader.AtEnd()) return std::nullopt;
  f.year = *year;
  // TakeName gives 0 for "Jan", so months come out as 1 to 12.
  f.month = *month + 1;
  f.day = *day;
  return f;
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year below 70 lies in this century.
std::optional<HttpDateFields> ParseRfc850(std::string_view text) {
  DateReader reader(text);
  HttpDateFields f;
  if (!reader.TakeName(kLongWeekdays) || !reader.TakeLiteral(", ")) return std::nullopt;
  const auto day = reader.TakeNumber(2);
  if (!day || !reader.TakeLiteral("-")) return std::nullopt;
  const auto month = reader.TakeName(kMonths);
  if (!month || !reader.TakeLiteral("-")) return std::nullopt;
  const auto year = reader.TakeNumber(2);
  if (!year || !reader.TakeLiteral(" ") || !reader.TakeTime(f)) return std::nullopt;
  if (!reader.TakeLiteral(" GMT") || !reader.AtEnd()) return std::nullopt;
  // Example: "94" gives 1994, "05" gives 2005, and "69" gives 2069.
  f.year = *year < 70 ? 2000 + *year : 1900 + *year;
  f.month = *month + 1;
  f.day = *day;
  return f;
}

// "Sun Nov  6 08:49:37 1994": the day is padded with a space, not a zero.
std::optional<HttpDateFields> ParseAsctime(std::string_view text) {
  DateReader reader(text);
  HttpDateFields f;
  if (!reader.TakeName(kWeekdays) || !reader.TakeLiteral(" ")) return std::nullopt;
  const auto month = reader.TakeName(kMonths);
  if (!month || !reader.TakeLiteral(" ")) return std::nullopt;
  std::optional<int> day;
  // After the separating space, a second space means a one-digit day, as in "Nov  6"; "Nov 16"
  // reads two digits instead.
  if (reader.TakeLiteral(" ")) {
    day = reader.TakeNumber(1);
  } else {
    day = reader.TakeNumber(2);
  }
  if (!day || !reader.TakeLiteral(" ") || !reader.TakeTime(f)) return std::nullopt;
  if (!reader.TakeLiteral(" ")) return std::nullopt;
  const auto year = reader.TakeNumber(4);
  if (!year || !reader.AtEnd()) return std::nullopt;
  f.year = *year;
  f.month = *month + 1;
  f.day = *day;
  return f;
}

}  // namespace

HttpDateFields HttpDateFieldsOf(int64_t unixSeconds) {
  const auto t = static_cast<time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string HttpDate(std::optional<int64_t> unixSeconds) {
  // With no time given, the current time is used.
  const auto t = static_cast<time_t>(unixSeconds ? *unixSeconds : std::time(nullptr));
  std::tm tm{};
  gmtime_r(&t, &tm);
  // The IMF-fixdate text of a four-digit year is 29 characters, which leaves room in 40 bytes.
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return text;
}

std::optional<HttpDateFields> ParseHttpDate(std::string_view text) {
  // Header values keep their trailing spaces; they carry no meaning in a date.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // A text fits at most one form: after the weekday, IMF-fixdate needs ", ", the RFC 850 form
  // needs the full weekday name, and asctime needs a single space.
  for (auto parse : {ParseImfFixdate, ParseRfc850, ParseAsctime}) {
    if (auto fields = parse(text); fields && InRange(*fields)) return fields;
  }
  return std::nullopt;
}

}  // namespace lintaro
