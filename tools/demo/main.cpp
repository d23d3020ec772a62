// The demonstration host: exercises what the system can do and prints it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frames_demo.h"
#include "core/props/prop_value.h"
#include "core/props/props_registry.h"
#include "core/props/props_typed.h"
#include "platform/registry/hive_store.h"
#include "platform/text/format_text.h"
#include "platform/text/utf_convert.h"
#include "platform/win.h"

namespace {

std::string Text(PropValue& v) { return Utf16ToUtf8(PropValueGetText(v)); }

// What a reader of the typed value sees, in words.
std::string Describe(PropValue& v) {
  const PropValueData& d = v.value;
  switch (v.tag) {
    case ePropTag_Bool:
      return d.b ? "true" : "false";
    case ePropTag_Int:
      return std::to_string(d.i32);
    case ePropTag_Size: {
      static const char* const units[] = {"(no unit)", "percent", "pixels", "points"};
      const int u = d.size.unit >= 0 && d.size.unit <= 3 ? d.size.unit : 0;
      return Utf16ToUtf8(FormatTextString(u"%g %hs", d.size.amount, units[u]));
    }
    case ePropTag_Double:
      return Utf16ToUtf8(FormatTextString(u"%.17g", d.dbl));
    case ePropTag_Guid:
      return Utf16ToUtf8(FormatTextString(u"Data1 0x%08X Data2 0x%04X Data3 0x%04X", d.guid.Data1,
                                          static_cast<unsigned>(d.guid.Data2), static_cast<unsigned>(d.guid.Data3)));
    case ePropTag_PixelFormat:
      return Utf16ToUtf8(FormatTextString(u"code 0x%08X", d.pixelFormat));
    case ePropTag_Colour:
      return Utf16ToUtf8(FormatTextString(u"0x%08X (alpha %u, red %u, green %u, blue %u)", d.colour, d.colour >> 24,
                                          d.colour & 0xFF, (d.colour >> 8) & 0xFF, (d.colour >> 16) & 0xFF));
    case ePropTag_DateTime:
      return Utf16ToUtf8(FormatTextString(u"year %u month %u day %u, %u h %u min %u s %u ms", d.dateTime.wYear,
                                          d.dateTime.wMonth, d.dateTime.wDay, d.dateTime.wHour, d.dateTime.wMinute,
                                          d.dateTime.wSecond, d.dateTime.wMilliseconds));
    default:
      return "(text only)";
  }
}

void ShowPropertyValues() {
  const struct {
    const char* kind;
    const char16_t* text;
    int32_t tag;
  } samples[] = {
      {"bool", u"yes", ePropTag_Bool},
      {"bool", u"off", ePropTag_Bool},
      {"int", u"0x1F", ePropTag_Int},
      {"int", u"017", ePropTag_Int},
      {"int", u"4294967295", ePropTag_Int},
      {"size", u"12.5pt", ePropTag_Size},
      {"size", u"50%", ePropTag_Size},
      {"double", u"50%", ePropTag_Double},
      {"double", u"2", ePropTag_Double},
      {"GUID", u"6b29fc40-ca47-1067-b31d-00dd010662da", ePropTag_Guid},
      {"pixel format", u"yuy2", ePropTag_PixelFormat},
      {"pixel format", u"ARGB32", ePropTag_PixelFormat},
      {"colour", u"red(0.5)", ePropTag_Colour},
      {"colour", u"#F80", ePropTag_Colour},
      {"date", u"17.05.2024 08:15:30.250", ePropTag_DateTime},
      {"date", u"1h30m", ePropTag_DateTime},
  };
  std::printf("Property texts read as typed values, then printed back as text:\n");
  for (const auto& s : samples) {
    PropValue v = PropValueFromText(s.text);
    PropValueSetType(v, s.tag);
    const std::string typed = Describe(v);
    // Print the text again from the typed value.
    PropValueFormat(v);
    std::printf("  %-12s \"%s\"\n      read as %s\n      printed \"%s\"\n", s.kind, Utf16ToUtf8(s.text).c_str(),
                typed.c_str(), Text(v).c_str());
  }

  PropValue n = PropValueFromInt(7);
  const double d = PropValueAsDouble(n);
  std::printf("An int 7 read as a double gives %.1f, through the text \"%s\".\n", d, Text(n).c_str());
}

const char* RegistryTypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_QWORD:
      return "REG_QWORD";
    default:
      return "other";
  }
}

XMLParse::XMLNodePtr DefaultSettings() {
  XMLParse::XMLNodePtr root;
  XMLParse::CreatePropsNode(&root, u"k-props", nullptr, nullptr);
  XMLParse::PropsSetInt(root, u"count", 1);
  XMLParse::PropsSetBool(root, u"enabled", false);
  XMLParse::PropsSetStringPtr(root, u"offset", u"0");
  return root;
}

void ShowSavedSettings() {
  // A private store, so that the demonstration leaves the user's settings alone.
  char dir[] = "/tmp/zt_demo_registry_XXXXXX";
  if (!mkdtemp(dir)) return;
  setenv(kRegistryDirVariable, dir, 1);
  const OLECHAR* key = u"Software\\Vantrell\\Zentrim\\Demo";

  XMLParse::XMLNodePtr first = DefaultSettings();
  XMLParse::LoadPropsFromRegistry(first, HKEY_CURRENT_USER, key, true, false);  // first run: defaults land
  IKNode* node = nullptr;
  first->QueryInterface(IID_IKNode, reinterpret_cast<void**>(&node));
  node->AttributesSetString(u"count=25 enabled=true offset=-1", 1);
  node->Release();
  XMLParse::SavePropsToRegistry(first, HKEY_CURRENT_USER, key, nullptr);

  std::printf("\nSettings saved to the registry and loaded over fresh defaults:\n");
  XMLParse::XMLNodePtr next = DefaultSettings();
  XMLParse::LoadPropsFromRegistry(next, HKEY_CURRENT_USER, key, false, false);
  HKEY k = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k);
  for (const OLECHAR* name : {u"count", u"enabled", u"offset"}) {
    BSTR text = nullptr;
    XMLParse::PropsGetText(next, &text, name);
    DWORD type = 0;
    RegQueryValueExW(k, name, nullptr, &type, nullptr, nullptr);
    std::printf("  %-8s \"%s\" stored as %s\n", Utf16ToUtf8(name).c_str(), Utf16ToUtf8(text).c_str(),
                RegistryTypeName(type));
    SysFreeString(text);
  }
  RegCloseKey(k);
  unsetenv(kRegistryDirVariable);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

int main() {
  ShowPropertyValues();
  ShowSavedSettings();
  ShowFrames();
  return 0;
}
