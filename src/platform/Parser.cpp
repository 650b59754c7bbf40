#include "platform/Parser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>

#include "platform/ParserStoredTexts.h"
#include "platform/Prefetch.h"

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
  m_bClassesStale = true;
}

void CParser::AddTokSep(const wchar_t* separator) {
  if (!separator || !*separator) return;
  std::wstring sep(separator);
  if (std::find(m_seps.begin(), m_seps.end(), sep) != m_seps.end()) return;
  m_seps.push_back(std::move(sep));
  m_bClassesStale = true;
}

void CParser::AddComm(const wchar_t* open, const wchar_t* close) {
  if (!open || !*open) return;
  m_comments.push_back({open, close ? close : L""});
  m_bClassesStale = true;
}

void CParser::AddQuote(wchar_t quote) {
  if (quote && m_quotes.find(quote) == std::wstring::npos) {
    m_quotes.push_back(quote);
    m_bClassesStale = true;
  }
}

void CParser::Reclassify() {
  m_bClassesStale = false;
  // Longest separators first, so that the first match is the longest one.
  std::stable_sort(m_seps.begin(), m_seps.end(),
                   [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  m_cls.fill(0);
  m_bWideClasses = false;
  m_bKindsStale = true;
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

// Multiply and xor over the text's 64-bit words, the last of them being the
// text's last two characters (overlapping the one before when the length is
// odd); the high half of the last product gives the slot bits.
inline std::uint64_t HashText(const wchar_t* s, int n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = static_cast<std::uint64_t>(n);
  if (n < 2) return (h ^ (n == 1 ? static_cast<std::uint32_t>(s[0]) : 0u)) * kMul;
  if (n <= 4) {
    // The most frequent lengths without a loop: at most one word before the last.
    if (n > 2) h = (h ^ LoadPair(s)) * kMul;
    return (h ^ LoadPair(s + n - 2)) * kMul;
  }
  for (int i = 0; i + 2 < n; i += 2) h = (h ^ LoadPair(s + i)) * kMul;
  return (h ^ LoadPair(s + n - 2)) * kMul;
}
// HashText of a text of five to eight characters, without a loop.
inline std::uint64_t HashMidText(const wchar_t* s, int n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = ((static_cast<std::uint64_t>(n) ^ LoadPair(s)) * kMul ^ LoadPair(s + 2)) * kMul;
  if (n > 6) h = (h ^ LoadPair(s + 4)) * kMul;
  return (h ^ LoadPair(s + n - 2)) * kMul;
}
// The hash bits a table slot keeps; the lowest of them give the slot.
inline std::uint32_t SlotHash(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32); }
inline std::size_t SlotOf(std::uint32_t hash, std::size_t mask) { return hash & mask; }

// Whether the n characters at a and b are the same (tokens are short:
// compared in place, two characters per step, the last step on the last two
// characters).
inline bool SameText(const wchar_t* a, const wchar_t* b, int n) {
  if (n < 2) return n == 0 || a[0] == b[0];
  for (int i = 0; i + 2 < n; i += 2)
    if (LoadPair(a + i) != LoadPair(b + i)) return false;
  return LoadPair(a + n - 2) == LoadPair(b + n - 2);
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

bool AnyStoredTokenText(const CParser& tokenizer, bool (*test)(std::wstring_view text)) {
  // The storage is a run of texts (StoreText): each its length, its
  // characters and a NUL.
  const wchar_t* const chars = tokenizer.GetTokenChars();
  const std::size_t size = tokenizer.GetTokenCharCount();
  for (std::size_t i = 0; i < size;) {
    const std::size_t length = static_cast<std::size_t>(chars[i]);
    if (test(std::wstring_view(chars + i + 1, length))) return true;
    i += length + 2;
  }
  return false;
}

void CParser::GrowTextSlots() {
  // Each slot keeps its text's hash bits: the texts move to their new slots
  // without a read of their characters.
  std::vector<TextSlot> old;
  old.swap(m_textSlots);
  m_textSlots.resize(std::max(kMinTextSlots, old.size() * 2));  // free slots (zero)
  const std::size_t mask = m_textSlots.size() - 1;
  TextSlot* const slots = m_textSlots.data();
  for (const TextSlot& slot : old) {
    if (slot.at == 0) continue;
    std::size_t k = slot.hash & mask;
    while (slots[k].at != 0) k = (k + 1) & mask;
    slots[k] = slot;
  }
}

__attribute__((noinline)) std::uint32_t CParser::InternText(const wchar_t* text, int length) {
  if (length == 1 && static_cast<std::uint32_t>(text[0]) < 128) {
    const std::uint32_t known = m_oneChar[static_cast<std::size_t>(text[0])];
    if (known != 0) return known;
    return m_oneChar[static_cast<std::size_t>(text[0])] = StoreText(text, 1);
  }
  // The table is never empty here and at most half full (AddText grows it):
  // a free slot ends every search.
  const std::size_t mask = m_textSlots.size() - 1;
  const wchar_t* const chars = m_tokChars.data();
  const TextSlot* const slots = m_textSlots.data();
  if (length >= 5 && length <= 8) {
    // Most names: HashText's words at 0, 2, (4,) and the last two
    // characters, and compared as four words that cover the text.
    const std::uint64_t w0 = LoadPair(text);
    const std::uint64_t w2 = LoadPair(text + 2);
    const std::uint64_t wLast = LoadPair(text + length - 2);
    const std::uint32_t hash = SlotHash(HashMidText(text, length));
    const std::uint64_t wBeforeLast = LoadPair(text + length - 4);
    std::size_t k = SlotOf(hash, mask);
    for (;; k = (k + 1) & mask) {
      const TextSlot slot = slots[k];
      if (slot.at == 0) break;
      const wchar_t* const t = chars + slot.at;
      if (static_cast<int>(t[-1]) == length && LoadPair(t) == w0 && LoadPair(t + 2) == w2 &&
          LoadPair(t + length - 4) == wBeforeLast && LoadPair(t + length - 2) == wLast)
        return slot.at;
    }
    return AddText(text, length, k, hash);
  }
  const std::uint32_t hash = SlotHash(HashText(text, length));
  std::size_t k = SlotOf(hash, mask);
  for (;; k = (k + 1) & mask) {
    const TextSlot slot = slots[k];
    if (slot.at == 0) break;
    const wchar_t* const t = chars + slot.at;
    if (static_cast<int>(t[-1]) == length && SameText(t, text, length)) return slot.at;
  }
  return AddText(text, length, k, hash);
}

std::uint32_t CParser::AddText(const wchar_t* text, int length, std::size_t slot, std::uint32_t hash) {
  if ((m_nTextsInSlots + 1) * 2 > m_textSlots.size()) {
    GrowTextSlots();
    const std::size_t mask = m_textSlots.size() - 1;
    slot = SlotOf(hash, mask);
    while (m_textSlots[slot].at != 0) slot = (slot + 1) & mask;
  }
  const std::uint32_t at = StoreText(text, length);
  m_textSlots[slot] = TextSlot{at, hash};
  ++m_nTextsInSlots;
  return at;
}

std::uint32_t CParser::LookUpText(const wchar_t* text, int length, std::uint32_t hash) {
  if (length == 1 && static_cast<std::uint32_t>(text[0]) < 128) {
    std::uint32_t& known = m_oneChar[static_cast<std::size_t>(text[0])];
    if (known == 0) known = StoreText(text, 1);
    return known;
  }
  // The table is never empty here and at most half full (AddText grows it):
  // a free slot ends every search. The table is large here: the slot's hash
  // bits tell most other texts apart without a read of their characters.
  const std::size_t mask = m_textSlots.size() - 1;
  const wchar_t* const chars = m_tokChars.data();
  const TextSlot* const slots = m_textSlots.data();
  std::size_t k = SlotOf(hash, mask);
  for (;; k = (k + 1) & mask) {
    const TextSlot slot = slots[k];
    if (slot.at == 0) break;
    if (slot.hash != hash) continue;
    const wchar_t* const t = chars + slot.at;
    if (static_cast<int>(t[-1]) == length && SameText(t, text, length)) return slot.at;
  }
  return AddText(text, length, k, hash);
}

std::size_t CParser::ExpectedTexts(std::size_t textLength) const {
  // As many texts per character as the last cut stored (names and numbers
  // recur in much the same measure through the texts of one source), at most
  // one in eight characters; before any cut the table starts small (how
  // often names recur differs too much from one text to another).
  if (m_nLastCutLength == 0) return 0;
  return std::min(m_nLastCutTexts * textLength / m_nLastCutLength, textLength / 8);
}

void CParser::ResetTokenStorage(std::size_t textLength) {
  m_tokText.clear();
  m_tokChars.clear();
  m_oneChar.fill(0);
  m_nTextsInSlots = 0;
  // A slot for every four characters up to kSmallTextSlots (a short text's
  // texts are found at the first probe mostly), and room for the expected
  // texts at most half full, so that a long text's table seldom grows (each
  // growth moves every text). A table left large by a long text is not
  // cleared again for each short one.
  std::size_t slots = kMinTextSlots;
  while (slots < kSmallTextSlots && slots * 4 < textLength) slots *= 2;
  const std::size_t expected = ExpectedTexts(textLength);
  while (slots < expected * 2) slots *= 2;
  if (m_textSlots.empty() || m_textSlots.size() > slots * 4) {
    m_textSlots.clear();
    m_textSlots.resize(slots);  // free slots (zero)
  } else {
    std::memset(static_cast<void*>(m_textSlots.data()), 0, m_textSlots.size() * sizeof(TextSlot));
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
  std::vector<TextSlot>().swap(m_textSlots);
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

// The state the cut hands to its seldom taken parts and takes back from them.
struct CParser::CutState {
  const wchar_t* s = nullptr;
  int n = 0;
  int line = 0;
  int lineStart = 0;
  bool ok = true;
  bool nestedComments = false;
  bool hasEscape = false;
  bool lookUpLater = false;  // texts staged for FlushTokens to look up
  wchar_t escape = 0;
  // The stage: tokens are written there and appended to the arrays a block
  // at a time (the arrays' ends stay out of the loop). Its entries are not
  // initialised: each is written before FlushTokens reads it.
  // A staged token's text is its stored text's offset, or 0 while it is
  // still to be looked up (FlushTokens does that, in order, so that the texts
  // are stored as they come); hashStage holds such a text's slot bits (only
  // when the cut looks its texts up later).
  int staged = 0;
  alignas(CParserTokenPos) std::byte posStage[kTokenStage * sizeof(CParserTokenPos)];
  std::uint32_t textStage[kTokenStage];
  std::uint32_t hashStage[kTokenStage];
  CParserTokenPos* Pos() { return reinterpret_cast<CParserTokenPos*>(posStage); }
};

void CParser::MakeKinds() {
  for (std::size_t c = 0; c < m_kind.size(); ++c) {
    const std::uint8_t cl = m_cls[c];
    std::uint8_t kind = KIND_MIXED;
    if (cl == 0) {
      kind = KIND_WORD;
    } else if (cl == CLS_WHITE) {
      kind = c == L'\n' ? KIND_WHITE_LF : KIND_WHITE;
    } else if (cl == (CLS_SEP | CLS_SEP1)) {
      kind = c == L'\n' ? KIND_SEP1_LF : KIND_SEP1;
    }
    m_kind[c] = kind;
  }
  m_kind[0] = KIND_MIXED;
  // The mixed characters that begin only separators and comment openings of
  // one or two characters, the second one ASCII and no line feed: the cut
  // tells them by the next character instead of matching the lists.
  m_pairs.clear();
  m_pairOf.fill(0);
  for (std::size_t c = 1; c < m_kind.size(); ++c) {
    const std::uint8_t cl = m_cls[c];
    if (m_kind[c] != KIND_MIXED || c == L'\n' || (cl & (CLS_WHITE | CLS_QUOTE)) != 0) continue;
    PairKind pair{{0, 0}, {0, 0}, false};
    auto second = [](const std::wstring& text, std::uint64_t* bits) {
      const std::uint32_t d = static_cast<std::uint32_t>(text[1]);
      if (d == 0 || d >= 128 || d == L'\n') return false;
      bits[d >> 6] |= std::uint64_t{1} << (d & 63);
      return true;
    };
    bool fits = true;
    for (std::size_t j = m_sepBegin[c]; fits && j < m_sepBegin[c + 1]; ++j) {
      const std::wstring& sep = m_seps[m_sepOrder[j]];
      if (sep.size() == 1) {
        pair.single = true;
      } else {
        fits = sep.size() == 2 && second(sep, pair.sep);
      }
    }
    for (const Comment& cm : m_comments) {
      if (!fits) break;
      if (static_cast<std::size_t>(cm.open[0]) == c) fits = cm.open.size() == 2 && second(cm.open, pair.comment);
    }
    if (!fits || m_pairs.size() >= 255) continue;
    m_pairOf[c] = static_cast<std::uint8_t>(m_pairs.size());
    m_pairs.push_back(pair);
    m_kind[c] = KIND_PAIR;
  }
  m_bKindsStale = false;
}

void CParser::FlushTokens(CutState& st) {
  const std::size_t count = static_cast<std::size_t>(st.staged);
  const CParserTokenPos* const pos = st.Pos();
  const std::uint32_t* const texts = st.textStage;
  if (st.lookUpLater) LookUpStaged(st);
  m_aPos.insert(m_aPos.end(), pos, pos + count);
  m_tokText.insert(m_tokText.end(), texts, texts + count);
  st.staged = 0;
}

void CParser::LookUpStaged(CutState& st) {
  const std::size_t count = static_cast<std::size_t>(st.staged);
  const CParserTokenPos* const pos = st.Pos();
  std::uint32_t* const texts = st.textStage;
  const std::uint32_t* const hashes = st.hashStage;
  const wchar_t* chars = m_tokChars.data();
  const TextSlot* slots = m_textSlots.data();
  std::size_t mask = m_textSlots.size() - 1;
  for (std::size_t j = 0; j < count; ++j) {
    if (texts[j] != 0) continue;
    // Mostly the text in the first slot of the same bits; else the full look-up.
    const wchar_t* const text = st.s + pos[j].start;
    const int length = pos[j].end - pos[j].start;
    const std::uint32_t hash = hashes[j];
    const TextSlot slot = slots[hash & mask];
    if (slot.hash == hash && slot.at != 0 && static_cast<int>(chars[slot.at - 1]) == length &&
        SameText(chars + slot.at, text, length)) {
      texts[j] = slot.at;
      continue;
    }
    texts[j] = LookUpText(text, length, hash);
    chars = m_tokChars.data();
    slots = m_textSlots.data();
    mask = m_textSlots.size() - 1;
  }
}

__attribute__((noinline)) void CParser::EmitSlow(CutState& st, int start, int end, int line, int lineStart) {
  CParserTokenPos& pos = st.Pos()[st.staged];
  pos.line = line;
  pos.col = start - lineStart;
  pos.start = start;
  pos.end = end;
  const wchar_t* const text = st.s + start;
  const int length = end - start;
  if (!st.lookUpLater) {
    st.textStage[st.staged] = InternText(text, length);
  } else {
    std::uint32_t at = 0;
    std::uint32_t hash = 0;
    if (length == 1 && static_cast<std::uint32_t>(text[0]) < 128) {
      at = m_oneChar[static_cast<std::size_t>(text[0])];
    } else {
      hash = SlotHash(HashText(text, length));
      PrefetchLine(m_textSlots.data() + (hash & (m_textSlots.size() - 1)));
    }
    st.textStage[st.staged] = at;
    st.hashStage[st.staged] = hash;
  }
  if (++st.staged == static_cast<int>(kTokenStage)) FlushTokens(st);
}

__attribute__((noinline)) int CParser::CutWordRest(CutState& st, int start, int startLine, int startLineStart, int i) {
  const wchar_t* const s = st.s;
  const int n = st.n;
  const bool wide = m_bWideClasses;
  for (;;) {
    // The run of plain characters, up to the terminating NUL at the latest.
    const wchar_t w = s[i];
    if (static_cast<std::uint32_t>(w) < 128) {
      if (w != 0 && m_cls[static_cast<std::size_t>(w)] == 0) {
        ++i;
        continue;
      }
    } else if (!wide) {
      ++i;
      continue;
    }
    if (i >= n) break;
    const std::uint8_t wc = static_cast<std::uint32_t>(w) < 128 ? m_cls[static_cast<std::size_t>(w)] : Classify(w);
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
          ++st.line;
          st.lineStart = i + 1;
        }
        if (st.hasEscape && q == st.escape && i + 1 < n) {
          if (s[i + 1] == L'\n') {
            ++st.line;
            st.lineStart = i + 2;
          }
          i += 2;
          continue;
        }
        ++i;
      }
      if (!closed) {
        st.ok = false;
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
  EmitSlow(st, start, i, startLine, startLineStart);
  return i;
}

__attribute__((noinline)) int CParser::CutMixed(CutState& st, int i) {
  const wchar_t* const s = st.s;
  const int n = st.n;
  // Skips the run of white space that starts at i (its first character may
  // have other classes too; the following ones are white space alone) and
  // returns the offset after it.
  auto skipWhite = [&](int at) {
    wchar_t w = s[at];
    for (;;) {
      if (w == L'\n') {
        ++st.line;
        st.lineStart = at + 1;
      }
      w = s[++at];
      if (static_cast<std::uint32_t>(w) >= 128 || w == 0 || m_cls[static_cast<std::size_t>(w)] != CLS_WHITE) return at;
    }
  };
  // Skips a comment whose opening starts at at; returns the offset after it.
  auto skipComment = [&](int at, int k) {
    const Comment& cm = m_comments[static_cast<std::size_t>(k)];
    const int openLen = static_cast<int>(cm.open.size());
    at += openLen;
    if (cm.close.empty()) {
      // Line comment: ends before the line feed, which stays for the tokenizer.
      while (at < n && s[at] != L'\n') ++at;
      return at;
    }
    const bool nested = st.nestedComments;
    const wchar_t* const open = cm.open.data();
    const wchar_t* const close = cm.close.data();
    const int closeLen = static_cast<int>(cm.close.size());
    const wchar_t close0 = close[0];
    // Without nesting the opening's first character is looked for as the
    // closing's, which the full comparison then tells apart.
    const wchar_t open0 = nested ? open[0] : close0;
    if (!nested && close0 != L'\n') {
      // The closing's first character found by the library's search, and
      // the line feeds before each place where it stands counted apart.
      while (at < n) {
        const wchar_t* const from = s + at;
        const wchar_t* const found = std::wmemchr(from, close0, static_cast<std::size_t>(n - at));
        const wchar_t* const stop = found != nullptr ? found : s + n;
        for (const wchar_t* lf = std::wmemchr(from, L'\n', static_cast<std::size_t>(stop - from)); lf != nullptr;
             lf = std::wmemchr(lf + 1, L'\n', static_cast<std::size_t>(stop - (lf + 1)))) {
          ++st.line;
          st.lineStart = static_cast<int>(lf - s) + 1;
        }
        if (found == nullptr) break;
        at = static_cast<int>(found - s);
        if (closeLen <= n - at && StartsWith(s + at, close, closeLen)) return at + closeLen;
        ++at;
      }
      st.ok = false;  // comment not closed
      return n;
    }
    int depth = 1;
    while (at < n) {
      const wchar_t c = s[at];
      if (c != close0 && c != open0 && c != L'\n') {
        ++at;
        continue;
      }
      if (nested && c == open0 && openLen <= n - at && StartsWith(s + at, open, openLen)) {
        ++depth;
        at += openLen;
        continue;
      }
      if (c == close0 && closeLen <= n - at && StartsWith(s + at, close, closeLen)) {
        at += closeLen;
        if (--depth == 0) return at;
        continue;
      }
      if (c == L'\n') {
        ++st.line;
        st.lineStart = at + 1;
      }
      ++at;
    }
    st.ok = false;  // comment not closed
    return n;
  };

  const wchar_t c = s[i];
  const std::uint8_t cl = static_cast<std::uint32_t>(c) < 128 ? m_cls[static_cast<std::size_t>(c)] : Classify(c);
  if (cl == CLS_WHITE) return skipWhite(i);
  if (cl != 0) {
    if (cl & CLS_COMMENT) {
      const int k = MatchComment(s, i, n);
      if (k >= 0) return skipComment(i, k);
    }
    if (cl & CLS_SEP1) {
      EmitSlow(st, i, i + 1, st.line, st.lineStart);
      if (c == L'\n') {
        ++st.line;
        st.lineStart = i + 1;
      }
      return i + 1;
    }
    if (cl & CLS_SEP) {
      const int len = MatchSeparator(s, i, n);
      if (len > 0) {
        EmitSlow(st, i, i + len, st.line, st.lineStart);
        for (int j = i; j < i + len; ++j) {
          if (s[j] == L'\n') {
            ++st.line;
            st.lineStart = j + 1;
          }
        }
        return i + len;
      }
    }
    if (cl & CLS_WHITE) return skipWhite(i);
  }
  // A word; its first character is no separator, comment or white space, or
  // it opens a quoted run.
  return CutWordRest(st, i, st.line, st.lineStart, (cl & CLS_QUOTE) ? i : i + 1);
}

bool CParser::Cut() {
  // The classes of the settings made since the last cut, worked out once.
  if (m_bClassesStale) Reclassify();
  m_aPos.clear();
  m_nEndLine = 0;
  m_nEndCol = 0;
  const std::size_t n = static_cast<std::size_t>(m_strText.GetLength());
  // Room for a token in three characters, or for as many tokens per
  // character as the last cut made when that is fewer; each token's text is
  // stored once for all tokens of that text, in room for as many characters
  // per character as the last cut stored. A text cut again (or one like it)
  // so finds the storage the last cut left, without a new block or a copy.
  std::size_t tokens = n / 3 + 1;
  std::size_t chars = 0;
  if (m_nLastCutLength != 0) {
    tokens = std::min(tokens, m_nLastCutTokens * n / m_nLastCutLength + 1);
    chars = m_nLastCutChars * n / m_nLastCutLength + 1;
  }
  m_aPos.reserve(tokens);
  ResetTokenStorage(n);
  m_tokText.reserve(tokens);
  m_tokChars.reserve(chars);
  if (m_bKindsStale) MakeKinds();
  // A text table too large for the core's own caches makes most look-ups of
  // new and rare texts wait for memory: those texts are looked up a block of
  // tokens later, their slots fetched as they are cut.
  return m_textSlots.size() >= kFarTextSlots ? CutTokens<true>() : CutTokens<false>();
}

template <bool kLookUpLater>
bool CParser::CutTokens() {
  const wchar_t* const s = m_strText.GetString();
  const int n = m_strText.GetLength();
  // The settings and the storage as the loop reads them, in locals: the
  // stores of the tokens cannot change them, so they stay in registers.
  // The runs of plain and white characters end at the text's terminating
  // NUL (of the seldom kind) without a test of the offset.
  const std::array<std::uint8_t, 128> kind = m_kind;
  const std::uint8_t wideKind = m_bWideClasses ? KIND_MIXED : KIND_WORD;
  auto kindOf = [&](wchar_t c) -> std::uint8_t {
    return static_cast<std::uint32_t>(c) < 128 ? kind[static_cast<std::size_t>(c)] : wideKind;
  };
  const wchar_t* chars = m_tokChars.data();
  const TextSlot* slots = m_textSlots.data();
  std::size_t mask = m_textSlots.size() - 1;
  int line = 0;
  int lineStart = 0;
  int staged = 0;

  CutState st;
  st.s = s;
  st.n = n;
  st.lookUpLater = kLookUpLater;
  st.nestedComments = (m_nOptions & TOK_OPT_NESTED_COMMENTS) != 0;
  st.hasEscape = m_nEscapeMode == ESC_IEC || m_nEscapeMode == ESC_CHAR;
  st.escape = m_nEscapeMode == ESC_IEC ? L'$' : m_escape;
  // After a text was stored (the storage may have moved).
  auto refresh = [&] {
    chars = m_tokChars.data();
    slots = m_textSlots.data();
    mask = m_textSlots.size() - 1;
  };
  auto toState = [&] {
    st.line = line;
    st.lineStart = lineStart;
    st.staged = staged;
  };
  auto fromState = [&] {
    line = st.line;
    lineStart = st.lineStart;
    staged = st.staged;
    refresh();
  };
  auto emit = [&](int start, int end, int tokLine, int tokLineStart, std::uint32_t at) __attribute__((always_inline)) {
    CParserTokenPos& pos = st.Pos()[staged];
    pos.line = tokLine;
    pos.col = start - tokLineStart;
    pos.start = start;
    pos.end = end;
    st.textStage[staged] = at;
    if (++staged == static_cast<int>(kTokenStage)) {
      st.staged = staged;
      FlushTokens(st);
      staged = 0;
      refresh();
    }
  };
  // The stored text of a one-character ASCII token.
  auto oneChar = [&](wchar_t c) __attribute__((always_inline)) {
    std::uint32_t at = m_oneChar[static_cast<std::size_t>(c)];
    if (!kLookUpLater && at == 0) {
      at = m_oneChar[static_cast<std::size_t>(c)] = StoreText(&c, 1);
      chars = m_tokChars.data();
    }
    return at;
  };
  // A word's token. Looked up now: words of two to eight characters are
  // hashed and compared here, as two or four 64-bit words that cover them
  // (HashText's way); the table is never empty and at most half full
  // (AddText grows it): a free slot ends every search; other words take
  // InternText's way. Looked up later: a one-character ASCII text already
  // stored, else the text is staged with its slot bits, its slot fetched now.
  auto emitWord = [&](int start, int end, int tokLine, int tokLineStart) __attribute__((always_inline)) {
    const wchar_t* const text = s + start;
    const int len = end - start;
    if (len == 1 && static_cast<std::uint32_t>(text[0]) < 128) {
      if constexpr (kLookUpLater) st.hashStage[staged] = 0;
      emit(start, end, tokLine, tokLineStart, oneChar(text[0]));
      return;
    }
    if constexpr (kLookUpLater) {
      const std::uint32_t hash = SlotHash(HashText(text, len));
      PrefetchLine(slots + (hash & mask));
      st.hashStage[staged] = hash;
      emit(start, end, tokLine, tokLineStart, 0);
      return;
    }
    // The slot of the text from its hash: its stored text where same(t) holds
    // for a stored text t of its length, else the free slot that takes it.
    auto lookUp = [&](std::uint32_t hash, auto same) __attribute__((always_inline)) {
      for (std::size_t k = SlotOf(hash, mask);; k = (k + 1) & mask) {
        const TextSlot slot = slots[k];
        if (slot.at == 0) {
          const std::uint32_t added = AddText(text, len, k, hash);
          refresh();
          emit(start, end, tokLine, tokLineStart, added);
          return;
        }
        const wchar_t* const t = chars + slot.at;
        if (static_cast<int>(t[-1]) == len && same(t)) {
          emit(start, end, tokLine, tokLineStart, slot.at);
          return;
        }
      }
    };
    if (len >= 5 && len <= 8) {
      // Most names and line references: InternText's way, here.
      const std::uint64_t w0 = LoadPair(text);
      const std::uint64_t w2 = LoadPair(text + 2);
      const std::uint64_t wBeforeLast = LoadPair(text + len - 4);
      const std::uint64_t wLast = LoadPair(text + len - 2);
      lookUp(SlotHash(HashMidText(text, len)), [&](const wchar_t* t) __attribute__((always_inline)) {
        return LoadPair(t) == w0 && LoadPair(t + 2) == w2 && LoadPair(t + len - 4) == wBeforeLast &&
               LoadPair(t + len - 2) == wLast;
      });
      return;
    }
    if (len < 2 || len > 4) {
      const std::uint32_t at = InternText(text, len);
      refresh();
      emit(start, end, tokLine, tokLineStart, at);
      return;
    }
    const std::uint64_t first = LoadPair(text);
    const std::uint64_t last = LoadPair(text + len - 2);
    lookUp(SlotHash(HashText(text, len)), [&](const wchar_t* t) __attribute__((always_inline)) {
      return LoadPair(t) == first && LoadPair(t + len - 2) == last;
    });
  };

  // What a KIND_PAIR character at s[at] begins.
  enum : std::uint8_t { PAIR_IN_WORD, PAIR_SEP1, PAIR_SEP2, PAIR_COMMENT };
  const PairKind* const pairs = m_pairs.data();
  const std::array<std::uint8_t, 128> pairOf = m_pairOf;
  auto pairAt = [&](int at) __attribute__((always_inline)) -> std::uint8_t {
    const PairKind& pair = pairs[pairOf[static_cast<std::size_t>(s[at])]];
    const std::uint32_t d = static_cast<std::uint32_t>(s[at + 1]);  // the NUL at the end at most
    if (d < 128) {
      const std::uint64_t bit = std::uint64_t{1} << (d & 63);
      if (pair.comment[d >> 6] & bit) return PAIR_COMMENT;
      if (pair.sep[d >> 6] & bit) return PAIR_SEP2;
    }
    return pair.single ? PAIR_SEP1 : PAIR_IN_WORD;
  };

  int i = 0;
  wchar_t c = s[0];
  std::uint8_t k = kindOf(c);
  std::uint8_t pair = PAIR_IN_WORD;
  for (;;) {
    if (k == KIND_PAIR) pair = pairAt(i);
    if (k == KIND_WORD || (k == KIND_PAIR && pair == PAIR_IN_WORD)) {
      // A word, up to a character of another kind; a KIND_PAIR character
      // that is no separator there goes on with it.
      const int start = i;
      for (;;) {
        do {
          c = s[++i];
          k = kindOf(c);
        } while (k == KIND_WORD);
        if (k != KIND_PAIR) break;
        pair = pairAt(i);
        if (pair != PAIR_IN_WORD) break;
      }
      if (k != KIND_MIXED && !(k == KIND_PAIR && pair == PAIR_COMMENT)) {
        emitWord(start, i, line, lineStart);
        continue;
      }
      // It runs into a character that may go on with it (a quote, the start
      // of a separator or a comment) or into the end of the text.
      toState();
      i = CutWordRest(st, start, line, lineStart, i);
      fromState();
    } else if (k == KIND_PAIR && pair == PAIR_SEP2) {
      emitWord(i, i + 2, line, lineStart);
      i += 2;
    } else if (k == KIND_PAIR && pair == PAIR_SEP1) {
      if constexpr (kLookUpLater) st.hashStage[staged] = 0;
      emit(i, i + 1, line, lineStart, oneChar(c));
      ++i;
    } else if (k == KIND_WHITE) {
      do {
        c = s[++i];
        k = kindOf(c);
      } while (k == KIND_WHITE);
      continue;
    } else if (k == KIND_SEP1_LF || k == KIND_SEP1) {
      if constexpr (kLookUpLater) st.hashStage[staged] = 0;
      emit(i, i + 1, line, lineStart, oneChar(c));
      ++i;
      if (k == KIND_SEP1_LF) {
        ++line;
        lineStart = i;
      }
    } else if (k == KIND_WHITE_LF) {
      ++i;
      ++line;
      lineStart = i;
    } else {
      if (i >= n) break;
      toState();
      i = CutMixed(st, i);
      fromState();
    }
    c = s[i];
    k = kindOf(c);
  }
  toState();
  FlushTokens(st);
  m_nEndLine = line;
  m_nEndCol = n - lineStart;
  // A large text whose estimate was far too high gives the rest back.
  if (m_aPos.capacity() - m_aPos.size() > kMaxSparePositions) m_aPos.shrink_to_fit();
  if (m_tokText.capacity() - m_tokText.size() > kMaxSpareTokens) m_tokText.shrink_to_fit();
  if (m_tokChars.capacity() - m_tokChars.size() > kMaxSpareChars) m_tokChars.shrink_to_fit();
  m_nLastCutLength = static_cast<std::size_t>(n);
  m_nLastCutTexts = m_nTextsInSlots;
  m_nLastCutTokens = m_tokText.size();
  m_nLastCutChars = m_tokChars.size();
  return st.ok;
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

namespace {

// The ST tokenizer's settings, added to those a tokenizer has.
void AddSTSettings(CParser* parser, bool withILMarks, bool withLineComments) {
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

}  // namespace

void CParser::CreateSTtokenizer(CParser* parser, bool withILMarks, bool withLineComments) {
  if (!parser) return;
  // A tokenizer as made and never used (an ST parser makes one per unit)
  // takes the settings and their classes, worked out once per process for
  // each form, instead of building and classifying them again. Its own
  // escape and options stay; its quote may be the apostrophe or none, which
  // the ST settings add anyway.
  const bool fresh = parser->m_white.empty() && parser->m_seps.empty() && parser->m_comments.empty() &&
                     (parser->m_quotes.empty() || parser->m_quotes == L"'") && parser->m_tokText.empty() &&
                     parser->m_tokChars.empty() && parser->m_aPos.empty() && parser->m_textSlots.empty() &&
                     parser->m_nLastCutLength == 0 && parser->m_strText.IsEmpty();
  if (!fresh) {
    AddSTSettings(parser, withILMarks, withLineComments);
    return;
  }
  auto make = [](bool ilMarks, bool lineComments) {
    CParser made(nullptr, 0, L'\'', L'\\');
    AddSTSettings(&made, ilMarks, lineComments);
    made.Reclassify();
    made.MakeKinds();
    return made;
  };
  static const CParser forms[4] = {make(false, false), make(false, true), make(true, false), make(true, true)};
  const CParser& form = forms[(withILMarks ? 2 : 0) + (withLineComments ? 1 : 0)];
  const wchar_t escape = parser->m_escape;
  const int options = parser->m_nOptions;
  const int escapeMode = parser->m_nEscapeMode;
  *parser = form;
  parser->m_escape = escape;
  parser->m_nOptions = options;
  parser->m_nEscapeMode = escapeMode;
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
