/*
 * Turns a text into the time fields of a SYSTEMTIME and back. The reader walks from the last
 * character towards the first and stops at a blank, gathering digits in a DigitRun and adding each
 * finished group to one total, which is split into fields at the end. Only when a blank stopped
 * the walk does it look for a date at the start of the text. The writer leaves out the date when
 * the year is 0, the value the reader stores when it finds none.
 */
#include "core/text/date_time_text.h"

#include <cmath>

#include "platform/text/format_text.h"
#include "platform/text/integer_parse.h"
#include "platform/text/wide_string.h"

namespace {

bool IsBlank(OLECHAR c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; }

bool IsGroupEnd(OLECHAR c) {
  switch (c) {
    case u':':
    case u'.':
    case u'H':
    case u'h':
    case u'M':
    case u'm':
    case u'S':
    case u's':
      return true;
    default:
      return IsBlank(c);
  }
}

// A run of digits read from its last digit towards its first. The number is
// kept in 64 bits; past 18 digits the least significant ones are dropped
// (the scale remembers them), so no digit run can overflow it.
struct DigitRun {
  int64_t number = 0;
  int64_t weight = 1;
  int digits = 0;
  int scale = 0;

  // After 18 digits weight is 10^18, so the lowest digit is given up before the next one goes in;
  // number thus stays below 10^18.
  void Add(int d) {
    if (weight > 100000000000000000LL) {
      number /= 10;
      weight /= 10;
      ++scale;
    }
    number += d * weight;
    weight *= 10;
    ++digits;
  }
  double Value() const { return static_cast<double>(number) * std::pow(10.0, scale); }
  // For digits after a point: "250" gives 250 * 10^-3 = 0.25. Leading zeros count in digits, so
  // "050" gives 0.05.
  double Fraction() const { return static_cast<double>(number) * std::pow(10.0, scale - digits); }
};

// Reads "%d<sep>%d<sep>%d" in the manner of the scanf family.
bool ScanThreeNumbers(const OLECHAR* text, OLECHAR sep, int32_t out[3]) {
  const OLECHAR* p = text;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (*p != sep) return false;
      ++p;
    }
    const OLECHAR* end = nullptr;
    out[i] = ParseInt32(p, &end, 10);
    // On failure out may already hold earlier numbers, so callers use it only after true. Text
    // behind the third number is not looked at.
    if (end == p) return false;
    p = end;
  }
  return true;
}

}  // namespace

HRESULT ParseDateTime(const OLECHAR* text, SYSTEMTIME* out, bool timeOnly) {
  if (!text || !out) return E_POINTER;
  const size_t n = WideLength(text);
  double total = 0.0;
  // Unit of the next group to the left: 0 nothing read yet, 1 seconds, 2 minutes, 3 hours. Beyond
  // 3 a group adds nothing.
  int unit = 0;
  // Set once a fraction or an hours group shows that the total is in seconds.
  bool fixed = false;
  bool stoppedAtBlank = false;
  DigitRun run;

  // Closes the run to the right of ending: adds it by the current unit, then lets ending choose
  // the unit of the run to its left.
  auto endGroup = [&](OLECHAR ending) {
    if (unit == 0 && ending == u'.') {
      total += run.Fraction();
      fixed = true;
    } else if (unit <= 1) {
      total += run.Value();
    } else if (unit == 2) {
      total += run.Value() * 60.0;
    } else if (unit == 3) {
      total += run.Value() * 3600.0;
      fixed = true;
    }
    if (ending == u'H' || ending == u'h') {
      unit = 3;
    } else if (ending == u'M' || ending == u'm') {
      unit = 2;
    } else if (ending == u'S' || ending == u's') {
      unit = 1;
    } else {
      // A bare group of state 0 counted as seconds, so the next one is minutes.
      unit = (unit == 0 && ending != u'.') ? 2 : unit + 1;
    }
    run = DigitRun{};
  };

  for (size_t i = n; i-- > 0;) {
    const OLECHAR c = text[i];
    if (c >= u'0' && c <= u'9') {
      run.Add(c - u'0');
      if (i == 0) endGroup(0);
    } else if (IsGroupEnd(c)) {
      endGroup(c);
      if (IsBlank(c)) {
        stoppedAtBlank = i > 0;
        break;
      }
    } else if (i == 0) {
      // Other characters do not end a run, but at the start of the text the pending digits must
      // still be added.
      endGroup(0);
    }
  }

  // "12:30" has summed to 30 + 12 * 60 = 750, which becomes 45000 seconds, 12:30:00. "12:30:15"
  // reached hours and stays at 45015.
  if (!fixed) total *= 60.0;
  // Only the time of day is kept: whole days are dropped before the fields
  // are taken (this also keeps absurdly long numbers finite).
  if (!std::isfinite(total)) total = 0.0;
  double whole = std::floor(total);
  int ms = static_cast<int>((total - whole) * 1000.0 + 0.5);
  // Rounding can reach a full second: 59.9996 gives 1000 ms, which is carried into whole as
  // 60.000.
  if (ms >= 1000) {
    ms -= 1000;
    whole += 1.0;
  }
  // fmod comes before the cast because a double beyond the int64_t range must not be converted.
  const int64_t secondsOfDay = static_cast<int64_t>(std::fmod(whole, 86400.0));
  out->wMilliseconds = static_cast<WORD>(ms);
  out->wHour = static_cast<WORD>(secondsOfDay / 3600 % 24);
  out->wMinute = static_cast<WORD>(secondsOfDay % 3600 / 60);
  out->wSecond = static_cast<WORD>(secondsOfDay % 60);
  out->wYear = out->wMonth = out->wDay = 0;

  if (stoppedAtBlank && !timeOnly) {
    int32_t v[3];
    // The separator decides the order: year first with "-", day first with "/" or ".".
    if (ScanThreeNumbers(text, u'-', v)) {
      out->wYear = static_cast<WORD>(v[0]), out->wMonth = static_cast<WORD>(v[1]), out->wDay = static_cast<WORD>(v[2]);
    } else if (ScanThreeNumbers(text, u'/', v) || ScanThreeNumbers(text, u'.', v)) {
      out->wDay = static_cast<WORD>(v[0]), out->wMonth = static_cast<WORD>(v[1]), out->wYear = static_cast<WORD>(v[2]);
    }
  }
  return S_OK;
}

OLECHAR* FormatDateTime(const SYSTEMTIME& t, OLECHAR* buffer, bool timeOnly, size_t cch) {
  if (!buffer) return nullptr;
  if (t.wYear != 0 && !timeOnly) {
    if (t.wMilliseconds != 0) {
      FormatText(buffer, cch, u"%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond, t.wMilliseconds);
    } else {
      FormatText(buffer, cch, u"%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond);
    }
  } else if (t.wMilliseconds != 0) {
    FormatText(buffer, cch, u"%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  } else {
    FormatText(buffer, cch, u"%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
  }
  return buffer;
}
