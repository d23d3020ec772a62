/*
 * Checks reading XML text into node trees and writing trees back, against exact text, results and
 * positions. Read parses into a fresh node, while Xml, TextOf and NameOf turn a node into plain
 * strings, so a case can write, read and compare again. A round trip alone can't prove well-formed
 * output, since the reader accepts unclosed elements, so written text also goes through a scratch
 * file to the external xmllint program. The stream fault hooks are shared state and must be armed
 * right before the call they are meant to break.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "platform/text/utf_convert.h"
#include "support/props_test_nodes.h"
#include "support/scratch_dir.h"

// POSIX leaves this variable for the program to declare; posix_spawnp below needs it to hand the
// child the same environment.
extern char** environ;

namespace {

using namespace XMLParse;
using props_test::AppendChain;
using props_test::Get;
using props_test::MakeNode;

// The placeholder name "test" is replaced by that of the root element on success. The check on the
// result doesn't stop the test, so the node comes back even when parsing failed, and the caller's
// own checks still run on it.
XMLNodePtr Read(const char16_t* xml, HRESULT expected = S_OK) {
  XMLNodePtr node = MakeNode(u"test");
  EXPECT_EQ(ParseXmlText(node, xml), expected);
  return node;
}

// Copies the written text before freeing it, so callers never handle the BSTR. A null text shows
// up as "<null>" in the failure message instead of being dereferenced; SysFreeString accepts null.
std::u16string Xml(XMLNodeImpl* node, int32_t indent = 0, bool bInline = false) {
  BSTR text = nullptr;
  EXPECT_EQ(NodeToXmlText(node, &text, indent, bInline), S_OK);
  std::u16string s = text ? std::u16string(text) : u"<null>";
  SysFreeString(text);
  return s;
}

std::u16string TextOf(XMLNodeImpl* node, int32_t n = 0) {
  BSTR text = nullptr;
  if (!NodeGetText(node, &text, n)) return u"<none>";
  std::u16string s(text ? text : u"");
  SysFreeString(text);
  return s;
}

// The name is read through a plain pointer and not freed here, unlike the BSTR texts of the other
// helpers.
std::u16string NameOf(XMLNodeImpl* node) {
  const OLECHAR* name = NodeNameText(node, false);
  return name ? name : u"<null>";
}

// The example tree of the writer, with the lines it is written as.
XMLNodePtr ExampleTree() {
  // The "::" paths create the child elements on the way, so "audio::device::name" ends as
  // attribute name of device inside audio, while a bare name lands on the root itself.
  XMLNodePtr root = MakeNode(u"k-props");
  PropsSetString(root, u"rate_control", u"true");
  PropsSetString(root, u"video::enabled", u"true");
  PropsSetString(root, u"audio::device::name", u"Speakers");
  PropsSetNodeText(root, u"caption", u"Hello & welcome", true);
  return root;
}

// Fixes the layout byte for byte: one tab per level, CRLF between lines, none after the last tag,
// single quotes by default. An element holding just text stays on one line with its tags, because
// added line breaks would become part of what is read.
const char16_t kExampleXml[] =
    u"<k-props rate_control='true'>\r\n"
    u"\t<video enabled='true'/>\r\n"
    u"\t<audio>\r\n"
    u"\t\t<device name='Speakers'/>\r\n"
    u"\t</audio>\r\n"
    u"\t<caption>Hello &amp; welcome</caption>\r\n"
    u"</k-props>";

TEST(PropsXml, WritesTheExampleAndReadsItBack) {
  XMLNodePtr tree = ExampleTree();
  EXPECT_EQ(Xml(tree), kExampleXml);
  // Reading the literal, not the text just written, keeps the reader's checks meaningful when the
  // writer fails.
  XMLNodePtr back = Read(kExampleXml);
  EXPECT_EQ(NameOf(back), u"k-props");
  EXPECT_EQ(Get(back, u"audio::device::name"), u"Speakers");
  EXPECT_EQ(TextOf(FindChildByPath(back, u"caption", false)), u"Hello & welcome");
  EXPECT_EQ(NodeGetChildCount(back), 3);  // no text children from the line breaks
  EXPECT_EQ(Xml(back), kExampleXml);
}

TEST(PropsXml, ReadsElementsAttributesAndText) {
  // Element names are folded to lower case, and both kinds of quotes delimit a value. The text
  // counts as a child, hence the count of 1 for an element with no elements inside.
  XMLNodePtr cfg = Read(u"<CFG a='1' b=\"x y\">word</CFG>");
  EXPECT_EQ(NameOf(cfg), u"cfg");
  EXPECT_EQ(Get(cfg, u"a"), u"1");
  EXPECT_EQ(Get(cfg, u"b"), u"x y");
  EXPECT_EQ(NodeGetChildCount(cfg), 1);
  EXPECT_EQ(TextOf(cfg), u"word");

  // Line breaks and tabs are trimmed from the ends of a run, but spaces stay: the two before "in"
  // and the one after "side" survive, as does the double space in the middle.
  XMLNodePtr spaces = Read(u"<a>\r\n\t  in  side \t\r\n<b/>\n\t \n</a>");
  EXPECT_EQ(TextOf(spaces), u"  in  side ");
  EXPECT_EQ(NodeGetChildCount(spaces), 2);  // the blank-only run after b is dropped
  // A blank given as a reference makes a text child, whereas literal blanks alone, as in the next
  // check, make none.
  EXPECT_EQ(TextOf(Read(u"<a>&nbsp;</a>")), u" ");
  EXPECT_EQ(NodeGetChildCount(Read(u"<a> \t </a>")), 0);

  EXPECT_EQ(TextOf(Read(u"<a>1 &lt; 2 &#65;&#x42;</a>")), u"1 < 2 AB");
  // Leading zeros in a number are harmless. Without its semicolon "&amp" is no reference: the "&"
  // is dropped and the letters stay. Attribute values behave differently and keep such text whole.
  EXPECT_EQ(TextOf(Read(u"<a>&#039; &amp x</a>")), u"' amp x");

  // The six children are x, br, y, br, z and p. Both "<br>" and "</br>" stand for an empty
  // element, so neither swallows the text after it, while the unclosed p runs to the end of the
  // input.
  XMLNodePtr br = Read(u"<a>x<br>y</br>z<p>rest <i>all</i> to the end");
  EXPECT_EQ(NodeGetChildCount(br), 6);
  EXPECT_EQ(NameOf(NodeGetChildAt(br, 1)), u"br");
  EXPECT_EQ(NameOf(NodeGetChildAt(br, 3)), u"br");
  XMLNodePtr p = NodeGetChildAt(br, 5);
  EXPECT_EQ(NameOf(p), u"p");
  EXPECT_EQ(TextOf(p, 1), u" to the end");

  // The declaration and the comment are passed over, including the tag inside the comment. A ">"
  // between quotes belongs to the value and must not end the tag.
  XMLNodePtr skipped = Read(u"<?xml version='1.0'?><!-- <x a='1'/> --><root v='a>b'/>");
  EXPECT_EQ(NameOf(skipped), u"root");
  EXPECT_EQ(Get(skipped, u"v"), u"a>b");

  // Inside a section just "]]>" ends the text, so "-->", a lone ">" and single brackets come
  // through as they are.
  EXPECT_EQ(TextOf(Read(u"<a><![CDATA[x --> y > z]]></a>")), u"x --> y > z");
  EXPECT_EQ(TextOf(Read(u"<a><![CDATA[a[b]c]]></a>")), u"a[b]c");

  // Foreign closing tags are skipped; a failed element is dropped.
  XMLNodePtr foreign = Read(u"<a></x><b/></a>");
  EXPECT_EQ(NodeGetChildCount(foreign), 1);
}

TEST(PropsXml, UnterminatedCDataRunsToTheEnd) {
  // These inputs end inside the section, some right after its opening or in the middle of "]]>".
  // Here the reader just has to stop at the terminator of the string and succeed; the text is
  // checked below.
  for (const char16_t* xml : {u"<a><![CDATA[", u"<a><![CDATA[x", u"<a><![CDATA[xy]]", u"<![CDATA[a"}) {
    XMLNodePtr node = MakeNode(u"n");
    EXPECT_EQ(ParseXmlText(node, xml), S_OK);
  }
  // A single "]" before the end is content, since the full "]]>" never came.
  EXPECT_EQ(TextOf(Read(u"<a><![CDATA[xy]")), u"xy]");
  XMLNodePtr root = MakeNode(u"k-props");
  // Despite the "x=" in front, the section ends up as the text of the root.
  EXPECT_EQ(ApplyPropsSet(root, nullptr, u"x=<![CDATA[a", 1, true), S_OK);
  EXPECT_EQ(TextOf(root), u"a");
}

TEST(PropsXml, ReaderFailures) {
  XMLNodePtr node = MakeNode(u"n");
  // This attribute is the witness: if a refused read cleared the node before parsing, it would be
  // gone in the checks below.
  PropsSetString(node, u"kept", u"1");
  EXPECT_EQ(ParseXmlText(node, nullptr), E_INVALIDARG);
  EXPECT_EQ(Get(node, u"kept"), u"1");
  EXPECT_EQ(ParseXmlText(node, u"no tag here"), E_INVALIDARG);
  // Closing tags alone open no element, so the text counts as having no root, like text without
  // tags. A null node is told apart by E_POINTER, whereas null text gives E_INVALIDARG.
  EXPECT_EQ(ParseXmlText(node, u"</only></closing>"), E_INVALIDARG);
  EXPECT_EQ(ParseXmlText(nullptr, u"<a/>"), E_POINTER);
  // A failed read loses nothing already stored.
  EXPECT_EQ(Get(node, u"kept"), u"1");
  EXPECT_EQ(NameOf(node), u"n");
  XMLNodePtr root = ExampleTree();
  // The list starts with a valid "a=1", yet the stray "<" refuses the whole text. Comparing the
  // full XML shows that not even the first pair was stored.
  EXPECT_EQ(ApplyPropsSet(root, nullptr, u"a=1 <", 1, true), E_INVALIDARG);
  EXPECT_EQ(Xml(root), kExampleXml);
}

TEST(PropsXml, NestingIsLimited) {
  // Builds a chain of the given depth: nested(2) is "<n><n></n></n>".
  auto nested = [](int levels) {
    std::u16string xml;
    for (int i = 0; i < levels; ++i) xml += u"<n>";
    for (int i = 0; i < levels; ++i) xml += u"</n>";
    return xml;
  };
  XMLNodePtr ok = MakeNode(u"n");
  EXPECT_EQ(ParseXmlText(ok, nested(kMaxNodeNesting).c_str()), S_OK);
  // The parsed node is itself the outermost element, so kMaxNodeNesting levels leave one fewer
  // below it. The path gets one step here and kMaxNodeNesting - 2 from the loop, which leads
  // exactly to the deepest element; with a limit of 4 it would be "n::n::n".
  std::u16string path = u"n";
  for (int i = 1; i < kMaxNodeNesting - 1; ++i) path += u"::n";
  EXPECT_TRUE(FindChildByPath(ok, path.c_str(), false));
  BSTR text = nullptr;
  EXPECT_EQ(NodeToXmlText(ok, &text), S_OK);
  SysFreeString(text);

  XMLNodePtr deep = MakeNode(u"n");
  // One level above the limit must fail just as the very deep input after it does. The deep one
  // shows that the limit stops the descent early, before the call stack runs out.
  EXPECT_EQ(ParseXmlText(deep, nested(kMaxNodeNesting + 1).c_str()), E_INVALIDARG);
  EXPECT_EQ(ParseXmlText(deep, nested(100000).c_str()), E_INVALIDARG);
  XMLNodePtr root = MakeNode(u"k-props");
  PropsSetString(root, u"kept", u"1");
  // The attribute sits on the outermost tag, which is read before the nesting is found too deep.
  // It must still be absent afterwards, so nothing may reach the tree until the whole text has
  // been accepted.
  EXPECT_EQ(ApplyPropsSet(root, nullptr, (u"<k-props a='1'>" + nested(100000) + u"</k-props>").c_str(), 1, true),
            E_INVALIDARG);
  EXPECT_EQ(Get(root, u"kept"), u"1");
  EXPECT_EQ(Get(root, u"a"), u"<absent>");

  // A tree built deeper than the walkers make is refused by the writer, not overflowed.
  XMLNodePtr tall = MakeNode(u"tall");
  AppendChain(tall, u"n", kMaxNodeNesting + 1);
  text = nullptr;
  EXPECT_EQ(NodeToXmlText(tall, &text), E_INVALIDARG);
  // A refused write leaves the result null, so the caller has nothing to free.
  EXPECT_EQ(text, nullptr);
}

// Text in many pieces (around CDATA sections and skipped closing tags) is
// one run, each of its units
// copied into the run at most once however many pieces it comes in.
TEST(PropsXml, TextOfManyPiecesIsJoinedOnce) {
  // In the last row the line break after the reference is trimmed and the empty section adds
  // nothing, so each piece gives two units, a space and "&".
  const struct {
    const char16_t* piece;
    const char16_t* text;  // what each piece adds to the run
  } rows[] = {
      {u"x<![CDATA[y]]>", u"xy"},
      {u"x</b>", u"x"},
      {u" &amp;\r\n<![CDATA[]]>", u" &"},
  };
  // Large enough to tell the two ways of joining apart. In the first row the run ends at 40000
  // units; copying the whole run again for each repeat would add up to 2 * (1 + ... + 20000),
  // about 400 million.
  constexpr int kPieces = 20000;
  for (const auto& row : rows) {
    // Narrowing unit by unit works for the trace because the pieces are plain ASCII.
    SCOPED_TRACE(std::string(row.piece, row.piece + std::char_traits<char16_t>::length(row.piece)));
    std::u16string xml = u"<k-props a='1'>";
    std::u16string expected;
    for (int i = 0; i < kPieces; ++i) {
      xml += row.piece;
      expected += row.text;
    }
    xml += u"</k-props>";
    XMLNodePtr node = MakeNode(u"k-props");
    // The counter keeps running across parses, so the bound applies to the difference.
    const int64_t before = NodeTestTextUnitsJoined();
    ASSERT_EQ(ParseXmlText(node, xml.c_str()), S_OK);
    EXPECT_LE(NodeTestTextUnitsJoined() - before, int64_t(expected.size()));
    ASSERT_EQ(NodeGetChildCount(node), 1);
    BSTR text = nullptr;
    ASSERT_TRUE(NodeGetText(node, &text));
    // The null test must come first, as comparing a null pointer with a string is undefined.
    // Wrapped as a bool, a mismatch doesn't print tens of thousands of units.
    EXPECT_TRUE(text && text == expected);
    SysFreeString(text);
    EXPECT_EQ(Get(node, u"a"), u"1");
  }
  // Runs stay apart where elements stand between them.
  XMLNodePtr node = MakeNode(u"k-props");
  // Gives three children: "abc", e and "de". The skipped "</x>" doesn't split a run, but the
  // element does, and the text indexes 0 and 1 below skip over it.
  ASSERT_EQ(ParseXmlText(node, u"<k-props>a<![CDATA[b]]>c</x><e/>d<![CDATA[e]]></k-props>"), S_OK);
  ASSERT_EQ(NodeGetChildCount(node), 3);
  BSTR first = nullptr, second = nullptr;
  ASSERT_TRUE(NodeGetText(node, &first, 0));
  ASSERT_TRUE(NodeGetText(node, &second, 1));
  EXPECT_EQ(std::u16string(first), u"abc");
  EXPECT_EQ(std::u16string(second), u"de");
  SysFreeString(first);
  SysFreeString(second);
}

TEST(PropsXml, TagsAndKinds) {
  // The count in after tells whether the reader stops right behind the tag: "<![CDATA[<x>]]>tail"
  // has 9 units of opening, 3 of text and 3 of closing, so reading goes on at 15, at "tail". A
  // comment before the tag is included in the count, and "--" inside a name starts no comment.
  const struct {
    const char16_t* text;
    const char16_t* name;
    const char16_t* content;
    int32_t kind;
    int32_t after;  // units from the start to where reading goes on
  } cases[] = {
      {u"<A x='1'>", u"a", u"x='1'", eXmlTag_Open, 9},
      {u"< a x = '>' / >z", u"a", u"x = '>'", eXmlTag_Empty, 15},
      {u"</Tag >", u"tag", nullptr, eXmlTag_Closing, 7},
      {u"</br>", u"br", nullptr, eXmlTag_Empty, 5},
      {u"<tab x=1>", u"tab", nullptr, eXmlTag_Empty, 9},
      {u"<a b>", u"a", nullptr, eXmlTag_Open, 5},
      {u"<![CDATA[<x>]]>tail", u"![CDATA[", u"<x>", eXmlTag_CData, 15},
      // A "[" in the section's first word is text, not name; a section
      // without "]]>" keeps all its text (cutting three characters off would
      // lose the host's own, and reach before the text when fewer follow).
      {u"<![CDATA[a[1]=2]]>", u"![CDATA[", u"a[1]=2", eXmlTag_CData, 18},
      {u"<![CDATA[abcdef", u"![CDATA[", u"abcdef", eXmlTag_CData, 15},
      {u"<![CDATA[ab", u"![CDATA[", u"ab", eXmlTag_CData, 11},
      {u"<!-- c --><x/>", u"x", nullptr, eXmlTag_Empty, 14},
      {u"<a--b-->", u"a--b--", nullptr, eXmlTag_Open, 8},
  };
  for (const auto& c : cases) {
    // A null position on entry means the search has no upper bound.
    const OLECHAR* position = nullptr;
    BSTR name = nullptr;
    BSTR content = nullptr;
    // Starts at a value none of the rows expects, so a call that forgets to store the kind fails
    // the check.
    int32_t kind = 99;
    EXPECT_NE(ParseXmlTag(c.text, &position, &name, &content, &kind), nullptr) << std::u16string(c.text).size();
    EXPECT_EQ(std::u16string(name ? name : u"<null>"), c.name);
    EXPECT_EQ(std::u16string(content ? content : u"<null>"), c.content ? c.content : u"<null>");
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(position - c.text, c.after);
    SysFreeString(name);
    SysFreeString(content);
  }
  const OLECHAR* position = nullptr;
  // When no tag is found position stays as it was, which tells the caller there is nothing more to
  // read.
  EXPECT_EQ(ParseXmlTag(u"no tags", &position, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(position, nullptr);
  const OLECHAR* text = u"<>rest";
  // An empty "<>" also gives no tag, but position moves behind it, so a caller can go on with
  // "rest" and doesn't meet the same brackets again.
  EXPECT_EQ(ParseXmlTag(text, &position, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(position, text + 2);
  // The entry value of position bounds the search.
  const OLECHAR* bounded = u"abc<x/>";
  // The tag starts at unit 3, exactly at the bound, so it lies outside the searched part.
  position = bounded + 3;
  EXPECT_EQ(ParseXmlTag(bounded, &position, nullptr, nullptr, nullptr), nullptr);
}

TEST(PropsXml, EntityDecoding) {
  // A number too large for a character must not wrap: the low 32 bits of 0x100000000041 are 0x41,
  // which would wrongly give "A", so the row expects the reference to vanish. 0x1F600 becomes the
  // pair D83D DE00. A number without its semicolon is still decoded, but a capital "X" is not
  // accepted as the hexadecimal mark.
  const struct {
    const char16_t* in;
    const char16_t* out;  // null: nothing but blanks remained
    bool keepBlank;
  } cases[] = {
      {u"a&lt;b&gt;c&amp;d&apos;e&quot;", u"a<b>c&d'e\"", false},
      {u"&copy;&reg;", u"\u00A9\u00AE", false},
      {u"&#65;&#x42;&#X43", u"AB#X43", false},
      // Beyond U+FFFF: the surrogate pair, decimal or hexadecimal.
      {u"&#x1F600;", u"\U0001F600", false},
      {u"a&#65536;b", u"a\U00010000b", false},
      {u"&#x10FFFF;.", u"\U0010FFFF.", false},
      {u"&#xFFFF;", u"\uFFFF", false},
      // No character: the reference goes, the text after it stays.
      {u"a&#0;b", u"ab", false},
      {u"a&#x0000;b&#65;", u"abA", false},
      {u"a&#xD800;b&#xDFFF;c&#55357;d", u"abcd", false},
      {u"a&#x110000;b&#1114112;c", u"abc", false},
      {u"a&#x100000000041;b&#99999999999999999999;c", u"abc", false},
      {u"&#65", u"A", false},
      {u"&# &#x;", u"# #x;", false},
      {u"&AMP;", u"AMP;", false},
      {u"a\r\nb\tc", u"a  b c", false},
      {u" \r\n ", nullptr, false},
      {u" \r\n ", u"    ", true},
      {u"&nbsp;", u" ", false},
      // A space written as a reference is meant, as "&nbsp;" is.
      {u"&#32;", u" ", false},
      {u" &#x20; ", u"   ", false},
      {u"\t&#9;", u" \t", false},
      {u"", nullptr, false},
  };
  for (const auto& c : cases) {
    // Decoding works in place, so every row needs its own writable copy. The result must be read
    // while this buffer is alive.
    std::u16string buffer(c.in);
    const OLECHAR* result = XmlDecodeEntities(buffer.data(), c.keepBlank);
    // Literal tabs and line breaks turn into spaces one for one, and text left with nothing else
    // counts as empty unless keepBlank is set. The caller gets null, and the buffer itself is cut
    // to zero length as well.
    if (!c.out) {
      EXPECT_EQ(result, nullptr) << std::u16string(c.in).size();
      EXPECT_EQ(buffer[0], 0);
    } else {
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(std::u16string(result), c.out);
    }
  }
}

TEST(PropsXml, AttributeQuotingAndText) {
  XMLNodePtr node = MakeNode(u"n");
  // The four values cover the choice of quotes: single quotes unless the value has an apostrophe,
  // then double ones. With both kinds inside, double quotes are used and the inner ones become
  // "&quot;".
  PropsSetString(node, u"a", u"it's");
  PropsSetString(node, u"b", u"say \"it's\"");
  PropsSetString(node, u"c", u"x<y&z");
  PropsSetString(node, u"d", u"\"q\"");
  // Values are escaped: a value with both quote kinds keeps its double quotes.
  EXPECT_EQ(Xml(node), u"<n a=\"it's\" b=\"say &quot;it's&quot;\" c='x&lt;y&amp;z' d='\"q\"'/>");
  XMLNodePtr back = Read(Xml(node).c_str());
  EXPECT_EQ(Get(back, u"a"), u"it's");
  EXPECT_EQ(Get(back, u"b"), u"say \"it's\"");
  EXPECT_EQ(Get(back, u"c"), u"x<y&z");
  EXPECT_EQ(Get(back, u"d"), u"\"q\"");

  BSTR text = SysAllocString(u"a<b>c&'\"");
  // The escaped text is longer than the original, so the BSTR may be replaced: use and free it
  // through the same variable afterwards. Mode 0 leaves quotes alone, and the -1 used below
  // escapes them too.
  EscapeXmlTextToBlob(&text, 0);
  EXPECT_EQ(std::u16string(text), u"a&lt;b&gt;c&amp;'\"");
  SysFreeString(text);
  text = SysAllocString(u"'\"");
  EscapeXmlTextToBlob(&text, -1);
  EXPECT_EQ(std::u16string(text), u"&apos;&quot;");
  SysFreeString(text);
  text = SysAllocString(u"plain");
  EscapeXmlTextToBlob(&text, -1);
  EXPECT_EQ(std::u16string(text), u"plain");
  SysFreeString(text);

  PropsSetInt(node, u"typed", 7);
  BSTR list = nullptr;
  XMLNodePtr two = MakeNode(u"t");
  PropsSetInt(two, u"a", 1);
  PropsSetString(two, u"b", u"x");
  NodeSetText(two, u"body");
  // Every pair starts with a blank, including the first. With false the node's text is left out;
  // with true it comes first, as _node_value.
  ASSERT_EQ(NodeAttributesToText(two, &list, false), S_OK);
  EXPECT_EQ(std::u16string(list), u" a='1' b='x'");
  SysFreeString(list);
  // The list of names to leave out ends with a null pointer and is matched without regard to case,
  // so "B" drops b. The prefix "n::" goes on attribute names but not on _node_value.
  const OLECHAR* const exclude[] = {u"B", nullptr};
  ASSERT_EQ(NodeAttributesToText(two, &list, true, u"n::", exclude), S_OK);
  EXPECT_EQ(std::u16string(list), u" _node_value='body' n::a='1'");
  SysFreeString(list);
}

TEST(PropsXml, IndentationAndInlineMode) {
  XMLNodePtr root = MakeNode(u"r");
  std::u16string path = u"n";
  // Makes a path of 70 steps, deep enough to pass the level where indentation stops growing.
  for (int i = 1; i < 70; ++i) path += u"::n";
  FindChildByPath(root, path.c_str(), true);
  const std::u16string xml = Xml(root);
  // The element at depth 64 has 64 tabs, and the six below it get no more, so 65 tabs in a row
  // must not occur anywhere.
  EXPECT_NE(xml.find(std::u16string(64, u'\t') + u"<n"), std::u16string::npos);
  EXPECT_EQ(xml.find(std::u16string(65, u'\t')), std::u16string::npos);

  XMLNodePtr mixed = MakeNode(u"a");
  NodeAppendText(mixed, u"x");
  AddChildNode(mixed, TokenOf(u"b"), nullptr, -1);
  // Next to an element, text moves to a line of its own. A negative indent, as in the next check,
  // writes no breaks or tabs at all.
  EXPECT_EQ(Xml(mixed), u"<a>\r\n\tx\r\n\t<b/>\r\n</a>");
  EXPECT_EQ(Xml(mixed, -1), u"<a>x<b/></a>");
  XMLNodePtr p = MakeNode(u"p");
  NodeAppendText(p, u"x");
  AddChildNode(p, TokenOf(u"br"), nullptr, -1);
  EXPECT_EQ(Xml(p, 0, true), u"<p>x<br/></p>");
  EXPECT_EQ(InlineTagClass(p), 3);
  // The text is child 0, so the br is child 1.
  EXPECT_EQ(InlineTagClass(NodeGetChildAt(p, 1)), 4);
}

TEST(PropsXml, WriterErrors) {
  XMLNodePtr node = ExampleTree();
  EXPECT_EQ(NodeToXmlText(node, nullptr), E_POINTER);
  EXPECT_EQ(NodeAttributesToText(node, nullptr, false), E_POINTER);
  EXPECT_EQ(NodeSerialize(node, nullptr, 0, true, false), E_INVALIDARG);
  BSTR text = nullptr;
  // The armed failure is spent by one creation, so it has to be set again for the second call. The
  // two writers report the same failure with different codes.
  StreamTestFailCreations(1);
  EXPECT_EQ(NodeToXmlText(node, &text), E_INVALIDARG);
  StreamTestFailCreations(1);
  EXPECT_EQ(NodeAttributesToText(node, &text, false), E_FAIL);
  EXPECT_EQ(text, nullptr);
  // Write failures are ignored: the rest of the text is still written.
  StreamTestFailWrites(1);
  EXPECT_EQ(NodeToXmlText(node, &text), S_OK);
  // The failed write was the very first one, which carried just the opening "<".
  EXPECT_EQ(std::u16string(text), std::u16string(kExampleXml).substr(1));
  SysFreeString(text);
  CNewBlob block;
  EXPECT_EQ(ReadStreamToBlob(block, nullptr), E_POINTER);
}

// What a host does: a list with paths, the tree as XML, that XML set back.
TEST(PropsXml, NameValueListRoundTripsThroughXml) {
  XMLNodePtr root = MakeNode(u"k-props");
  // Mixes unquoted values, both kinds of quotes, an indexed path and backslashes, so the tree has
  // attributes on several levels before it goes through XML.
  ASSERT_EQ(ApplyPropsSet(root, nullptr,
                          u"rate_control=false video::enabled=true video::size=1920x1080 "
                          u"audio::device::name='Speakers (USB)' audio::volume=0.75 "
                          u"list::item(1)::x=1 title=\"it's\" path='C:\\media\\a.mov'",
                          1, true),
            S_OK);
  PropsSetNodeText(root, u"caption", u"Hello & <welcome>", true);
  const std::u16string first = Xml(root);
  // Setting a tree's own XML on it must change nothing. If children were added instead of matched,
  // the item and caption elements would appear twice.
  ASSERT_EQ(ApplyPropsSet(root, nullptr, first.c_str(), 1, true), S_OK);
  EXPECT_EQ(Xml(root), first);
  // Starting from an empty root shows that the XML alone carries everything; the check above could
  // pass on values that were already there.
  XMLNodePtr other = MakeNode(u"k-props");
  ASSERT_EQ(ApplyPropsSet(other, nullptr, first.c_str(), 1, true), S_OK);
  EXPECT_EQ(Xml(other), first);
  EXPECT_EQ(Get(other, u"audio::device::name"), u"Speakers (USB)");
  EXPECT_EQ(Get(other, u"title"), u"it's");
}

// Runs xmllint on the text (as UTF-8) and gives its exit status.
int XmllintStatus(const std::u16string& xml) {
  const ScratchDir dir("props_xml_");
  std::string path = dir / "props.xml";
  // XML without an encoding declaration is taken as UTF-8, so the file needs no header.
  const std::string utf8 = Utf16ToUtf8(xml);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the child opens the file.
  EXPECT_TRUE(std::ofstream(path, std::ios::binary).write(utf8.data(), static_cast<std::streamsize>(utf8.size())));
  // The argument vector takes pointers to non-const characters, hence the arrays here and the
  // non-const path. The null entry at the end marks its length.
  char tool[] = "xmllint";
  char noout[] = "--noout";
  char* argv[] = {tool, noout, path.data(), nullptr};
  pid_t pid = 0;
  int status = -1;
  // The call returns an error number directly and searches PATH for the tool.
  const int spawned = posix_spawnp(&pid, tool, nullptr, nullptr, argv, environ);
  EXPECT_EQ(spawned, 0) << "xmllint (Debian package libxml2-utils) must be installed";
  // Without a started child there is no pid to wait for. The wait also reaps the child, so
  // repeated calls leave no zombies.
  if (spawned == 0) waitpid(pid, &status, 0);
  // A real exit status lies in 0 to 255, so -1 stands apart: the tool did not start or did not
  // exit normally.
  return spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PropsXml, WriterOutputIsWellFormedToXmllint) {
  XMLNodePtr root = MakeNode(u"k-props");
  ASSERT_EQ(ApplyPropsSet(root, nullptr,
                          u"rate_control=true video::enabled=true video::name='Cam \u00E9\u4E2D' "
                          u"audio::device::name=\"it's\" audio::device::id='{0}' stat::frames=12",
                          1, true),
            S_OK);
  PropsSetNodeText(root, u"caption", u"a < b & c > d \"q\" 'a'", true);
  // Puts text behind an element that already has a child, so the mixed layout is checked too. The
  // empty caption-like element below covers text of zero length.
  NodeAppendText(FindChildByPath(root, u"audio", false), u"mixed & text");
  PropsSetNodeText(root, u"empty", u"", true);
  EXPECT_EQ(XmllintStatus(Xml(root)), 0);
  EXPECT_EQ(XmllintStatus(kExampleXml), 0);
  // The oracle does reject what is not well-formed.
  EXPECT_NE(XmllintStatus(u"<a><b></a>"), 0);
}

// Every attribute value survives writing and reading, and the written text
// is well-formed XML; the attribute list (name=value text, which knows no
// references) still writes values raw.
TEST(PropsXml, AttributeValuesRoundTrip) {
  const struct {
    const char16_t* value;
    const char16_t* written;  // the tag as written
  } kCases[] = {
      {u"plain", u"<n v='plain'/>"},
      {u"a&b", u"<n v='a&amp;b'/>"},
      {u"x<y", u"<n v='x&lt;y'/>"},
      {u"x>y", u"<n v='x&gt;y'/>"},
      {u"-->", u"<n v='--&gt;'/>"},
      {u"it's", u"<n v=\"it's\"/>"},
      {u"say \"hi\"", u"<n v='say \"hi\"'/>"},
      {u"say \"it's\"", u"<n v=\"say &quot;it's&quot;\"/>"},
      {u"&amp; &lt; &#65; &nbsp;", u"<n v='&amp;amp; &amp;lt; &amp;#65; &amp;nbsp;'/>"},
      {u"R&D <b/> 'q' \"d\" &", u"<n v=\"R&amp;D &lt;b/&gt; 'q' &quot;d&quot; &amp;\"/>"},
      {u"\u00E9\u4E2D \U0001F600", u"<n v='\u00E9\u4E2D \U0001F600'/>"},
      {u"", u"<n v=''/>"},
  };
  // References inside a value are plain characters to the writer: "&amp;" is written as
  // "&amp;amp;", and decoding it once gives "&amp;" again. Decoding twice, or leaving the "&"
  // alone, would turn it into "&".
  for (const auto& c : kCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.value));
    XMLNodePtr node = MakeNode(u"n");
    PropsSetString(node, u"v", c.value);
    const std::u16string xml = Xml(node);
    EXPECT_EQ(xml, c.written);
    EXPECT_EQ(XmllintStatus(xml), 0);
    XMLNodePtr back = Read(xml.c_str());
    EXPECT_EQ(Get(back, u"v"), c.value);
    // Written again, the same text.
    EXPECT_EQ(Xml(back), xml);
  }
  XMLNodePtr node = MakeNode(u"n");
  PropsSetString(node, u"v", u"x<y&z");
  BSTR list = nullptr;
  ASSERT_EQ(NodeAttributesToText(node, &list, false), S_OK);
  EXPECT_EQ(std::u16string(list), u" v='x<y&z'");
  SysFreeString(list);
}

// Texts written before values were escaped read as they did: only complete
// references are decoded, a bare "&" stays.
TEST(PropsXml, UnescapedAttributeValuesReadAsBefore) {
  // Attribute values are decoded more strictly than element text: "&#65" without a semicolon and
  // "&#0;" stay as written here, whereas in text the first gives "A" and the second disappears.
  const struct {
    const char16_t* xml;
    const char16_t* value;
  } kCases[] = {
      {u"<n v='x<y&z'/>", u"x<y&z"},
      {u"<n v='R&D'/>", u"R&D"},
      {u"<n v='a & b > c'/>", u"a & b > c"},
      {u"<n v='&amp'/>", u"&amp"},
      {u"<n v='&#;&#x;&#65'/>", u"&#;&#x;&#65"},
      {u"<n v='&#0;&#xD800;&#x110000;'/>", u"&#0;&#xD800;&#x110000;"},
      {u"<n v=\"it's\"/>", u"it's"},
      {u"<n v=plain/>", u"plain"},
      // Complete references, as other writers give them.
      {u"<n v=\"&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x1F600;&copy;\"/>", u"<>&'\"AB\U0001F600\u00A9"},
      {u"<n v=a&amp;b/>", u"a&b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.xml));
    XMLNodePtr back = Read(c.xml);
    EXPECT_EQ(Get(back, u"v"), c.value);
  }
}

TEST(PropsXml, CharactersBeyondTheBasicPlaneRoundTrip) {
  XMLNodePtr node = Read(u"<a><b>x &#x1D11E; y &#0; z</b><c>&#x1F600;&#128512;</c></a>");
  XMLNodePtr b = FindChildByPath(node, u"b", false);
  XMLNodePtr c = FindChildByPath(node, u"c", false);
  // 0x1D11E is stored as the pair D834 DD1E. The reference to zero vanishes, which leaves the
  // blanks on both sides of it next to each other.
  EXPECT_EQ(TextOf(b), u"x \U0001D11E y  z");
  EXPECT_EQ(TextOf(c), u"\U0001F600\U0001F600");
  const std::u16string written = Xml(node);
  XMLNodePtr back = Read(written.c_str());
  EXPECT_EQ(TextOf(FindChildByPath(back, u"b", false)), u"x \U0001D11E y  z");
  EXPECT_EQ(TextOf(FindChildByPath(back, u"c", false)), u"\U0001F600\U0001F600");
  EXPECT_EQ(Xml(back), written);
  EXPECT_EQ(XmllintStatus(written), 0);
}

TEST(PropsXml, NamesWhoseHashesAgreeStayApart) {
  // The pairs are near misses. The low byte of U+0436 is 0x36, the code of "6", and "[" and "{"
  // differ by 0x20, just as upper and lower case letters do.
  XMLNodePtr node = Read(u"<n b6='1' b\u0436='2' a[b='3' a{b='4' Width='5' width='6'><c/><C/><c\u0436/></n>");
  // Width and width are one attribute: the first spelling stays and the later value wins, so the
  // lookup below gives 6. Child elements are not merged, so c and C both remain.
  EXPECT_EQ(props_test::Names(node), u"b6,b\u0436,a[b,a{b,Width");
  EXPECT_EQ(Get(node, u"b6"), u"1");
  EXPECT_EQ(Get(node, u"b\u0436"), u"2");
  EXPECT_EQ(Get(node, u"a[b"), u"3");
  EXPECT_EQ(Get(node, u"a{b"), u"4");
  EXPECT_EQ(Get(node, u"WIDTH"), u"6");
  EXPECT_EQ(NodeGetChildCount(node), 3);
  XMLNodePtr back = Read(Xml(node).c_str());
  EXPECT_EQ(Xml(back), Xml(node));
  EXPECT_EQ(Get(back, u"b\u0436"), u"2");
  EXPECT_EQ(Get(back, u"a{b"), u"4");
}

}  // namespace
