#pragma once
// The grammar engine: static tables of rows (PRS_ELEM) interpreted over the
// tokens of a CParser, calling back parse handlers (CStateParser) that build
// the result. A failed parse leaves its message in a CMsgParser.
//
// Matching a table: rows are taken in order, by their flag:
//  - PRS_ELLOG_ONCE / PRS_ELLOG_COMMIT: the row must match, else the table
//    fails and the engine goes back to the token where the table began. Once
//    a COMMIT row has matched, any later failure of the same table fails the
//    whole parse at that token.
//  - PRS_ELLOG_OPTIONAL: tried; on failure nothing is consumed.
//  - a run of PRS_ELLOG_ALT rows ended by a PRS_ELLOG_ALT_LAST row (or by a
//    row of another flag, or the table end) is one choice, tried in order.
//  - PRS_ELLOG_GROUP_START ... PRS_ELLOG_GROUP_END rows repeat as a unit, zero
//    or more times, all or nothing per pass; a lone GROUP_END row repeats
//    alone; a pass that consumes nothing ends the repetition.
//  - guard rows consume nothing and govern the row after them: false fails a
//    sequence, ends a repetition, or skips the alternative without calling
//    its handlers.
//
// Callbacks when a PRS_TABLE row with rule name T is reached under handler P:
//   C = P->GetStateParser(T) (null: P stays); C->InitState(T); T's rows;
//   matched: C->TabEnd(T), and when it refuses, C->TabFailure(T);
//   not matched (or the parse was abandoned inside T): C->TabFailure(T);
//   then P->TabReturn(T, ok).
// Before the root rows the root handler is asked GetStateParser(nullptr) for
// the handler of the root rows (null: the root handler itself); handlers must
// accept a null table name there.
//
// TokenCompareNotify(row text, matched, row flag) reports every comparison of
// a PRS_TOKEN, PRS_WORD, PRS_KEYWORD, PRS_LITERAL and PRS_SKIP_TO row with a
// token (also an unmatched one at the end of the input); guard and element
// rows report nothing. Words of the keyword list are never offered to
// PRS_ELEMENT rows; PRS_RAW rows see them.
//
// Separator mode (EnableSeparators): while on, a separator word ends every
// construct: only PRS_LITERAL rows may match it and no handler hears of it.
// While off, all rows but PRS_LITERAL pass over separator words.
//
// Quiet first-token misses (an opt-in of the handler P whose rows hold the
// PRS_TABLE row T): when T's first unit is a PRS_TOKEN, PRS_KEYWORD or
// PRS_LITERAL row of flag ONCE or COMMIT without a guard, or a choice of only
// such rows, and P->GetFirstTokenMiss(T) answers Quiet or QuietSeparatorsOff,
// an attempt of T whose token fails that row (every alternative of the
// choice) is not heard: no P->GetStateParser(T), no InitState, no
// TokenCompareNotify, no TabFailure and no P->TabReturn(T, false). The table
// fails; the engine examines the token as the full attempt would (current
// and furthest token, the sink's position) and consumes nothing. The break
// and depth checks are made first, as for every table row. The row's token is
// found under the separator mode in effect when the row is reached (Quiet) or
// with separators off (QuietSeparatorsOff: for a handler whose
// GetStateParser(T) or InitState(T) turns them off). An attempt whose token
// matches is heard in full. The engine asks P at most once per parse for
// each table row P reaches (again when another handler reached the row in
// between, unless both give the same GetAnswerKey), before anything else of
// the row's attempt; the answer must hold for the whole parse. For Quiet and QuietSeparatorsOff the engine looks T's
// rows up before it calls P->GetStateParser(T). A handler answers Quiet only
// for tables whose failed attempt changes nothing that is observed later; by
// default every attempt is heard, as above.
//
// Checked first tokens (the answer Ask, for a table T of any rows): before
// each attempt of T, after the break and depth checks, the engine calls
// P->CheckFirstToken(T, i), i the token T's first row would read (separator
// words passed over while separators are off; the token count at the end of
// the input). CStateParser::kMayMatch hears the attempt in full. Any other
// answer is the last token the full attempt would examine, and a promise
// that the attempt would fail and change nothing that is observed later:
// it is not heard (nothing of it, as for Quiet), the engine examines that
// token (at least i, at most the end of the input) and the table fails. The
// handler reads the tokens through the engine's token queries below; the
// separator mode is the one T's rows would start with. A failing attempt that
// examines a token beyond the last one it examines (a look-ahead, then the
// first token again) tells it by NoteExamined(that token) during the check:
// with a miss answer the engine examines it first, then the answer's token.
//
// Token classes (for a table T answered Ask): P->GetFirstTokenClass(T),
// asked with GetFirstTokenMiss and as often, may give T a class c (0 to 30).
// Before the check of such an attempt at a readable token i the engine
// looks at the classes of i: P->ClassifyToken(i), asked at most once per
// token and parse, the mask of the classes whose tables may match at i (bit
// c for class c). Without bit c the attempt fails unheard, as though the
// check had answered i, and CheckFirstToken is not called; with it the
// check is made as always. A handler gives classes only when they depend on
// the tokens alone, the same for every handler of its answer key for the
// whole parse (the engine keeps the classes of one key per parse; tables
// of handlers of another key are checked by the call alone).
//
// Unreadable first tokens (the answer QuietUnreadable, for a table T of any
// rows): as Ask with a check that the engine makes itself, without a call.
// An attempt of T whose token i (as for Ask) is the end of the input or a
// separator word while separators are on is not heard; the engine examines
// i and the table fails. A handler answers so only for tables that fail at
// such a token without examining another, their failed attempt changing
// nothing that is observed later.
//
// The table callbacks a handler has work for (GetTableWork(T), asked of P
// with GetFirstTokenMiss and as often): a mask of the TableWork bits. When
// it leaves out WorkGetStateParser, P promises that GetStateParser(T) gives
// P itself (or null), and that each of InitState(T), TabEnd(T) (true),
// TabFailure(T) and TabReturn(T, ok) left out does nothing: the engine does
// not call those for T, and T's rows are matched under P. Everything within
// the rows is heard as always (their comparisons, elements and sub-tables),
// and the table start is set for T's rows as for every table. A mask that
// holds WorkGetStateParser has every callback called.
//
// During any callback the current token is the token examined last (a failed
// look-ahead included); the engine keeps the message sink's position at it
// while the sink is not locked. On failure the engine records the offending
// token through SetMessage(current code, position, token, not locked).

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/AsyncState.h"
#include "platform/CString.h"
#include "platform/Parser.h"
#include "platform/SharedString.h"
#include "platform/SourceRef.h"
#include "platform/Types.h"

class CPlcObject;
class CCodeParser;

// Row types (values 9, 10 and 12 are not used).
enum PRS_ELTYPE : INT_PTR {
  PRS_TOKEN = 1,
  PRS_WORD = 2,
  PRS_KEYWORD = 3,
  PRS_LITERAL = 4,
  PRS_ELEMENT = 5,
  PRS_RAW = 6,
  PRS_TABLE = 7,
  PRS_SKIP_TO = 8,
  PRS_GUARD_TOKEN = 11,
  PRS_GUARD_KEYWORD = 13,
  PRS_GUARD_FLAG = 14,
  PRS_END = 15,
};

// Repetition and alternation flags.
enum PRS_ELLOG : INT_PTR {
  PRS_ELLOG_ONCE = 0,
  PRS_ELLOG_COMMIT = 1,
  PRS_ELLOG_OPTIONAL = 2,
  PRS_ELLOG_ALT = 3,
  PRS_ELLOG_ALT_LAST = 4,
  PRS_ELLOG_GROUP_START = 5,
  PRS_ELLOG_GROUP_END = 6,
};

struct PRS_ELEM;

// The first field: rule name of PRS_TABLE rows; for PRS_KEYWORD and
// PRS_GUARD_KEYWORD rows the bool that selects case-insensitive comparison.
union PRS_NAME {
  const wchar_t* text;
  bool* flag;
};

// The last field, by row type: token text, sub-table, element id, or bool.
union PRS_DATA {
  const wchar_t* text;
  const PRS_ELEM* table;
  INT_PTR id;
  bool* flag;
};

// One grammar row: four pointer-sized fields. Tables are arrays of rows ended
// by a PRS_END row; build them with the Prs* functions below so that they are
// constant-initialised static data.
struct PRS_ELEM {
  PRS_NAME name;
  PRS_ELTYPE type;
  PRS_ELLOG ellog;
  PRS_DATA data;
};
static_assert(sizeof(PRS_ELEM) == 4 * sizeof(void*), "grammar rows are four pointer-sized fields");

constexpr PRS_ELEM PrsToken(const wchar_t* text, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = nullptr}, PRS_TOKEN, flag, {.text = text}};
}
constexpr PRS_ELEM PrsWord(const wchar_t* text, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = nullptr}, PRS_WORD, flag, {.text = text}};
}
constexpr PRS_ELEM PrsKeyword(const wchar_t* text, bool* noCase, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.flag = noCase}, PRS_KEYWORD, flag, {.text = text}};
}
constexpr PRS_ELEM PrsLiteral(const wchar_t* text, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = nullptr}, PRS_LITERAL, flag, {.text = text}};
}
constexpr PRS_ELEM PrsElement(INT_PTR id, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = nullptr}, PRS_ELEMENT, flag, {.id = id}};
}
constexpr PRS_ELEM PrsRaw(INT_PTR id, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = nullptr}, PRS_RAW, flag, {.id = id}};
}
constexpr PRS_ELEM PrsTable(const wchar_t* name, const PRS_ELEM* table, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = name}, PRS_TABLE, flag, {.table = table}};
}
constexpr PRS_ELEM PrsSkipTo(const wchar_t* text, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = nullptr}, PRS_SKIP_TO, flag, {.text = text}};
}
constexpr PRS_ELEM PrsGuardToken(const wchar_t* text, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = nullptr}, PRS_GUARD_TOKEN, flag, {.text = text}};
}
constexpr PRS_ELEM PrsGuardKeyword(const wchar_t* text, bool* noCase, PRS_ELLOG flag = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.flag = noCase}, PRS_GUARD_KEYWORD, flag, {.text = text}};
}
constexpr PRS_ELEM PrsGuardFlag(bool* flag, PRS_ELLOG ellog = PRS_ELLOG_ONCE) {
  return PRS_ELEM{{.text = nullptr}, PRS_GUARD_FLAG, ellog, {.flag = flag}};
}
constexpr PRS_ELEM PrsEnd() { return PRS_ELEM{{.text = nullptr}, PRS_END, PRS_ELLOG_ONCE, {.id = 0}}; }

// Message sink of one parse. The first locked message wins; an unlocked code
// is a reason that a later attempt may replace.
class CMsgParser {
 public:
  CMsgParser();
  CMsgParser(const CMsgParser&) = default;
  CMsgParser& operator=(const CMsgParser&) = default;
  virtual ~CMsgParser();

  // Code 1, unlocked, position cleared.
  virtual void Reset();
  // When clear is true: code 0.
  virtual void ClearCode(bool clear);
  virtual void SetSourceRef(const CSourceRef& position);
  virtual void SetText(const wchar_t* text);
  // Position, token and code; nothing once locked.
  virtual void SetMessage(int code, const CSourceRef& position, const wchar_t* token, bool lock);
  // The code; nothing once locked.
  virtual void SetCode(int code, bool lock);
  // The offending token's text; ignores null; nothing once locked.
  virtual void SetToken(const wchar_t* text);

  int GetCode() const { return m_nCode; }
  const CSourceRef& GetSourceRef() const { return m_Position; }
  CSourceRef& GetSourceRef() { return m_Position; }
  const CString& GetText() const { return m_strText; }
  const CString& GetToken() const { return m_strToken; }
  bool IsLocked() const { return m_bLocked != FALSE; }
  void SetLocked(bool lock) { m_bLocked = lock ? TRUE : FALSE; }

  CSourceRef m_Position;
  std::int32_t m_nCode = 1;
  CString m_strText;
  CString m_strText2;  // not written by the library
  BOOL m_bLocked = FALSE;
  CString m_strText3;  // not written by the library
  CString m_strToken;
};

// Parse handler base. Defaults accept and do nothing. A handler that
// overrides one TokenCompareNotify should bring the other into scope
// (using CStateParser::TokenCompareNotify) so that both stay callable.
class CStateParser {
 public:
  CStateParser() = default;
  CStateParser(const CStateParser&) = default;
  CStateParser& operator=(const CStateParser&) = default;
  virtual ~CStateParser();

  // Handler of a sub-table; by default this handler.
  virtual CStateParser* GetStateParser(const wchar_t* table);
  virtual void InitState(const wchar_t* table);
  // False makes the matched table fail (TabFailure follows).
  virtual bool TabEnd(const wchar_t* table);
  virtual void TabFailure(const wchar_t* table);
  virtual void TokenCompareNotify(const CString& text, bool matched);
  // By default calls the two-argument form.
  virtual void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag);
  virtual void TabReturn(const wchar_t* table, bool ok);
  // True accepts and consumes the token; by default false.
  virtual bool StateElem(const wchar_t* text, int id);
  // How this handler hears an attempt of its sub-table (rule name as
  // GetStateParser gets it) that fails at its first token; see quiet
  // first-token misses in the protocol above. By default: Heard.
  enum class FirstTokenMiss : std::uint8_t { Heard, Quiet, QuietSeparatorsOff, Ask, QuietUnreadable };
  virtual FirstTokenMiss GetFirstTokenMiss(const wchar_t* table);
  // For a table answered Ask: kMayMatch to hear the attempt of table that
  // begins at token; otherwise the last token a failing attempt examines.
  // By default kMayMatch.
  static constexpr int kMayMatch = -1;
  virtual int CheckFirstToken(const wchar_t* table, int token);
  // For a table answered Ask: its token class (see token classes in the
  // protocol above), or kNoClass; by default kNoClass.
  static constexpr int kNoClass = -1;
  virtual int GetFirstTokenClass(const wchar_t* table);
  // The classes whose tables may match at the token; by default all.
  virtual std::uint32_t ClassifyToken(int token);
  // The callbacks of a sub-table this handler has work for (see table
  // callbacks in the protocol above). By default all of them.
  enum TableWork : std::uint8_t {
    WorkGetStateParser = 1,
    WorkInitState = 2,
    WorkTabEnd = 4,
    WorkTabFailure = 8,
    WorkTabReturn = 16,
    WorkAll = 31,
  };
  virtual unsigned GetTableWork(const wchar_t* table);
  // Handlers whose answers to GetFirstTokenMiss and GetTableWork are the
  // same for every table (one class, answers that depend on no state of
  // the object) may give one key: the engine then takes the answers one of
  // them gave in a parse for all of them. By default this handler itself.
  virtual const void* GetAnswerKey() const;

  CCodeParser* GetCodeParser() const { return m_pCodeParser; }
  void SetCodeParser(CCodeParser* engine) { m_pCodeParser = engine; }
  CStateParser* GetParentParser() const { return m_pParent; }
  void SetParentParser(CStateParser* parent) { m_pParent = parent; }

  // Set for each other by handlers that work in pairs.
  CStateParser* m_pParent = nullptr;
  // Stored by the engine before it calls the handler.
  CCodeParser* m_pCodeParser = nullptr;
};

class CCodeParser {
 public:
  explicit CCodeParser(CParser* parser = nullptr, const PRS_ELEM* rootTable = nullptr, const wchar_t* name = nullptr);
  CCodeParser(const CCodeParser&) = delete;
  CCodeParser& operator=(const CCodeParser&) = delete;
  ~CCodeParser();

  // Settings.
  void SetParser(CParser* parser) { m_pParser = parser; }
  CParser* GetParser() const { return m_pParser; }
  void SetRootTable(const PRS_ELEM* table) { m_pRootTable = table; }
  const PRS_ELEM* GetRootTable() const { return m_pRootTable; }
  void SetStateParser(CStateParser* handler) { m_pRootHandler = handler; }
  CStateParser* GetStateParser() const { return m_pRootHandler; }
  void SetSecondStateParser(CStateParser* handler) { m_pSecondHandler = handler; }
  CStateParser* GetSecondStateParser() const { return m_pSecondHandler; }
  void SetMsgParser(CMsgParser* sink) { m_pMsg = sink; }
  CMsgParser* GetMsgParser() const { return m_pMsg; }
  CAsyncState& GetAsyncState() { return m_AsyncState; }
  // Keyword list and separator words: null-terminated arrays of texts (null: none).
  void SetKeywords(const wchar_t* const* words);
  void SetSeparatorWords(const wchar_t* const* words);
  void AddSeparatorWord(const wchar_t* word);
  // Exact keyword-list comparison when true; ASCII case folded otherwise.
  void SetCaseSensitive(bool sensitive) { m_bCaseSensitive = sensitive; }
  bool GetCaseSensitive() const { return m_bCaseSensitive; }
  void SetSourceName(const wchar_t* name) {
    m_sourceName.Set(name);
    m_posBase.SetSourceName(m_sourceName);
  }
  const CString& GetSourceName() const { return m_sourceName.Get(); }

  // Parses the tokens of parser (which becomes the engine's tokenizer) from
  // the root table; true when the root rows matched every token.
  bool ParseTokenArray(CParser* parser, CPlcObject* user = nullptr);
  // Tokenizes text with the engine's tokenizer, then parses it.
  bool ParseLine(const wchar_t* text, CPlcObject* user = nullptr);
  // As ParseLine; name becomes the source name of every position.
  bool ParseNamedString(const wchar_t* text, const wchar_t* name);
  // The same on a text the tokenizer takes over instead of copying it
  // (CParser::TakeSourceText gives it back after the parse).
  bool ParseLine(CString&& text, CPlcObject* user = nullptr);
  bool ParseNamedString(CString&& text, const wchar_t* name);

  void EnableSeparators(bool on) {
    m_bSeparators = on;
    m_bPassSeparators = !on && m_bSeparatorTokens;
  }
  bool SeparatorsEnabled() const { return m_bSeparators; }

  // Source text from offset first up to, not including, offset last.
  CString GetText(int first, int last) const;

  // State readable during callbacks.
  // The token examined last (empty text at the end of the input).
  CString GetCurrentToken() const;
  int GetCurrentTokenIndex() const { return m_nCur; }
  CSourceRef GetCurrentPosition() const { return PositionOf(m_nCur); }
  // First token of the table being matched.
  CSourceRef GetTableStartPosition() const;
  int GetTableStartIndex() const { return m_nTableStart; }
  // The last token consumed so far.
  CSourceRef GetLastConsumedPosition() const { return PositionOf(m_nPos > 0 ? m_nPos - 1 : 0); }
  int GetLastConsumedIndex() const { return m_nPos - 1; }
  // Position of any token (an index at or past the end gives the end of the input).
  CSourceRef PositionOf(int tokenIndex) const;
  // The same written into position, whose texts keep their storage.
  void PositionOf(int tokenIndex, CSourceRef& position) const;
  // Only the token's place (line, columns, offsets) written into position.
  static void PlaceToken(const CParserTokenPos& token, CSourceRef& position) {
    position.m_nLine = token.line;
    position.m_nCol = token.col;
    position.m_nEndCol = token.col + (token.end - token.start);
    position.m_nStart = token.start;
    position.m_nEnd = token.end;
  }
  CPlcObject* GetUserObject() const { return m_pUser; }
  bool IsParsing() const { return m_bParsing; }
  // The token a row other than a literal reads when from is next: separator
  // words passed over while separators are off (the count at the end).
  int GetReadIndex(int from) const {
    int i = from < 0 ? 0 : from;
    if (!m_bSeparators) {
      while (i < m_nTokens && (m_tokFlags[static_cast<std::size_t>(i)] & TF_SEPARATOR)) ++i;
    }
    return i < m_nTokens ? i : m_nTokens;
  }
  // Whether such a row can read the token: one of the input, not a separator
  // word while separators are on.
  bool IsReadableToken(int index) const {
    return index >= 0 && index < m_nTokens &&
           !(m_bSeparators && (m_tokFlags[static_cast<std::size_t>(index)] & TF_SEPARATOR));
  }
  // Whether the token is a word of the keyword list (never offered to element rows).
  bool IsKeywordToken(int index) const {
    return index >= 0 && index < m_nTokens && (m_tokFlags[static_cast<std::size_t>(index)] & TF_KEYWORD);
  }
  // During CheckFirstToken: a token the failing attempt examines beyond
  // the answer's (see checked first tokens in the protocol above).
  void NoteExamined(int index) {
    if (index > m_nNoted) m_nNoted = index;
  }
  // Tables nested at the moment (at most kMaxDepth).
  int GetDepth() const { return m_nDepth; }

  // Every table reachable from root, compiled once: an engine given it
  // (SetCompiledGrammar) copies a table from it instead of compiling the
  // rows, while they are still the rows it was made from. Made once and
  // read only afterwards (kept in a function-local static by the grammar's
  // root handler), so that engines on any thread may share it.
  struct CompiledGrammar;
  static std::shared_ptr<const CompiledGrammar> CompileGrammar(const PRS_ELEM* root);
  // The grammar must outlive the engine's parses (null: none).
  void SetCompiledGrammar(const CompiledGrammar* grammar) {
    if (grammar == m_pGrammar) return;
    m_pGrammar = grammar;
    // Tables made for another grammar stay where they are: the units and the
    // cache that still point at them check them before each use.
    if (!m_grammarTables.empty()) m_retiredTables.push_back(std::move(m_grammarTables));
    m_grammarTables.clear();
  }

  // A keyword list made ready for the classification of tokens once: an
  // engine given it (SetCompiledKeywords) takes it as its keyword list and
  // shares it instead of building its own look-up, while the case setting
  // is the one it was made for (else it builds its own from the same words).
  // Read only once made, so that engines on any thread may share it.
  struct KeywordFilter {
    std::vector<std::wstring> words;  // the list as given
    bool caseSensitive = false;       // how the keys compare
    std::size_t maxLength = 0;        // of the longest word
    std::vector<std::wstring> keys;   // the words as compared, each once
    // The keys by signature (length, first and last character, folded):
    // the slot of a signature holds 1 + the index of its first key, next
    // the next key of the same signature (0: none).
    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> next;
  };
  static std::shared_ptr<const KeywordFilter> CompileKeywords(const wchar_t* const* words, bool caseSensitive);
  // The filter must outlive the engine's parses; SetKeywords replaces it.
  void SetCompiledKeywords(const KeywordFilter* filter);

  // Deepest nesting of tables before a parse is abandoned (runaway nesting).
  static constexpr int kMaxDepth = 2000;
  // Whether the last parse was abandoned at that nesting limit.
  bool ReachedDepthLimit() const { return m_bDepthLimitReached; }

 private:
  enum class Res { Fail, Match, Abort };
  enum : std::uint8_t { TF_KEYWORD = 1, TF_SEPARATOR = 2 };
  // The type a compiled unit has instead of PRS_TABLE when its table row
  // holds no table (no row type has this value).
  static constexpr std::uint8_t kTableWithoutRows = 0x80;
  // The type of a unit whose row has guard rows before it.
  static constexpr std::uint8_t kGuardedUnit = 0x81;

  // A table's rows as the matching walks them, worked out once per table:
  // its units (guard rows with the row they govern), each with its flag, the
  // text it reports, and where the choice or repetition it begins ends.
  // What the walk over a table's units does after a unit matched or failed.
  enum : std::uint8_t {
    NEXT,          // on to the next unit
    NEXT_COMMIT,   // on to the next unit; the table is committed from now on
    TO_RUN_END,    // past the choice (an alternative matched)
    PASS_END,      // a pass of a repetition is complete: again, or past it
    FAIL_TABLE,    // the table fails
    BACK_FAIL,     // back to the saved token, then the table fails
    BACK_NEXT,     // back to the saved token, on to the next unit
    BACK_RUN_END,  // back to the saved token, past the repetition
  };
  struct CompiledTable;
  using RowTexts = std::unordered_map<const wchar_t*, CString>;
  struct CompiledUnit {
    const PRS_ELEM* first;  // the unit's first row (a guard, or the row itself)
    const PRS_ELEM* row;    // the unit's last row, the one matched
    const CString* text;    // the text TokenCompareNotify reports for it
    PRS_ELLOG flag;
    std::uint32_t runEnd;   // the unit after the choice or repetition it begins
    CompiledTable* sub = nullptr;  // a table row's table, once looked up
    std::uint32_t runStart = 0;    // first unit of the choice or repetition it is in
    std::int32_t textLength = -1;  // length of the row's text (-1: no text)
    bool saves = false;            // the token to go back to is taken before it
    std::uint8_t onMatch = NEXT;
    std::uint8_t onFail = FAIL_TABLE;
    const wchar_t* name = nullptr;  // a table row's rule name as the handlers hear it
    // A table row's answer to GetFirstTokenMiss, asked of quietHandler in
    // the parse quietEpoch (for every table row).
    CStateParser* quietHandler = nullptr;
    const void* quietKey = nullptr;  // quietHandler's GetAnswerKey
    unsigned quietEpoch = 0;
    std::uint8_t quiet = 0;
    std::uint8_t work = CStateParser::WorkAll;  // the answer of GetTableWork (asked with quiet)
    std::int8_t tokenClass = CStateParser::kNoClass;  // the answer of GetFirstTokenClass (asked with quiet)
    // How the walk takes the unit: the matched row's type, kGuardedUnit
    // when guard rows come before it, kTableWithoutRows (read from the rows
    // at every attempt otherwise); and the matched row's type itself.
    std::uint8_t type = 0;
    std::uint8_t rowType = 0;
    const wchar_t* rowText = nullptr;  // the row's text (token rows)
    // A unit of one guard row that compares a token (a text of its own):
    // the length of the guard's text (-1: another unit).
    std::int32_t guardLength = -1;
  };
  struct CompiledTable {
    std::vector<PRS_ELEM> rows;  // the rows as compiled, PRS_END included
    // A copy of a table of the compiled grammar: the grammar's rows, which
    // are not copied (else null: rows).
    const std::vector<PRS_ELEM>* grammarRows = nullptr;
    std::uint32_t grammarIndex = 0;  // in the compiled grammar: its place among the tables
    bool filled = false;             // an engine's table: compiled at least once
    std::vector<CompiledUnit> units;
    unsigned epoch = 0;          // the parse that last checked the rows
    // When the first unit is a token row or a choice of token rows that
    // fails the table when none matches (see quiet first-token misses):
    // the end of those units; else 0.
    std::uint32_t firstEnd = 0;
    bool firstIsToken = false;  // that first unit is one PRS_TOKEN row
    bool firstHasLiteral = false;  // a PRS_LITERAL row is among those units
  };

 public:
  struct CompiledGrammar {
    std::unordered_map<const PRS_ELEM*, CompiledTable> tables;  // each with its grammarIndex
    RowTexts texts;  // the texts the tables' units report
  };

 private:

  CompiledTable& Compiled(const PRS_ELEM* rows);
  void Compile(const PRS_ELEM* rows, CompiledTable& table);
  static void CompileRows(const PRS_ELEM* rows, CompiledTable& table, RowTexts& texts);
  static bool SameRows(const std::vector<PRS_ELEM>& compiled, const PRS_ELEM* rows);
  Res MatchRows(CompiledTable& table, CStateParser* handler);
  Res MatchRow(CompiledUnit& unit, CStateParser* handler, std::uint8_t type);
  struct Guarded {
    Res res;
    CompiledUnit* unit;
  };
  Guarded MatchGuarded(CompiledUnit& unit, CStateParser* handler);
  bool AbortsTable();
  bool NoteAbort();
  Res MatchTable(CompiledUnit& unit, CStateParser* handler);
  bool QuietMiss(const CompiledUnit& unit, const CompiledTable& table);
  bool FirstQuietMiss(CompiledUnit& unit, CStateParser* parent);
  bool CheckedMiss(const CompiledUnit& unit, CStateParser* parent);
  bool KnownQuietMiss(CompiledUnit& unit, CStateParser* parent);
  bool UnreadableMiss();
  CompiledUnit* SkipClassMisses(CompiledUnit* u, const CompiledUnit* stop, CStateParser* handler);
  bool EvalGuard(const PRS_ELEM* row);
  int Peek() const;
  bool AtBlockedSeparator(int index) const;
  void Examine(int index);
  void SyncSink();
  void Hand(CStateParser* handler);
  [[gnu::noinline]] void WriteSinkPosition();
  void PrefetchAhead(int index);
  [[gnu::noinline]] void ExamineEnd(CSourceRef& position) const;
  bool SameText(CParserToken token, const wchar_t* text, bool noCase) const;
  static bool SameText(CParserToken token, const CompiledUnit& unit, bool noCase);
  void Notify(CStateParser* handler, const CompiledUnit& unit, bool matched);
  static const CString& RowText(RowTexts& texts, const wchar_t* text);
  void ClassifyTokens();
  static const PRS_ELEM* UnitEnd(const PRS_ELEM* row);
  static PRS_ELLOG UnitFlag(const PRS_ELEM* row);
  void ReportFailure(int tokenIndex);
  bool ParseCut(bool cut, CPlcObject* user);

  CParser* m_pParser = nullptr;
  const PRS_ELEM* m_pRootTable = nullptr;
  CStateParser* m_pRootHandler = nullptr;
  CStateParser* m_pSecondHandler = nullptr;
  CMsgParser* m_pMsg = nullptr;
  CAsyncState m_AsyncState;
  CSharedString m_sourceName;  // shared by the positions the engine writes
  CSourceRef m_posBase;        // a new position with the source name and the user object
  bool m_bCaseSensitive = false;
  bool m_bSeparators = false;
  std::vector<std::wstring> m_sepWords;
  // The keyword list: a shared filter, or the engine's own, built from its
  // words at the first classification after the list or the case changed.
  static constexpr std::size_t kKeySigBits = 1u << 12;
  const KeywordFilter* m_pSharedKeys = nullptr;
  KeywordFilter m_ownKeys;
  bool m_bOwnKeysValid = false;
  static void BuildKeywordFilter(KeywordFilter& filter);

  // Per parse.
  bool m_bParsing = false;
  CPlcObject* m_pUser = nullptr;
  int m_nTokens = 0;
  int m_nPos = 0;       // next token to consume
  int m_nCur = -1;      // token examined last (m_nTokens: the end of the input)
  int m_nFurthest = -1; // furthest token examined
  int m_nDepth = 0;
  int m_nAbortAt = -1;  // token at which a committed table failed
  int m_nNoted = -1;    // NoteExamined during a check of a first token
  const void* m_pClassMiss = nullptr;  // the unit missed last by the classes of its token
  // The token classes of the handlers of one answer key, by token (0: not
  // classified yet; kClassified is set in every classified token's mask).
  static constexpr std::uint32_t kClassified = 1u << 31;
  std::vector<std::uint32_t> m_tokClasses;
  const void* m_pClassKey = nullptr;
  bool m_bDepthLimitReached = false;
  int m_nFetchAt = 0;   // the token whose examination fetches the data of tokens ahead
  bool m_bSinkBehind = false;  // a token examined since the sink's position was last written
  std::vector<std::uint8_t> m_tokFlags;
  // While some token may be a separator word: by token (and at the end of
  // the input), the first token from it on that is no separator word.
  std::vector<int> m_readFrom;
  bool m_bSeparatorTokens = false;  // some word of the separator list may be a token
  // Separator words are passed over (separators off, and some token may be one).
  bool m_bPassSeparators = false;
  // The answer key of the handler asked last, and that handler (with its
  // class: the key of a handler is its class's or its own).
  const CStateParser* m_pKeyHandler = nullptr;
  const std::type_info* m_pKeyType = nullptr;
  const void* m_pKeyOfHandler = nullptr;
  const void* AnswerKeyOf(CStateParser* handler);
  std::vector<std::uint8_t> m_textFlags;  // ClassifyTokens' flags by stored text
  int m_nTableStart = 0;  // first token of the table being matched
  RowTexts m_rowTexts;
  const CompiledGrammar* m_pGrammar = nullptr;
  // The compiled tables by their rows, kept from parse to parse. A table is
  // checked against its rows once per parse (tables may be built anew at the
  // same place), then found through a small cache by its address.
  std::unordered_map<const PRS_ELEM*, std::unique_ptr<CompiledTable>> m_compiled;
  // The tables at the places of the compiled grammar's, by its index (made
  // all at once on first use, so that they never move).
  std::vector<CompiledTable> m_grammarTables;
  std::vector<std::vector<CompiledTable>> m_retiredTables;
  static constexpr std::size_t kCompiledSlots = 64;
  std::array<std::pair<const PRS_ELEM*, CompiledTable*>, kCompiledSlots> m_compiledSlots{};
  unsigned m_nEpoch = 0;
};
