// What plcc writes, plcc reads back: the records `plcc compare` prints between
// a module file and what a writer made of it, and the normalisations, the
// only differences a writer may leave in them. The README lists the same
// normalisations in the same words (a test checks that it does). Shared by
// the round-trip tests of plcc and the round-trip fuzz target, so it uses the
// standard library only.

#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

namespace roundtrip {

// The writers: each file plcc writes is made by one of them.
enum Writer : unsigned {
  kSave = 1,        // plcc save
  kSaveLib = 2,     // plcc save --lib
  kExport = 4,      // plcc export
  kImportText = 8,  // plcc import (module text)
  kImportXML = 16,  // plcc import --xml
};

inline const char* WriterName(unsigned writer) {
  switch (writer) {
    case kSave: return "save";
    case kSaveLib: return "save_lib";
    case kExport: return "export";
    case kImportText: return "import";
    case kImportXML: return "import_xml";
  }
  return "writer";
}

// One differing field as compare prints it: its key and both values as
// printed (texts quoted and escaped).
struct Field {
  std::string key;
  std::string first;
  std::string second;
};

// One record: its kind (MODULE, OBJECT, NETWORK, ...), the two sides ("-"
// for a side that lacks it), its fields and the records found inside.
struct Record {
  std::string kind;
  std::string first;
  std::string second;
  std::vector<Field> fields;
  std::vector<Record> children;
};

namespace detail {

inline bool IsKind(const std::string& word) {
  for (const char* kind : {"MODULE", "OBJECT", "RESOURCE", "NETWORK", "SFC_STEP", "SFC_TRANSITION", "OTHER"})
    if (word == kind) return true;
  return false;
}

// The printed value at text[at]: a quoted text to its closing quote, or else
// everything up to " | " or the end. at moves behind it.
inline std::string TakeValue(const std::string& text, std::size_t& at) {
  const std::size_t start = at;
  if (at < text.size() && text[at] == '"') {
    for (++at; at < text.size() && text[at] != '"'; ++at)
      if (text[at] == '\\') ++at;
    if (at < text.size()) ++at;
    return text.substr(start, at - start);
  }
  const std::size_t bar = text.find(" | ", at);
  at = bar == std::string::npos ? text.size() : bar;
  return text.substr(start, at - start);
}

inline std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether text holds name as a whole word (identifiers: ASCII case folded).
inline bool NamesWord(const std::string& text, const std::string& name) {
  if (name.empty()) return false;
  const std::string haystack = Lower(text);
  const std::string needle = Lower(name);
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
    const bool before = at == 0 || !IsNameChar(haystack[at - 1]);
    const std::size_t end = at + needle.size();
    const bool after = end == haystack.size() || !IsNameChar(haystack[end]);
    if (before && after) return true;
  }
  return false;
}

}  // namespace detail

// The records of compare's standard output. Lines that are neither records
// nor fields (messages) are passed over.
inline std::vector<Record> ParseCompareRecords(const std::string& out) {
  std::vector<Record> top;
  // The open records, by depth: path[i] is at indent 2 * i.
  std::vector<Record*> path;
  std::size_t begin = 0;
  while (begin < out.size()) {
    std::size_t end = out.find('\n', begin);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(begin, end - begin);
    begin = end + 1;
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const std::string rest = line.substr(indent);
    const std::size_t space = rest.find(' ');
    const std::size_t depth = indent / 2;
    if (indent % 2 == 0 && space != std::string::npos && detail::IsKind(rest.substr(0, space)) &&
        rest.find(" | ") != std::string::npos && (depth == 0 ? rest.rfind("MODULE ", 0) == 0 : depth <= path.size())) {
      Record record;
      record.kind = rest.substr(0, space);
      const std::string sides = rest.substr(space + 1);
      const std::size_t bar = sides.find(" | ");
      record.first = sides.substr(0, bar);
      record.second = sides.substr(bar + 3);
      path.resize(depth);
      std::vector<Record>& siblings = depth == 0 ? top : path.back()->children;
      siblings.push_back(record);
      path.push_back(&siblings.back());
      // The pointers into a vector stay valid only until it grows: the
      // open path is rebuilt from the tree.
      path.clear();
      std::vector<Record>* level = &top;
      for (std::size_t i = 0; i <= depth; ++i) {
        path.push_back(&level->back());
        level = &level->back().children;
      }
      continue;
    }
    const std::size_t colon = rest.find(": ");
    if (indent >= 2 && indent % 2 == 0 && depth == path.size() && colon != std::string::npos) {
      Field field;
      field.key = rest.substr(0, colon);
      std::size_t at = colon + 2;
      field.first = detail::TakeValue(rest, at);
      if (rest.compare(at, 3, " | ") != 0) continue;
      at += 3;
      field.second = detail::TakeValue(rest, at);
      path.back()->fields.push_back(field);
    }
  }
  return top;
}

// A printed text value without its quotes and escapes; false for a value
// that is no text (a number, a flag).
inline bool Unquote(const std::string& printed, std::string& text) {
  text.clear();
  if (printed.size() < 2 || printed.front() != '"' || printed.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < printed.size(); ++i) {
    char c = printed[i];
    if (c == '\\' && i + 2 < printed.size()) {
      c = printed[++i];
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
      else if (c == 't') c = '\t';
    }
    text += c;
  }
  return true;
}

// A part a writer names as not carried over (warning X0042): the unit or
// object before "=>" and the text after it.
struct NotCarried {
  std::string subject;
  std::string parts;
};

inline std::vector<NotCarried> NotCarriedParts(const std::string& messages) {
  std::vector<NotCarried> found;
  std::size_t begin = 0;
  while (begin < messages.size()) {
    std::size_t end = messages.find('\n', begin);
    if (end == std::string::npos) end = messages.size();
    const std::string line = messages.substr(begin, end - begin);
    begin = end + 1;
    const std::size_t code = line.find("X0042");
    if (code == std::string::npos) continue;
    const std::size_t arrow = line.find("=>", code);
    if (arrow == std::string::npos) continue;
    std::string subject = line.substr(code + 5, arrow - code - 5);
    while (!subject.empty() && (subject.front() == ':' || subject.front() == ' ')) subject.erase(0, 1);
    while (!subject.empty() && subject.back() == ' ') subject.pop_back();
    found.push_back({subject, line.substr(arrow + 2)});
  }
  return found;
}

// What a normalisation looks at.
struct Context {
  unsigned writer = 0;
  std::vector<NotCarried> notCarried;
};

namespace detail {

// The object's name: the last word of a side ("FUNCTION BLOCK Pump").
inline std::string NameOf(const std::string& side) {
  const std::size_t space = side.rfind(' ');
  return space == std::string::npos ? side : side.substr(space + 1);
}

inline bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

inline std::string Trimmed(const std::string& text) {
  std::size_t from = 0, to = text.size();
  while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
  return text.substr(from, to - from);
}

// Markup with every empty element in its short form: "<a x=\"1\"></a>" as
// "<a x=\"1\"/>".
inline std::string ShortEmptyElements(const std::string& markup) {
  std::string out;
  out.reserve(markup.size());
  for (std::size_t i = 0; i < markup.size(); ++i) {
    if (markup[i] == '>' && markup.compare(i + 1, 2, "</") == 0) {
      // The name of the element whose start tag this '>' ends.
      const std::size_t open = out.rfind('<');
      if (open != std::string::npos && out.compare(open, 2, "</") != 0 && out.back() != '/') {
        std::size_t end = open + 1;
        while (end < out.size() && out[end] != ' ' && out[end] != '\t' && out[end] != '\n') ++end;
        const std::string name = out.substr(open + 1, end - open - 1);
        if (!name.empty() && markup.compare(i + 3, name.size() + 1, name + ">") == 0) {
          out += "/>";
          i += 3 + name.size();
          continue;
        }
      }
    }
    out += markup[i];
  }
  return out;
}

// The character of a reference at markup[at] (the "&" of "&#233;", "&#xE9;"
// or of one of the five named ones) in UTF-8, and the reference's length;
// false for anything else.
inline bool DecodeReference(const std::string& markup, std::size_t at, std::string& character,
                            std::size_t& length) {
  const std::size_t semicolon = markup.find(';', at);
  if (semicolon == std::string::npos || semicolon - at > 12) return false;
  const std::string name = markup.substr(at + 1, semicolon - at - 1);
  unsigned long code = 0;
  if (name == "lt") code = '<';
  else if (name == "gt") code = '>';
  else if (name == "amp") code = '&';
  else if (name == "quot") code = '"';
  else if (name == "apos") code = '\'';
  else if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    const std::string digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    for (char c : digits) {
      if (hex ? !std::isxdigit(static_cast<unsigned char>(c)) : !std::isdigit(static_cast<unsigned char>(c)))
        return false;
      code = code * (hex ? 16 : 10) + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c))
                                                                       ? c - '0'
                                                                       : std::tolower(c) - 'a' + 10);
      if (code > 0x10FFFF) return false;
    }
  } else {
    return false;
  }
  if (code == 0) return false;
  character.clear();
  if (code < 0x80) {
    character += static_cast<char>(code);
  } else if (code < 0x800) {
    character += static_cast<char>(0xC0 | (code >> 6));
    character += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    character += static_cast<char>(0xE0 | (code >> 12));
    character += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    character += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    character += static_cast<char>(0xF0 | (code >> 18));
    character += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    character += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    character += static_cast<char>(0x80 | (code & 0x3F));
  }
  length = semicolon - at + 1;
  return true;
}

// Markup as an XML reader reads it, written anew in one form: every tag with
// one blank between its name and attributes, none around "=" or before ">"
// and "/>", its values in double quotes; the line ends and tabs in attribute
// values as blanks, every other line end ("\r\n", "\r") as "\n"; every
// reference replaced by its character, and then only "&", "<", ">" (and in
// values the double quote, a line end and a tab) written as references.
// Comments, CDATA sections and processing instructions are passed over whole.
inline std::string MarkupAsRead(const std::string& markup) {
  std::string out;
  out.reserve(markup.size());
  bool inTag = false;
  bool blank = false;  // blanks met in a tag, outside its values
  char quote = 0;
  const auto write = [&out](const std::string& character, bool inValue) {
    if (character.size() == 1) {
      switch (character[0]) {
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        case '\r': out += "&#13;"; return;
        case '"': if (inValue) { out += "&quot;"; return; } break;
        case '\n': if (inValue) { out += "&#10;"; return; } break;
        case '\t': if (inValue) { out += "&#9;"; return; } break;
        default: break;
      }
    }
    out += character;
  };
  for (std::size_t i = 0; i < markup.size(); ++i) {
    const char c = markup[i];
    if (!inTag && c == '<') {
      const char* close = nullptr;
      if (markup.compare(i, 4, "<!--") == 0) close = "-->";
      else if (markup.compare(i, 9, "<![CDATA[") == 0) close = "]]>";
      else if (markup.compare(i, 2, "<?") == 0) close = "?>";
      if (close == nullptr) {
        inTag = true;
        blank = false;
        out += '<';
        continue;
      }
      const std::size_t end = markup.find(close, i + 2);
      const std::size_t stop = end == std::string::npos ? markup.size() : end + std::string(close).size();
      out.append(markup, i, stop - i);
      i = stop - 1;
      continue;
    }
    if (inTag && quote == 0) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        blank = true;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        out += '"';
      } else if (c == '>' || c == '/' || c == '=') {
        if (c == '>') inTag = false;
        out += c;
      } else {
        if (blank && out.back() != '=' && out.back() != '<' && out.back() != '/') out += ' ';
        out += c;
      }
      blank = false;
      continue;
    }
    if (inTag && c == quote) {
      quote = 0;
      out += '"';
      continue;
    }
    if (c == '\r' || c == '\n' || (c == '\t' && quote != 0)) {
      if (c == '\r' && i + 1 < markup.size() && markup[i + 1] == '\n') ++i;
      out += quote != 0 ? ' ' : '\n';
      continue;
    }
    std::string character(1, c);
    std::size_t length = 1;
    if (c == '&' && DecodeReference(markup, i, character, length)) i += length - 1;
    write(character, quote != 0);
  }
  return out;
}

// The items of a list at its top level (commas outside quotes and brackets).
inline std::vector<std::string> TopLevelItems(const std::string& text) {
  std::vector<std::string> items;
  int depth = 0;
  char quote = 0;
  std::string item;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      items.push_back(Trimmed(item));
      item.clear();
      continue;
    }
    item += c;
  }
  items.push_back(Trimmed(item));
  return items;
}

// An initial value in one form: a literal's type prefix in upper case
// ("t#1s" as "T#1s"), a decimal number without leading zeros ("085" as
// "85") and every repeat count written out ("2(5)" as "5, 5"), over nested
// lists too.
inline std::string CanonicalInit(const std::string& text) {
  std::string value = Trimmed(text);
  bool bracketed = false;
  if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
    bracketed = true;
    value = value.substr(1, value.size() - 2);
  }
  std::vector<std::string> out;
  for (const std::string& item : TopLevelItems(value)) {
    std::size_t digits = 0;
    while (digits < item.size() && std::isdigit(static_cast<unsigned char>(item[digits]))) ++digits;
    std::size_t open = digits;
    while (open < item.size() && item[open] == ' ') ++open;
    if (digits > 0 && digits < 9 && open < item.size() && item[open] == '(' && item.back() == ')') {
      const std::string inner = CanonicalInit(item.substr(open + 1, item.size() - open - 2));
      for (int n = std::stoi(item.substr(0, digits)); n > 0; --n) out.push_back(inner);
      continue;
    }
    // A structure value: each member's value in that form.
    if (item.size() >= 2 && item.front() == '(' && item.back() == ')') {
      std::string members;
      for (const std::string& member : TopLevelItems(item.substr(1, item.size() - 2))) {
        const std::size_t assign = member.find(":=");
        members += (members.empty() ? "" : ", ") +
                   (assign == std::string::npos ? CanonicalInit(member)
                                                : Trimmed(member.substr(0, assign)) + " := " +
                                                      CanonicalInit(member.substr(assign + 2)));
      }
      out.push_back("(" + members + ")");
      continue;
    }
    std::string literal = item;
    // A decimal number without its leading zeros.
    std::size_t zeros = literal[0] == '-' || literal[0] == '+' ? 1 : 0;
    const std::size_t sign = zeros;
    while (zeros + 1 < literal.size() && literal[zeros] == '0' && std::isdigit(static_cast<unsigned char>(literal[zeros + 1])))
      ++zeros;
    bool decimal = !literal.empty();
    for (std::size_t i = sign; decimal && i < literal.size(); ++i)
      decimal = std::isdigit(static_cast<unsigned char>(literal[i])) != 0 || literal[i] == '.';
    if (decimal && zeros > sign) literal.erase(sign, zeros - sign);
    const std::size_t hash = literal.find('#');
    bool prefix = hash != std::string::npos && hash > 0;
    for (std::size_t i = 0; prefix && i < hash; ++i) prefix = std::isalpha(static_cast<unsigned char>(literal[i])) != 0 || literal[i] == '_';
    if (prefix)
      for (std::size_t i = 0; i < hash; ++i) literal[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(literal[i])));
    out.push_back(literal);
  }
  std::string joined;
  for (std::size_t i = 0; i < out.size(); ++i) joined += (i ? ", " : "") + out[i];
  return bracketed ? "[" + joined + "]" : joined;
}

inline bool NamedAsNotCarried(const std::string& name, const std::string& parent, const Context& context,
                              bool asSubject) {
  for (const NotCarried& part : context.notCarried) {
    if (asSubject && NamesWord(part.subject, name)) return true;
    if (NamesWord(part.subject, parent) && NamesWord(part.parts, name)) return true;
  }
  return false;
}

}  // namespace detail

// One normalisation: the words the README gives it, the writers that make it,
// and what it explains (a whole record, or one field of a record).
struct Normalisation {
  const char* text;
  unsigned writers;
  bool (*record)(const Record& record, const std::string& parent, const Context& context);
  bool (*field)(const Record& owner, const Field& field, const Context& context);
};

inline const std::vector<Normalisation>& Normalisations() {
  using namespace detail;
  static const std::vector<Normalisation> table = {
      {"save stores a graphical body held as network text as its XML markup (an LD body, compared as "
       "text, then differs)",
       kSave | kSaveLib, nullptr,
       [](const Record&, const Field& field, const Context&) {
         std::string first, second;
         return field.key == "sourceCode" && Unquote(field.first, first) && Unquote(field.second, second) &&
                !first.empty() && Trimmed(first)[0] != '<' && StartsWith(second, "<");
       }},
      {"save stores a graphical body that is markup as an XML reader reads it: without the blanks around "
       "it, with its empty elements in their short form, its tags and references written anew (one blank "
       "between attributes, values in double quotes, a character written by a reference only where it must "
       "be) and the line ends and tabs in its attribute values as blanks (compared as text when the body "
       "does not read as its language, then differs)",
       kSave | kSaveLib, nullptr,
       [](const Record&, const Field& field, const Context&) {
         std::string first, second;
         return field.key == "sourceCode" && Unquote(field.first, first) && Unquote(field.second, second) &&
                StartsWith(Trimmed(first), "<") &&
                ShortEmptyElements(MarkupAsRead(Trimmed(first))) == ShortEmptyElements(MarkupAsRead(second));
       }},
      {"a library document holds no tasks", kSaveLib,
       [](const Record& record, const std::string&, const Context&) {
         return record.kind == "OBJECT" && StartsWith(record.first, "TASK ") && record.second == "-";
       },
       nullptr},
      {"export writes no tasks and no macros", kExport,
       [](const Record& record, const std::string&, const Context&) {
         return record.kind == "OBJECT" && (StartsWith(record.first, "TASK ") || StartsWith(record.first, "MACRO ")) &&
                record.second == "-";
       },
       nullptr},
      {"a part a writer names as not carried over (warning X0042) is missing from what it writes, or differs there",
       kSave | kSaveLib | kExport | kImportText | kImportXML,
       [](const Record& record, const std::string& parent, const Context& context) {
         if (record.kind != "OBJECT" || record.first == "-") return false;
         return NamedAsNotCarried(NameOf(record.first), parent, context, record.second == "-");
       },
       // The named object's own fields; what it holds is looked at apart.
       [](const Record& owner, const Field&, const Context& context) {
         if (owner.kind != "OBJECT" || owner.first == "-" || owner.second == "-") return false;
         for (const NotCarried& part : context.notCarried)
           if (NamesWord(part.subject, NameOf(owner.first))) return true;
         return false;
       }},
      {"a unit body written as module text ends with a line end", kImportText, nullptr,
       [](const Record&, const Field& field, const Context&) {
         std::string first, second;
         return field.key == "sourceCode" && Unquote(field.first, first) && Unquote(field.second, second) &&
                second == first + "\n";
       }},
      {"a description read from a PLCopen file loses the blanks around it", kExport, nullptr,
       [](const Record&, const Field& field, const Context&) {
         std::string first, second;
         return field.key == "descr" && Unquote(field.first, first) && Unquote(field.second, second) &&
                second == Trimmed(first);
       }},
      {"export gives a STRING or WSTRING variable without initial value the empty string", kExport, nullptr,
       [](const Record& owner, const Field& field, const Context&) {
         return StartsWith(owner.first, "VARIABLE ") && field.key == "m_initString" && field.first == "\"\"" &&
                (field.second == "\"''\"" || field.second == "\"\\\"\\\"\"");
       }},
      {"export writes the types TIME_OF_DAY and DATE_AND_TIME as PLCopen's TOD and DT, which read back by "
       "those short names",
       kExport, nullptr,
       [](const Record&, const Field& field, const Context&) {
         std::string first, second;
         if (field.key != "type_" || !Unquote(field.first, first) || !Unquote(field.second, second)) return false;
         const auto pair = [&](const char* longName, const char* shortName) {
           return (first == longName && second == shortName) || (first == shortName && second == longName);
         };
         return pair("TIME_OF_DAY", "TOD") || pair("DATE_AND_TIME", "DT");
       }},
      {"in an initial value written to PLCopen, a literal's type prefix is in upper case (T#1s for t#1s), a "
       "decimal number has no leading zeros (85 for 085), also in a structure value, and a repeat count is "
       "written out element by element ([5, 5] for [2(5)])",
       kExport, nullptr,
       [](const Record&, const Field& field, const Context&) {
         std::string first, second;
         return field.key == "m_initString" && Unquote(field.first, first) && Unquote(field.second, second) &&
                CanonicalInit(first) == CanonicalInit(second);
       }},
      {"export writes the initial value of an array that holds one element as that element's value, which "
       "reads back without the brackets ([5] as 5), in the form the rule before gives",
       kExport, nullptr,
       [](const Record&, const Field& field, const Context&) {
         std::string first, second;
         if (field.key != "m_initString" || !Unquote(field.first, first) || !Unquote(field.second, second)) return false;
         first = Trimmed(first);
         if (first.size() < 2 || first.front() != '[' || first.back() != ']') return false;
         const std::string inner = first.substr(1, first.size() - 2);
         return TopLevelItems(inner).size() == 1 && CanonicalInit(inner) == CanonicalInit(second);
       }},
  };
  return table;
}

// The differences no normalisation of the context's writer explains, one
// line each ("OBJECT PROGRAM Main | PROGRAM Main / sourceCode: ...").
inline void CollectUnexplained(const Record& record, const std::string& parent, const std::string& path,
                               const Context& context, std::vector<std::string>& lines) {
  const std::string here = path.empty() ? record.kind + " " + record.first + " | " + record.second
                                        : path + " / " + record.kind + " " + record.first + " | " + record.second;
  for (const Normalisation& rule : Normalisations())
    if ((rule.writers & context.writer) != 0 && rule.record != nullptr && rule.record(record, parent, context)) return;
  const bool oneSided = record.first == "-" || record.second == "-";
  if (oneSided && record.fields.empty() && record.children.empty()) {
    lines.push_back(here);
    return;
  }
  for (const Field& field : record.fields) {
    bool explained = false;
    for (const Normalisation& rule : Normalisations())
      explained = explained ||
                  ((rule.writers & context.writer) != 0 && rule.field != nullptr && rule.field(record, field, context));
    if (!explained) lines.push_back(here + " / " + field.key + ": " + field.first + " | " + field.second);
  }
  const std::string name = record.kind == "MODULE" ? std::string() : detail::NameOf(record.first);
  for (const Record& child : record.children) CollectUnexplained(child, name, here, context, lines);
}

inline std::vector<std::string> Unexplained(const std::vector<Record>& records, const Context& context) {
  std::vector<std::string> lines;
  for (const Record& record : records) CollectUnexplained(record, std::string(), std::string(), context, lines);
  return lines;
}

}  // namespace roundtrip
