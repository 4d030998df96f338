// Texts bound for the XML report (--gtest_output=xml): failure messages,
// skip messages and properties. GoogleTest drops C0 controls from them but
// writes every other byte as it is, so a tool that prints U+FFFE or bytes
// that are no UTF-8 would make the whole report unreadable to CI.
#pragma once

#include <string>
#include <string_view>

namespace suite {

// `text` with every character that XML 1.0 cannot carry written visibly,
// as describe() writes values: C0 controls but tab, line feed and carriage
// return, surrogates and noncharacters (U+FFFE, U+FFFF, U+FDD0..U+FDEF and
// the last two of every plane) as \u{...}, bytes that are no UTF-8 as \xNN.
// `escaped` is set when anything was escaped, and left alone otherwise.
std::string xml_safe(std::string_view text, bool& escaped);
std::string xml_safe(std::string_view text);

// The line a report adds once when xml_safe escaped something in it.
inline constexpr std::string_view kXmlEscapesSaid =
    "(characters that an XML report cannot hold are shown escaped, as \\u{...} or \\xNN)";

}  // namespace suite
