// Feeds arbitrary text to the property store's text paths: ApplyPropsSet
// (name=value lists, plain values, XML) with and without a target name,
// the XML reader on its own, the list reader, and then the writer, a
// second read of what was written and a copy of the tree. The first byte
// chooses the mode, the target and the flags; the rest is UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/props/props_copy.h"
#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "platform/text/utf_convert.h"

using namespace XMLParse;

namespace {

XMLNodePtr NewNode(const char16_t* name) {
  XMLNodePtr node;
  CreatePropsNode(&node, name, nullptr, nullptr);
  return node;
}

void WriteAndReadBack(XMLNodeImpl* node) {
  BSTR xml = nullptr;
  if (SUCCEEDED(NodeToXmlText(node, &xml, 0, false)) && xml) {
    XMLNodePtr again = NewNode(u"k-props");
    ApplyPropsSet(again, nullptr, xml, 1, true);
    BSTR second = nullptr;
    NodeToXmlText(again, &second, -1, true);
    SysFreeString(second);
  }
  SysFreeString(xml);
  BSTR attributes = nullptr;
  NodeAttributesToText(node, &attributes, true, u"p::");
  SysFreeString(attributes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const int32_t mode = (control >> 1) % 3;
  const bool createNodes = control & 0x08;
  static const char16_t* const kNames[] = {nullptr, u"cfg", u"cfg::sub", u"list::item(1)"};
  const char16_t* name = kNames[(control >> 4) & 3];

  XMLNodePtr root = NewNode(u"k-props");
  PropsSetString(root, u"rate_control", u"true");
  PropsSetInt(root, u"cfg::width", 1920);
  PropsSetString(root, u"list::item::x", u"1");
  AddChildByPath(root, u"list::item", u"second", -1);

  ApplyPropsSet(root, name, text.c_str(), mode, createNodes);
  WriteAndReadBack(root);

  XMLNodePtr direct = NewNode(u"n");
  const OLECHAR* position = nullptr;
  ParseXmlText(direct, text.c_str(), &position, control & 0x40, control & 0x80);
  ParsePropsString(direct, text.c_str(), nullptr, true, mode, control & 0x01);
  PropsGetInt(direct, text.c_str(), 0);
  PropsRemoveNode(direct, text.c_str());
  WriteAndReadBack(direct);

  XMLNodePtr copy = NewNode(u"copy");
  CopyNodeContent(root, copy, true, mode);
  const OLECHAR* const all[] = {nullptr};
  CopyNodeAttributes(direct, copy, mode, nullptr, nullptr, all);

  std::u16string decoded = text;
  XmlDecodeEntities(decoded.data(), control & 0x02);
  return 0;
}
