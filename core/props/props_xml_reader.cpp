#include <string>

#include "platform/com/bstr.h"
#include "core/props/props_copy.h"
#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "core/props/props_xml.h"
#include "platform/text/case_fold.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

namespace {

// Blanks without the space: what text between tags loses at both ends.
bool IsLineBlank(OLECHAR c) { return c != u' ' && IsPropsBlank(c); }

bool IsTagNameChar(OLECHAR c) {
  switch (c) {
    case 0:
    case u';':
    case u',':
    case u'<':
    case u'>':
    case u'/':
    case u'\\':
    case u'=':
      return false;
    default:
      return !IsPropsBlank(c);
  }
}

// The first occurrence of needle in [from, end), or null; without regard to
// case when noCase.
const OLECHAR* FindIn(const OLECHAR* from, const OLECHAR* end, std::u16string_view needle, bool noCase) {
  const size_t n = needle.size();
  for (const OLECHAR* p = from; p + n <= end; ++p) {
    const std::u16string_view here(p, n);
    if (noCase ? EqualNoCase(here, needle) : here == needle) return p;
  }
  return nullptr;
}

BSTR MakeBstr(const OLECHAR* from, const OLECHAR* to) {
  return ThrowIfNull(SysAllocStringLen(from, static_cast<UINT>(to - from)));
}

// The end of a text to read: the entry value of position, else the
// terminating zero (never beyond it).
const OLECHAR* EndOf(const OLECHAR* text, const OLECHAR* const* position) {
  const OLECHAR* zero = text + WideLength(text);
  if (position && *position && *position < zero) return *position < text ? text : *position;
  return zero;
}

}  // namespace

namespace {

// One tag of [text, end): tagStart receives its "<" (null when there is no
// tag start), after the place just after it; the result says whether it
// has a name.
bool FindTag(const OLECHAR* text, const OLECHAR* end, const OLECHAR** tagStart, const OLECHAR** after, BSTR* name,
             BSTR* content, int32_t* kind) {
  *tagStart = nullptr;
  *after = end;
  if (name) *name = nullptr;
  if (content) *content = nullptr;
  if (kind) *kind = eXmlTag_Open;
  if (!text || text >= end) return false;

  // The tag start, past processing instructions and comments.
  const OLECHAR* start = text;
  for (;;) {
    while (start < end && *start != u'<') ++start;
    if (start >= end) return false;
    if (start + 1 < end && start[1] == u'?') {
      const OLECHAR* close = FindIn(start + 2, end, u"?>", true);
      if (!close) return false;
      start = close + 2;
      continue;
    }
    if (FindIn(start, std::min(end, start + 4), u"<!--", true) == start) {
      // An unterminated comment ends the search for tags.
      const OLECHAR* close = FindIn(start + 4, end, u"-->", true);
      if (!close) return false;
      start = close + 3;
      continue;
    }
    break;
  }

  // The tag end: the first ">" outside quoted runs that does not close a
  // "--" run; without one, the last character before the end.
  const OLECHAR* tagEnd = nullptr;
  OLECHAR quote = 0;
  for (const OLECHAR* p = start + 1; p < end; ++p) {
    if (quote) {
      if (*p == quote) quote = 0;
    } else if (*p == u'\'' || *p == u'"') {
      quote = *p;
    } else if (*p == u'>') {
      if (p - start >= 4 && p[-1] == u'-' && p[-2] == u'-') continue;
      tagEnd = p;
      break;
    }
  }
  if (!tagEnd) tagEnd = end - 1;
  *tagStart = start;
  *after = tagEnd + 1;

  const OLECHAR* p = start + 1;
  while (p < tagEnd && IsPropsBlank(*p)) ++p;
  bool closing = false;
  if (p < tagEnd && *p == u'/') {
    closing = true;
    ++p;
  }
  while (p < tagEnd && IsPropsBlank(*p)) ++p;
  const OLECHAR* nameStart = p;
  while (p < tagEnd && IsTagNameChar(*p)) ++p;
  const OLECHAR* nameEnd = p;
  if (nameEnd - nameStart >= 2 && nameStart[0] == u'!' && nameStart[1] == u'[') {
    // "![CDATA[": the name ends after the "[" that follows "![", so a "["
    // inside the section stays part of its text.
    const OLECHAR* bracket = nameStart + 2;
    while (bracket < nameEnd && *bracket != u'[') ++bracket;
    nameEnd = bracket < nameEnd ? bracket + 1 : nameStart + 2;
    const OLECHAR* textEnd = FindIn(nameEnd, end, u"]]>", false);
    // An unterminated section runs to the end of the input.
    const OLECHAR* afterSection = textEnd ? textEnd + 3 : end;
    if (!textEnd) textEnd = end;
    *after = afterSection;
    if (name) *name = MakeBstr(nameStart, nameEnd);
    if (content) {
      try {
        *content = MakeBstr(nameEnd, textEnd);
      } catch (...) {
        if (name) {
          SysFreeString(*name);
          *name = nullptr;
        }
        throw;
      }
    }
    if (kind) *kind = eXmlTag_CData;
    return true;
  }
  if (nameStart == nameEnd) return false;

  ScopedBstr lowered(MakeBstr(nameStart, nameEnd));
  LowerInPlace(lowered.Get(), SysStringLen(lowered.Get()));
  int32_t tagKind = closing ? eXmlTag_Closing : eXmlTag_Open;
  const OLECHAR* attrStart = nullptr;
  const OLECHAR* attrEnd = nullptr;
  if (WideEqual(lowered.Get(), u"br") || WideEqual(lowered.Get(), u"tab")) {
    tagKind = eXmlTag_Empty;
  } else if (!closing) {
    attrStart = nameEnd;
    while (attrStart < tagEnd && IsPropsBlank(*attrStart)) ++attrStart;
    attrEnd = tagEnd;
    while (attrEnd > attrStart && IsPropsBlank(attrEnd[-1])) --attrEnd;
    if (attrEnd > attrStart && attrEnd[-1] == u'/') {
      tagKind = eXmlTag_Empty;
      --attrEnd;
      while (attrEnd > attrStart && IsPropsBlank(attrEnd[-1])) --attrEnd;
    }
  }
  if (content && attrStart && attrEnd - attrStart > 1) *content = MakeBstr(attrStart, attrEnd);
  if (name) *name = lowered.Detach();
  if (kind) *kind = tagKind;
  return true;
}

}  // namespace

const OLECHAR* ParseXmlTag(const OLECHAR* text, const OLECHAR** position, BSTR* name, BSTR* content, int32_t* kind) {
  if (!text) {
    if (name) *name = nullptr;
    if (content) *content = nullptr;
    return nullptr;
  }
  const OLECHAR* start = nullptr;
  const OLECHAR* after = nullptr;
  const bool found = FindTag(text, EndOf(text, position), &start, &after, name, content, kind);
  if (start && position) *position = after;
  return found ? start : nullptr;
}

OLECHAR* XmlDecodeEntities(OLECHAR* text, bool keepBlank) {
  if (!text) return nullptr;
  static constexpr struct {
    std::u16string_view entity;
    OLECHAR c;
  } kNamed[] = {{u"&lt;", u'<'},   {u"&gt;", u'>'},     {u"&amp;", u'&'},   {u"&apos;", u'\''},
                {u"&nbsp;", u' '}, {u"&copy;", 0x00A9}, {u"&reg;", 0x00AE}, {u"&quot;", u'"'}};
  bool nbsp = false;
  OLECHAR* out = text;
  const OLECHAR* p = text;
  while (*p) {
    OLECHAR c = *p;
    if (c == u'\r' || c == u'\n' || c == u'\t') {
      *out++ = u' ';
      ++p;
      continue;
    }
    if (c != u'&') {
      *out++ = c;
      ++p;
      continue;
    }
    bool done = false;
    for (const auto& named : kNamed) {
      size_t i = 0;
      while (i < named.entity.size() && p[i] == named.entity[i]) ++i;
      if (i == named.entity.size()) {
        *out++ = named.c;
        p += i;
        if (named.c == u' ') nbsp = true;
        done = true;
        break;
      }
    }
    if (done) continue;
    if (p[1] == u'#') {
      const bool hex = p[2] == u'x';
      const OLECHAR* d = p + (hex ? 3 : 2);
      uint32_t value = 0;
      const OLECHAR* digits = d;
      for (;; ++d) {
        uint32_t v;
        if (*d >= u'0' && *d <= u'9') {
          v = *d - u'0';
        } else if (hex && *d >= u'a' && *d <= u'f') {
          v = *d - u'a' + 10;
        } else if (hex && *d >= u'A' && *d <= u'F') {
          v = *d - u'A' + 10;
        } else {
          break;
        }
        // Past U+10FFFF the value only has to stay out of range.
        if (value <= 0x10FFFF) value = value * (hex ? 16u : 10u) + v;
      }
      if (d > digits) {
        // A character beyond U+FFFF becomes its surrogate pair (never longer
        // than the reference it replaces); 0, a surrogate code point or a
        // number past U+10FFFF stands for no character and is dropped whole,
        // so the text after it stays.
        if (value > 0xFFFF && value <= 0x10FFFF) {
          *out++ = static_cast<OLECHAR>(0xD800 + ((value - 0x10000) >> 10));
          *out++ = static_cast<OLECHAR>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else if (value != 0 && (value < 0xD800 || value > 0xDFFF) && value <= 0xFFFF) {
          *out++ = static_cast<OLECHAR>(value);
          // A space written as a reference is meant, as "&nbsp;" is: a text
          // of such spaces is kept.
          if (value == u' ') nbsp = true;
        }
        p = *d ? d + 1 : d;  // the character after the digits stands for the ";"
        continue;
      }
    }
    ++p;  // an "&" that begins nothing known is dropped
  }
  *out = 0;
  if (!keepBlank && !nbsp) {
    const OLECHAR* q = text;
    while (*q == u' ') ++q;
    if (!*q) {
      *text = 0;
      return nullptr;
    }
  }
  return text;
}

namespace {

// The character of a complete reference at p ("&name;", "&#N;" or "&#xN;"),
// appended to out; false, with nothing appended, for anything else.
bool DecodeAttrReference(const OLECHAR* p, const OLECHAR* end, std::u16string& out, const OLECHAR** after) {
  static constexpr struct {
    std::u16string_view entity;
    OLECHAR c;
  } kNamed[] = {{u"&lt;", u'<'},   {u"&gt;", u'>'},     {u"&amp;", u'&'},   {u"&apos;", u'\''},
                {u"&nbsp;", u' '}, {u"&copy;", 0x00A9}, {u"&reg;", 0x00AE}, {u"&quot;", u'"'}};
  const std::u16string_view rest(p, static_cast<size_t>(end - p));
  for (const auto& named : kNamed) {
    if (rest.substr(0, named.entity.size()) == named.entity) {
      out += named.c;
      *after = p + named.entity.size();
      return true;
    }
  }
  if (rest.size() < 4 || rest[1] != u'#') return false;
  const bool hex = rest[2] == u'x';
  size_t i = hex ? 3 : 2;
  const size_t digits = i;
  uint32_t value = 0;
  for (; i < rest.size(); ++i) {
    const OLECHAR d = rest[i];
    uint32_t v;
    if (d >= u'0' && d <= u'9') {
      v = d - u'0';
    } else if (hex && d >= u'a' && d <= u'f') {
      v = d - u'a' + 10;
    } else if (hex && d >= u'A' && d <= u'F') {
      v = d - u'A' + 10;
    } else {
      break;
    }
    if (value <= 0x10FFFF) value = value * (hex ? 16u : 10u) + v;
  }
  if (i == digits || i >= rest.size() || rest[i] != u';') return false;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  if (value > 0xFFFF) {
    out += static_cast<OLECHAR>(0xD800 + ((value - 0x10000) >> 10));
    out += static_cast<OLECHAR>(0xDC00 + ((value - 0x10000) & 0x3FF));
  } else {
    out += static_cast<OLECHAR>(value);
  }
  *after = p + i + 1;
  return true;
}

// The writer escapes "&", "<", ">" and the enclosing quote in attribute
// values; reading decodes them again. Only complete references are
// decoded: a bare "&" (as in texts written before values were escaped)
// stays as it is.
void DecodeAttributeValues(XMLNodeImpl* node) {
  RWLockGuard guard(node->m_pAttrLock, true);
  NodeAttrMap& attrs = node->m_attrs;
  for (int32_t i = 0; i < attrs.Count(); ++i) {
    PropValue& value = attrs.ValueAt(i);
    const OLECHAR* text = PropValueGetText(value);
    if (!text) continue;
    const std::u16string_view raw(text);
    if (raw.find(u'&') == std::u16string_view::npos) continue;
    std::u16string decoded;
    decoded.reserve(raw.size());
    const OLECHAR* end = raw.data() + raw.size();
    for (const OLECHAR* p = raw.data(); p < end;) {
      if (*p == u'&' && DecodeAttrReference(p, end, decoded, &p)) continue;
      decoded += *p++;
    }
    if (decoded.size() != raw.size()) PropValueSetText(value, decoded.c_str());
  }
}

// Text read but not yet stored: the pieces that meet without an element
// between them (text around skipped tags, CDATA sections) are gathered here
// and stored as one run when an element or the end comes, so that a text of
// many pieces is joined in time linear in its length.
class PendingText {
 public:
  explicit PendingText(XMLNodeImpl* node) : m_node(node) {}
  // A piece as the node would take it: up to its first zero unit.
  void Add(const OLECHAR* piece) {
    if (piece && *piece) m_text += piece;
  }
  // The text [from, to) after trimming and decoding.
  void AddContent(const OLECHAR* from, const OLECHAR* to, bool keepBlanks) {
    if (!keepBlanks) {
      while (from < to && IsLineBlank(*from)) ++from;
      while (to > from && IsLineBlank(to[-1])) --to;
    }
    if (from >= to) return;
    ScopedBstr text(MakeBstr(from, to));
    if (XmlDecodeEntities(text.Get(), keepBlanks)) Add(text.Get());
  }
  // Joined to a trailing text child of the node, else a new text child.
  void Store() {
    if (m_text.empty()) return;
    NodeAppendText(m_node, m_text.c_str());
    m_text.clear();
  }

 private:
  XMLNodeImpl* m_node;
  std::u16string m_text;
};

// The reader with the element's level; tooDeep is set when the limit stops
// it, so every level gives up instead of dropping just the deepest element.
HRESULT ParseElement(XMLNodeImpl* node, const OLECHAR* text, const OLECHAR* end, const OLECHAR** position,
                     bool contentOnly, bool keepBlanks, int32_t depth, bool& tooDeep, bool& named) {
  NodeRemoveChildren(node);
  NodeRemoveAttributes(node);
  if (depth > kMaxNodeNesting) {
    tooDeep = true;
    return E_INVALIDARG;
  }

  const OLECHAR* p = text;
  ScopedBstr rootName;
  if (!contentOnly) {
    int32_t kind = eXmlTag_Open;
    ScopedBstr content;
    for (;;) {
      const OLECHAR* tag = nullptr;
      const OLECHAR* after = nullptr;
      const bool named = FindTag(p, end, &tag, &after, rootName.Put(), content.Put(), &kind);
      if (!tag) return E_INVALIDARG;
      p = after;
      // Nameless tags and closing tags in front of the root are passed over.
      if (named && kind != eXmlTag_Closing) break;
    }
    if (kind == eXmlTag_CData) {
      if (content && XmlDecodeEntities(content.Get(), keepBlanks) && *content.Get())
        NodeAppendText(node, content.Get());
      if (position) *position = p;
      return S_OK;
    }
    NodeSetName(node, rootName.Get());
    named = true;
    if (content) {
      ParsePropsString(node, content.Get(), nullptr, false, 1, false);
      DecodeAttributeValues(node);
    }
    if (kind == eXmlTag_Empty) {
      if (position) *position = p;
      return S_OK;
    }
  }

  PendingText pending(node);
  while (p < end) {
    ScopedBstr name;
    ScopedBstr content;
    int32_t kind = eXmlTag_Open;
    const OLECHAR* tag = nullptr;
    const OLECHAR* pos = nullptr;
    const bool named = FindTag(p, end, &tag, &pos, name.Put(), content.Put(), &kind);
    if (!tag) {
      // No further tag: the rest is text.
      pending.AddContent(p, end, keepBlanks);
      p = end;
      break;
    }
    if (!named) {
      p = pos;  // a tag without a name is passed over
      continue;
    }
    pending.AddContent(p, tag, keepBlanks);
    if (kind == eXmlTag_Closing) {
      p = pos;
      if (!contentOnly && rootName && WideEqual(name.Get(), rootName.Get())) {
        pending.Store();
        if (position) *position = p;
        return S_OK;
      }
      continue;
    }
    if (kind == eXmlTag_CData) {
      if (content && XmlDecodeEntities(content.Get(), keepBlanks)) pending.Add(content.Get());
      p = pos;
      continue;
    }
    pending.Store();
    XMLNodePtr child;
    {
      XMLNodePtr made;
      if (FAILED(CreateChildNode(&made, TokenOf(u"__temp__"), node->Self()))) return E_UNEXPECTED;
      RWLockGuard guard(&node->m_childLock, true);
      if (!node->m_children.NodeChildAppend(u"__temp__", made)) return E_UNEXPECTED;
      child = std::move(made);
    }
    const OLECHAR* childPos = end;
    bool childNamed = false;
    const HRESULT hr = ParseElement(child, tag, end, &childPos, false, false, depth + 1, tooDeep, childNamed);
    if (FAILED(hr)) {
      NodeRemoveChildObject(node, child);
      if (tooDeep) {
        if (position) *position = childPos;
        return hr;
      }
      p = pos;
      continue;
    }
    p = childPos > tag ? childPos : pos;
  }
  pending.Store();
  if (position) *position = end;
  return S_OK;
}

}  // namespace

HRESULT ParseXmlText(XMLNodeImpl* node, const OLECHAR* text, const OLECHAR** position, bool contentOnly,
                     bool keepBlanks) {
  if (!node) return E_POINTER;
  return HResultBarrier([&] {
    if (!text) return E_INVALIDARG;
    // The text is read into a scratch node and moved over only when it
    // reads, so text that fails leaves the node's settings as they were.
    XMLNodePtr scratch;
    HRESULT hr = CreatePropsNode(&scratch, u"", nullptr, nullptr);
    if (FAILED(hr)) return hr;
    bool tooDeep = false;
    bool named = false;
    const OLECHAR* end = EndOf(text, position);
    hr = ParseElement(scratch, text, end, position, contentOnly, keepBlanks, 1, tooDeep, named);
    if (FAILED(hr)) return hr;
    if (CopyNodeContent(scratch, node, false, eCopyMode_Replace) < 0) return E_UNEXPECTED;
    if (named) {
      ScopedBstr name;
      NodeGetName(scratch, name.Put());
      NodeSetName(node, name ? name.Get() : u"");
    }
    return S_OK;
  });
}

}  // namespace XMLParse
