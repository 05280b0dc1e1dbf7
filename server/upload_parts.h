#pragma once
// The pure pieces of reading an upload: the multipart boundary, the announced body length
// and the first part's file name. Byte texts in, values out; no I/O.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lintaro {

// The text after the first "boundary=" (any letter case) up to the end of the Content-Type
// value, unchanged: quotes and later parameters stay in it. Nothing when there is none.
std::optional<std::string> FindBoundary(std::string_view contentType);

// Content-Length read as an unsigned 64-bit decimal number the way the C library reads one
// (leading white space and a sign accepted, a negative number wraps, too large saturates);
// 0 when it does not start with a number.
uint64_t ParseContentLength(const char* value);

// The file name exactly as it stands in the first part's head (the bytes from just after the
// opening delimiter up to the start of the data): the value of "filename=" on the
// Content-Disposition line, inside its quotes when it is quoted, else up to the line end.
// Nothing when the head has no "Content-Disposition:" or no "filename=" on that line.
std::optional<std::string> FindPartFileName(std::string_view partHead);

// The name under which an upload is stored. Browsers send a chosen file's name as it is, in
// UTF-8, escaping only the double quote, CR and LF (as %22, %0D, %0A); so only those three
// escapes are undone (a general percent-decoding would turn "a+b" into "a b" and cut
// "R&D" at the '&'). Invalid UTF-8 is replaced by U+FFFD, and only the part after the last
// '/' or '\' is kept, since some clients send the client-side path. Nothing for a name that
// is then empty, "." or "..", or holds a NUL byte: the folder could not hold such a file.
std::optional<std::string> UploadFileName(std::string_view sent);

}  // namespace lintaro
