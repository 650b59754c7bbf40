#include "platform/CodeParser.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/Prefetch.h"
#include "platform/ProgramError.h"

// ---------------------------------------------------------------------------
// CMsgParser

CMsgParser::CMsgParser() = default;
CMsgParser::~CMsgParser() = default;

void CMsgParser::Reset() {
  m_nCode = 1;
  m_bLocked = FALSE;
  m_Position.Init();
}

void CMsgParser::ClearCode(bool clear) {
  if (clear) m_nCode = 0;
}

void CMsgParser::SetSourceRef(const CSourceRef& position) { m_Position = position; }

void CMsgParser::SetText(const wchar_t* text) { m_strText = text; }

void CMsgParser::SetMessage(int code, const CSourceRef& position, const wchar_t* token, bool lock) {
  if (IsLocked()) return;
  m_Position = position;
  if (token) m_strToken = token;
  m_nCode = code;
  if (lock) m_bLocked = TRUE;
}

void CMsgParser::SetCode(int code, bool lock) {
  if (IsLocked()) return;
  m_nCode = code;
  if (lock) m_bLocked = TRUE;
}

void CMsgParser::SetToken(const wchar_t* text) {
  if (IsLocked() || !text) return;
  m_strToken = text;
}

// ---------------------------------------------------------------------------
// CStateParser

CStateParser::~CStateParser() = default;
CStateParser* CStateParser::GetStateParser(const wchar_t*) { return this; }
void CStateParser::InitState(const wchar_t*) {}
bool CStateParser::TabEnd(const wchar_t*) { return true; }
void CStateParser::TabFailure(const wchar_t*) {}
void CStateParser::TokenCompareNotify(const CString&, bool) {}
void CStateParser::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) { TokenCompareNotify(text, matched); }
void CStateParser::TabReturn(const wchar_t*, bool) {}
bool CStateParser::StateElem(const wchar_t*, int) { return false; }
CStateParser::FirstTokenMiss CStateParser::GetFirstTokenMiss(const wchar_t*) { return FirstTokenMiss::Heard; }
int CStateParser::CheckFirstToken(const wchar_t*, int) { return kMayMatch; }
int CStateParser::GetFirstTokenClass(const wchar_t*) { return kNoClass; }
std::uint32_t CStateParser::ClassifyToken(int) { return ~std::uint32_t{0}; }
unsigned CStateParser::GetTableWork(const wchar_t*) { return WorkAll; }
const void* CStateParser::GetAnswerKey() const { return this; }

// ---------------------------------------------------------------------------
// CCodeParser

#if defined(__GNUC__)
#define RK_ENGINE_INLINE [[gnu::always_inline]] inline
#else
#define RK_ENGINE_INLINE inline
#endif

namespace {
// Handler used when no root handler was given: accepts nothing of its own.
CStateParser& DefaultHandler() {
  // One per thread: the engine that uses it records itself in it.
  static thread_local CStateParser handler;
  return handler;
}

std::wstring Folded(const std::wstring& s) {
  std::wstring out(s);
  for (wchar_t& c : out) c = AsciiToUpper(c);
  return out;
}
}  // namespace

CCodeParser::CCodeParser(CParser* parser, const PRS_ELEM* rootTable, const wchar_t* name)
    : m_pParser(parser), m_pRootTable(rootTable), m_sourceName(name) {
  m_posBase.SetSourceName(m_sourceName);
}

CCodeParser::~CCodeParser() = default;

void CCodeParser::SetKeywords(const wchar_t* const* words) {
  m_pSharedKeys = nullptr;
  m_bOwnKeysValid = false;
  m_ownKeys.words.clear();
  m_ownKeys.maxLength = 0;
  if (!words) return;
  for (; *words; ++words) {
    m_ownKeys.words.emplace_back(*words);
    m_ownKeys.maxLength = std::max(m_ownKeys.maxLength, m_ownKeys.words.back().size());
  }
}

void CCodeParser::SetCompiledKeywords(const KeywordFilter* filter) {
  if (!filter) {
    SetKeywords(nullptr);
    return;
  }
  m_pSharedKeys = filter;
  m_bOwnKeysValid = false;
}

std::shared_ptr<const CCodeParser::KeywordFilter> CCodeParser::CompileKeywords(const wchar_t* const* words,
                                                                              bool caseSensitive) {
  auto filter = std::make_shared<KeywordFilter>();
  if (words) {
    for (; *words; ++words) {
      filter->words.emplace_back(*words);
      filter->maxLength = std::max(filter->maxLength, filter->words.back().size());
    }
  }
  filter->caseSensitive = caseSensitive;
  BuildKeywordFilter(*filter);
  return filter;
}

void CCodeParser::SetSeparatorWords(const wchar_t* const* words) {
  m_sepWords.clear();
  if (!words) return;
  for (; *words; ++words) {
    if (**words) m_sepWords.emplace_back(*words);
  }
}

void CCodeParser::AddSeparatorWord(const wchar_t* word) {
  if (word && *word) m_sepWords.emplace_back(word);
}

namespace {

// The signature of a word for the keyword filter: its length and its first
// and last characters, folded, hashed into the filter's slots.
constexpr std::size_t kKeySignatureBits = 1u << 12;

std::size_t KeySignature(const wchar_t* word, std::size_t n) {
  const std::size_t first = n != 0 ? static_cast<std::uint32_t>(AsciiToUpper(word[0])) : 0;
  const std::size_t last = n != 0 ? static_cast<std::uint32_t>(AsciiToUpper(word[n - 1])) : 0;
  return ((n * 131u + first) * 131u + last) & (kKeySignatureBits - 1);
}

std::size_t KeySignature(const std::wstring& word) { return KeySignature(word.data(), word.size()); }

}  // namespace

// The keys of the filter's words as its case setting compares them, each
// once, and their signature chains.
void CCodeParser::BuildKeywordFilter(KeywordFilter& filter) {
  filter.keys.clear();
  filter.keys.reserve(filter.words.size());
  for (const std::wstring& k : filter.words) filter.keys.push_back(filter.caseSensitive ? k : Folded(k));
  std::sort(filter.keys.begin(), filter.keys.end());
  filter.keys.erase(std::unique(filter.keys.begin(), filter.keys.end()), filter.keys.end());
  filter.slots.assign(kKeySignatureBits, 0);
  filter.next.assign(filter.keys.size(), 0);
  for (std::size_t k = filter.keys.size(); k-- > 0;) {
    const std::size_t sig = KeySignature(filter.keys[k]);
    filter.next[k] = filter.slots[sig];
    filter.slots[sig] = static_cast<std::uint32_t>(k + 1);
  }
}

void CCodeParser::ClassifyTokens() {
  static_assert(kKeySigBits == kKeySignatureBits, "the keyword filter has one slot per signature");
  m_tokFlags.resize(static_cast<std::size_t>(m_nTokens));
  // Without separator words no token is one: nothing to pass over.
  m_bSeparatorTokens = !m_sepWords.empty();
  m_bPassSeparators = !m_bSeparators && m_bSeparatorTokens;
  // The keyword look-up: the shared filter when it was made for the case
  // setting in effect, else the engine's own, made again only when the list
  // or the case setting changed since the last parse.
  const KeywordFilter* filter = m_pSharedKeys;
  if (filter == nullptr || filter->caseSensitive != m_bCaseSensitive) {
    if (!m_bOwnKeysValid || m_ownKeys.caseSensitive != m_bCaseSensitive) {
      if (filter != nullptr) {
        m_ownKeys.words = filter->words;
        m_ownKeys.maxLength = filter->maxLength;
      }
      m_ownKeys.caseSensitive = m_bCaseSensitive;
      BuildKeywordFilter(m_ownKeys);
      m_bOwnKeysValid = true;
    }
    filter = &m_ownKeys;
  }
  const bool exact = m_bCaseSensitive;
  const std::size_t maxLen = filter->keys.empty() ? 0 : filter->maxLength;
  // The tables in locals: the flag stores (bytes, which may alias anything)
  // would otherwise make every member be read again for each token.
  const wchar_t* const chars = m_pParser->GetTokenChars();
  const std::uint32_t* const texts = m_pParser->GetTokenTextOffsets();
  // The flags depend on the text alone: they are worked out once for each
  // stored text, which tokens of the same text share.
  constexpr std::uint8_t kUnknown = 0xFF;
  m_textFlags.assign(m_pParser->GetTokenCharCount(), kUnknown);
  std::uint8_t* const known = m_textFlags.data();
  std::uint8_t* const out = m_tokFlags.data();
  const std::wstring* const seps = m_sepWords.data();
  const std::size_t sepCount = m_sepWords.size();
  const std::uint32_t* const slots = filter->slots.data();
  const std::uint32_t* const nextKey = filter->next.data();
  const std::wstring* const keys = filter->keys.data();
  const int count = m_nTokens;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t at = texts[i];
    std::uint8_t flags = known[at];
    if (flags != kUnknown) {
      out[i] = flags;
      continue;
    }
    const wchar_t* const t = chars + at;
    const std::size_t n = static_cast<std::size_t>(t[-1]);
    flags = 0;
    for (std::size_t s = 0; s < sepCount; ++s) {
      const std::wstring& sep = seps[s];
      if (sep.size() != n || sep[0] != t[0]) continue;  // separator words are not empty
      std::size_t j = 1;
      while (j < n && sep[j] == t[j]) ++j;
      if (j == n) {
        flags = TF_SEPARATOR;
        break;
      }
    }
    if (n <= maxLen) {
      const std::size_t sig = KeySignature(t, n);
      for (std::uint32_t k = slots[sig]; k != 0; k = nextKey[k - 1]) {
        const std::wstring& key = keys[k - 1];
        if (key.size() != n) continue;
        const wchar_t* const kt = key.data();
        std::size_t j = 0;
        if (exact) {
          while (j < n && kt[j] == t[j]) ++j;
        } else {
          while (j < n && kt[j] == AsciiToUpper(t[j])) ++j;
        }
        if (j == n) {
          flags |= TF_KEYWORD;
          break;
        }
      }
    }
    known[at] = flags;
    out[i] = flags;
  }
  // The token a row other than a literal reads from each token on while
  // separators are off: the next one that is no separator word.
  if (m_bSeparatorTokens) {
    m_readFrom.resize(static_cast<std::size_t>(count) + 1);
    int* const readFrom = m_readFrom.data();
    int next = count;
    readFrom[count] = count;
    for (int i = count; i-- > 0;) {
      if (!(out[i] & TF_SEPARATOR)) next = i;
      readFrom[i] = next;
    }
  }
}

inline int CCodeParser::Peek() const {
  const int i = m_nPos;
  return m_bPassSeparators ? m_readFrom[static_cast<std::size_t>(i)] : i;
}

inline bool CCodeParser::AtBlockedSeparator(int index) const {
  return m_bSeparators && index < m_nTokens && (m_tokFlags[static_cast<std::size_t>(index)] & TF_SEPARATOR);
}

// The walk reads each token's place, text offset and flags, in the order of
// the tokens, some time after the tokenizer wrote them: by then they are out
// of the caches. Once the walk has reached a token, the data of the tokens a
// few lines ahead is fetched (a group of tokens at a time), so that it has
// arrived when the walk gets there.
inline void CCodeParser::PrefetchAhead(int index) {
  constexpr int kGroup = 8;   // tokens per fetch: two cache lines of places
  constexpr int kAhead = 32;  // about three lines of IL
  m_nFetchAt = index + kGroup;
  if (index + kAhead + kGroup > m_nTokens) return;
  const std::size_t ahead = static_cast<std::size_t>(index + kAhead);
  const CParserTokenPos* const places = m_pParser->m_aPos.data() + ahead;
  PrefetchLine(places);
  PrefetchLine(places + kGroup - 1);
  PrefetchLine(m_pParser->GetTokenTextOffsets() + ahead);
  PrefetchLine(m_tokFlags.data() + ahead);
}

// The sink's position is written when a handler may see it: before a
// callback and at the end of the parse (SyncSink), for the token examined
// last. Tokens examined between two callbacks leave only the last one's
// position in the sink, which every examination writes whole: writing that
// one alone leaves the sink as writing each would.
inline void CCodeParser::Examine(int index) {
  m_nCur = index;
  m_bSinkBehind = true;
  if (index > m_nFurthest) {
    m_nFurthest = index;
    if (index >= m_nFetchAt) PrefetchAhead(index);
  }
}

void CCodeParser::WriteSinkPosition() {
  m_bSinkBehind = false;
  const int index = m_nCur;
  // The tokenizer is set for the whole parse.
  CMsgParser* const msg = m_pMsg;
  if (msg && !msg->m_bLocked) {
    if (index < m_nTokens) {
      // Read into locals first: the stores into the sink cannot change them.
      CSourceRef& p = msg->m_Position;
      const CParserTokenPos* const t = m_pParser->m_aPos.data() + index;
      const std::int32_t line = t->line;
      const std::int32_t col = t->col;
      const std::int32_t start = t->start;
      const std::int32_t end = t->end;
      const std::int32_t endCol = col + (end - start);
      p.m_nLine = line;
      // Column and end column, start and end lie side by side in the
      // position: each pair is one store of a machine word (the compiler
      // decides the test; the fields one by one otherwise).
      if (&p.m_nEndCol == &p.m_nCol + 1 && &p.m_nEnd == &p.m_nStart + 1) {
        const std::uint64_t colPair =
            static_cast<std::uint32_t>(col) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(endCol)) << 32);
        const std::uint64_t offsetPair =
            static_cast<std::uint32_t>(start) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(end)) << 32);
        std::memcpy(&p.m_nCol, &colPair, sizeof colPair);
        std::memcpy(&p.m_nStart, &offsetPair, sizeof offsetPair);
      } else {
        p.m_nCol = col;
        p.m_nEndCol = endCol;
        p.m_nStart = start;
        p.m_nEnd = end;
      }
    } else {
      ExamineEnd(msg->m_Position);
    }
  }
}

// The write is out of line (measured: inlined, it costs the walk more in
// registers than the call).
inline void CCodeParser::SyncSink() {
  if (m_bSinkBehind) WriteSinkPosition();
}

RK_ENGINE_INLINE void CCodeParser::Hand(CStateParser* handler) {
  SyncSink();
  handler->m_pCodeParser = this;
}

void CCodeParser::ExamineEnd(CSourceRef& p) const {
  p.m_nLine = m_pParser->GetEndLine();
  p.m_nCol = p.m_nEndCol = m_pParser->GetEndColumn();
  p.m_nStart = p.m_nEnd = m_pParser->GetSourceText().GetLength();
}

bool CCodeParser::SameText(CParserToken token, const wchar_t* text, bool noCase) const {
  if (!text) return false;
  const std::wstring_view t = token.view();
  std::size_t i = 0;
  if (!noCase) {
    // Character by character: most rows differ from the token in the first
    // character, and the row's length need not be measured for that.
    for (; i < t.size(); ++i) {
      if (text[i] == 0 || text[i] != t[i]) return false;
    }
    return text[i] == 0;
  }
  for (; i < t.size(); ++i) {
    if (text[i] == 0 || AsciiToUpper(t[i]) != AsciiToUpper(text[i])) return false;
  }
  return text[i] == 0;
}

// A row's text against a token: the lengths first, which tell most rows apart.
RK_ENGINE_INLINE bool CCodeParser::SameText(CParserToken token, const CompiledUnit& unit, bool noCase) {
  const std::wstring_view t = token.view();
  if (static_cast<std::int64_t>(t.size()) != unit.textLength) return false;
  const wchar_t* const text = unit.rowText;
  const std::size_t n = t.size();
  if (!noCase) {
    for (std::size_t i = 0; i < n; ++i)
      if (text[i] != t[i]) return false;
    return true;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (AsciiToUpper(t[i]) != AsciiToUpper(text[i])) return false;
  return true;
}

const CString& CCodeParser::RowText(RowTexts& texts, const wchar_t* text) {
  auto it = texts.find(text);
  if (it == texts.end()) it = texts.emplace(text, CString(text)).first;
  return it->second;
}

inline void CCodeParser::Notify(CStateParser* handler, const CompiledUnit& unit, bool matched) {
  Hand(handler);
  handler->TokenCompareNotify(*unit.text, matched, unit.flag);
}

inline bool CCodeParser::EvalGuard(const PRS_ELEM* row) {
  if (row->type == PRS_GUARD_FLAG) return row->data.flag && *row->data.flag;
  const int i = Peek();
  Examine(i);
  if (i >= m_nTokens || AtBlockedSeparator(i)) return false;
  const bool noCase = row->type == PRS_GUARD_KEYWORD && row->name.flag && *row->name.flag;
  return SameText(m_pParser->GetToken(i), row->data.text, noCase);
}

static bool IsGuard(const PRS_ELEM* row) {
  constexpr std::uint32_t kGuards =
      (1u << PRS_GUARD_TOKEN) | (1u << PRS_GUARD_KEYWORD) | (1u << PRS_GUARD_FLAG);
  const auto type = static_cast<std::uint64_t>(row->type);
  return type < 32 && ((kGuards >> type) & 1u) != 0;
}

const PRS_ELEM* CCodeParser::UnitEnd(const PRS_ELEM* row) {
  while (IsGuard(row) && (row + 1)->type != PRS_END) ++row;
  return row->type == PRS_END ? row : row + 1;
}

PRS_ELLOG CCodeParser::UnitFlag(const PRS_ELEM* row) {
  if (!IsGuard(row)) return row->ellog;  // most units are one row
  while (IsGuard(row) && (row + 1)->type != PRS_END) ++row;
  return row->ellog;
}

void CCodeParser::Compile(const PRS_ELEM* rows, CompiledTable& table) {
  // A table of the grammar compiled beforehand, when its rows are still
  // those it was compiled from: a copy of it (the texts it reports are the
  // grammar's own, which no engine changes).
  if (m_pGrammar != nullptr) {
    const auto it = m_pGrammar->tables.find(rows);
    if (it != m_pGrammar->tables.end() && SameRows(it->second.rows, rows)) {
      // The units copied; the rows stay the grammar's.
      const CompiledTable& from = it->second;
      table.rows.clear();
      table.grammarRows = &from.rows;
      table.units = from.units;
      table.firstEnd = from.firstEnd;
      table.firstIsToken = from.firstIsToken;
      table.firstHasLiteral = from.firstHasLiteral;
      return;
    }
  }
  table.grammarRows = nullptr;
  CompileRows(rows, table, m_rowTexts);
}

bool CCodeParser::SameRows(const std::vector<PRS_ELEM>& compiled, const PRS_ELEM* rows) {
  for (std::size_t i = 0;; ++i) {
    if (i >= compiled.size() || std::memcmp(&compiled[i], &rows[i], sizeof(PRS_ELEM)) != 0) return false;
    if (rows[i].type == PRS_END) return true;
  }
}

std::shared_ptr<const CCodeParser::CompiledGrammar> CCodeParser::CompileGrammar(const PRS_ELEM* root) {
  auto grammar = std::make_shared<CompiledGrammar>();
  std::vector<const PRS_ELEM*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    const PRS_ELEM* rows = pending.back();
    pending.pop_back();
    if (grammar->tables.count(rows) != 0) continue;
    CompiledTable& table = grammar->tables[rows];
    table.grammarIndex = static_cast<std::uint32_t>(grammar->tables.size() - 1);
    CompileRows(rows, table, grammar->texts);
    for (const PRS_ELEM* r = rows; r->type != PRS_END; ++r)
      if (r->type == PRS_TABLE && r->data.table != nullptr) pending.push_back(r->data.table);
  }
  return grammar;
}

void CCodeParser::CompileRows(const PRS_ELEM* rows, CompiledTable& table, RowTexts& texts) {
  table.rows.clear();
  table.units.clear();
  const PRS_ELEM* r = rows;
  for (; r->type != PRS_END; ++r) table.rows.push_back(*r);
  table.rows.push_back(*r);
  // The units: guard rows with the row they govern (a guard that ends the
  // table is a unit of its own).
  for (r = rows; r->type != PRS_END;) {
    const PRS_ELEM* next = UnitEnd(r);
    const PRS_ELEM* last = next - 1;
    const bool textRow = last->type == PRS_TOKEN || last->type == PRS_WORD || last->type == PRS_KEYWORD ||
                         last->type == PRS_LITERAL || last->type == PRS_SKIP_TO;
    CompiledUnit unit{r, last, textRow ? &RowText(texts, last->data.text) : nullptr, last->ellog, 0};
    if (last->type == PRS_TABLE) unit.name = last->name.text ? last->name.text : L"";
    if (textRow && last->data.text) unit.textLength = static_cast<std::int32_t>(std::wcslen(last->data.text));
    unit.rowType = static_cast<std::uint8_t>(last->type);
    unit.type = unit.rowType;
    if (last->type == PRS_TABLE && last->data.table == nullptr) unit.type = kTableWithoutRows;
    if (r != last) unit.type = kGuardedUnit;
    if (textRow) unit.rowText = last->data.text;
    if (r + 1 == last && (r->type == PRS_GUARD_TOKEN || r->type == PRS_GUARD_KEYWORD) && r->data.text)
      unit.guardLength = static_cast<std::int32_t>(std::wcslen(r->data.text));
    table.units.push_back(unit);
    r = next;
  }
  // Where the choice or the repetition that each unit would begin ends.
  const std::size_t count = table.units.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t end = i;
    switch (table.units[i].flag) {
      case PRS_ELLOG_ALT:
      case PRS_ELLOG_ALT_LAST:
        // ALT units up to and including the first ALT_LAST unit, or up to
        // the first unit of another flag.
        while (end < count) {
          const PRS_ELLOG f = table.units[end].flag;
          if (f == PRS_ELLOG_ALT) {
            ++end;
            continue;
          }
          if (f == PRS_ELLOG_ALT_LAST) ++end;
          break;
        }
        break;
      case PRS_ELLOG_GROUP_START:
      case PRS_ELLOG_GROUP_END:
        while (end < count && table.units[end].flag == PRS_ELLOG_GROUP_START) ++end;
        if (end < count && table.units[end].flag == PRS_ELLOG_GROUP_END) ++end;
        break;
      default:
        end = i + 1;
        break;
    }
    table.units[i].runEnd = static_cast<std::uint32_t>(end);
  }
  // Whether a failed first token fails the table at once: a first unit that
  // is a token row of its own, or a choice of token rows only, none guarded.
  table.firstEnd = 0;
  table.firstIsToken = false;
  table.firstHasLiteral = false;
  if (count != 0) {
    auto plainTokenRow = [](const CompiledUnit& u) {
      return u.first == u.row &&
             (u.row->type == PRS_TOKEN || u.row->type == PRS_KEYWORD || u.row->type == PRS_LITERAL);
    };
    const CompiledUnit& head = table.units[0];
    if (head.flag == PRS_ELLOG_ONCE || head.flag == PRS_ELLOG_COMMIT) {
      if (plainTokenRow(head)) table.firstEnd = 1;
      table.firstIsToken = table.firstEnd == 1 && head.row->type == PRS_TOKEN;
    } else if (head.flag == PRS_ELLOG_ALT || head.flag == PRS_ELLOG_ALT_LAST) {
      if (std::all_of(table.units.begin(), table.units.begin() + head.runEnd, plainTokenRow))
        table.firstEnd = head.runEnd;
    }
    for (std::uint32_t k = 0; k < table.firstEnd; ++k)
      if (table.units[k].rowType == PRS_LITERAL) table.firstHasLiteral = true;
  }
  // The walk: each choice or repetition is the run that begins where the
  // walk reaches it; what follows a match or a failure of each unit.
  for (std::size_t i = 0; i < count;) {
    CompiledUnit& head = table.units[i];
    const std::size_t end = head.runEnd;
    switch (head.flag) {
      case PRS_ELLOG_ALT:
      case PRS_ELLOG_ALT_LAST:
        for (std::size_t k = i; k < end; ++k) {
          CompiledUnit& u = table.units[k];
          u.runStart = static_cast<std::uint32_t>(i);
          u.runEnd = static_cast<std::uint32_t>(end);
          u.saves = k == i;
          u.onMatch = TO_RUN_END;
          u.onFail = k + 1 == end ? BACK_FAIL : BACK_NEXT;
        }
        i = end;
        break;
      case PRS_ELLOG_GROUP_START:
      case PRS_ELLOG_GROUP_END:
        for (std::size_t k = i; k < end; ++k) {
          CompiledUnit& u = table.units[k];
          u.runStart = static_cast<std::uint32_t>(i);
          u.runEnd = static_cast<std::uint32_t>(end);
          u.saves = k == i;
          u.onMatch = k + 1 == end ? PASS_END : NEXT;
          u.onFail = BACK_RUN_END;
        }
        i = end;
        break;
      case PRS_ELLOG_OPTIONAL:
        head.runStart = static_cast<std::uint32_t>(i);
        head.saves = true;
        head.onMatch = NEXT;
        head.onFail = BACK_NEXT;
        ++i;
        break;
      default:
        head.runStart = static_cast<std::uint32_t>(i);
        head.onMatch = head.flag == PRS_ELLOG_COMMIT ? NEXT_COMMIT : NEXT;
        head.onFail = FAIL_TABLE;
        ++i;
        break;
    }
  }
}

CCodeParser::CompiledTable& CCodeParser::Compiled(const PRS_ELEM* rows) {
  auto& slot = m_compiledSlots[(reinterpret_cast<std::uintptr_t>(rows) / sizeof(PRS_ELEM)) % kCompiledSlots];
  if (slot.first == rows && slot.second->epoch == m_nEpoch) return *slot.second;
  CompiledTable* table = nullptr;
  if (m_pGrammar != nullptr) {
    // A place of the grammar's tables: the engine's table for it kept by index.
    const auto it = m_pGrammar->tables.find(rows);
    if (it != m_pGrammar->tables.end()) {
      if (m_grammarTables.empty()) m_grammarTables.resize(m_pGrammar->tables.size());
      table = &m_grammarTables[it->second.grammarIndex];
    }
  }
  if (table == nullptr) {
    std::unique_ptr<CompiledTable>& entry = m_compiled[rows];
    if (!entry) entry = std::make_unique<CompiledTable>();
    table = entry.get();
  }
  if (!table->filled) {
    Compile(rows, *table);
    table->filled = true;
  } else if (table->epoch != m_nEpoch) {
    // Once per parse: the rows at this place may be another table by now.
    if (!SameRows(table->grammarRows ? *table->grammarRows : table->rows, rows)) Compile(rows, *table);
  }
  table->epoch = m_nEpoch;
  slot = {rows, table};
  return *table;
}


// The first unit of table (a token row or a choice of token rows) against
// the token, as MatchRow compares it: true when nothing matches and the
// attempt is not to be heard, the tokens examined as the rows would have.
RK_ENGINE_INLINE bool CCodeParser::QuietMiss(const CompiledUnit& unit, const CompiledTable& table) {
  // Quiet or QuietSeparatorsOff (see KnownQuietMiss).
  const bool separators =
      unit.quiet == static_cast<std::uint8_t>(CStateParser::FirstTokenMiss::Quiet) && m_bSeparators;
  // The token a literal row compares, and the one the other rows compare
  // (separator words passed over while separators are off).
  const std::uint8_t* const flags = m_tokFlags.data();
  const int pos = m_nPos;
  int peek = pos;
  if (!separators && m_bSeparatorTokens) peek = m_readFrom[static_cast<std::size_t>(pos)];
  const CompiledUnit* const rows = table.units.data();
  if (table.firstIsToken) {
    // One token row, compared as written: the most frequent first unit.
    if (peek < m_nTokens && !(separators && (flags[peek] & TF_SEPARATOR)) &&
        SameText(m_pParser->GetToken(peek), rows[0], false))
      return false;
    Examine(peek);
    return true;
  }
  const std::uint32_t count = table.firstEnd;
  for (std::uint32_t k = 0; k < count; ++k) {
    const PRS_ELEM* const row = rows[k].row;
    const bool literal = rows[k].rowType == PRS_LITERAL;
    const int i = literal ? pos : peek;
    if (i >= m_nTokens) continue;
    // A separator word while separators are on ends every construct but a literal.
    if (!literal && separators && (flags[i] & TF_SEPARATOR)) continue;
    const bool noCase = rows[k].rowType == PRS_KEYWORD && row->name.flag && *row->name.flag;
    if (SameText(m_pParser->GetToken(i), rows[k], noCase)) return false;
  }
  if (count == 1) {
    Examine(rows[0].rowType == PRS_LITERAL ? pos : peek);
  } else if (!table.firstHasLiteral) {
    Examine(peek);  // every row read the same token: examined again, it changes nothing
  } else {
    for (std::uint32_t k = 0; k < count; ++k) Examine(rows[k].rowType == PRS_LITERAL ? pos : peek);
  }
  return true;
}

// The check of an attempt of a table answered Ask: true when the handler
// tells it fails unheard, its last token examined.
RK_ENGINE_INLINE bool CCodeParser::CheckedMiss(const CompiledUnit& unit, CStateParser* parent) {
  const int token = Peek();
  if (unit.tokenClass >= 0 && IsReadableToken(token)) {
    // The token's classes first (the key is the parent's: see MatchTable).
    if (m_pClassKey == nullptr) m_pClassKey = unit.quietKey;
    if (m_pClassKey == unit.quietKey) {
      std::uint32_t& classes = m_tokClasses[static_cast<std::size_t>(token)];
      if (classes == 0) {
        Hand(parent);
        classes = parent->ClassifyToken(token) | kClassified;
      }
      if (((classes >> unit.tokenClass) & 1u) == 0) {
        Examine(token);
        m_pClassMiss = &unit;
        return true;
      }
    }
  }
  Hand(parent);
  m_nNoted = -1;
  int last = parent->CheckFirstToken(unit.name, token);
  if (last == CStateParser::kMayMatch) return false;
  if (m_nNoted >= 0) Examine(m_nNoted < m_nTokens ? m_nNoted : m_nTokens);
  if (last < token) last = token;
  if (last > m_nTokens) last = m_nTokens;
  Examine(last);
  return true;
}

// The check of an attempt of a table answered QuietUnreadable.
RK_ENGINE_INLINE bool CCodeParser::UnreadableMiss() {
  const int token = Peek();
  if (IsReadableToken(token)) return false;
  Examine(token);
  return true;
}

// Whether this attempt of a table row whose answer is known is missed unheard.
RK_ENGINE_INLINE bool CCodeParser::KnownQuietMiss(CompiledUnit& unit, CStateParser* parent) {
  // A Quiet or QuietSeparatorsOff answer is kept only for a table whose
  // first unit can tell a miss (else it is kept as Heard, 0).
  const std::uint8_t quiet = unit.quiet;
  if (quiet == 0) return false;
  if (quiet == static_cast<std::uint8_t>(CStateParser::FirstTokenMiss::Ask)) return CheckedMiss(unit, parent);
  if (quiet == static_cast<std::uint8_t>(CStateParser::FirstTokenMiss::QuietUnreadable)) return UnreadableMiss();
  return QuietMiss(unit, *unit.sub);
}

// A table row's first attempt in a parse (or the first after another
// handler's): the handler's answer asked, the table looked up for a quiet
// answer; then whether this attempt is missed unheard.
[[gnu::noinline]] bool CCodeParser::FirstQuietMiss(CompiledUnit& unit, CStateParser* parent) {
  const void* const key = AnswerKeyOf(parent);
  Hand(parent);
  if (unit.quietEpoch == m_nEpoch && key == unit.quietKey) {
    // A handler of the same answers asked in this parse: its answers hold.
    unit.quietHandler = parent;
    return KnownQuietMiss(unit, parent);
  }
  unit.quietKey = key;
  unit.quiet = static_cast<std::uint8_t>(parent->GetFirstTokenMiss(unit.name));
  Hand(parent);
  const unsigned work = parent->GetTableWork(unit.name) & CStateParser::WorkAll;
  unit.work = static_cast<std::uint8_t>((work & CStateParser::WorkGetStateParser) != 0 ? unsigned{CStateParser::WorkAll}
                                                                                        : work);
  unit.tokenClass = CStateParser::kNoClass;
  if (unit.quiet == static_cast<std::uint8_t>(CStateParser::FirstTokenMiss::Ask)) {
    Hand(parent);
    const int tokenClass = parent->GetFirstTokenClass(unit.name);
    if (tokenClass >= 0 && tokenClass <= 30) unit.tokenClass = static_cast<std::int8_t>(tokenClass);
  }
  unit.quietHandler = parent;
  unit.quietEpoch = m_nEpoch;
  switch (static_cast<CStateParser::FirstTokenMiss>(unit.quiet)) {
    case CStateParser::FirstTokenMiss::Heard: return false;
    case CStateParser::FirstTokenMiss::Quiet:
    case CStateParser::FirstTokenMiss::QuietSeparatorsOff: break;
    case CStateParser::FirstTokenMiss::Ask: return CheckedMiss(unit, parent);
    case CStateParser::FirstTokenMiss::QuietUnreadable: return UnreadableMiss();
    default:
      unit.quiet = 0;  // an answer of no meaning is taken as Heard
      return false;
  }
  if (unit.sub == nullptr || unit.sub->epoch != m_nEpoch) unit.sub = &Compiled(unit.row->data.table);
  if (unit.sub->firstEnd == 0) {
    unit.quiet = 0;  // no first unit that tells a miss: every attempt is heard
    return false;
  }
  return QuietMiss(unit, *unit.sub);
}

// A handler's answer key: asked once while the handler at that address is
// of the same class (a key is its class's, or the handler's own address).
inline const void* CCodeParser::AnswerKeyOf(CStateParser* handler) {
  const std::type_info* const type = &typeid(*handler);
  if (handler == m_pKeyHandler && type == m_pKeyType) return m_pKeyOfHandler;
  Hand(handler);
  m_pKeyOfHandler = handler->GetAnswerKey();
  m_pKeyHandler = handler;
  m_pKeyType = type;
  return m_pKeyOfHandler;
}

CCodeParser::Res CCodeParser::MatchRows(CompiledTable& table, CStateParser* handler) {
  // One walk over the units; choices and repetitions are runs of units whose
  // steps (where to go on a match or a failure, where the token to go back
  // to is taken) were worked out with the table.
  bool committed = false;
  CompiledUnit* const units = table.units.data();
  CompiledUnit* const stop = units + table.units.size();
  CompiledUnit* u = units;
  int save = m_nPos;
  while (u != stop) {
    if (u->saves) save = m_nPos;
    const std::uint8_t type = u->type;
    Res res;
    if (type == PRS_TABLE) {
      res = MatchTable(*u, handler);
    } else if (type != kGuardedUnit) {
      res = MatchRow(*u, handler, type);
    } else {
      // The unit whose row was matched, or the last one refused.
      const Guarded guarded = MatchGuarded(*u, handler);
      res = guarded.res;
      u = guarded.unit;
    }
    // The steps by comparison, the most frequent first.
    if (res == Res::Match) {
      const std::uint8_t step = u->onMatch;
      if (step == NEXT) {
        ++u;
      } else if (step == TO_RUN_END) {
        u = units + u->runEnd;
      } else if (step == NEXT_COMMIT) {
        committed = true;
        ++u;
      } else {
        // A pass that consumed nothing ends the repetition.
        u = m_nPos == save ? units + u->runEnd : units + u->runStart;
      }
      continue;
    }
    if (res == Res::Abort) return res;
    const std::uint8_t step = u->onFail;
    if (step == BACK_NEXT) {
      m_nPos = save;
      // After a miss told by the token's classes, the alternatives after it
      // that the same classes rule out are passed over at once.
      u = u == m_pClassMiss ? SkipClassMisses(u + 1, stop, handler) : u + 1;
      continue;
    }
    if (step == BACK_RUN_END) {
      m_nPos = save;  // the incomplete pass is given back
      u = units + u->runEnd;
      continue;
    }
    if (step == BACK_FAIL) m_nPos = save;
    if (!committed) return Res::Fail;
    m_nAbortAt = m_nCur;
    return Res::Abort;
  }
  return Res::Match;
}

// The units from u on that the walk would take one after the other as
// misses told by the classes of the token just refused: table rows whose
// answer, known in this parse for a handler of the handler's key, is a
// class of the class key that the token's classes rule out, each followed
// by the next alternative or unit. Each would be checked for a break and
// the depth, find the same token (nothing was consumed, no handler heard
// anything since), and examine it again, which changes nothing. The first
// unit that is not one of them is where the walk goes on.
CCodeParser::CompiledUnit* CCodeParser::SkipClassMisses(CompiledUnit* u, const CompiledUnit* stop,
                                                        CStateParser* handler) {
  const int token = Peek();
  if (!IsReadableToken(token)) return u;
  const std::uint32_t classes = m_tokClasses[static_cast<std::size_t>(token)];
  if (classes == 0) return u;
  // The depth stays as it is; a break asked meanwhile is found at the next
  // table row, as though it had come a moment later.
  if (m_AsyncState.BreakOccourred() || m_nDepth >= kMaxDepth) return u;
  const void* const key = m_pClassKey;
  const unsigned epoch = m_nEpoch;
  constexpr auto kAsk = static_cast<std::uint8_t>(CStateParser::FirstTokenMiss::Ask);
  while (u != stop && u->type == PRS_TABLE && u->onFail == BACK_NEXT && u->quietEpoch == epoch &&
         u->quiet == kAsk && u->tokenClass >= 0 && u->quietKey == key && ((classes >> u->tokenClass) & 1u) == 0) {
    // The answer holds for this handler as MatchTable finds it.
    if (u->quietHandler != handler) {
      if (AnswerKeyOf(handler) != key) break;
      u->quietHandler = handler;
    }
    m_pClassMiss = u;
    ++u;
  }
  return u;
}

// Before every table row: a user break or a nesting past the limit abandons
// the parse at the token being read.
RK_ENGINE_INLINE bool CCodeParser::AbortsTable() {
  return (m_AsyncState.BreakOccourred() || m_nDepth >= kMaxDepth) && NoteAbort();
}

// Out of line: it happens once per parse at most.
[[gnu::noinline]] bool CCodeParser::NoteAbort() {
  m_nAbortAt = m_nCur < 0 ? Peek() : m_nCur;
  if (m_nDepth >= kMaxDepth) m_bDepthLimitReached = true;
  return true;
}

// A unit with guard rows: the guards, then its row (out of line, so that the
// walk over the other units has no test for guards). When the unit's one
// guard refuses the token and the next alternative of the same choice is
// guarded by one token guard too, that guard is compared here with the same
// token: nothing was consumed, so the walk would read and examine that token
// again. The answer names the unit matched or refused last.
[[gnu::noinline]] CCodeParser::Guarded CCodeParser::MatchGuarded(CompiledUnit& first, CStateParser* handler) {
  CompiledUnit* unit = &first;
  if (unit->guardLength >= 0) {
    // One guard that compares a token: as EvalGuard, the lengths first.
    const int i = Peek();
    Examine(i);
    if (i >= m_nTokens || AtBlockedSeparator(i)) return {Res::Fail, unit};
    const std::wstring_view t = m_pParser->GetToken(i).view();
    const std::size_t n = t.size();
    for (;;) {
      const PRS_ELEM* const guard = unit->first;
      bool same = static_cast<std::int64_t>(n) == unit->guardLength;
      if (same) {
        const wchar_t* const text = guard->data.text;
        if (guard->type == PRS_GUARD_KEYWORD && guard->name.flag && *guard->name.flag) {
          for (std::size_t k = 0; same && k < n; ++k) same = AsciiToUpper(t[k]) == AsciiToUpper(text[k]);
        } else {
          for (std::size_t k = 0; same && k < n; ++k) same = text[k] == t[k];
        }
      }
      if (same) break;
      // Refused: on to the next alternative when it is one more of these.
      if (unit->onFail != BACK_NEXT) return {Res::Fail, unit};
      CompiledUnit* const next = unit + 1;
      if (next->type != kGuardedUnit || next->guardLength < 0) return {Res::Fail, unit};
      unit = next;
    }
  } else {
    for (const PRS_ELEM* r = unit->first; r != unit->row; ++r)
      if (!EvalGuard(r)) return {Res::Fail, unit};
  }
  const std::uint8_t type = unit->rowType;
  if (type == PRS_TABLE && unit->row->data.table == nullptr) return {MatchRow(*unit, handler, kTableWithoutRows), unit};
  return {MatchRow(*unit, handler, type), unit};
}

// MatchRow and MatchTable are inlined into MatchRows: a table level is then
// one call, and its frame is set up once per table instead of once per row.
// The type is the unit's own, or its row's for a guarded unit.
RK_ENGINE_INLINE CCodeParser::Res CCodeParser::MatchRow(CompiledUnit& unit, CStateParser* handler,
                                                       std::uint8_t type) {
  const PRS_ELEM* const row = unit.row;
  // The most frequent rows first, by comparison (cheaper than the jump
  // through the table of the switch): tables, then token rows.
  if (type == PRS_TABLE) return MatchTable(unit, handler);
  if (type >= PRS_TOKEN && type <= PRS_KEYWORD) {
    const int i = Peek();
    Examine(i);
    if (i >= m_nTokens) {
      Notify(handler, unit, false);
      return Res::Fail;
    }
    if (AtBlockedSeparator(i)) return Res::Fail;
    bool noCase = false;
    if (type == PRS_KEYWORD) noCase = row->name.flag && *row->name.flag;
    if (type == PRS_WORD) noCase = !m_bCaseSensitive;
    const bool eq = SameText(m_pParser->GetToken(i), unit, noCase);
    if (eq) m_nPos = i + 1;
    Notify(handler, unit, eq);
    return eq ? Res::Match : Res::Fail;
  }
  switch (type) {
    case PRS_LITERAL: {
      const int i = m_nPos;
      Examine(i);
      const bool eq = i < m_nTokens && SameText(m_pParser->GetToken(i), unit, false);
      if (eq) m_nPos = i + 1;
      Notify(handler, unit, eq);
      return eq ? Res::Match : Res::Fail;
    }
    case PRS_ELEMENT: {
      const int i = Peek();
      Examine(i);
      if (i >= m_nTokens || AtBlockedSeparator(i)) return Res::Fail;
      if (m_tokFlags[static_cast<std::size_t>(i)] & TF_KEYWORD) return Res::Fail;
      Hand(handler);
      if (!handler->StateElem(m_pParser->GetToken(i).GetString(), static_cast<int>(row->data.id))) return Res::Fail;
      m_nPos = i + 1;
      return Res::Match;
    }
    case PRS_RAW: {
      for (;;) {
        const int i = Peek();
        Examine(i);
        if (i >= m_nTokens || AtBlockedSeparator(i)) break;
        Hand(handler);
        if (!handler->StateElem(m_pParser->GetToken(i).GetString(), static_cast<int>(row->data.id))) break;
        m_nPos = i + 1;
      }
      return Res::Match;
    }
    case PRS_SKIP_TO: {
      for (;;) {
        const int i = Peek();
        Examine(i);
        if (i >= m_nTokens || AtBlockedSeparator(i)) break;
        const bool eq = SameText(m_pParser->GetToken(i), unit, false);
        Notify(handler, unit, eq);
        if (eq) break;
        m_nPos = i + 1;
      }
      return Res::Match;
    }
    case PRS_GUARD_TOKEN:
    case PRS_GUARD_KEYWORD:
    case PRS_GUARD_FLAG:
      return EvalGuard(row) ? Res::Match : Res::Fail;
    case kGuardedUnit:
      return MatchGuarded(unit, handler).res;
    case kTableWithoutRows:
      // A table row without a table: checked as every table row is, then refused.
      if (AbortsTable()) return Res::Abort;
      ProgramError("CodeParser", __LINE__, L"table row without a table");
      return Res::Fail;
    default:
      ProgramError("CodeParser", __LINE__, L"grammar row of unknown type");
      return Res::Fail;
  }
}

RK_ENGINE_INLINE CCodeParser::Res CCodeParser::MatchTable(CompiledUnit& unit, CStateParser* parent) {
  const PRS_ELEM* const row = unit.row;
  if (AbortsTable()) return Res::Abort;
  const PRS_ELEM* table = row->data.table;  // not null (see kTableWithoutRows)
  // For a handler that asks for it, a table whose first token cannot match
  // fails unheard (its rows looked up, or the handler's check made, before
  // the handler hears of the attempt).
  if (unit.quietEpoch != m_nEpoch ||
      (unit.quietHandler != parent && AnswerKeyOf(parent) != unit.quietKey)) {
    if (FirstQuietMiss(unit, parent)) return Res::Fail;
  } else {
    unit.quietHandler = parent;
    if (unit.quiet != 0 && KnownQuietMiss(unit, parent)) return Res::Fail;
  }
  const wchar_t* const name = unit.name;
  const std::uint8_t work = unit.work;
  CStateParser* child = parent;
  if (work & CStateParser::WorkGetStateParser) {
    Hand(parent);
    child = parent->GetStateParser(name);
    if (!child) child = parent;
  }
  child->m_pCodeParser = this;

  const int save = m_nPos;
  const int outerStart = m_nTableStart;
  m_nTableStart = Peek();
  ++m_nDepth;
  if (work & CStateParser::WorkInitState) {
    SyncSink();
    child->InitState(name);
  }
  // The table's compiled rows: found once and kept with the unit, checked
  // against the rows once per parse (after InitState, which may set them up).
  CompiledTable* compiled = unit.sub;
  if (compiled == nullptr || compiled->epoch != m_nEpoch) unit.sub = compiled = &Compiled(table);
  Res res = MatchRows(*compiled, child);
  bool ok = false;
  if (res == Res::Match) {
    ok = true;
    if (work & CStateParser::WorkTabEnd) {
      Hand(child);
      ok = child->TabEnd(name);
    }
    if (!ok) {
      if (work & CStateParser::WorkTabFailure) {
        Hand(child);
        child->TabFailure(name);
      }
      res = Res::Fail;
    }
  } else if (work & CStateParser::WorkTabFailure) {
    Hand(child);
    child->TabFailure(name);
  }
  --m_nDepth;
  m_nTableStart = outerStart;
  if (res == Res::Fail) m_nPos = save;
  if (work & CStateParser::WorkTabReturn) {
    Hand(parent);
    parent->TabReturn(name, ok);
  }
  return res;
}

void CCodeParser::ReportFailure(int tokenIndex) {
  if (!m_pMsg) return;
  const CSourceRef pos = PositionOf(tokenIndex);
  const wchar_t* token = (tokenIndex >= 0 && tokenIndex < m_nTokens) ? m_pParser->GetToken(tokenIndex).GetString() : L"";
  m_pMsg->SetMessage(m_pMsg->GetCode(), pos, token, false);
}

bool CCodeParser::ParseTokenArray(CParser* parser, CPlcObject* user) {
  if (!parser) {
    ProgramError("CodeParser", __LINE__, L"parse without a tokenizer");
    return false;
  }
  if (m_bParsing) {
    ProgramError("CodeParser", __LINE__, L"nested parse on one engine");
    return false;
  }
  if (!m_pRootTable) {
    ProgramError("CodeParser", __LINE__, L"parse without a root table");
    return false;
  }
  m_pParser = parser;
  m_pUser = user;
  m_posBase.m_pObject = user;
  m_nTokens = parser->GetTokenCount();
  m_nPos = 0;
  m_nCur = -1;
  m_nFurthest = -1;
  m_nDepth = 0;
  m_nAbortAt = -1;
  m_bDepthLimitReached = false;
  m_nTableStart = 0;
  m_nFetchAt = 0;
  m_bSinkBehind = false;
  ++m_nEpoch;
  ClassifyTokens();
  m_tokClasses.assign(static_cast<std::size_t>(m_nTokens), 0);
  m_pClassKey = nullptr;
  m_pKeyHandler = nullptr;
  m_pKeyType = nullptr;
  if (m_pMsg && !m_pMsg->IsLocked()) {
    m_pMsg->m_Position.SetSourceName(m_sourceName);
    m_pMsg->m_Position.m_pObject = user;
  }

  CStateParser* root = m_pRootHandler ? m_pRootHandler : &DefaultHandler();
  Hand(root);
  CStateParser* handler = root->GetStateParser(nullptr);
  if (!handler) handler = root;
  Hand(handler);

  m_bParsing = true;
  m_nTableStart = Peek();
  const Res res = MatchRows(Compiled(m_pRootTable), handler);
  SyncSink();
  m_nTableStart = 0;
  m_bParsing = false;

  if (res == Res::Abort) {
    ReportFailure(m_nAbortAt);
    return false;
  }
  if (res == Res::Match) {
    int i = m_nPos;
    while (i < m_nTokens && (m_tokFlags[static_cast<std::size_t>(i)] & TF_SEPARATOR)) ++i;
    if (i >= m_nTokens) return true;
    ReportFailure(std::max(m_nFurthest, i));
    return false;
  }
  ReportFailure(std::max(m_nFurthest, 0));
  return false;
}

bool CCodeParser::ParseLine(const wchar_t* text, CPlcObject* user) {
  if (!m_pParser) {
    ProgramError("CodeParser", __LINE__, L"parse without a tokenizer");
    return false;
  }
  return ParseCut(m_pParser->Parse(text ? text : L""), user);
}

bool CCodeParser::ParseLine(CString&& text, CPlcObject* user) {
  if (!m_pParser) {
    ProgramError("CodeParser", __LINE__, L"parse without a tokenizer");
    return false;
  }
  return ParseCut(m_pParser->Parse(std::move(text)), user);
}

bool CCodeParser::ParseNamedString(CString&& text, const wchar_t* name) {
  SetSourceName(name);
  return ParseLine(std::move(text), nullptr);
}

bool CCodeParser::ParseCut(bool cut, CPlcObject* user) {
  const bool ok = ParseTokenArray(m_pParser, user);
  if (ok && !cut) {
    // An unclosed string or comment: the text is not what its tokens say.
    ReportFailure(m_nTokens > 0 ? m_nTokens - 1 : 0);
    return false;
  }
  return ok;
}

bool CCodeParser::ParseNamedString(const wchar_t* text, const wchar_t* name) {
  SetSourceName(name);
  return ParseLine(text, nullptr);
}

CString CCodeParser::GetText(int first, int last) const {
  if (!m_pParser) return CString();
  const CString& text = m_pParser->GetSourceText();
  first = std::max(first, 0);
  last = std::min(last, text.GetLength());
  if (first >= last) return CString();
  return CString(text.GetString() + first, last - first);
}

CString CCodeParser::GetCurrentToken() const {
  if (!m_pParser || m_nCur < 0 || m_nCur >= m_nTokens) return CString();
  return m_pParser->GetToken(m_nCur);
}

CSourceRef CCodeParser::GetTableStartPosition() const {
  return PositionOf(m_nTableStart);
}

CSourceRef CCodeParser::PositionOf(int index) const {
  CSourceRef r;
  PositionOf(index, r);
  return r;
}

void CCodeParser::PositionOf(int index, CSourceRef& r) const {
  // Every field as a new reference has it, with the source name and the
  // object (the name shared, so that no count changes), then the token's place.
  r = m_posBase;
  if (!m_pParser) return;
  const int count = m_pParser->GetTokenCount();
  if (index < 0) return;
  if (index >= count) {
    r.m_nLine = m_pParser->GetEndLine();
    r.m_nCol = r.m_nEndCol = m_pParser->GetEndColumn();
    r.m_nStart = r.m_nEnd = m_pParser->GetSourceText().GetLength();
    return;
  }
  PlaceToken(m_pParser->GetTokenPos(index), r);
}
