#include <algorithm>
#include <cstring>

#include "server/socket_client.h"

namespace lintaro {

namespace {
constexpr size_t kGrowthStep = 1024;
}

char* ReserveReplySpace(size_t count, std::vector<char>& buffer, size_t position) {
  // At least two bytes stay free past the write, so text written with its terminating zero
  // is always followed by one more zero.
  if (buffer.size() < position || buffer.size() - position <= count + 1) {
    size_t capacity = buffer.size();
    while (capacity < position || capacity - position <= count + 1) capacity += kGrowthStep;
    // Only the first `position` bytes are kept; everything from there on is zero, as in a
    // freshly allocated buffer.
    const size_t kept = std::min(position, buffer.size());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(kept), buffer.end(), '\0');
    buffer.resize(capacity, '\0');
  }
  return buffer.data() + position;
}

char* ByteBuffer::Reserve(size_t count, size_t position) {
  return ReserveReplySpace(count, bytes, position);
}

void ByteBuffer::Append(std::string_view text) {
  char* at = Reserve(text.size(), length);
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  length += text.size();
  at[text.size()] = '\0';
}

}  // namespace lintaro
