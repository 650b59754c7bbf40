#pragma once
// Namespace-aware node factories over the XML document: elements and
// attributes are made through their owner document in a given namespace,
// unattached, so that a writer places them where it needs them.

#include <cstddef>
#include <string_view>

#include "platform/XMLDocument.h"

// Creates an element with the given name in the given namespace through the
// document and, when text is not null, sets its text. The element is not
// attached to any parent.
CXMLElement CreateXMLElementNode(const wchar_t* name, CXMLDocument& document, const wchar_t* namespaceURI,
                                 const wchar_t* text = nullptr);

// Creates, through the element's owner document, an attribute with the given
// name in the given namespace, sets its value (an empty value for null) and
// sets it on the element, replacing an attribute of the same name.
// E_POINTER when the element is empty.
void CreateXMLAttributeNode(const wchar_t* name, const wchar_t* namespaceURI, const CXMLElement& element,
                            const wchar_t* value);

namespace xmlhelpers {

// The local name of the document element, read off the text without
// parsing it: the prolog's declaration, processing instructions, comments
// and document type are passed over. Empty when the text does not get that
// far in that form. The text is wide or UTF-8; it holds no NUL.
template <typename Char>
inline std::basic_string_view<Char> RootLocalName(std::basic_string_view<Char> text) {
  using View = std::basic_string_view<Char>;
  constexpr std::size_t npos = View::npos;
  const auto blank = [](Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto starts = [&](std::size_t at, const char* with) {
    for (std::size_t k = 0; with[k] != 0; ++k)
      if (at + k >= text.size() || text[at + k] != static_cast<Char>(with[k])) return false;
    return true;
  };
  const auto find = [&](std::size_t from, const char* what) {
    for (std::size_t at = from; at < text.size(); ++at)
      if (starts(at, what)) return at;
    return npos;
  };
  std::size_t p = 0;
  while (true) {
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size() || text[p] != '<') return {};
    std::size_t end = npos;
    if (p + 1 < text.size() && text[p + 1] == '?') {
      end = find(p, "?>");
    } else if (starts(p, "<!--")) {
      end = find(p + 4, "-->");
      if (end != npos) end += 1;
    } else if (starts(p, "<!DOCTYPE")) {
      // A document type with an internal subset holds markup of its own.
      const std::size_t subset = text.find(static_cast<Char>('['), p);
      const std::size_t close = text.find(static_cast<Char>('>'), p);
      if (subset != npos && close != npos && subset < close) return {};
      end = close;
      if (end != npos) --end;
    } else {
      const std::size_t name = ++p;
      while (p < text.size() && !blank(text[p]) && text[p] != '>' && text[p] != '/') ++p;
      const View qualified = text.substr(name, p - name);
      const std::size_t colon = qualified.find(static_cast<Char>(':'));
      return colon == npos ? qualified : qualified.substr(colon + 1);
    }
    if (end == npos) return {};
    p = end + 2;
  }
}

}  // namespace xmlhelpers
