// The plain text of an HTML e-mail body.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// Line breaks and the ends of paragraphs and divisions become line feeds, other tags are removed,
// then character references are decoded once each: "&nbsp;" (to a blank), "&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;" and numeric ones; any other "&" stays as written.
std::string htmlToText(std::string_view html);

} // namespace orvanta
