#include "parse/ModuleTextScan.h"

#include <cwchar>
#include <string>
#include <vector>

namespace moduletext {

bool NormalizeLoneCarriageReturns(CString& text) {
  // Carriage returns are rare or come with line feeds: only they are looked at.
  std::wstring& chars = text.str();
  wchar_t* const begin = chars.data();
  wchar_t* const end = begin + chars.size();
  bool changed = false;
  for (wchar_t* p = begin; p < end; ++p) {
    p = std::wmemchr(p, L'\r', static_cast<std::size_t>(end - p));
    if (p == nullptr) break;
    if (p + 1 < end && p[1] == L'\n') continue;
    *p = L'\n';
    changed = true;
  }
  return changed;
}

bool FoldCarriageReturnLineFeeds(CString& text) {
  std::wstring& chars = text.str();
  std::size_t at = chars.find(L"\r\n");
  if (at == std::wstring::npos) return false;
  std::size_t to = at;
  for (std::size_t from = at; from < chars.size(); ++from) {
    if (chars[from] == L'\r' && from + 1 < chars.size() && chars[from + 1] == L'\n') continue;
    chars[to++] = chars[from];
  }
  chars.resize(to);
  return true;
}

int CountLines(const CString& text) {
  const std::wstring& chars = text.str();
  int lines = 0;
  for (std::size_t at = chars.find(L'\n'); at != std::wstring::npos; at = chars.find(L'\n', at + 1)) ++lines;
  if (!chars.empty() && chars.back() != L'\n') ++lines;
  return lines;
}

namespace {

bool IsWordChar(wchar_t c) {
  return c == L'_' || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The module grammar matches its keywords without regard to case.
bool SameWordNoCase(const wchar_t* s, int start, int end, const wchar_t* word) {
  int i = start;
  for (; i < end && *word; ++i, ++word)
    if (FoldAscii(s[i]) != *word) return false;
  return i == end && *word == 0;
}

// Whether a whole word equal to word starts at s[i].
bool WordAt(const wchar_t* s, int n, int i, const wchar_t* word) {
  int j = i;
  while (j < n && IsWordChar(s[j])) ++j;
  return j > i && SameWordNoCase(s, i, j, word);
}

enum class TokenKind { End, Word, Pragma, Other };

struct Token {
  TokenKind kind = TokenKind::End;
  int start = 0;
  int end = 0;
};

// A stretch of the text, [start, end).
struct Span {
  int start;
  int end;
};

// Steps through module text the way its tokenizer splits it, as far as unit
// headers and declaration blocks need: "(*" comments, quoted texts with "$"
// escapes, pragmas in braces, words and single characters. Inside an ST unit
// "//" also opens a comment to the line end, as in the ST scanner; each one
// passed over is recorded.
class Scanner {
 public:
  Scanner(const wchar_t* s, int n) : s_(s), n_(n) {}

  int Pos() const { return pos_; }
  void SetPos(int pos) { pos_ = pos; }

  // Line comments are read (and recorded in comments) while comments is set.
  void SetLineComments(std::vector<Span>* comments) { lineComments_ = comments; }

  Token Next() {
    SkipBlanksAndComments();
    Token t;
    t.start = pos_;
    if (pos_ >= n_) {
      t.end = n_;
      return t;
    }
    const wchar_t c = s_[pos_];
    if (c == L'{') {
      int i = pos_ + 1;
      while (i < n_ && s_[i] != L'}') ++i;
      pos_ = i < n_ ? i + 1 : n_;
      t.kind = TokenKind::Pragma;
    } else if (c == L'\'' || c == L'"') {
      int i = pos_ + 1;
      while (i < n_) {
        if (s_[i] == c) {
          ++i;
          break;
        }
        i += (s_[i] == L'$' && i + 1 < n_) ? 2 : 1;
      }
      pos_ = i;
      t.kind = TokenKind::Other;
    } else if (IsWordChar(c)) {
      int i = pos_;
      while (i < n_ && IsWordChar(s_[i])) ++i;
      pos_ = i;
      t.kind = TokenKind::Word;
    } else {
      ++pos_;
      t.kind = TokenKind::Other;
    }
    t.end = pos_;
    return t;
  }

  bool IsWord(const Token& t, const wchar_t* word) const {
    return t.kind == TokenKind::Word && SameWordNoCase(s_, t.start, t.end, word);
  }

  bool IsChar(const Token& t, wchar_t c) const { return t.kind == TokenKind::Other && t.end == t.start + 1 && s_[t.start] == c; }

  // Reads up to and including the word; false when the text ends first.
  bool SkipPastWord(const wchar_t* word) {
    for (Token t = Next(); t.kind != TokenKind::End; t = Next())
      if (IsWord(t, word)) return true;
    return false;
  }

 private:
  void SkipBlanksAndComments() {
    while (pos_ < n_) {
      if (IsBlank(s_[pos_])) {
        ++pos_;
      } else if (s_[pos_] == L'(' && pos_ + 1 < n_ && s_[pos_ + 1] == L'*') {
        int i = pos_ + 2;
        while (i + 1 < n_ && !(s_[i] == L'*' && s_[i + 1] == L')')) ++i;
        pos_ = i + 1 < n_ ? i + 2 : n_;
      } else if (lineComments_ && s_[pos_] == L'/' && pos_ + 1 < n_ && s_[pos_ + 1] == L'/') {
        const wchar_t* lf = std::wmemchr(s_ + pos_, L'\n', static_cast<std::size_t>(n_ - pos_));
        const int end = lf != nullptr ? static_cast<int>(lf - s_) : n_;
        lineComments_->push_back(Span{pos_, end});
        pos_ = end;
      } else {
        return;
      }
    }
  }

  const wchar_t* s_;
  int n_;
  int pos_ = 0;
  std::vector<Span>* lineComments_ = nullptr;
};

// Whether s[start, end) is exactly word (pragma names and languages are written exactly).
bool SameWordExact(const wchar_t* s, int start, int end, const wchar_t* word) {
  int i = start;
  for (; i < end && *word; ++i, ++word)
    if (s[i] != *word) return false;
  return i == end && *word == 0;
}

enum class BodyKind { Other, Graphical, StructuredText };

// What a "CODE:" pragma (blanks allowed around the colon) says of the body:
// a graphical language (FBD, LD, LD2, SFC, also encoded), plain ST, or
// anything else.
BodyKind CodePragmaKind(const wchar_t* s, const Token& pragma) {
  int i = pragma.start + 1;
  int end = pragma.end;
  if (end > i && s[end - 1] == L'}') --end;
  while (i < end && IsBlank(s[i])) ++i;
  int j = i;
  while (j < end && IsWordChar(s[j])) ++j;
  if (!SameWordExact(s, i, j, L"CODE")) return BodyKind::Other;
  i = j;
  while (i < end && IsBlank(s[i])) ++i;
  if (i >= end || s[i] != L':') return BodyKind::Other;
  ++i;
  while (i < end && IsBlank(s[i])) ++i;
  j = i;
  while (j < end && IsWordChar(s[j])) ++j;
  for (int k = j; k < end; ++k)
    if (!IsBlank(s[k])) return BodyKind::Other;
  for (const wchar_t* language : {L"FBD", L"LD", L"LD2", L"SFC", L"ENCODEFBD", L"ENCODELD", L"ENCODELD2", L"ENCODESFC"})
    if (SameWordExact(s, i, j, language)) return BodyKind::Graphical;
  if (SameWordExact(s, i, j, L"ST")) return BodyKind::StructuredText;
  return BodyKind::Other;
}

bool IsGraphicalCodePragma(const wchar_t* s, const Token& pragma) {
  return CodePragmaKind(s, pragma) == BodyKind::Graphical;
}

bool IsVarBlockKeyword(const wchar_t* s, const Token& t) {
  if (t.kind != TokenKind::Word || t.end - t.start < 3) return false;
  if (!SameWordNoCase(s, t.start, t.start + 3, L"VAR")) return false;
  return t.end - t.start == 3 || s[t.start + 3] == L'_';
}

// Where the graphical body that starts at from ends: the first position, at the
// start of a line (or at from itself) after blanks, of the END keyword; -1 when
// no line begins with it.
int FindEndKeywordLine(const wchar_t* s, int n, int from, const wchar_t* endKeyword) {
  int i = from;
  while (i < n) {
    while (i < n && (s[i] == L' ' || s[i] == L'\t')) ++i;
    if (i < n && WordAt(s, n, i, endKeyword)) return i;
    while (i < n && s[i] != L'\n' && s[i] != L'\r') ++i;
    while (i < n && (s[i] == L'\n' || s[i] == L'\r')) ++i;
  }
  return -1;
}

// Whether any "{" of the text opens a pragma that names a graphical language.
// Every pragma the scanner meets starts at one of these braces and ends the
// same way, so without one no unit can have a graphical body.
bool HasGraphicalCodePragma(const wchar_t* s, int n) {
  for (int i = 0; i < n; ++i) {
    const wchar_t* open = std::wmemchr(s + i, L'{', static_cast<std::size_t>(n - i));
    if (open == nullptr) return false;
    i = static_cast<int>(open - s);
    const wchar_t* close = std::wmemchr(open + 1, L'}', static_cast<std::size_t>(n - i - 1));
    Token pragma;
    pragma.kind = TokenKind::Pragma;
    pragma.start = i;
    pragma.end = close != nullptr ? static_cast<int>(close - s) + 1 : n;
    if (IsGraphicalCodePragma(s, pragma)) return true;
  }
  return false;
}

}  // namespace

bool MaskBodiesForGrammar(const CString& text, CString& masked) {
  const wchar_t* s = text.GetString();
  const int n = text.GetLength();
  const bool lineComments = std::wcsstr(s, L"//") != nullptr;
  if (!lineComments && !HasGraphicalCodePragma(s, n)) return false;
  Scanner scan(s, n);
  std::wstring out;
  bool any = false;
  // The "//" comments of ST units, blanked at the end.
  std::vector<Span> comments;
  const auto blank = [&](int from, int to) {
    if (!any) out.assign(s, static_cast<std::size_t>(n));
    any = true;
    for (int i = from; i < to; ++i)
      if (out[static_cast<std::size_t>(i)] != L'\n' && out[static_cast<std::size_t>(i)] != L'\r')
        out[static_cast<std::size_t>(i)] = L' ';
  };

  for (Token t = scan.Next(); t.kind != TokenKind::End; t = scan.Next()) {
    if (t.kind != TokenKind::Word) continue;
    const wchar_t* endKeyword = nullptr;
    bool function = false;
    if (scan.IsWord(t, L"PROGRAM")) {
      endKeyword = L"END_PROGRAM";
    } else if (scan.IsWord(t, L"FUNCTION_BLOCK")) {
      endKeyword = L"END_FUNCTION_BLOCK";
    } else if (scan.IsWord(t, L"FUNCTION")) {
      endKeyword = L"END_FUNCTION";
      function = true;
    } else if (scan.IsWord(t, L"MACRO")) {
      // The parameters, then the body's language pragma and the body.
      Token next = scan.Next();
      while (next.kind != TokenKind::End && !scan.IsWord(next, L"END_PAR") && !scan.IsWord(next, L"END_MACRO"))
        next = scan.Next();
      if (next.kind == TokenKind::End) break;
      if (scan.IsWord(next, L"END_MACRO")) continue;
      const int save = scan.Pos();
      next = scan.Next();
      if (next.kind == TokenKind::Pragma && CodePragmaKind(s, next) == BodyKind::StructuredText)
        scan.SetLineComments(&comments);
      else
        scan.SetPos(save);
      const bool ended = scan.SkipPastWord(L"END_MACRO");
      scan.SetLineComments(nullptr);
      if (!ended) break;
      continue;
    } else {
      continue;
    }

    const Token name = scan.Next();
    if (name.kind != TokenKind::Word) continue;
    int save = scan.Pos();
    Token next = scan.Next();
    if (scan.IsWord(next, L"WITH")) continue;  // a task assignment, no unit
    scan.SetPos(save);
    if (function) {
      next = scan.Next();
      if (scan.IsChar(next, L':')) {
        scan.Next();  // the result type
        save = scan.Pos();
        next = scan.Next();
        const wchar_t close = scan.IsChar(next, L'[') ? L']' : scan.IsChar(next, L'(') ? L')' : 0;
        if (close != 0) {
          for (next = scan.Next(); next.kind != TokenKind::End && !scan.IsChar(next, close); next = scan.Next()) {
          }
        } else {
          scan.SetPos(save);
        }
      } else {
        scan.SetPos(save);
      }
    }

    // The declaration part: pragmas and variable blocks. From the CODE:ST
    // pragma on, "//" comments are read as the ST scanner reads them.
    int declarationEnd = scan.Pos();
    bool graphical = false;
    bool ended = false;
    while (true) {
      save = scan.Pos();
      next = scan.Next();
      if (next.kind == TokenKind::Pragma) {
        const BodyKind kind = CodePragmaKind(s, next);
        graphical = graphical || kind == BodyKind::Graphical;
        if (kind == BodyKind::StructuredText) scan.SetLineComments(&comments);
        declarationEnd = next.end;
      } else if (IsVarBlockKeyword(s, next)) {
        if (!scan.SkipPastWord(L"END_VAR")) {
          ended = true;
          break;
        }
        declarationEnd = scan.Pos();
      } else {
        scan.SetPos(save);
        break;
      }
    }
    if (ended) break;

    if (!graphical) {
      // IL and ST bodies are read by the grammar as they are, but for the
      // line comments of ST.
      ended = !scan.SkipPastWord(endKeyword);
      scan.SetLineComments(nullptr);
      if (ended) break;
      continue;
    }
    scan.SetLineComments(nullptr);
    const int end = FindEndKeywordLine(s, n, declarationEnd, endKeyword);
    if (end < 0) break;  // the grammar reports the missing END keyword
    blank(declarationEnd, end);
    scan.SetPos(end);
    scan.Next();  // the END keyword
  }
  scan.SetLineComments(nullptr);
  for (const Span& comment : comments) blank(comment.start, comment.end);
  if (!any) return false;
  masked = CString(out.c_str(), n);
  return true;
}

}  // namespace moduletext
