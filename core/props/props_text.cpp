/*
 * Decides what kind of text a setting is and applies it to a node. ApplyPropsSet classifies the
 * value by the "=" and "<" found outside quotes, then clears, sets text, reads a list or parses
 * XML. Lists go through one scanner, shared by the check that the items fit the nesting limit and
 * by the parser that stores them, so both see the same items. XML for a named node is parsed into
 * a scratch node first and copied over once its root name matches.
 */
#include "core/props/props_text.h"

#include <string>

#include "core/props/props_copy.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

// All these codes are single UTF-16 units outside the surrogate range, so testing one unit at a
// time cannot split a character.
bool IsPropsBlank(OLECHAR c) {
  return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFEE ||
         c == 0xFFEF;
}

const OLECHAR* FindCharOutsideQuotes(const OLECHAR* text, OLECHAR c) {
  if (!text) return nullptr;
  // Holds the open quote character, or 0 outside quotes. A quote that is never closed hides the
  // rest of the text: in it's a=1 the apostrophe opens a run and the "=" is not found.
  OLECHAR quote = 0;
  for (const OLECHAR* p = text; *p; ++p) {
    if (quote) {
      if (*p == quote) quote = 0;
    } else if (*p == u'\'' || *p == u'"') {
      quote = *p;
    } else if (*p == c) {
      return p;
    }
  }
  return nullptr;
}

int32_t ClassifyPropsValue(const OLECHAR* text) {
  if (!text || !*text) return ePropsValue_Empty;
  // The "=" is tested first, so markup without one, such as <a/>, counts as plain text.
  if (!FindCharOutsideQuotes(text, u'=')) return ePropsValue_Plain;
  return FindCharOutsideQuotes(text, u'<') ? ePropsValue_Xml : ePropsValue_List;
}

namespace {

// A BSTR of the units [from, to) that is freed with the holder.
struct Span {
  // The copy ends in a zero, so a piece from the middle of the text can go to functions that read
  // up to a terminator. An empty range gives an empty string, not null.
  BSTR s = nullptr;
  Span(const OLECHAR* from, const OLECHAR* to)
      : s(ThrowIfNull(SysAllocStringLen(from, static_cast<UINT>(to - from)))) {}
  ~Span() { SysFreeString(s); }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;
};

void StoreItem(XMLNodeImpl* node, const Span& name, const Span& value, int32_t mode, bool namesArePaths) {
  if (namesArePaths) {
    // Paths ignore the mode: missing nodes are created and an existing attribute is overwritten.
    PropsSetBstr(node, name.s, value.s, true, false, -1);
  } else {
    PathToken token;
    // The token points into the name's buffer and is valid only while that Span lives.
    token.start = name.s;
    token.length = static_cast<int32_t>(SysStringLen(name.s));
    NodeSetAttrText(node, token, value.s, mode > 0, -1);
  }
}

}  // namespace

namespace {

// Scans the name=value items of [text, end): item(nameStart, nameEnd,
// valueStart, valueEnd) for each item with a value, bare(nameStart,
// nameEnd) for each name standing alone.
template <class Item, class Bare>
void ScanPropsItems(const OLECHAR* text, const OLECHAR* end, Item item, Bare bare) {
  // A zero unit ends the text even before end.
  auto atEnd = [&](const OLECHAR* p) { return p >= end || *p == 0; };
  auto skipBlanks = [&](const OLECHAR* p) {
    while (!atEnd(p) && IsPropsBlank(*p)) ++p;
    return p;
  };
  // For a = 1 b c='x y' the scan reports the item a with 1, the bare name b, then the item c with
  // x y.
  const OLECHAR* p = text;
  for (;;) {
    p = skipBlanks(p);
    const OLECHAR* nameStart = p;
    while (!atEnd(p) && !IsPropsBlank(*p) && *p != u'=') ++p;
    const OLECHAR* nameEnd = p;
    // An empty name with text left means p stands at "=", which is consumed below, so each round
    // moves forward.
    if (nameStart == nameEnd && atEnd(p)) break;
    p = skipBlanks(p);
    if (!atEnd(p) && *p == u'=') {
      // Blanks after "=" are skipped, so in a= b=1 the value of a is b=1. A name whose "=" ends
      // the text is reported neither as an item nor as bare.
      p = skipBlanks(p + 1);
      if (atEnd(p)) break;
      const OLECHAR* valueStart;
      const OLECHAR* valueEnd;
      if (*p == u'\'' || *p == u'"') {
        const OLECHAR quote = *p++;
        valueStart = p;
        while (!atEnd(p) && *p != quote) ++p;
        valueEnd = p;
        if (!atEnd(p)) ++p;
      } else {
        // Quotes and "=" inside an unquoted value are ordinary characters; only a blank or the end
        // closes it.
        valueStart = p;
        while (!atEnd(p) && !IsPropsBlank(*p)) ++p;
        valueEnd = p;
      }
      item(nameStart, nameEnd, valueStart, valueEnd);
      continue;
    }
    // A name standing alone; reading goes on after it.
    bare(nameStart, nameEnd);
    p = nameEnd;
  }
}

}  // namespace

bool ParsePropsString(XMLNodeImpl* node, const OLECHAR* text, const OLECHAR* end, bool bareNames, int32_t mode,
                      bool namesArePaths, StringList* names) {
  if (!node || !text || !*text) return false;
  if (!end) end = text + WideLength(text);
  // This happens before the scan, so the attributes are gone even when no item is then found.
  if (mode == 2) NodeRemoveAttributes(node);
  bool read = false;
  ScanPropsItems(
      text, end,
      [&](const OLECHAR* nameStart, const OLECHAR* nameEnd, const OLECHAR* valueStart, const OLECHAR* valueEnd) {
        const Span name(nameStart, nameEnd);
        const Span value(valueStart, valueEnd);
        StoreItem(node, name, value, mode, namesArePaths);
        if (names) StringListAdd(*names, name.s, static_cast<int32_t>(nameEnd - nameStart));
        read = true;
      },
      [&](const OLECHAR* nameStart, const OLECHAR* nameEnd) {
        if (!bareNames) return;
        const Span name(nameStart, nameEnd);
        PathToken token;
        token.start = name.s;
        token.length = static_cast<int32_t>(nameEnd - nameStart);
        NodeSetAttrString(node, token, u"", true, -1);
        if (names) StringListAdd(*names, name.s, token.length);
        read = true;
      });
  return read;
}

bool PropsListFits(XMLNodeImpl* node, const OLECHAR* text) {
  if (!node || !text) return true;
  bool fits = true;
  ScanPropsItems(
      text, text + WideLength(text),
      [&](const OLECHAR* nameStart, const OLECHAR* nameEnd, const OLECHAR*, const OLECHAR*) {
        // The last token names the attribute; the ones before it, nodes.
        if (fits) fits = NodeLevelsFit(node, PathTokenCount(nameStart, nameEnd) - 1);
      },
      [](const OLECHAR*, const OLECHAR*) {});
  return fits;
}

HRESULT ApplyPropsSet(XMLNodeImpl* node, const OLECHAR* name, const OLECHAR* value, int32_t mode, bool createNodes) {
  if (!node) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const int32_t kind = ClassifyPropsValue(value);
    if (!name || !*name) {
      switch (kind) {
        case ePropsValue_Empty:
          NodeClearAll(node, false);
          return S_OK;
        case ePropsValue_Plain:
          NodeSetText(node, value);
          return S_OK;
        case ePropsValue_List:
          // A list of which any item lies beyond the nesting limit is refused whole.
          if (!PropsListFits(node, value)) return E_INVALIDARG;
          // Items are stored one by one with no way back, which is why the whole list is checked
          // first. The text a= is a list by its "=" but yields no item, so it ends in E_FAIL.
          return ParsePropsString(node, value, nullptr, false, 1, true) ? S_OK : E_FAIL;
        default:
          return ParseXmlText(node, value);
      }
    }
    // With mode 2, video is a node and video::enabled an attribute; with mode 1 both are
    // attributes. Only empty and plain values use this choice: lists and XML go to the node at the
    // path.
    const bool nodeTarget = mode == 0 || (mode == 2 && !WideFind(name, u"::"));
    switch (kind) {
      case ePropsValue_Empty:
        if (nodeTarget) return PropsRemoveNode(node, name) ? S_OK : kNotFound;
        return PropsRemoveAttr(node, name) ? S_OK : kNotFound;
      case ePropsValue_Plain:
        if (nodeTarget) return PropsSetNodeText(node, name, value, createNodes) ? S_OK : kNotFound;
        return PropsSetStringPtr(node, name, value, createNodes, false, -1) ? S_OK : kNotFound;
      default:
        break;
    }
    // A node created here stays in the tree even when a later step fails.
    XMLNodePtr target = FindChildByPath(node, name, createNodes);
    if (!target) return kNotFound;
    if (kind == ePropsValue_List) {
      return ParsePropsString(target, value, nullptr, false, 1, false) ? S_OK : E_FAIL;
    }
    // Parsing into a separate node leaves the target's content untouched when the XML is malformed
    // or its root has another name.
    XMLNodePtr scratch;
    HRESULT hr = CreatePropsNode(&scratch, u"test", nullptr, nullptr);
    if (FAILED(hr)) return hr;
    hr = ParseXmlText(scratch, value);
    if (FAILED(hr)) return hr;
    // Compared as copies, each taken under its own node's lock (another
    // thread may rename the target and free its name); the scratch node and
    // the target are never locked together.
    if (target->m_bText) return E_INVALIDARG;
    const std::u16string root = NodeNameCopy(scratch, false);
    const std::u16string current = NodeNameCopy(target, false);
    if (root != current) return E_INVALIDARG;
    CopyNodeContent(scratch, target, false, 2);
    return S_OK;
  });
}

}  // namespace XMLParse
