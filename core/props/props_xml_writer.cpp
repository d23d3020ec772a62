/*
 * Writes a node tree as XML text, or one node's attributes as a name=value list, into an IStream.
 * Serialize recurses through the elements and leaves each tag's attributes to WriteAttributes,
 * whose escape flag separates the XML form from the raw list. The functions that return a string
 * make a memory stream, have a zero unit written at the end, and let StreamText cut the result
 * there. Names, texts and child lists are copied under the node's child lock, which is released
 * before anything is written; the attribute lock is held while the attribute list is written.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "core/props/props_xml.h"
#include "platform/text/case_fold.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

namespace {

// Write failures of the stream are ignored: only making the stream and the
// result are reported.
void Put(IStream* stream, const OLECHAR* text, size_t length) {
  // The length counts UTF-16 units but the stream counts bytes, so 3 units go out as 6 bytes.
  if (length) stream->Write(text, static_cast<ULONG>(length * sizeof(OLECHAR)), nullptr);
}
void Put(IStream* stream, std::u16string_view text) { Put(stream, text.data(), text.size()); }
void PutText(IStream* stream, const OLECHAR* text) { Put(stream, text, WideLength(text)); }
void PutTabs(IStream* stream, int32_t count) {
  static constexpr OLECHAR kTabs[] =
      u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
      u"\t\t\t\t\t\t\t\t\t";
  static_assert(sizeof(kTabs) / sizeof(OLECHAR) == 65);
  // The table holds 64 TABs, so an indent of 70 is written as 64; zero or a negative count writes
  // nothing.
  if (count > 64) count = 64;
  if (count > 0) Put(stream, kTabs, static_cast<size_t>(count));
}
void PutZero(IStream* stream) {
  const OLECHAR zero = 0;
  Put(stream, &zero, 1);
}

// A copy of a text node's text.
std::u16string TextOf(CoXMLNode* textNode) {
  // A text node keeps its text in m_name. It is copied because the pointer is only relied on while
  // the lock is held.
  RWLockGuard guard(&textNode->m_childLock, false);
  const OLECHAR* text = PropValueGetText(textNode->m_name);
  return text ? std::u16string(text) : std::u16string();
}

// The reference that stands for c in written text, or null for a character
// written as itself. TAB, LF and CR would come back as spaces (XML readers
// fold them, ours too), and the special blanks are trimmed from the ends of
// text between tags; as references they read back as they were.
const OLECHAR* WhitespaceReference(OLECHAR c, OLECHAR (&buffer)[12]) {
  if (c == u'\t') return u"&#9;";
  if (c == u'\n') return u"&#10;";
  if (c == u'\r') return u"&#13;";
  // These blanks are written in hexadecimal, four bits per digit: U+FDD0 gives F, D, D, 0 and so
  // "&#xFDD0;". With its zero that takes 9 of the buffer's 12 units. The result points into the
  // caller's buffer and lasts until the next call with it.
  if ((c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFEE || c == 0xFFEF) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const OLECHAR digits[] = {u'&',
                              u'#',
                              u'x',
                              static_cast<OLECHAR>(kHex[c >> 12]),
                              static_cast<OLECHAR>(kHex[(c >> 8) & 15]),
                              static_cast<OLECHAR>(kHex[(c >> 4) & 15]),
                              static_cast<OLECHAR>(kHex[c & 15]),
                              u';',
                              0};
    std::copy(std::begin(digits), std::end(digits), buffer);
    return buffer;
  }
  return nullptr;
}

// Escapes in two passes whose order matters: markup characters first, then whitespace. The other
// way round, the "&" of "&#9;" would itself be escaped to "&amp;#9;" and read back as literal
// text. A "<" followed by a TAB becomes "&lt;&#9;".
void PutEscaped(IStream* stream, const std::u16string& text) {
  ScopedBstr escaped(ThrowIfNull(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))));
  // The escape replaces the copy by a new string only once that is made, so
  // the holder keeps whichever string is left.
  BSTR blob = escaped.Get();
  EscapeXmlTextToBlob(&blob, 0);
  // The holder must let go of its old pointer without freeing it: that string is either already
  // freed by the escape or is still blob itself.
  escaped.Detach();
  escaped.Reset(blob);
  const std::u16string_view in(escaped.Get(), SysStringLen(escaped.Get()));
  // A text of spaces alone would be dropped as blank between tags: its
  // spaces are written as references, which keep it.
  if (!in.empty() && in.find_first_not_of(u' ') == std::u16string_view::npos) {
    // Two spaces become "&#32;&#32;". XmlDecodeEntities notes a space that came from a reference
    // and then does not treat the text as blank.
    for (size_t i = 0; i < in.size(); ++i) Put(stream, u"&#32;");
    return;
  }
  std::u16string written;
  written.reserve(in.size());
  OLECHAR buffer[12];
  for (OLECHAR c : in) {
    if (const OLECHAR* reference = WhitespaceReference(c, buffer)) {
      written += reference;
    } else {
      written += c;
    }
  }
  Put(stream, written);
}

// The children as they are now, each with a reference, so that writing
// holds no lock of the node.
std::vector<XMLNodePtr> ChildrenOf(XMLNodeImpl* node) {
  RWLockGuard guard(&node->m_childLock, false);
  std::vector<XMLNodePtr> children;
  children.reserve(static_cast<size_t>(node->m_children.Count()));
  for (int32_t i = 0; i < node->m_children.Count(); ++i) children.emplace_back(node->m_children.NodeAt(i));
  return children;
}

bool WriteAttributes(XMLNodeImpl* node, IStream* stream, bool terminate, bool withNodeValue, const OLECHAR* prefix,
                     const OLECHAR* const* exclude, bool escape);

// Writes one element and, by recursion, its subtree; the root has depth 1. A text node writes
// nothing here, not even the zero unit, because its text is written by the parent element's call.
HRESULT Serialize(XMLNodeImpl* node, IStream* stream, int32_t indent, bool terminate, bool bInline, int32_t depth) {
  if (!stream) return E_INVALIDARG;
  if (depth > kMaxNodeNesting) return E_INVALIDARG;
  if (node->m_bText) return S_OK;
  std::u16string name;
  {
    RWLockGuard guard(&node->m_childLock, false);
    const OLECHAR* text = NodeNameText(node, true);
    if (text) name = text;
  }
  PutTabs(stream, indent >= 0 ? indent : 0);
  Put(stream, u"<");
  Put(stream, name);
  WriteAttributes(node, stream, false, false, nullptr, nullptr, true);
  const std::vector<XMLNodePtr> children = ChildrenOf(node);
  bool onlyText = true;
  for (const XMLNodePtr& child : children) onlyText = onlyText && child->m_bText;
  if (children.empty()) {
    Put(stream, u"/>");
  } else if (onlyText) {
    Put(stream, u">");
    // Neighbouring text children are joined before escaping, so the spaces-only rule looks at the
    // whole run: "a" and " " give "a ", not "a&#32;". The reader stores such a run as one text
    // child too.
    std::u16string text;
    for (const XMLNodePtr& child : children) text += TextOf(child);
    PutEscaped(stream, text);
    Put(stream, u"</");
    Put(stream, name);
    Put(stream, u">");
  } else {
    Put(stream, u">");
    // Without bInline every class is 0, so no line break is suppressed below and a non-negative
    // indent puts each child on its own line.
    const int32_t ownClass = bInline ? InlineTagClass(node) : 0;
    int32_t previousClass = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      CoXMLNode* child = children[i];
      const int32_t childClass = bInline ? InlineTagClass(child) : 0;
      bool lineBreak = indent >= 0;
      // A child of class 2 or more continues the line after a sibling of non-zero class or, as
      // first child, inside a parent of non-zero class. In a "p" holding text and then a "b", both
      // have such a neighbour, so neither gets a break. A child of class 0 or 1 still starts a new
      // line.
      if (bInline && childClass >= 2 && (i > 0 ? previousClass != 0 : ownClass != 0)) lineBreak = false;
      if (lineBreak) Put(stream, u"\r\n");
      if (child->m_bText) {
        if (ownClass == 0 && indent >= 0) PutTabs(stream, indent + 1);
        PutEscaped(stream, TextOf(child));
      } else {
        // A child on its own line goes one level deeper, from 2 to 3 for example; one that
        // continues the line gets the parent's indent. A negative indent is handed down as -1, so
        // the whole subtree has no layout.
        const int32_t childIndent = indent < 0 ? -1 : (lineBreak ? indent + 1 : indent);
        // Just the outermost call may write the zero unit, hence false here. On failure the part
        // already written stays in the stream.
        const HRESULT hr = Serialize(child, stream, childIndent, false, bInline, depth + 1);
        if (FAILED(hr)) return hr;
      }
      previousClass = childClass;
    }
    // The closing tag gets its own line only where the element is not inline. With indent 0, "a"
    // holding an empty "b" is written as the opening tag, CR LF, TAB, the "b" tag, CR LF and the
    // closing tag.
    if (ownClass == 0 && indent >= 0) {
      Put(stream, u"\r\n");
      PutTabs(stream, indent);
    }
    Put(stream, u"</");
    Put(stream, name);
    Put(stream, u">");
  }
  if (terminate) PutZero(stream);
  return S_OK;
}

bool InNoCaseList(const OLECHAR* name, const OLECHAR* const* list) {
  // The list ends at its first null pointer; a null name or list matches nothing.
  if (!name || !list) return false;
  for (size_t i = 0; list[i]; ++i) {
    if (EqualNoCase(name, list[i])) return true;
  }
  return false;
}

// The text of the stream up to its first zero unit, null when empty.
HRESULT StreamText(IStream* stream, BSTR* out) {
  CNewBlob block;
  HRESULT hr = ReadStreamToBlob(block, stream);
  if (FAILED(hr)) return hr;
  const auto* text = reinterpret_cast<const OLECHAR*>(block.m_pData);
  const size_t units = block.m_cbSize / sizeof(OLECHAR);
  // A stream that holds just the closing zero yields an empty string, not null; null means that no
  // unit was written, as for a text node. The caller owns the string, and *out is left untouched
  // when reading fails.
  size_t length = 0;
  while (length < units && text[length]) ++length;
  *out = units ? ThrowIfNull(SysAllocStringLen(text, static_cast<UINT>(length))) : nullptr;
  return S_OK;
}

// A new memory stream released with the holder.
struct StreamHolder {
  IStream* s = nullptr;
  // Runs on early returns and exceptions as well. The streams held here are created with
  // delete-on-release, so the last Release also frees their memory.
  ~StreamHolder() {
    if (s) s->Release();
  }
};

}  // namespace

int32_t InlineTagClass(XMLNodeImpl* node) {
  if (node->m_bText) return 4;
  {
    // Both locks are held together so that the two counts describe the same moment.
    RWLockGuard attrs(node->m_pAttrLock, false);
    RWLockGuard children(&node->m_childLock, false);
    // Emptiness is tested before the name, so a bare "br" is class 4 and may continue a line,
    // while a "br" with attributes is class 1.
    if (node->m_attrs.Count() == 0 && node->m_children.Count() == 0) return 4;
  }
  RWLockGuard guard(&node->m_childLock, false);
  const OLECHAR* name = NodeNameText(node, true);
  if (!name) return 0;
  if (EqualNoCase(name, u"br")) return 1;
  if (EqualNoCase(name, u"tab")) return 2;
  for (const OLECHAR* tag : {u"i", u"b", u"u", u"p", u"font", u"span"}) {
    if (EqualNoCase(name, tag)) return 3;
  }
  return 0;
}

// The caller's string is replaced, not copied: after a change the old BSTR is freed, and other
// pointers to it are no longer valid. A null pointer or null string gives null.
BSTR EscapeXmlTextToBlob(BSTR* text, int32_t escapeQuotes) {
  if (!text || !*text) return text ? *text : nullptr;
  const OLECHAR* in = *text;
  const size_t n = SysStringLen(*text);
  bool quotes = escapeQuotes > 0;
  if (escapeQuotes < 0) {
    for (size_t i = 0; i < n && !quotes; ++i) quotes = in[i] == u'\'' || in[i] == u'"';
  }
  std::u16string out;
  out.reserve(n + 8);
  for (size_t i = 0; i < n; ++i) {
    switch (in[i]) {
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'&':
        out += u"&amp;";
        break;
      case u'\'':
        out += quotes ? u"&apos;" : u"'";
        break;
      case u'"':
        out += quotes ? u"&quot;" : u"\"";
        break;
      default:
        out += in[i];
    }
  }
  // Every replacement is longer than the character it stands for, so an equal length proves that
  // nothing changed: "a<b" grows from 3 units to 6.
  if (out.size() == n) return *text;
  // The new string is made before the old one is freed, so a failed allocation leaves *text valid.
  BSTR escaped = ThrowIfNull(SysAllocStringLen(out.data(), static_cast<UINT>(out.size())));
  SysFreeString(*text);
  *text = escaped;
  return escaped;
}

namespace {

// An attribute value of an element: quoted as FormatXmlAttrValue does, with
// "&", "<", ">", TAB, LF, CR and the enclosing quote written as references,
// so that every value reads back as it was and the text stays well-formed
// XML.
void PutEscapedAttrValue(IStream* stream, const OLECHAR* text) {
  const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
  // A ' in the value selects " as the enclosing quote, so a ' never needs a reference. The value
  // it's "x" is written as "it's &quot;x&quot;", while "x" alone goes between ' quotes unchanged.
  const bool doubleQuoted = value.find(u'\'') != std::u16string_view::npos;
  std::u16string written;
  written.reserve(value.size() + 2);
  written += doubleQuoted ? u'"' : u'\'';
  for (OLECHAR c : value) {
    switch (c) {
      case u'&':
        written += u"&amp;";
        break;
      case u'<':
        written += u"&lt;";
        break;
      case u'>':
        written += u"&gt;";
        break;
      // Readers turn these into spaces in a value; as references they stay.
      case u'\t':
        written += u"&#9;";
        break;
      case u'\n':
        written += u"&#10;";
        break;
      case u'\r':
        written += u"&#13;";
        break;
      case u'"':
        if (doubleQuoted) {
          written += u"&quot;";
        } else {
          written += c;
        }
        break;
      default:
        written += c;
    }
  }
  written += doubleQuoted ? u'"' : u'\'';
  Put(stream, written);
}

// The attribute list; escape for an element's tag (XML), raw for the
// name=value list, which knows no references.
bool WriteAttributes(XMLNodeImpl* node, IStream* stream, bool terminate, bool withNodeValue, const OLECHAR* prefix,
                     const OLECHAR* const* exclude, bool escape) {
  // With nothing to write from or to, the answer is the same as for a node without attributes.
  if (!node || !stream) return true;
  auto putValue = [&](const OLECHAR* text) {
    if (escape) {
      PutEscapedAttrValue(stream, text);
    } else {
      FormatXmlAttrValue(stream, text);
    }
  };
  // Held to the end because the names and values below are used in place, not copied.
  RWLockGuard guard(node->m_pAttrLock, false);
  // The node's name is written as the value of an attribute called by the value key: key "id" and
  // name "main" give " id='main'". Neither prefix nor exclude applies to it, nor to _node_value.
  if (node->m_pszValueKey && node->m_bsTagName) {
    ScopedBstr name;
    NodeGetName(node, name.Put());
    Put(stream, u" ");
    PutText(stream, node->m_pszValueKey);
    Put(stream, u"=");
    putValue(name.Get());
  }
  if (withNodeValue) {
    ScopedBstr text;
    if (NodeGetText(node, text.Put()) && text && *text.Get()) {
      Put(stream, u" _node_value=");
      putValue(text.Get());
    }
  }
  NodeAttrMap& attrs = node->m_attrs;
  for (int32_t i = 0; i < attrs.Count(); ++i) {
    BSTR name = attrs.NameAt(i);
    // The name is compared without the prefix, so exclude lists bare names.
    if (InNoCaseList(name, exclude)) continue;
    Put(stream, u" ");
    if (prefix) PutText(stream, prefix);
    PutText(stream, name);
    Put(stream, u"=");
    putValue(PropValueGetText(attrs.ValueAt(i)));
  }
  if (terminate) PutZero(stream);
  // Counts the stored attributes, not what was written: false even if exclude dropped them all,
  // true even if the value key was written.
  return attrs.Count() == 0;
}

}  // namespace

void FormatXmlAttrValue(IStream* stream, const OLECHAR* text) {
  if (!stream) return;
  const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
  if (value.find(u'\'') == std::u16string_view::npos) {
    Put(stream, u"'");
    Put(stream, value);
    Put(stream, u"'");
    return;
  }
  // The stored value keeps its double quotes; only the written form
  // changes them, so that the quoting stays intact.
  std::u16string written(value);
  // The value it's "x" is written as "it's 'x'", so in this form the double quotes do not read
  // back.
  for (OLECHAR& c : written) {
    if (c == u'"') c = u'\'';
  }
  Put(stream, u"\"");
  Put(stream, written);
  Put(stream, u"\"");
}

bool NodeWriteAttributes(XMLNodeImpl* node, IStream* stream, bool terminate, bool withNodeValue, const OLECHAR* prefix,
                         const OLECHAR* const* exclude) {
  return WriteAttributes(node, stream, terminate, withNodeValue, prefix, exclude, false);
}

HRESULT NodeSerialize(XMLNodeImpl* node, IStream* stream, int32_t indent, bool terminate, bool bInline) {
  if (!node || !stream) return E_INVALIDARG;
  return HResultBarrier([&] { return Serialize(node, stream, indent, terminate, bInline, 1); });
}

HRESULT ReadStreamToBlob(CNewBlob& block, IStream* stream) {
  if (!stream) return E_POINTER;
  ULONGLONG size = 0;
  // Seeking to the end is how the size is found; it also moves the caller's position, which is not
  // restored.
  HRESULT hr = stream->Seek(0, STREAM_SEEK_END, &size);
  if (FAILED(hr)) return hr;
  // Checked before the cast to 32 bits, which would cut 0x100000010 down to 0x10.
  if (size > 0xFFFFFFF0u) return E_OUTOFMEMORY;
  hr = NewBlobReserve(block, static_cast<uint32_t>(size));
  if (FAILED(hr)) return hr;
  // Read starts at the current position, which is the end after the size query, so without
  // rewinding nothing would be read.
  hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  ULONG read = 0;
  hr = stream->Read(block.m_pData, static_cast<ULONG>(size), &read);
  if (FAILED(hr)) return hr;
  // The block takes the count really read, which may be less than the size asked for.
  return BlobSetSize(block, read);
}

HRESULT NodeToXmlText(XMLNodeImpl* node, BSTR* out, int32_t indent, bool bInline) {
  if (!out) return E_POINTER;
  if (!node) return E_INVALIDARG;
  return HResultBarrier([&] {
    StreamHolder stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.s))) return E_INVALIDARG;
    // The zero unit requested here is where StreamText stops. If the tree is too deep, the partial
    // text goes away with the local stream and *out is not written.
    HRESULT hr = Serialize(node, stream.s, indent, true, bInline, 1);
    if (FAILED(hr)) return hr;
    return StreamText(stream.s, out);
  });
}

HRESULT NodeAttributesToText(XMLNodeImpl* node, BSTR* out, bool withNodeValue, const OLECHAR* prefix,
                             const OLECHAR* const* exclude) {
  if (!out) return E_POINTER;
  if (!node) return E_INVALIDARG;
  return HResultBarrier([&] {
    StreamHolder stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.s))) return E_FAIL;
    // The result is ignored: it only tells whether the node has attributes, and a node without
    // them still gives a valid text.
    NodeWriteAttributes(node, stream.s, true, withNodeValue, prefix, exclude);
    return StreamText(stream.s, out);
  });
}

}  // namespace XMLParse
