/*
 * Appends bytes to a zero-filled vector, growing it by at least kGrowthStep and writing a
 * terminator after the text.
 */
#include "portmap/text_buffer.h"

#include <algorithm>
#include <cstring>

namespace lintaro {

void TextBuffer::Append(std::string_view bytes) {
  const size_t needed = bytes.size() + 1;  // the bytes and their terminator
  if (data_.empty()) {
    data_.assign(std::max(needed, kGrowthStep), '\0');
  } else if (data_.size() - length_ <= needed) {
    data_.resize(data_.size() + std::max(needed, kGrowthStep), '\0');
  }
  if (!bytes.empty()) std::memcpy(data_.data() + length_, bytes.data(), bytes.size());
  length_ += bytes.size();
  data_[length_] = '\0';
}

}  // namespace lintaro
