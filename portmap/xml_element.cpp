/*
 * Parses a small XML subset into a tree and searches it. Each node owns its children and points
 * back to its parent. ParseAtDepth reads one element recursively and returns where its caller
 * should go on, or kEnd when the text ran out or the depth limit was reached. A tag is split only
 * at its first whitespace, text is kept only between a start tag and the next '<', and nothing is
 * decoded, so comments and "<e/>" open elements. Searches go depth-first, parent before children,
 * and ignore case.
 */
#include "portmap/xml_element.h"

#include "portmap/ascii_text.h"

namespace lintaro {
namespace {

// Every byte from 1 to 32 counts as whitespace, control characters included.
bool IsXmlSpace(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

size_t SkipSpace(std::string_view text, size_t pos) {
  while (pos < text.size() && IsXmlSpace(text[pos])) ++pos;
  return pos;
}

bool IsPresentAndEquals(const std::optional<std::string>& name, std::string_view wanted) {
  return name && EqualsIgnoringCase(*name, wanted);
}

}  // namespace

void XMLElement::Clear() {
  name_.reset();
  attributes_.reset();
  text_.reset();
  children_.clear();
}

size_t XMLElement::Parse(std::string_view text, size_t pos) {
  return ParseAtDepth(UpToFirstNul(text), pos, 0);
}

size_t XMLElement::ParseAtDepth(std::string_view text, size_t pos, int depth) {
  // Cleared first, so an element that is parsed again keeps nothing from the earlier parse.
  Clear();
  size_t p = SkipSpace(text, pos);
  if (p >= text.size() || text[p] != '<') return p;
  const size_t tagEnd = text.find('>', p + 1);
  // An unclosed start tag consumes the rest of the text and leaves the element without a name.
  if (tagEnd == std::string_view::npos) return text.size();

  std::string tag(text.substr(p + 1, tagEnd - p - 1));
  for (size_t i = 0; i < tag.size(); ++i) {
    if (!IsXmlSpace(tag[i])) continue;
    size_t attributesStart = i;
    while (attributesStart < tag.size() && IsXmlSpace(tag[attributesStart])) ++attributesStart;
    attributes_ = tag.substr(attributesStart);
    tag.resize(i);
    break;
  }
  name_ = std::move(tag);

  p = SkipSpace(text, tagEnd + 1);
  // Leading whitespace was already skipped but trailing whitespace is kept: "  x </b>" gives "x ".
  if (p < text.size() && text[p] != '<') {
    size_t textEnd = text.find('<', p);
    if (textEnd == std::string_view::npos) textEnd = text.size();
    text_ = std::string(text.substr(p, textEnd - p));
    p = textEnd;
  }
  if (p >= text.size()) return kEnd;

  for (;;) {
    // Text after a child's closing tag is not read; each caller hands the position back up, so the
    // parse ends early.
    if (text[p] != '<') return p;
    if (p + 1 < text.size() && text[p + 1] == '/') {
      // Only the closing tag's first name-length bytes are compared, so </rootx> closes root.
      if (!EqualsIgnoringCase(text.substr(p + 2, name_->size()), *name_)) return p;
      const size_t closeEnd = text.find('>', p + 2);
      return SkipSpace(text, closeEnd == std::string_view::npos ? text.size() : closeEnd + 1);
    }
    // At kMaxDepth no further child is opened, which bounds the recursion.
    if (depth >= kMaxDepth) return kEnd;
    auto child = std::make_unique<XMLElement>();
    child->parent_ = this;
    children_.push_back(std::move(child));
    const size_t r = children_.back()->ParseAtDepth(text, p, depth + 1);
    if (r == kEnd) return kEnd;
    p = SkipSpace(text, r);
    if (p >= text.size()) return kEnd;
  }
}

bool XMLElement::ParseDocument(std::string_view text) {
  Clear();
  text = UpToFirstNul(text);
  if (text.empty()) return false;
  size_t start = 0;
  // Only a declaration at the very first byte is dropped; the first byte itself is not checked.
  if (text.size() > 1 && text[1] == '?') {
    const size_t declarationEnd = text.find('>');
    start = declarationEnd == std::string_view::npos ? text.size() : declarationEnd + 1;
  }
  const size_t r = ParseAtDepth(text, start, 0);
  // True only when parsing stopped exactly at the text's end, so trailing bytes or an early end
  // give false.
  return r != kEnd && r == text.size();
}

const XMLElement* XMLElement::FindChild(std::string_view name) const {
  for (const auto& child : children_) {
    if (IsPresentAndEquals(child->name_, name)) return child.get();
  }
  return nullptr;
}

const XMLElement* XMLElement::FindElement(std::string_view name, std::string_view value) const {
  if (IsPresentAndEquals(name_, name) && (value.empty() || IsPresentAndEquals(text_, value)))
    return this;
  for (const auto& child : children_) {
    if (const XMLElement* found = child->FindElement(name, value)) return found;
  }
  return nullptr;
}

const XMLElement* XMLElement::FindElementWithParent(std::string_view name,
                                                    std::string_view parentName,
                                                    std::string_view value) const {
  // The parent must be the direct parent; a match nested deeper below a parent of that name is not
  // taken.
  if (IsPresentAndEquals(name_, name) && parent_ &&
      IsPresentAndEquals(parent_->name_, parentName) && IsPresentAndEquals(text_, value)) {
    return this;
  }
  for (const auto& child : children_) {
    if (const XMLElement* found = child->FindElementWithParent(name, parentName, value)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace lintaro
