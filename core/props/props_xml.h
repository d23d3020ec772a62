#pragma once
// The XML dialect of property trees, read and written. It is lenient and
// HTML-flavoured: tag names are lower-cased, "br" and "tab" are always empty
// elements, a value is quoted with ' unless it holds one, a handful of HTML
// entities are understood, and malformed input is read as far as it goes.
// Attribute values of elements are written with "&", "<", ">" and the
// enclosing quote as references and read back decoded; a bare "&" (texts
// written before values were escaped) reads as itself. TAB, LF and CR, in
// values and in text, are written as numeric references (readers would turn
// them into spaces), and so are the special blanks in text, a text of
// spaces alone as "&#32;" references: every value and text reads back as it
// was. Names are written as they are.
// Text is UTF-16; the writers write UTF-16 code units without a byte-order
// mark. Nesting deeper than kMaxNodeNesting elements is refused.
#include "core/memory/blob_holder.h"
#include "core/props/props_node.h"
#include "platform/com/stream.h"

namespace XMLParse {

enum eXmlTagKind : int32_t {
  eXmlTag_Closing = -1,
  eXmlTag_Empty = 0,  // self-closing, or "br" / "tab" in any form
  eXmlTag_Open = 1,   // an opening tag with content
  eXmlTag_CData = 2,
};

// Finds the next tag in text, skipping processing instructions and
// comments. *position (when given and not null) holds on entry the end of
// the text to read (null: its terminating zero) and on return the place just
// after the tag (after "]]>" for a CDATA section); it is not moved when no
// tag start is found. Returns the tag's "<", or null (also for a tag
// without a name, after which *position has moved). *name receives the
// lower-cased name, *content the attribute text (or the CDATA text), *kind
// the eXmlTagKind. Each out may be null.
const OLECHAR* ParseXmlTag(const OLECHAR* text, const OLECHAR** position, BSTR* name, BSTR* content, int32_t* kind);

// Decodes text in place: CR, LF and TAB become spaces; &lt; &gt; &amp;
// &apos; &nbsp; &copy; &reg; &quot; and numeric references (&#N, &#xN; the
// character after the digits is dropped as the ";") become characters; any
// other "&" is dropped. Returns text, or null when only spaces remain
// (unless keepBlank, or an &nbsp; or a numeric reference to a space was
// decoded; the text is then emptied).
OLECHAR* XmlDecodeEntities(OLECHAR* text, bool keepBlank);

// Replaces the node's children and attributes by the XML text: the root
// tag gives the node its name and attributes (unless contentOnly), the
// content its children and text. *position as for ParseXmlTag. E_INVALIDARG
// for a null text, a text without a tag, or nesting deeper than the limit;
// the node is then left as it was.
HRESULT ParseXmlText(XMLNodeImpl* node, const OLECHAR* text, const OLECHAR** position = nullptr,
                     bool contentOnly = false, bool keepBlanks = false);

// The node as XML text in *out (null for an empty result): each element on
// its own line, indented with TABs from indent (none when negative),
// elements with only text on one line. E_POINTER for a null out,
// E_INVALIDARG when no stream can be made or the tree is nested deeper
// than the limit.
HRESULT NodeToXmlText(XMLNodeImpl* node, BSTR* out, int32_t indent = 0, bool bInline = false);
// Writes the node into the stream; with terminate one zero unit follows.
HRESULT NodeSerialize(XMLNodeImpl* node, IStream* stream, int32_t indent, bool terminate, bool bInline);
// Writes " name='value'" per attribute (names in exclude left out, compared
// without regard to case; each name after prefix), first the value key and,
// with withNodeValue, " _node_value=" and the node's text. True when the
// node has no attributes.
// Values are written raw, as FormatXmlAttrValue does: the list is name=value
// text, which knows no references.
bool NodeWriteAttributes(XMLNodeImpl* node, IStream* stream, bool terminate, bool withNodeValue,
                         const OLECHAR* prefix = nullptr, const OLECHAR* const* exclude = nullptr);
// The attribute list as text (it begins with a blank). E_POINTER for a
// null out, E_FAIL when no stream can be made.
HRESULT NodeAttributesToText(XMLNodeImpl* node, BSTR* out, bool withNodeValue, const OLECHAR* prefix = nullptr,
                             const OLECHAR* const* exclude = nullptr);

// Reads the whole stream into the block. E_POINTER for a null stream;
// a failing stream call's HRESULT.
HRESULT ReadStreamToBlob(CNewBlob& block, IStream* stream);
// Replaces *text by its escaped form ("<", ">", "&"; with escapeQuotes
// not 0 also both quotes, a negative value meaning only when the text holds
// a quote) and returns it.
BSTR EscapeXmlTextToBlob(BSTR* text, int32_t escapeQuotes);
// Writes one quoted attribute value: in ' quotes, or in " quotes when it
// holds a ', with any " then written as '.
// (The form of attribute lists; elements escape their values instead.)
void FormatXmlAttrValue(IStream* stream, const OLECHAR* text);
// The writer's inline class: 4 without attributes and children; else by
// name: 1 "br", 2 "tab", 3 "i" "b" "u" "p" "font" "span", 0 any other.
int32_t InlineTagClass(XMLNodeImpl* node);

}  // namespace XMLParse
