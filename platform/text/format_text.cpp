#include "platform/text/format_text.h"

#include <cstdio>

#include "platform/text/c_locale.h"
#include "platform/text/utf_convert.h"
#include "platform/text/wide_string.h"

namespace {

enum class Width { k8, k16, k32, k64, kPointer };

struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  Width length = Width::k32;
  bool narrowText = false;
};

bool IsDigit(OLECHAR c) { return c >= u'0' && c <= u'9'; }

// Formats one numeric conversion with the C library into ASCII.
template <class T>
std::string PrintNumber(const Conversion& conv, const char* lengthPrefix, char type, T value) {
  std::string fmt = "%" + conv.flags;
  if (conv.width >= 0) fmt += std::to_string(conv.width);
  if (conv.precision >= 0) fmt += "." + std::to_string(conv.precision);
  fmt += lengthPrefix;
  fmt += type;
  char small[64];
  const int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), fmt.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

void AppendAscii(std::u16string& out, const std::string& s) {
  for (char c : s) out.push_back(static_cast<OLECHAR>(static_cast<unsigned char>(c)));
}

void AppendPadded(std::u16string& out, const Conversion& conv, std::u16string_view text) {
  const size_t width = conv.width > 0 ? static_cast<size_t>(conv.width) : 0;
  const size_t pad = width > text.size() ? width - text.size() : 0;
  const bool left = conv.flags.find('-') != std::string::npos;
  if (!left) out.append(pad, u' ');
  out.append(text);
  if (left) out.append(pad, u' ');
}

void AppendSigned(std::u16string& out, const Conversion& conv, char type, va_list& args) {
  switch (conv.length) {
    case Width::k8:
      AppendAscii(out, PrintNumber(conv, "", type, static_cast<int>(static_cast<signed char>(va_arg(args, int)))));
      break;
    case Width::k16:
      AppendAscii(out, PrintNumber(conv, "", type, static_cast<int>(static_cast<short>(va_arg(args, int)))));
      break;
    case Width::k32:
      AppendAscii(out, PrintNumber(conv, "", type, va_arg(args, int)));
      break;
    case Width::k64:
      AppendAscii(out, PrintNumber(conv, "ll", type, va_arg(args, long long)));
      break;
    case Width::kPointer:
      AppendAscii(out, PrintNumber(conv, "t", type, va_arg(args, ptrdiff_t)));
      break;
  }
}

void AppendUnsigned(std::u16string& out, const Conversion& conv, char type, va_list& args) {
  switch (conv.length) {
    case Width::k8:
      AppendAscii(out,
                  PrintNumber(conv, "", type, static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, int)))));
      break;
    case Width::k16:
      AppendAscii(out,
                  PrintNumber(conv, "", type, static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, int)))));
      break;
    case Width::k32:
      AppendAscii(out, PrintNumber(conv, "", type, va_arg(args, unsigned)));
      break;
    case Width::k64:
      AppendAscii(out, PrintNumber(conv, "ll", type, va_arg(args, unsigned long long)));
      break;
    case Width::kPointer:
      AppendAscii(out, PrintNumber(conv, "z", type, va_arg(args, size_t)));
      break;
  }
}

void AppendText(std::u16string& out, const Conversion& conv, va_list& args) {
  std::u16string converted;
  std::u16string_view text;
  if (conv.narrowText) {
    const char* s = va_arg(args, const char*);
    converted = s ? Utf8ToUtf16(s) : u"(null)";
    text = converted;
  } else {
    const OLECHAR* s = va_arg(args, const OLECHAR*);
    text = s ? std::u16string_view(s, WideLength(s)) : std::u16string_view(u"(null)");
  }
  if (conv.precision >= 0 && text.size() > static_cast<size_t>(conv.precision)) {
    text = text.substr(0, static_cast<size_t>(conv.precision));
  }
  AppendPadded(out, conv, text);
}

// Reads a width or precision: digits or "*" (an int argument).
int ReadCount(const OLECHAR*& p, va_list& args) {
  if (*p == u'*') {
    ++p;
    return va_arg(args, int);
  }
  int n = 0;
  while (IsDigit(*p)) {
    if (n < 100000) n = n * 10 + (*p - u'0');
    ++p;
  }
  return n;
}

void Format(std::u16string& out, const OLECHAR* format, va_list& args) {
  if (!format) return;
  for (const OLECHAR* p = format; *p;) {
    if (*p != u'%') {
      out.push_back(*p++);
      continue;
    }
    const OLECHAR* start = p++;
    if (*p == u'%') {
      out.push_back(u'%');
      ++p;
      continue;
    }
    Conversion conv;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
      if (conv.flags.find(static_cast<char>(*p)) == std::string::npos) conv.flags += static_cast<char>(*p);
      ++p;
    }
    if (*p == u'*' || IsDigit(*p)) {
      conv.width = ReadCount(p, args);
      if (conv.width < 0) {
        if (conv.flags.find('-') == std::string::npos) conv.flags += '-';
        conv.width = conv.width == -2147483647 - 1 ? 0 : -conv.width;
      }
    }
    if (*p == u'.') {
      ++p;
      conv.precision = ReadCount(p, args);
      if (conv.precision < 0) conv.precision = -1;
    }
    if (p[0] == u'h' && p[1] == u'h') {
      conv.length = Width::k8;
      p += 2;
    } else if (p[0] == u'h') {
      conv.length = Width::k16;
      conv.narrowText = true;
      ++p;
    } else if (p[0] == u'l' && p[1] == u'l') {
      conv.length = Width::k64;
      p += 2;
    } else if (p[0] == u'l' || p[0] == u'w') {
      ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      conv.length = Width::k64;
      p += 3;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
      p += 3;
    } else if (p[0] == u'I' || p[0] == u'z' || p[0] == u't') {
      conv.length = Width::kPointer;
      ++p;
    } else if (p[0] == u'j') {
      conv.length = Width::k64;
      ++p;
    }
    const OLECHAR type = *p;
    if (type) ++p;
    switch (type) {
      case u'd':
      case u'i':
        AppendSigned(out, conv, static_cast<char>(type), args);
        break;
      case u'u':
      case u'o':
      case u'x':
      case u'X':
        AppendUnsigned(out, conv, static_cast<char>(type), args);
        break;
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        AppendAscii(out, PrintNumber(conv, "", static_cast<char>(type), va_arg(args, double)));
        break;
      case u'p':
        AppendAscii(out, PrintNumber(Conversion{}, "", 'p', va_arg(args, void*)));
        break;
      case u'c': {
        const int c = va_arg(args, int);
        const OLECHAR unit =
            conv.narrowText ? static_cast<OLECHAR>(static_cast<unsigned char>(c)) : static_cast<OLECHAR>(c);
        AppendPadded(out, conv, std::u16string_view(&unit, 1));
        break;
      }
      case u'S':
        conv.narrowText = true;
        AppendText(out, conv, args);
        break;
      case u's':
        AppendText(out, conv, args);
        break;
      default:
        out.append(start, p);
        break;
    }
  }
}

}  // namespace

std::u16string FormatTextStringV(const OLECHAR* format, va_list args) {
  ScopedCLocale c;
  std::u16string out;
  va_list copy;
  va_copy(copy, args);
  Format(out, format, copy);
  va_end(copy);
  return out;
}

std::u16string FormatTextString(const OLECHAR* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string out = FormatTextStringV(format, args);
  va_end(args);
  return out;
}

int FormatTextV(OLECHAR* buffer, size_t cch, const OLECHAR* format, va_list args) {
  const std::u16string out = FormatTextStringV(format, args);
  if (buffer && cch > 0) {
    const size_t k = out.size() < cch ? out.size() : cch - 1;
    out.copy(buffer, k);
    buffer[k] = 0;
  }
  return static_cast<int>(out.size());
}

int FormatText(OLECHAR* buffer, size_t cch, const OLECHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatTextV(buffer, cch, format, args);
  va_end(args);
  return n;
}
