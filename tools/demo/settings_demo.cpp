// Section: an object's property tree saved to the registry and loaded again
// over fresh defaults, in a private store that leaves the user's alone.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/props/props_registry.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "platform/registry/hive_store.h"
#include "platform/text/utf_convert.h"
#include "platform/win.h"
#include "tools/demo/demo_sections.h"

namespace {

const char* RegistryTypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return "a text (REG_SZ)";
    case REG_DWORD:
      return "a number (REG_DWORD)";
    default:
      return "another type";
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

std::string AsXml(XMLParse::XMLNodeImpl* node) {
  ScopedBstr text;
  if (XMLParse::NodeToXmlText(node, text.Put(), 0, true) != S_OK) return "(not written)";
  return Utf16ToUtf8(text.Get());
}

}  // namespace

void ShowSettingsSavedAndLoaded() {
  std::printf("\nSettings saved to the registry and loaded again\n");
  char dir[] = "/tmp/zt_demo_registry_XXXXXX";
  if (!mkdtemp(dir)) return;
  setenv(kRegistryDirVariable, dir, 1);
  const OLECHAR* key = u"Software\\Vantrell\\Zentrim\\Demo";

  XMLParse::XMLNodePtr first = DefaultSettings();
  XMLParse::LoadPropsFromRegistry(first, HKEY_CURRENT_USER, key, true, false);  // first run: the defaults are stored
  XMLParse::ApplyPropsSet(first, nullptr, u"count=25 enabled=true offset=-1", 1, true);
  XMLParse::SavePropsToRegistry(first, HKEY_CURRENT_USER, key, nullptr);
  std::printf("  tree changed and saved:     %s\n", AsXml(first).c_str());

  XMLParse::XMLNodePtr next = DefaultSettings();
  std::printf("  fresh defaults:             %s\n", AsXml(next).c_str());
  XMLParse::LoadPropsFromRegistry(next, HKEY_CURRENT_USER, key, false, false);
  std::printf("  defaults after the load:    %s\n", AsXml(next).c_str());

  HKEY k = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k);
  for (const OLECHAR* name : {u"count", u"enabled", u"offset"}) {
    DWORD type = 0;
    RegQueryValueExW(k, name, nullptr, &type, nullptr, nullptr);
    std::printf("  %-8s stored as %s\n", Utf16ToUtf8(name).c_str(), RegistryTypeName(type));
  }
  RegCloseKey(k);
  // Back to the demonstration's own store for the sections that follow.
  setenv(kRegistryDirVariable, ZT_DEMO_REGISTRY_DIR, 1);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
