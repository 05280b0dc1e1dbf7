#pragma once
// A growable NUL-terminated 8-bit text for building the gateway's requests.

#include <cstddef>
#include <string_view>
#include <vector>

namespace lintaro {

class TextBuffer {
 public:
  static constexpr size_t kGrowthStep = 8192;

  TextBuffer() = default;
  virtual ~TextBuffer() = default;
  TextBuffer(const TextBuffer&) = default;
  TextBuffer& operator=(const TextBuffer&) = default;
  TextBuffer(TextBuffer&&) = default;
  TextBuffer& operator=(TextBuffer&&) = default;

  // Adds `bytes` at the end; the buffer grows by at least kGrowthStep bytes at a time.
  void Append(std::string_view bytes);
  // The text, always NUL-terminated (an empty text without a buffer).
  const char* Text() const { return data_.empty() ? "" : data_.data(); }
  std::string_view View() const { return {Text(), length_}; }
  size_t Capacity() const { return data_.size(); }

 private:
  std::vector<char> data_;  // zero-filled beyond the text, so the text is always terminated
  size_t length_ = 0;
};

}  // namespace lintaro
