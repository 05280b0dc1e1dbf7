/*
 * Checks XMLElement's parser and searches with a table of documents. Each document is parsed into
 * a fresh element, searched in one of three ways, and the result is identified by its chain of
 * names up to the top. The rows pin down exact behaviour, including text trimmed only at the
 * front, names compared whole with their prefixes, "<e/>" and comments opening elements, and
 * closing tags matched on their first name-length bytes. Separate tests cover Parse's stop
 * positions, raw attributes, reparsing the same object and the nesting limit.
 */
#include "portmap/xml_element.h"

#include <gtest/gtest.h>

#include <string>

namespace lintaro {
namespace {

// What a search over the parsed tree should find: the element's name path from the top
// (names joined by "/"), or "" when nothing is found.
enum class Search { kElement, kChildOfTop, kWithParent };

// One table row. parentOrValue serves as the value for kElement, where "" means the text is not
// checked, and as the parent's name for kWithParent.
struct XmlCase {
  const char* label;
  const char* document;
  // ParseDocument's expected result: true only when parsing stops exactly at the text's end and
  // not at kEnd.
  bool parsedWhole;
  Search search;
  const char* name;
  const char* parentOrValue;  // parent name for kWithParent, else the value ("" for none)
  const char* value;          // only for kWithParent
  const char* foundPath;      // "" when nothing is found
  const char* foundText;      // "(none)" when the element has no text
};

// Builds the chain from the found element up through Parent(), so the top's name comes first; an
// element without a name shows as "?".
std::string PathOf(const XMLElement* element) {
  std::string path;
  for (; element; element = element->Parent()) {
    path = (element->Name() ? *element->Name() : "?") + (path.empty() ? "" : "/" + path);
  }
  return path;
}

// Take "<p><e/><s>1</s></p>": a tag is split only at whitespace, so "e/" is a name and s becomes
// its child. "</p>" does not match "e/", so e/ hands that position back and p closes, giving
// "p/e//s".
const XmlCase kCases[] = {
    {"leading spaces dropped, trailing kept", "<a><b>  x </b></a>", true, Search::kElement, "b", "",
     "", "a/b", "x "},
    {"whitespace-only text is no text", "<a><b> \r\n\t</b></a>", true, Search::kElement, "b", "",
     "", "a/b", "(none)"},
    {"no text does not match a value", "<a><b></b></a>", true, Search::kElement, "b", "x", "", "",
     ""},
    {"value compared ignoring case", "<a><b>Hello</b></a>", true, Search::kElement, "B", "hELLO",
     "", "a/b", "Hello"},
    {"entities stay as written", "<a>x &amp; y</a>", true, Search::kElement, "a", "", "", "a",
     "x &amp; y"},
    {"unprefixed argument found inside prefixed envelope",
     "<s:Envelope><s:Body><u:R><NewExternalIPAddress>1.2.3.4</NewExternalIPAddress></u:R>"
     "</s:Body></s:Envelope>",
     true, Search::kElement, "NewExternalIPAddress", "", "",
     "s:Envelope/s:Body/u:R/NewExternalIPAddress", "1.2.3.4"},
    {"prefixed body not found by its plain name", "<s:Envelope><s:Body></s:Body></s:Envelope>",
     true, Search::kElement, "Body", "", "", "", ""},
    {"prefixed body found by its prefixed name", "<s:Envelope><s:Body></s:Body></s:Envelope>", true,
     Search::kElement, "s:Body", "", "", "s:Envelope/s:Body", "(none)"},
    {"missing closing tag: false, inner elements still found", "<root><a>1</a><b>2</b>", false,
     Search::kElement, "b", "", "", "root/b", "2"},
    {"empty-element tag swallows its sibling for FindChild", "<p><e/><s>1</s></p>", true,
     Search::kChildOfTop, "s", "", "", "", ""},
    {"empty-element tag: sibling found by FindElement", "<p><e/><s>1</s></p>", true,
     Search::kElement, "s", "", "", "p/e//s", "1"},
    {"empty-element tag with space keeps the plain name", "<p><e /><s>1</s></p>", true,
     Search::kElement, "s", "", "", "p/e/s", "1"},
    {"comment opens an element", "<p><!-- note --><s>1</s></p>", true, Search::kElement, "s", "",
     "", "p/!--/s", "1"},
    {"declaration at the first byte is dropped", "<?xml version=\"1.0\"?><root><a>1</a></root>",
     true, Search::kElement, "a", "", "", "root/a", "1"},
    {"declaration after a newline becomes an element",
     "\n<?xml version=\"1.0\"?><root><a>1</a></root>", false, Search::kElement, "a", "", "",
     "?xml/root/a", "1"},
    {"closing tag differing only in case matches", "<Root><a>1</A></ROOT>", true, Search::kElement,
     "a", "", "", "Root/a", "1"},
    {"closing tag with a longer name closes its prefix", "<root><a>1</a></rootx>", true,
     Search::kElement, "a", "", "", "root/a", "1"},
    {"text after a child element ends the parse", "<root><a>1</a>tail<b>2</b></root>", false,
     Search::kElement, "b", "", "", "", ""},
    {"bytes after the document element", "<root></root><extra>", false, Search::kElement, "root",
     "", "", "root", "(none)"},
    {"text not starting with a tag", "hello", false, Search::kElement, "hello", "", "", "", ""},
    {"empty text", "", false, Search::kElement, "a", "", "", "", ""},
    {"start tag cut off: consumed, yet no element", "<root", true, Search::kElement, "root", "", "",
     "", ""},
    {"parent condition holds at every depth",
     "<scpd><Action><x><name>GetExternalIPAddress</name></x></Action></scpd>", true,
     Search::kWithParent, "name", "Action", "GetExternalIPAddress", "", ""},
    {"parent condition met, case ignored",
     "<scpd><action><name>GetExternalIPAddress</name></action></scpd>", true, Search::kWithParent,
     "name", "Action", "getexternalipaddress", "scpd/action/name", "GetExternalIPAddress"},
};

class XmlElementCases : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlElementCases, ParsesAndSearches) {
  const XmlCase& c = GetParam();
  // The element parsed into becomes the document element itself, so found paths start with the
  // root's name.
  XMLElement top;
  // EXPECT rather than ASSERT, so the search still runs after a parse that stopped early, as in
  // the missing-closing-tag row.
  EXPECT_EQ(top.ParseDocument(c.document), c.parsedWhole);
  const XMLElement* found = nullptr;
  switch (c.search) {
    case Search::kElement:
      found = top.FindElement(c.name, c.parentOrValue);
      break;
    case Search::kChildOfTop:
      found = top.FindChild(c.name);
      break;
    case Search::kWithParent:
      found = top.FindElementWithParent(c.name, c.parentOrValue, c.value);
      break;
  }
  EXPECT_EQ(found ? PathOf(found) : "", c.foundPath);
  if (found) {
    // Text is checked only for a found element; "(none)" marks absent text, which is not the same
    // as an empty string.
    EXPECT_EQ(found->Text() ? *found->Text() : "(none)", c.foundText);
  }
}

// Rows are named by index because their labels contain spaces, which gtest does not accept in test
// names.
INSTANTIATE_TEST_SUITE_P(Table, XmlElementCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<XmlCase>& row) {
                           return "case" + std::to_string(row.index);
                         });

TEST(XmlElement, ParseReportsEndInsideAnElementAndStopPositions) {
  const std::string text = "<a><b>1</b></a>  <c>";
  XMLElement element;
  // "</a>" ends at 15, and SkipSpace then passes the two spaces, so a following call starts at
  // "<c>".
  EXPECT_EQ(element.Parse(text, 0), 17u);  // after </a> and the whitespace that follows
  // Nothing follows "<c>", so the element is named c and kEnd is returned.
  EXPECT_EQ(element.Parse(text, 17), XMLElement::kEnd);
  EXPECT_EQ(element.Name(), "c");
  // A start tag with no '>' consumes all 11 bytes, and Clear() leaves the earlier name c behind no
  // more.
  EXPECT_EQ(element.Parse("<unfinished", 0), 11u);
  EXPECT_FALSE(element.Name().has_value());
}

TEST(XmlElement, AttributesAreTheRawRestOfTheStartTag) {
  XMLElement element;
  // The name ends at the first whitespace byte; the space and tab after it are skipped, and the
  // rest up to '>' is kept raw, quotes included.
  ASSERT_TRUE(element.ParseDocument("<stateVariable \t sendEvents=\"no\"></stateVariable>"));
  EXPECT_EQ(element.Name(), "stateVariable");
  EXPECT_EQ(element.Attributes(), "sendEvents=\"no\"");
}

TEST(XmlElement, ParsingAgainReplacesTheTree) {
  XMLElement element;
  ASSERT_TRUE(element.ParseDocument("<a><b>1</b><c>2</c></a>"));
  EXPECT_EQ(element.ChildCount(), 2);
  // Even empty text clears the earlier tree before false is returned.
  EXPECT_FALSE(element.ParseDocument(""));
  EXPECT_FALSE(element.Name().has_value());
  EXPECT_EQ(element.ChildCount(), 0);
}

// A crafted reply nested far deeper than any router document must neither overflow the stack
// nor be read whole: the parse ends at the depth limit, and what was read stays searchable.
TEST(XmlElement, NestingBeyondTheLimitEndsTheParse) {
  // 200000 levels would overflow a recursive parse; instead, the element at depth kMaxDepth
  // returns kEnd rather than open a child.
  std::string deep = "<top>";
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  XMLElement element;
  EXPECT_FALSE(element.ParseDocument(deep));
  EXPECT_NE(element.FindElement("a"), nullptr);
  int depth = 0;
  // Follows first children down from the top. Each element above the deepest has one child, so the
  // number of links equals kMaxDepth.
  for (const XMLElement* e = &element; e->ChildCount() > 0; e = e->Children()[0].get()) ++depth;
  EXPECT_EQ(depth, XMLElement::kMaxDepth);

  XMLElement withinLimit;
  std::string nested;
  // The outermost n is at depth 0 and leaf at depth kMaxDepth. leaf opens no child, so the limit
  // check never fires and every closing tag is read.
  for (int i = 0; i < XMLElement::kMaxDepth; ++i) nested += "<n>";
  nested += "<leaf>x</leaf>";
  for (int i = 0; i < XMLElement::kMaxDepth; ++i) nested += "</n>";
  EXPECT_TRUE(withinLimit.ParseDocument(nested));
  EXPECT_NE(withinLimit.FindElement("leaf", "x"), nullptr);
}

}  // namespace
}  // namespace lintaro
