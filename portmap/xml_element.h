#pragma once
// A deliberately small XML reader for the router's documents (device description, service
// description, SOAP replies). It knows start tags, closing tags and the text right after a
// start tag, nothing more. Its quirks are relied on by the gateway code and are kept:
// a closing tag closes any open element whose name is a prefix of it, comments and
// empty-element tags open elements that are never closed by their own tag, and entity
// references stay as written.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintaro {

class XMLElement {
 public:
  // Parse's result when the text ended inside this element after its start tag.
  static constexpr size_t kEnd = static_cast<size_t>(-1);
  // Any device on the local network can answer the router search, so documents are outside
  // input: nesting deeper than this ends the parse as if the text stopped there, which keeps
  // the recursion (parse, search, destruction) bounded.
  static constexpr int kMaxDepth = 256;

  XMLElement() = default;
  virtual ~XMLElement() = default;
  XMLElement(const XMLElement&) = delete;
  XMLElement& operator=(const XMLElement&) = delete;

  void Clear();
  // Parses one element of `text` from `pos`; gives the position where parsing stopped, or kEnd.
  size_t Parse(std::string_view text, size_t pos);
  // True when the whole text was consumed by one element tree. The tree read so far stays
  // searchable either way. The text ends at its first NUL byte.
  bool ParseDocument(std::string_view text);

  const XMLElement* FindChild(std::string_view name) const;
  // An empty `value` matches any element of that name, with or without text.
  const XMLElement* FindElement(std::string_view name, std::string_view value = {}) const;
  const XMLElement* FindElementWithParent(std::string_view name, std::string_view parentName,
                                          std::string_view value) const;

  const XMLElement* Parent() const { return parent_; }
  const std::optional<std::string>& Name() const { return name_; }
  const std::optional<std::string>& Attributes() const { return attributes_; }
  const std::optional<std::string>& Text() const { return text_; }
  const std::vector<std::unique_ptr<XMLElement>>& Children() const { return children_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }

 private:
  size_t ParseAtDepth(std::string_view text, size_t pos, int depth);

  XMLElement* parent_ = nullptr;
  std::optional<std::string> name_;
  std::optional<std::string> attributes_;
  std::optional<std::string> text_;
  std::vector<std::unique_ptr<XMLElement>> children_;
};

}  // namespace lintaro
