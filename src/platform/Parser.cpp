#include "platform/Parser.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

CParser::CParser(const wchar_t* separators, int /*reserved*/, wchar_t quote, wchar_t escape, const wchar_t* const* words)
    : m_escape(escape) {
  if (separators) m_white = separators;
  if (quote) m_quotes.push_back(quote);
  if (words) {
    for (; *words; ++words) {
      if (**words) m_seps.emplace_back(*words);
    }
  }
  Reclassify();
}

void CParser::SetSeps(const wchar_t* separators) {
  m_white = separators ? separators : L"";
  Reclassify();
}

void CParser::AddTokSep(const wchar_t* separator) {
  if (!separator || !*separator) return;
  std::wstring sep(separator);
  if (std::find(m_seps.begin(), m_seps.end(), sep) != m_seps.end()) return;
  m_seps.push_back(std::move(sep));
  Reclassify();
}

void CParser::AddComm(const wchar_t* open, const wchar_t* close) {
  if (!open || !*open) return;
  m_comments.push_back({open, close ? close : L""});
  Reclassify();
}

void CParser::AddQuote(wchar_t quote) {
  if (quote && m_quotes.find(quote) == std::wstring::npos) {
    m_quotes.push_back(quote);
    Reclassify();
  }
}

void CParser::Reclassify() {
  // Longest separators first, so that the first match is the longest one.
  std::stable_sort(m_seps.begin(), m_seps.end(),
                   [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  m_cls.fill(0);
  m_bWideClasses = false;
  auto mark = [this](wchar_t c, std::uint8_t bit) {
    if (static_cast<unsigned long>(c) < 128) {
      m_cls[static_cast<std::size_t>(c)] |= bit;
    } else {
      m_bWideClasses = true;
    }
  };
  for (wchar_t c : m_white) mark(c, CLS_WHITE);
  // The groups by first character: counted, their starts summed up, then
  // filled in the order of m_seps (longest first).
  auto group = [](wchar_t c) -> std::size_t {
    return static_cast<unsigned long>(c) < 128 ? static_cast<std::size_t>(c) : 128;
  };
  m_sepOrder.resize(m_seps.size());
  if (m_seps.empty()) {
    m_sepBegin.fill(0);  // a fresh tokenizer: nothing to sum
  } else {
    std::array<std::uint16_t, 131> next{};
    for (const std::wstring& sep : m_seps) {
      mark(sep[0], CLS_SEP);
      ++next[group(sep[0]) + 2];
    }
    for (std::size_t c = 2; c < next.size(); ++c) next[c] = static_cast<std::uint16_t>(next[c] + next[c - 1]);
    std::copy(next.begin() + 1, next.begin() + 1 + m_sepBegin.size(), m_sepBegin.begin());
    for (std::size_t k = 0; k < m_seps.size(); ++k)
      m_sepOrder[next[group(m_seps[k][0]) + 1]++] = static_cast<std::uint16_t>(k);
  }
  for (const Comment& cm : m_comments) mark(cm.open[0], CLS_COMMENT);
  for (wchar_t c : m_quotes) mark(c, CLS_QUOTE);
  for (const std::wstring& sep : m_seps) {
    const wchar_t c = sep[0];
    if (sep.size() == 1 && static_cast<unsigned long>(c) < 128 &&
        m_sepBegin[static_cast<std::size_t>(c) + 1] - m_sepBegin[static_cast<std::size_t>(c)] == 1)
      m_cls[static_cast<std::size_t>(c)] |= CLS_SEP1;
  }
}

std::uint8_t CParser::Classify(wchar_t c) const {
  if (static_cast<unsigned long>(c) < 128) return m_cls[static_cast<std::size_t>(c)];
  if (!m_bWideClasses) return 0;
  std::uint8_t cls = 0;
  if (m_white.find(c) != std::wstring::npos) cls |= CLS_WHITE;
  for (std::size_t j = m_sepBegin[128]; j < m_sepOrder.size(); ++j) {
    if (m_seps[m_sepOrder[j]][0] == c) cls |= CLS_SEP;
  }
  for (const Comment& cm : m_comments) {
    if (cm.open[0] == c) cls |= CLS_COMMENT;
  }
  if (m_quotes.find(c) != std::wstring::npos) cls |= CLS_QUOTE;
  return cls;
}

namespace {
// Whether the text at s begins with the len characters of word (separators
// and comment marks are a few characters: compared in place).
inline bool StartsWith(const wchar_t* s, const wchar_t* word, int len) {
  for (int j = 0; j < len; ++j)
    if (s[j] != word[j]) return false;
  return true;
}
}  // namespace

int CParser::MatchSeparator(const wchar_t* s, int i, int n) const {
  const wchar_t c = s[i];
  const std::uint16_t* const order = m_sepOrder.data();
  const std::uint16_t* first = order + m_sepBegin[128];
  const std::uint16_t* last = order + m_sepOrder.size();
  if (static_cast<unsigned long>(c) < 128) {
    first = order + m_sepBegin[static_cast<std::size_t>(c)];
    last = order + m_sepBegin[static_cast<std::size_t>(c) + 1];
  }
  for (; first != last; ++first) {
    const std::wstring& sep = m_seps[*first];
    const int len = static_cast<int>(sep.size());
    if (len <= n - i && StartsWith(s + i, sep.data(), len)) return len;
  }
  return 0;
}

int CParser::MatchComment(const wchar_t* s, int i, int n) const {
  for (std::size_t k = 0; k < m_comments.size(); ++k) {
    const std::wstring& open = m_comments[k].open;
    const int len = static_cast<int>(open.size());
    if (len <= n - i && open[0] == s[i] && StartsWith(s + i, open.data(), len)) return static_cast<int>(k);
  }
  return -1;
}

namespace {
// Two characters at a time as one 64-bit word (wchar_t holds 32 bits here).
static_assert(sizeof(wchar_t) == 4, "token texts are hashed and compared two characters per 64-bit word");
inline std::uint64_t LoadPair(const wchar_t* s) {
  std::uint64_t v;
  std::memcpy(&v, s, sizeof v);
  return v;
}

// Multiply and xor over the text's 64-bit words, the last odd character on
// its own, then a final mix whose high half gives the slot bits.
inline std::uint32_t HashText(const wchar_t* s, int n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = static_cast<std::uint64_t>(n);
  int i = 0;
  for (; i + 2 <= n; i += 2) h = (h ^ LoadPair(s + i)) * kMul;
  if (i < n) h = (h ^ static_cast<std::uint32_t>(s[i])) * kMul;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::uint32_t>(h >> 32);
}

// Whether the n characters at a and b are the same (tokens are short:
// compared in place, two characters per step).
inline bool SameText(const wchar_t* a, const wchar_t* b, int n) {
  int i = 0;
  for (; i + 2 <= n; i += 2)
    if (LoadPair(a + i) != LoadPair(b + i)) return false;
  return i == n || a[i] == b[i];
}
}  // namespace

std::uint32_t CParser::StoreText(const wchar_t* text, int length) {
  // Appended in place (the array doubles when full): no zero fill before the copy.
  const std::size_t at = m_tokChars.size() + 1;
  const std::size_t need = at + static_cast<std::size_t>(length) + 1;
  if (need > m_tokChars.capacity()) m_tokChars.reserve(std::max(need, m_tokChars.capacity() * 2));
  m_tokChars.push_back(static_cast<wchar_t>(length));
  m_tokChars.insert(m_tokChars.end(), text, text + length);
  m_tokChars.push_back(0);
  return static_cast<std::uint32_t>(at);
}

void CParser::GrowTextSlots() {
  std::vector<std::uint32_t> old;
  old.swap(m_textSlots);
  m_textSlots.assign(std::max(kMinTextSlots, old.size() * 2), 0);
  const std::size_t mask = m_textSlots.size() - 1;
  const wchar_t* const chars = m_tokChars.data();
  for (const std::uint32_t at : old) {
    if (at == 0) continue;
    std::size_t k = HashText(chars + at, static_cast<int>(chars[at - 1])) & mask;
    while (m_textSlots[k] != 0) k = (k + 1) & mask;
    m_textSlots[k] = at;
  }
}

inline std::uint32_t CParser::InternText(const wchar_t* text, int length) {
  if (length == 1 && static_cast<std::uint32_t>(text[0]) < 128) {
    const std::uint32_t known = m_oneChar[static_cast<std::size_t>(text[0])];
    if (known != 0) return known;
    return m_oneChar[static_cast<std::size_t>(text[0])] = StoreText(text, 1);
  }
  // The table is never empty here and at most half full (AddText grows it):
  // a free slot ends every search.
  const std::size_t mask = m_textSlots.size() - 1;
  std::size_t k = HashText(text, length) & mask;
  const wchar_t* const chars = m_tokChars.data();
  const std::uint32_t* const slots = m_textSlots.data();
  for (;; k = (k + 1) & mask) {
    const std::uint32_t at = slots[k];
    if (at == 0) break;
    const wchar_t* const t = chars + at;
    if (static_cast<int>(t[-1]) == length && SameText(t, text, length)) return at;
  }
  return AddText(text, length, k);
}

std::uint32_t CParser::AddText(const wchar_t* text, int length, std::size_t slot) {
  if ((m_nTextsInSlots + 1) * 2 > m_textSlots.size()) {
    GrowTextSlots();
    const std::size_t mask = m_textSlots.size() - 1;
    slot = HashText(text, length) & mask;
    while (m_textSlots[slot] != 0) slot = (slot + 1) & mask;
  }
  const std::uint32_t at = StoreText(text, length);
  m_textSlots[slot] = at;
  ++m_nTextsInSlots;
  return at;
}

void CParser::ResetTokenStorage(std::size_t textLength) {
  m_tokText.clear();
  m_tokChars.clear();
  m_oneChar.fill(0);
  m_nTextsInSlots = 0;
  // Slots for about one text in four characters, within bounds: a table
  // left large by a long text is not cleared again for each short one.
  std::size_t slots = kMinTextSlots;
  while (slots < kMaxTextSlots && slots * 4 < textLength) slots *= 2;
  if (m_textSlots.empty() || m_textSlots.size() > slots * 4) {
    m_textSlots.assign(slots, 0);
  } else {
    std::fill(m_textSlots.begin(), m_textSlots.end(), 0);
  }
}

void CParser::ClearTokens() { ResetTokenStorage(0); }

void CParser::AppendToken(const wchar_t* text, int length) {
  if (m_textSlots.empty()) GrowTextSlots();  // a new or released tokenizer
  m_tokText.push_back(InternText(text ? text : L"", text ? std::max(length, 0) : 0));
}

void CParser::CompactTokens(const std::vector<bool>& keep) {
  const std::size_t count = m_tokText.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= keep.size() || !keep[i]) continue;
    if (kept != i) {
      m_tokText[kept] = m_tokText[i];
      if (i < m_aPos.size()) m_aPos[kept] = m_aPos[i];
    }
    ++kept;
  }
  m_tokText.resize(kept);
  if (m_aPos.size() > kept) m_aPos.resize(kept);
}

std::vector<CString> CParser::CopyTokens() const {
  std::vector<CString> out;
  out.reserve(m_tokText.size());
  for (int i = 0; i < GetTokenCount(); ++i) out.emplace_back(GetToken(i).view());
  return out;
}

const CString& CParser::GetTokenString(int index) const {
  const CParserToken token = GetToken(index);
  m_tokenString.str().assign(token.GetString(), static_cast<std::size_t>(token.GetLength()));
  return m_tokenString;
}

void CParser::Release() {
  std::vector<std::uint32_t>().swap(m_tokText);
  std::vector<wchar_t>().swap(m_tokChars);
  std::vector<std::uint32_t>().swap(m_textSlots);
  m_nTextsInSlots = 0;
  m_oneChar.fill(0);
  std::vector<CParserTokenPos>().swap(m_aPos);
  std::wstring().swap(m_tokenString.str());
  std::wstring().swap(m_strText.str());
  m_nEndLine = 0;
  m_nEndCol = 0;
}

bool CParser::Parse(const wchar_t* text) {
  if (!text) {
    m_aPos.clear();
    m_nEndLine = 0;
    m_nEndCol = 0;
    ClearTokens();
    m_strText.Empty();
    return false;
  }
  m_strText = text;
  return Cut();
}

bool CParser::Parse(CString&& text) {
  m_strText = std::move(text);
  return Cut();
}

CString CParser::TakeSourceText() {
  CString text(std::move(m_strText));
  m_strText.Empty();
  return text;
}

bool CParser::Cut() {
  m_aPos.clear();
  m_nEndLine = 0;
  m_nEndCol = 0;
  const wchar_t* const s = m_strText.GetString();
  const int n = m_strText.GetLength();
  // Room for a token in three characters; each token's text is stored as it
  // is cut, once for all tokens of that text.
  m_aPos.reserve(static_cast<std::size_t>(n / 3 + 1));
  ResetTokenStorage(static_cast<std::size_t>(n));
  m_tokText.reserve(static_cast<std::size_t>(n / 3 + 1));

  // The settings as the loop reads them, in locals: the stores into the
  // position array cannot change them, so they stay in registers. stop is
  // the class table with the text's terminating NUL marked, which ends the
  // runs of plain and white characters without a test of the offset (a NUL
  // is of no class: no setting can hold one).
  const std::array<std::uint8_t, 128> cls = m_cls;
  std::array<std::uint8_t, 128> stop = m_cls;
  stop[0] |= 0x80;
  const bool wide = m_bWideClasses;
  const bool nestedComments = (m_nOptions & TOK_OPT_NESTED_COMMENTS) != 0;
  const bool hasEscape = m_nEscapeMode == ESC_IEC || m_nEscapeMode == ESC_CHAR;
  const wchar_t escape = m_nEscapeMode == ESC_IEC ? L'$' : m_escape;
  auto classOf = [&](wchar_t c) -> std::uint8_t {
    if (static_cast<std::uint32_t>(c) < 128) return cls[static_cast<std::size_t>(c)];
    return wide ? Classify(c) : 0;
  };

  bool ok = true;
  int line = 0;
  int lineStart = 0;
  auto emit = [&](int start, int end, int tokLine, int tokLineStart) __attribute__((always_inline)) {
    CParserTokenPos pos;
    pos.line = tokLine;
    pos.col = start - tokLineStart;
    pos.start = start;
    pos.end = end;
    m_aPos.push_back(pos);
    m_tokText.push_back(InternText(s + start, end - start));
  };
  // Skips the run of white space that starts at i (its first character may
  // have other classes too; the following ones are white space alone) and
  // returns the offset after it.
  auto skipWhite = [&](int i) {
    wchar_t w = s[i];
    for (;;) {
      if (w == L'\n') {
        ++line;
        lineStart = i + 1;
      }
      w = s[++i];
      if (static_cast<std::uint32_t>(w) >= 128 || stop[static_cast<std::size_t>(w)] != CLS_WHITE) return i;
    }
  };
  // Skips a comment whose opening starts at i; returns the offset after it.
  auto skipComment = [&](int i, int k) {
    const Comment& cm = m_comments[static_cast<std::size_t>(k)];
    const int openLen = static_cast<int>(cm.open.size());
    i += openLen;
    if (cm.close.empty()) {
      // Line comment: ends before the line feed, which stays for the tokenizer.
      while (i < n && s[i] != L'\n') ++i;
      return i;
    }
    const bool nested = nestedComments;
    const wchar_t* const open = cm.open.data();
    const wchar_t* const close = cm.close.data();
    const int closeLen = static_cast<int>(cm.close.size());
    const wchar_t close0 = close[0];
    // Without nesting the opening's first character is looked for as the
    // closing's, which the full comparison then tells apart.
    const wchar_t open0 = nested ? open[0] : close0;
    int depth = 1;
    while (i < n) {
      const wchar_t c = s[i];
      if (c != close0 && c != open0 && c != L'\n') {
        ++i;
        continue;
      }
      if (nested && c == open0 && openLen <= n - i && StartsWith(s + i, open, openLen)) {
        ++depth;
        i += openLen;
        continue;
      }
      if (c == close0 && closeLen <= n - i && StartsWith(s + i, close, closeLen)) {
        i += closeLen;
        if (--depth == 0) return i;
        continue;
      }
      if (c == L'\n') {
        ++line;
        lineStart = i + 1;
      }
      ++i;
    }
    ok = false;  // comment not closed
    return n;
  };

  int i = 0;
  while (i < n) {
    const wchar_t c = s[i];
    const std::uint8_t cl = classOf(c);
    // The classes alone first (most characters that start something are
    // white space or a word's), then the mixed ones in their order.
    if (cl == CLS_WHITE) {
      i = skipWhite(i);
      continue;
    }
    if (cl != 0) {
      if (cl & CLS_COMMENT) {
        const int k = MatchComment(s, i, n);
        if (k >= 0) {
          i = skipComment(i, k);
          continue;
        }
      }
      if (cl & CLS_SEP1) {
        emit(i, i + 1, line, lineStart);
        if (c == L'\n') {
          ++line;
          lineStart = i + 1;
        }
        ++i;
        continue;
      }
      if (cl & CLS_SEP) {
        const int len = MatchSeparator(s, i, n);
        if (len > 0) {
          emit(i, i + len, line, lineStart);
          for (int j = i; j < i + len; ++j) {
            if (s[j] == L'\n') {
              ++line;
              lineStart = j + 1;
            }
          }
          i += len;
          continue;
        }
      }
      if (cl & CLS_WHITE) {
        i = skipWhite(i);
        continue;
      }
    }
    // A word.
    const int start = i;
    const int startLine = line;
    const int startLineStart = lineStart;
    ++i;  // its first character is no separator, comment or white space
    if (cl & CLS_QUOTE) --i;  // a quoted run opens it
    for (;;) {
      // The run of plain characters, up to the terminating NUL at the latest.
      const wchar_t w = s[i];
      if (static_cast<std::uint32_t>(w) < 128) {
        if (stop[static_cast<std::size_t>(w)] == 0) {
          ++i;
          continue;
        }
      } else if (!wide) {
        ++i;
        continue;
      }
      if (i >= n) break;
      const std::uint8_t wc = classOf(w);
      if (wc & CLS_QUOTE) {
        // Quoted run up to the same quote character.
        ++i;
        bool closed = false;
        while (i < n) {
          const wchar_t q = s[i];
          if (q == w) {
            ++i;
            closed = true;
            break;
          }
          if (q == L'\n') {
            ++line;
            lineStart = i + 1;
          }
          if (hasEscape && q == escape && i + 1 < n) {
            if (s[i + 1] == L'\n') {
              ++line;
              lineStart = i + 2;
            }
            i += 2;
            continue;
          }
          ++i;
        }
        if (!closed) {
          ok = false;
          i = n;
        }
        continue;
      }
      if (wc == 0) {
        ++i;
        continue;
      }
      if ((wc & CLS_COMMENT) && MatchComment(s, i, n) >= 0) break;
      if (wc & CLS_SEP1) break;
      if ((wc & CLS_SEP) && MatchSeparator(s, i, n) > 0) break;
      if (wc & CLS_WHITE) break;
      ++i;
    }
    emit(start, i, startLine, startLineStart);
  }
  m_nEndLine = line;
  m_nEndCol = n - lineStart;
  // A large text whose estimate was far too high gives the rest back.
  if (m_aPos.capacity() - m_aPos.size() > kMaxSparePositions) m_aPos.shrink_to_fit();
  if (m_tokText.capacity() - m_tokText.size() > kMaxSpareTokens) m_tokText.shrink_to_fit();
  if (m_tokChars.capacity() - m_tokChars.size() > kMaxSpareChars) m_tokChars.shrink_to_fit();
  return ok;
}

void CParser::ModifyLine(int index, int line) {
  if (index < 0 || index >= GetTokenCount()) return;
  m_aPos[static_cast<std::size_t>(index)].line = line;
}

void CParser::RemoveToken(int index) {
  if (index < 0 || index >= GetTokenCount()) return;
  m_tokText.erase(m_tokText.begin() + index);
  m_aPos.erase(m_aPos.begin() + index);
}

void CParser::CreateILtokenizer(CParser* parser) {
  if (!parser) return;
  parser->SetSeps(L" \t\r");
  for (const wchar_t* sep : {L"\n", L":", L":=", L",", L";", L"(", L")", L"[", L"]", L"]^", L"{", L"}", L".."}) {
    parser->AddTokSep(sep);
  }
  parser->AddComm(L"(*", L"*)");
  parser->AddQuote(L'\'');
  parser->AddQuote(L'"');
}

void CParser::CreateSTtokenizer(CParser* parser, bool withILMarks, bool withLineComments) {
  if (!parser) return;
  parser->SetSeps(L"\n\r \t");
  for (const wchar_t* sep : {L":=", L"?=", L"=>", L"..", L"**", L"<=", L">=", L"<>", L"(", L")", L"[", L"]", L",", L";",
                             L":", L"&", L"?", L"+", L"-", L"*", L"/", L"<", L">", L"="}) {
    parser->AddTokSep(sep);
  }
  if (withILMarks) parser->AddTokSep(L"{IL}");
  parser->AddComm(L"(*", L"*)");
  if (withLineComments) parser->AddComm(L"//", L"");
  parser->AddQuote(L'\'');
  parser->AddQuote(L'"');
}

bool CParser::StringNeedsEscaping(const CString& text) const {
  for (wchar_t c : text.str()) {
    if (c < 0x20 || c == 0x7F || c == L'$') return true;
    if (m_quotes.find(c) != std::wstring::npos) return true;
    if (m_nEscapeMode == ESC_CHAR && c == m_escape) return true;
  }
  return false;
}

namespace {
bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f'); }
}  // namespace

CString CParser::EscapeStringIEC(const CString& text, wchar_t quote) {
  const std::wstring& s = text.str();
  std::wstring out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c == L'$') {
      if (i + 1 < s.size()) {
        const wchar_t e = s[i + 1];
        switch (e) {
          case L'$': case L'\'': case L'"': case L'L': case L'l': case L'N': case L'n':
          case L'P': case L'p': case L'R': case L'r': case L'T': case L't':
            out += c;
            out += e;
            ++i;
            continue;
          default:
            if (i + 2 < s.size() && IsHexDigit(e) && IsHexDigit(s[i + 2])) {
              out.append(s, i, 3);
              i += 2;
              continue;
            }
        }
      }
      out += L"$$";
      continue;
    }
    if (c == quote) {
      out += L'$';
      out += c;
      continue;
    }
    switch (c) {
      case L'\n': out += L"$N"; break;
      case L'\r': out += L"$R"; break;
      case L'\t': out += L"$T"; break;
      case L'\f': out += L"$P"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          wchar_t buf[8];
          std::swprintf(buf, 8, L"$%02X", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return CString(std::move(out));
}
