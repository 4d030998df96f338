/*
 * Decides whether two paths name the same file, first by their text and then by their canonical
 * forms. The text comparison splits each path into prefix, rootedness and rest, then walks both
 * rests component by component in step. All the pieces are views into the caller's strings, which
 * must outlive the walk. The file system is consulted only when the texts differ.
 */
#include "handoff/same_file.h"

#include <system_error>

#include "handoff/canonical.h"

namespace handoff {
namespace {

template <class Char>
using View = std::basic_string_view<Char>;

template <class Char>
bool is_separator(Char c, PathStyle style) {
  return c == Char('/') || (style == PathStyle::windows && c == Char('\\'));
}

template <class Char>
bool is_ascii_letter(Char c) {
  return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z'));
}

// A path split into its prefix, rootedness and the rest, whose components
// are walked one at a time so that comparing allocates nothing.
template <class Char>
struct SplitPath {
  enum class Prefix { none, drive, share };
  Prefix prefix_kind = Prefix::none;
  View<Char> prefix_a;  // drive letter and colon, or server name
  View<Char> prefix_b;  // share name
  // Tells "C:\a" from "C:a", which is relative to the drive's current directory.
  bool rooted = false;
  View<Char> rest;
};

// Cuts the front component off `s` and leaves the separator after it in place. The result is empty
// when `s` starts with a separator, so callers skip those first.
template <class Char>
View<Char> take_component(View<Char>& s, PathStyle style) {
  std::size_t end = 0;
  while (end < s.size() && !is_separator(s[end], style))
    ++end;
  View<Char> component = s.substr(0, end);
  s.remove_prefix(end);
  return component;
}

template <class Char>
void skip_separators(View<Char>& s, PathStyle style) {
  while (!s.empty() && is_separator(s.front(), style))
    s.remove_prefix(1);
}

template <class Char>
SplitPath<Char> split(View<Char> s, PathStyle style) {
  SplitPath<Char> out;
  if (style == PathStyle::windows) {
    // Exactly two leading separators make a share: "\\srv\share\kiv" gives "srv", "share" and the
    // rest "\kiv". With three or more the path falls through and is an ordinary rooted one.
    if (s.size() >= 2 && is_separator(s[0], style) && is_separator(s[1], style) &&
        (s.size() == 2 || !is_separator(s[2], style))) {
      s.remove_prefix(2);
      out.prefix_kind = SplitPath<Char>::Prefix::share;
      out.prefix_a = take_component(s, style);
      skip_separators(s, style);
      out.prefix_b = take_component(s, style);
      out.rooted = true;  // a share path always starts at the share's root
      out.rest = s;
      return out;
    }
    if (s.size() >= 2 && is_ascii_letter(s[0]) && s[1] == Char(':')) {
      out.prefix_kind = SplitPath<Char>::Prefix::drive;
      out.prefix_a = s.substr(0, 2);
      s.remove_prefix(2);
    }
  }
  out.rooted = !s.empty() && is_separator(s.front(), style);
  out.rest = s;
  return out;
}

// Yields the significant components of a split path in order.
template <class Char>
class Components {
 public:
  // A leading dot counts only in a path that is not rooted: "./a" yields "." and "a", while "/./a"
  // yields just "a".
  Components(const SplitPath<Char>& path, PathStyle style)
      : rest_(path.rest), style_(style), keep_leading_dot_(!path.rooted) {}

  bool next(View<Char>& component) {
    for (;;) {
      skip_separators(rest_, style_);
      if (rest_.empty()) return false;
      component = take_component(rest_, style_);
      // The permission is used up by the first component, so "././a" also yields a single ".".
      bool first = keep_leading_dot_;
      keep_leading_dot_ = false;
      if (component.size() == 1 && component[0] == Char('.') && !first) continue;
      return true;
    }
  }

 private:
  View<Char> rest_;
  PathStyle style_;
  bool keep_leading_dot_;
};

template <class Char>
bool literal_equal(View<Char> a, View<Char> b, PathStyle style) {
  const SplitPath<Char> pa = split(a, style);
  const SplitPath<Char> pb = split(b, style);
  // Prefixes too are compared unit for unit, so "C:" and "c:" differ here.
  if (pa.prefix_kind != pb.prefix_kind || pa.prefix_a != pb.prefix_a ||
      pa.prefix_b != pb.prefix_b || pa.rooted != pb.rooted) {
    return false;
  }
  Components<Char> ca(pa, style);
  Components<Char> cb(pb, style);
  View<Char> x;
  View<Char> y;
  for (;;) {
    const bool has_x = ca.next(x);
    const bool has_y = cb.next(y);
    // One path ran out before the other, as with "/a" and "/a/b".
    if (has_x != has_y) return false;
    if (!has_x) return true;
    if (x != y) return false;
  }
}

}  // namespace

bool literal_path_equal(std::string_view a, std::string_view b, PathStyle style) noexcept {
  return literal_equal(a, b, style);
}

bool literal_path_equal(std::wstring_view a, std::wstring_view b, PathStyle style) noexcept {
  return literal_equal(a, b, style);
}

bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) noexcept {
  using Native = std::basic_string_view<std::filesystem::path::value_type>;
  // Equal texts answer true even when the path does not exist.
  if (literal_path_equal(Native(a.native()), Native(b.native()), kNativePathStyle)) return true;
  try {
    // Two codes are needed, because a successful second call would clear the first one's error.
    std::error_code error_a;
    std::error_code error_b;
    // Both resolutions are always attempted, `a` first.
    const std::filesystem::path canonical_a = canonical_path(a, error_a);
    const std::filesystem::path canonical_b = canonical_path(b, error_b);
    // Must come before the comparison: a failed resolution returns an empty path, and two empty
    // paths would compare equal.
    if (error_a || error_b) return false;
    return literal_path_equal(Native(canonical_a.native()), Native(canonical_b.native()),
                              kNativePathStyle);
  } catch (...) {  // only allocation failures can reach here
    // An exception leaving this noexcept function would end the program, so running out of memory
    // counts as not the same file.
    return false;
  }
}

}  // namespace handoff
