/*
 * Parses date and time texts into SYSTEMTIME and prints the results again, driven by one table.
 * Unreadable text is no error: it gives S_OK and midnight, and only null arguments are refused.
 */
#include "core/text/date_time_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf_convert.h"

namespace {

struct DateCase {
  const char16_t* text;
  bool timeOnly;
  SYSTEMTIME want;  // day of week stays at the marker 7
  const char16_t* printed;
};

// A lone whole number is minutes, so 90 is 01:30, while a lone number with a fraction is seconds.
// Milliseconds are rounded and carried: 0.9996 s becomes 1 s. Whole days are dropped: 3000000000
// minutes are 50000000 hours, which leaves 8 after division by 24.
const DateCase kCases[] = {
    {u"2024-05-17 12:30", false, {2024, 5, 7, 17, 12, 30, 0, 0}, u"2024-05-17 12:30:00"},
    {u"17.05.2024 08:15:30.250", false, {2024, 5, 7, 17, 8, 15, 30, 250}, u"2024-05-17 08:15:30.250"},
    {u"17/05/2024 08:15", false, {2024, 5, 7, 17, 8, 15, 0, 0}, u"2024-05-17 08:15:00"},
    {u"2024-05-17 12:30", true, {0, 0, 7, 0, 12, 30, 0, 0}, u"12:30:00"},
    {u"90", false, {0, 0, 7, 0, 1, 30, 0, 0}, u"01:30:00"},
    {u"12:30:15", false, {0, 0, 7, 0, 12, 30, 15, 0}, u"12:30:15"},
    {u"1.5", false, {0, 0, 7, 0, 0, 0, 1, 500}, u"00:00:01.500"},
    {u"1h30m", false, {0, 0, 7, 0, 1, 30, 0, 0}, u"01:30:00"},
    {u"10s", false, {0, 0, 7, 0, 0, 10, 0, 0}, u"00:10:00"},
    {u"25:00:00", false, {0, 0, 7, 0, 1, 0, 0, 0}, u"01:00:00"},
    {u"x", false, {0, 0, 7, 0, 0, 0, 0, 0}, u"00:00:00"},
    {u"", false, {0, 0, 7, 0, 0, 0, 0, 0}, u"00:00:00"},
    {u" 12:30", false, {0, 0, 7, 0, 12, 30, 0, 0}, u"12:30:00"},
    {u"tomorrow 12:30", false, {0, 0, 7, 0, 12, 30, 0, 0}, u"12:30:00"},
    {u"0.9996", false, {0, 0, 7, 0, 0, 0, 1, 0}, u"00:00:01"},
    // Digit runs longer than 32 bits hold are counted in 64 bits.
    {u"86400000:00:05", false, {0, 0, 7, 0, 0, 0, 5, 0}, u"00:00:05"},
    {u"3000000000", false, {0, 0, 7, 0, 8, 0, 0, 0}, u"08:00:00"},  // minutes, whole days dropped
    {u"0.12345678901234567890123", false, {0, 0, 7, 0, 0, 0, 0, 123}, u"00:00:00.123"},
    {u"99999999999999999999999999999999999999", false, {0, 0, 7, 0, 0, 0, 0, 0}, nullptr},
};

TEST(DateTimeText, ParseAndPrint) {
  OLECHAR buf[kDateTimeTextChars];
  for (const DateCase& c : kCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    // The nines show up any field the parser fails to write. The day of week starts at 7 and must
    // still be 7 afterwards.
    SYSTEMTIME t{9, 9, 7, 9, 9, 9, 9, 9};
    ASSERT_EQ(ParseDateTime(c.text, &t, c.timeOnly), S_OK);
    if (!c.printed) continue;  // only that it stays defined and in range
    EXPECT_EQ(t.wYear, c.want.wYear);
    EXPECT_EQ(t.wMonth, c.want.wMonth);
    EXPECT_EQ(t.wDayOfWeek, 7);
    EXPECT_EQ(t.wDay, c.want.wDay);
    EXPECT_EQ(t.wHour, c.want.wHour);
    EXPECT_EQ(t.wMinute, c.want.wMinute);
    EXPECT_EQ(t.wSecond, c.want.wSecond);
    EXPECT_EQ(t.wMilliseconds, c.want.wMilliseconds);
    // The date is left out when its fields are zero, and milliseconds appear only when they aren't
    // zero.
    EXPECT_EQ(std::u16string(FormatDateTime(t, buf, false)), c.printed);
  }
}

TEST(DateTimeText, NullArgumentsAndTimeOnlyPrinting) {
  SYSTEMTIME t{};
  EXPECT_EQ(ParseDateTime(nullptr, &t, false), E_POINTER);
  EXPECT_EQ(ParseDateTime(u"12:00", nullptr, false), E_POINTER);
  // Single digits show the padding: hour 8 prints as 08 and 7 ms as 007.
  const SYSTEMTIME d{2024, 5, 0, 17, 8, 5, 3, 7};
  OLECHAR buf[kDateTimeTextChars];
  EXPECT_EQ(std::u16string(FormatDateTime(d, buf, true)), u"08:05:03.007");
  EXPECT_EQ(std::u16string(FormatDateTime(d, buf, false)), u"2024-05-17 08:05:03.007");
  EXPECT_EQ(FormatDateTime(d, nullptr, false), nullptr);
  // Room for six units means five characters and the terminator, so the text is cut after "2024-".
  OLECHAR small[6];
  EXPECT_EQ(std::u16string(FormatDateTime(d, small, false, 6)), u"2024-");
}

}  // namespace
