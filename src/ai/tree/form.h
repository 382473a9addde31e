#pragma once
// Form: the parenthesised text that tree and meta files are written in. A form is an atom (a word, a number or
// a quoted text) or a list of forms. `;` starts a comment that runs to the end of the line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace BehaviourTree {

struct Form {
  enum class Kind { Atom, Text, List } kind = Kind::Atom;
  std::string atom;  // the word, number or unquoted text
  std::vector<Form> items;
  int line = 0;

  bool IsList() const { return kind == Kind::List; }
  /// True for a bare word equal to `word`.
  bool Is(std::string_view word) const { return kind == Kind::Atom && atom == word; }
  /// True for a list whose first item is the word `head`.
  bool Heads(std::string_view head) const { return IsList() && !items.empty() && items[0].Is(head); }
};

/// Nesting deeper than this is refused, so that no file can exhaust the stack.
inline constexpr size_t kMaxFormDepth = 64;

/// Reads exactly one form. Throws `Orrin::FormatError` naming the line.
Form ReadForm(std::string_view text);

}  // namespace BehaviourTree
