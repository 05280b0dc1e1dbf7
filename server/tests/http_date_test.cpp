// HTTP dates: the form replies carry, and the three forms a client may send.

#include "platform/http_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/tests/case_name.h"

namespace lintaro {
namespace {

// HttpDate turns seconds since 1970 into the fixed form. 951782400 lands on 29 February 2000, a
// leap day in a century year that counts only because 2000 is divisible by 400.
TEST(HttpDate, FormatsImfFixdate) {
  EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(HttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
  // Without an argument HttpDate gives the current time, and that form always has 29 characters:
  // "Sun, 06 Nov 1994 08:49:37 GMT" is 4 for "Sun,", 3 + 4 + 5 for the day, month and year with
  // their spaces, 9 for the time with its space, and 4 for " GMT".
  EXPECT_EQ(HttpDate().size(), 29u);
}

struct ParseCase {
  const char* name;
  const char* text;
  std::optional<HttpDateFields> expected;
};

class HttpDateParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HttpDateParsing, ReadsTheAllowedForms) {
  EXPECT_EQ(ParseHttpDate(GetParam().text), GetParam().expected);
}

// The fields are in the order year, month, day, hour, minute, second, so one value serves every
// form that names the same instant.
constexpr HttpDateFields kExample{1994, 11, 6, 8, 49, 37};

// The table fixes the parser's rules. A two-digit year of 94 reads as 1994 and 24 reads as 2024.
// Second 60 is allowed. The weekday is neither checked nor case-sensitive, and neither is the
// month name. Trailing spaces pass, but any other trailing text fails. Anything other than GMT is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpDateParsing,
    ::testing::Values(
        ParseCase{"ImfFixdate", "Sun, 06 Nov 1994 08:49:37 GMT", kExample},
        ParseCase{"Rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", kExample},
        ParseCase{"Rfc850ThisCentury", "Friday, 15-Mar-24 01:02:03 GMT",
                  HttpDateFields{2024, 3, 15, 1, 2, 3}},
        ParseCase{"Asctime", "Sun Nov  6 08:49:37 1994", kExample},
        ParseCase{"AsctimeTwoDigitDay", "Wed Dec 16 23:59:60 2026",
                  HttpDateFields{2026, 12, 16, 23, 59, 60}},
        ParseCase{"TrailingSpacesOfAHeaderValue", "Sun, 06 Nov 1994 08:49:37 GMT  ", kExample},
        ParseCase{"WeekdayNotChecked", "Mon, 06 Nov 1994 08:49:37 GMT", kExample},
        ParseCase{"LetterCaseOfNames", "sun, 06 NOV 1994 08:49:37 GMT", kExample},
        ParseCase{"MonthOutOfRange", "Sun, 06 Xyz 1994 08:49:37 GMT", std::nullopt},
        ParseCase{"HourOutOfRange", "Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        ParseCase{"DayZero", "Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
        ParseCase{"NotGmt", "Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
        ParseCase{"Garbage", "yesterday", std::nullopt}, ParseCase{"Empty", "", std::nullopt},
        ParseCase{"TrailingText", "Sun, 06 Nov 1994 08:49:37 GMT; length=5", std::nullopt}),
    testing::CaseName());

// HttpDateFieldsOf splits a time into the same fields that parsing yields, so formatting a time
// and parsing the text back gives that time's fields.
TEST(HttpDate, FieldsOfATimeMatchItsText) {
  EXPECT_EQ(HttpDateFieldsOf(784111777), kExample);
  EXPECT_EQ(ParseHttpDate(HttpDate(1700000000)), HttpDateFieldsOf(1700000000));
}

}  // namespace
}  // namespace lintaro
