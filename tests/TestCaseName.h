#pragma once
// Names of the cases of value-parameterised suites, made from what a case
// tests (its input text, its expected code) so that a test name says what
// failed and stays the same from one run to the next. A gtest name holds
// letters, digits and underscores only: the signs that carry meaning in the
// tables (a sign, a pointer mark, a wildcard) become short words, other
// punctuation and blanks separate the words, a character outside ASCII and
// a text of other signs alone are written as their character codes.

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace testcase {

// How blanks count: as separators, or spelled out where they are what the
// case is about (the lexer tables).
enum class Blanks { Separate, Spell };

namespace detail {

inline const char* SignWord(unsigned c) {
  switch (c) {
    case '*': return "star";
    case '+': return "plus";
    case '-': return "minus";
    case '^': return "caret";
    case '@': return "at";
    case '?': return "q";
    case '!': return "not";
    case '&': return "amp";
    case '|': return "bar";
    case '<': return "lt";
    case '>': return "gt";
    case '=': return "eq";
    case '(': return "lpar";
    case ')': return "rpar";
    default: return nullptr;
  }
}

inline const char* BlankWord(unsigned c) {
  switch (c) {
    case ' ': return "sp";
    case '\t': return "tab";
    case '\n': return "nl";
    case '\r': return "cr";
    default: return nullptr;
  }
}

inline bool IsNameChar(unsigned c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

template <typename Char>
std::string Make(std::basic_string_view<Char> text, Blanks blanks) {
  using U = std::make_unsigned_t<Char>;
  std::string name;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!name.empty()) name += '_';
    name += word;
    word.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned c = static_cast<U>(text[i]);
    if (IsNameChar(c)) {
      word += static_cast<char>(c);
      continue;
    }
    flush();
    if (c >= 0x80) {
      // Outside ASCII: the character's code.
      char code[16];
      std::snprintf(code, sizeof code, "x%X", c);
      word = code;
      flush();
      continue;
    }
    // Plus and minus after a word join its parts (a date, a file name, an
    // expression); only at a word's start are they a sign.
    const bool joins = (c == '+' || c == '-') && i > 0 && IsNameChar(static_cast<U>(text[i - 1]));
    const char* sign = joins ? nullptr : SignWord(c);
    const char* blank = blanks == Blanks::Spell ? BlankWord(c) : nullptr;
    if (sign != nullptr) word = sign;
    if (blank != nullptr) word = blank;
    flush();
  }
  flush();
  if (!name.empty()) return name;
  if (text.empty()) return "empty";
  // Signs the table above does not name, alone: their codes.
  for (const Char ch : text) {
    char code[16];
    std::snprintf(code, sizeof code, "%sx%X", name.empty() ? "" : "_", static_cast<unsigned>(static_cast<U>(ch)));
    name += code;
  }
  return name;
}

}  // namespace detail

inline std::string Name(std::wstring_view text, Blanks blanks = Blanks::Separate) { return detail::Make(text, blanks); }
inline std::string Name(std::string_view text, Blanks blanks = Blanks::Separate) { return detail::Make(text, blanks); }
inline std::string Name(const wchar_t* text, Blanks blanks = Blanks::Separate) {
  return Name(std::wstring_view(text != nullptr ? text : L""), blanks);
}
inline std::string Name(const char* text, Blanks blanks = Blanks::Separate) {
  return Name(std::string_view(text != nullptr ? text : ""), blanks);
}

// Line number line (from 1) of text; empty beyond its end.
inline std::wstring_view Line(std::wstring_view text, int line) {
  std::size_t start = 0;
  for (int i = 1; i < line; ++i) {
    const std::size_t end = text.find(L'\n', start);
    if (end == std::wstring_view::npos) return {};
    start = end + 1;
  }
  return text.substr(start, text.find(L'\n', start) - start);
}

// Parts joined by underscores, for cases that one text alone does not tell
// apart (the same input with another expected code).
template <typename... Parts>
std::string Join(const std::string& first, const Parts&... rest) {
  std::string name = first;
  ((name += '_', name += rest), ...);
  return name;
}

}  // namespace testcase
