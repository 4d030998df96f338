// Whether two paths name the same file: the rule that keeps the tool from
// handing off to itself.
#pragma once

#include <filesystem>
#include <string_view>

namespace handoff {

// Separator conventions of the literal comparison. Windows takes both '\'
// and '/' as separators and knows drive ("C:") and share ("\\server\share")
// prefixes; POSIX has only '/'.
enum class PathStyle { posix, windows };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::posix;
#endif

// Literal comparison: equal prefix, rootedness and component lists, where
// empty components and `.` components are dropped (except a leading `.` of a
// relative path) and `..` stays. Components compare unit for unit, so the
// comparison is case-sensitive. Touches no file system.
bool literal_path_equal(std::string_view a, std::string_view b, PathStyle style) noexcept;
bool literal_path_equal(std::wstring_view a, std::wstring_view b, PathStyle style) noexcept;

// True when `a` and `b` are literally equal (without consulting the file
// system), or when both resolve to canonical forms that are literally equal.
// Any failure to resolve either path gives false; never throws.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) noexcept;

}  // namespace handoff
