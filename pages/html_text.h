#pragma once
// Escaping by context for the listing pages. A name from disk or from the share tree may
// hold any of + & # ? % < > " ', so each is written with the escaping of the place it goes:
// HTML text and attribute values get entities, link paths get percent-encoding.

#include <string>
#include <string_view>

namespace lintaro {

// & < > " ' as character references; every other byte unchanged.
void AppendHtml(std::string& out, std::string_view text);

// One path segment, percent-encoded as UTF-8 bytes: every byte but A-Z a-z 0-9 - . _ ~
// becomes %XX, so '/', '+', '&', '#', '?' and '%' reach the server as themselves.
void AppendUrlSegment(std::string& out, std::string_view segment);

}  // namespace lintaro
