#pragma once
// CParser: the tokenizer of every text form except IEC declarations.
//
// A text is cut into tokens in one pass. At each character, in this order:
//   1. a comment opening (AddComm) skips up to and including its closing text;
//   2. a token separator (AddTokSep) becomes a token of its own; the longest
//      separator that matches wins (":=" before ":");
//   3. a white-space separator (SetSeps) ends the current token and is dropped;
//   4. anything else belongs to a word, which runs to the next of the above.
//      A quote character inside a word starts a quoted run that ends at the
//      same quote character; nothing inside it splits the word.
// Every token keeps its zero-based line, its column, the offset of its first
// character and the offset just after its last one (offsets count wchar_t
// units from the start of the text).
//
// Escapes inside quoted runs (SetEscapeMode):
//   0 none; 1 the escape character (constructor) escapes the next character;
//   2 (default) the IEC dollar sign escapes the next character ("$'" does not
//   end a string).
// Options (SetOptions) are kept for the callers that test them; lines and
// offsets are always recorded. Bit 4 (TOK_OPT_NESTED_COMMENTS) lets comments
// of the same pair nest.

#include <array>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/CString.h"

// One token's text as the tokenizer keeps it: NUL-terminated characters in
// the tokenizer's own storage. It stays valid until the tokenizer's tokens
// change (Parse, Release, ClearTokens, AppendToken, RemoveToken,
// CompactTokens); CString(token) or str() make a copy that outlives them.
class CParserToken {
 public:
  CParserToken() = default;
  CParserToken(const wchar_t* text, int length) : m_pText(text), m_nLength(length) {}

  const wchar_t* GetString() const { return m_pText; }
  int GetLength() const { return m_nLength; }
  bool IsEmpty() const { return m_nLength == 0; }
  // The character at index (the terminating NUL at GetLength()).
  wchar_t operator[](int index) const { return m_pText[index]; }
  // The text without a copy, and copies of it.
  std::wstring_view view() const { return {m_pText, static_cast<std::size_t>(m_nLength)}; }
  std::wstring str() const { return std::wstring(view()); }
  operator CString() const { return CString(view()); }

  // Comparisons as CString compares (a null text is empty).
  friend bool operator==(const CParserToken& a, const wchar_t* b) { return std::wcscmp(a.m_pText, b ? b : L"") == 0; }
  friend bool operator==(const CParserToken& a, const CString& b) { return a.view() == std::wstring_view(b.str()); }
  friend bool operator==(const CParserToken& a, const CParserToken& b) { return a.view() == b.view(); }
  friend bool operator==(const CParserToken& a, wchar_t b) { return a.m_nLength == 1 && a.m_pText[0] == b; }

 private:
  static constexpr wchar_t kEmpty[1] = {0};
  const wchar_t* m_pText = kEmpty;
  int m_nLength = 0;
};

// A trivial type, so that the cut appends the positions of a block of
// tokens as one copy of bytes: CParserTokenPos{} is all zeros.
struct CParserTokenPos {
  std::int32_t line;   // zero-based line of the first character
  std::int32_t col;    // zero-based column of the first character
  std::int32_t start;  // offset of the first character
  std::int32_t end;    // offset just after the last character
};
static_assert(std::is_trivial_v<CParserTokenPos>, "token positions are appended as bytes");

class CParser {
 public:
  enum {
    TOK_OPT_LINES = 1,
    TOK_OPT_OFFSETS = 2,
    TOK_OPT_NESTED_COMMENTS = 4,
  };
  enum { ESC_NONE = 0, ESC_CHAR = 1, ESC_IEC = 2 };

  // separators: white-space characters (null: none); quote: the quote
  // character (0: none); escape: the escape character of escape mode 1;
  // words: null-terminated list of extra token separators (null: none).
  explicit CParser(const wchar_t* separators = nullptr, int reserved = 0, wchar_t quote = L'\'', wchar_t escape = L'\\',
                   const wchar_t* const* words = nullptr);

  // Setup.
  void SetSeps(const wchar_t* separators);
  void AddTokSep(const wchar_t* separator);
  void AddComm(const wchar_t* open, const wchar_t* close);
  void AddQuote(wchar_t quote);
  void SetOptions(int options) { m_nOptions = options; }
  int GetOptions() const { return m_nOptions; }
  void SetEscapeMode(int mode) { m_nEscapeMode = mode; }
  int GetEscapeMode() const { return m_nEscapeMode; }

  // IL: blank, tab and carriage return are white space; the line feed is a
  // token (the separator word of the IL engine); ":", ":=", ",", ";", "(",
  // ")", "[", "]", "]^", "{", "}" and ".." are tokens; "(*" ... "*)" comments;
  // apostrophe and double quote delimit strings.
  static void CreateILtokenizer(CParser* parser);
  static void CreateILtokenizer(CParser& parser) { CreateILtokenizer(&parser); }
  // ST: line feed, carriage return, blank and tab are white space; the ST
  // operators and punctuation are tokens (":=", "?=", "=>", "..", "**",
  // "<=", ">=", "<>", "(", ")", "[", "]", ",", ";", ":", "&", "?", "+", "-",
  // "*", "/", "<", ">", "="); "(*" ... "*)" comments; apostrophe and double
  // quote delimit strings. withILMarks adds "{IL}" as a token; withLineComments
  // adds "//" comments up to the line end.
  static void CreateSTtokenizer(CParser* parser, bool withILMarks, bool withLineComments);
  static void CreateSTtokenizer(CParser& parser, bool withILMarks, bool withLineComments) {
    CreateSTtokenizer(&parser, withILMarks, withLineComments);
  }

  // Cuts the text into tokens (replacing earlier ones). False for a null text
  // and when a quoted run or a comment is not closed (the tokens up to there
  // are kept; an open quoted run becomes the last token).
  bool Parse(const wchar_t* text);
  // The same on a text that the tokenizer takes over instead of copying it
  // (GetSourceText() is that text).
  bool Parse(CString&& text);
  // Hands the text of the last Parse back to the caller; the tokens and their
  // positions stay, GetSourceText() is empty from then on.
  CString TakeSourceText();
  // Forgets the text and the tokens of the last Parse and gives their
  // storage back (a large text's tokens outweigh the text several times).
  void Release();

  // Tokens.
  int GetTokenCount() const { return static_cast<int>(m_tokText.size()); }
  int GetSize() const { return GetTokenCount(); }
  CParserToken GetToken(int index) const {
    const wchar_t* const text = m_tokChars.data() + m_tokText[static_cast<std::size_t>(index)];
    return CParserToken(text, static_cast<int>(text[-1]));
  }
  const CParserTokenPos& GetTokenPos(int index) const { return m_aPos[static_cast<std::size_t>(index)]; }
  int GetLine(int index) const { return m_aPos[static_cast<std::size_t>(index)].line; }
  int GetStart(int index) const { return m_aPos[static_cast<std::size_t>(index)].start; }
  int GetEnd(int index) const { return m_aPos[static_cast<std::size_t>(index)].end; }
  // Gives a token another line (line correction after macro expansion).
  void ModifyLine(int index, int line);
  // Removes one token (texts and positions stay aligned).
  void RemoveToken(int index);
  // For tokenizers of their own that fill the tokens and m_aPos themselves:
  // forgets the tokens (not the positions), and adds one at the end.
  void ClearTokens();
  void AppendToken(const wchar_t* text, int length);
  // Keeps the tokens whose entry in keep is true, in order, with their
  // positions (keep has one entry per token).
  void CompactTokens(const std::vector<bool>& keep);
  // Copies of the token texts.
  std::vector<CString> CopyTokens() const;
  // A token's text as a CString for callees that take one: the tokenizer's
  // own string, valid until the next call (it keeps its storage, so a token
  // is seldom allocated for).
  const CString& GetTokenString(int index) const;

  // The token storage for loops over all tokens: token i's text starts at
  // GetTokenChars() + GetTokenTextOffsets()[i], is NUL-terminated, and the
  // character before it holds its length. Tokens of the same text mostly
  // share one stored text, so a result that depends on the text alone may be
  // kept per offset (every offset is below GetTokenCharCount()).
  const wchar_t* GetTokenChars() const { return m_tokChars.data(); }
  const std::uint32_t* GetTokenTextOffsets() const { return m_tokText.data(); }
  std::size_t GetTokenCharCount() const { return m_tokChars.size(); }

  // The text of the last Parse, and where it ended.
  const CString& GetSourceText() const { return m_strText; }
  int GetEndLine() const { return m_nEndLine; }
  int GetEndColumn() const { return m_nEndCol; }

  // Whether a text needs escaping to stand as an IEC string body or as one
  // word of this tokenizer: it holds a quote character, a control character,
  // a dollar sign, or (escape mode 1) the escape character.
  bool StringNeedsEscaping(const CString& text) const;
  // Makes a text a valid IEC string body for a literal delimited by quote (an
  // apostrophe for STRING, a double quote for WSTRING): the delimiter becomes
  // "$'" or "$\"" (the other quote stands raw), a lone dollar sign "$$", line
  // feed "$N", carriage return "$R", tab "$T", form feed "$P", other control
  // characters "$hh". Valid escapes already in the text ("$$", "$'", "$\"",
  // "$L", "$N", "$P", "$R", "$T", "$hh") stay as they are.
  static CString EscapeStringIEC(const CString& text, wchar_t quote = L'\'');

  // Token positions, index-aligned with the tokens; callers may read them
  // directly.
  std::vector<CParserTokenPos> m_aPos;

 private:
  // CLS_SEP1: a separator of this one character that begins no longer one
  // (it matches wherever it stands).
  enum : std::uint8_t { CLS_WHITE = 1, CLS_SEP = 2, CLS_COMMENT = 4, CLS_QUOTE = 8, CLS_SEP1 = 16 };
  // Unused position entries that Parse keeps (beyond them it gives storage back).
  static constexpr std::size_t kMaxSparePositions = 1u << 16;
  struct Comment {
    std::wstring open;
    std::wstring close;
  };

  // Unused token entries, stored characters and text slots that Parse keeps.
  static constexpr std::size_t kMaxSpareTokens = 1u << 16;
  static constexpr std::size_t kMaxSpareChars = 1u << 18;
  static constexpr std::size_t kMinTextSlots = 64;
  static constexpr std::size_t kSmallTextSlots = 1u << 12;
  // From this many slots on (the table outgrows a core's own caches) the cut
  // looks its texts up a block of tokens later.
  static constexpr std::size_t kFarTextSlots = 1u << 15;
  // A text table slot: the offset of its text (0: free) and the high half of
  // the text's hash, which gives the slot (the table grows without a read of
  // the texts) and tells most other texts apart without a read of their
  // characters.
  struct TextSlot {
    std::uint32_t at;
    std::uint32_t hash;
  };
  // The tokens the cut stages before it appends them to the arrays.
  static constexpr std::size_t kTokenStage = 256;

  std::uint8_t Classify(wchar_t c) const;
  // Stores a text (its length, its characters, a NUL) and returns the offset
  // of its first character.
  std::uint32_t StoreText(const wchar_t* text, int length);
  // The offset of a stored text equal to this one, storing it when none is.
  std::uint32_t InternText(const wchar_t* text, int length);
  // Stores a text that InternText did not find, in its free slot (hash: the
  // high half of its hash).
  std::uint32_t AddText(const wchar_t* text, int length, std::size_t slot, std::uint32_t hash);
  // InternText for a text whose slot bits the cut worked out.
  std::uint32_t LookUpText(const wchar_t* text, int length, std::uint32_t hash);
  void GrowTextSlots();
  // Forgets the stored texts; the storage stays for the next texts of about
  // this many characters.
  void ResetTokenStorage(std::size_t textLength);
  // The texts the table should hold without growing for a text of this many
  // characters, from what the last cut needed.
  std::size_t ExpectedTexts(std::size_t textLength) const;
  int MatchSeparator(const wchar_t* s, int i, int n) const;
  int MatchComment(const wchar_t* s, int i, int n) const;
  void Reclassify();
  // The kinds of m_kind from m_cls (worked out by the first cut after a change).
  void MakeKinds();
  // Cuts m_strText into tokens.
  bool Cut();
  // The cut's loop; kLookUpLater: the texts are looked up by FlushTokens.
  template <bool kLookUpLater>
  bool CutTokens();
  // The parts of the cut that are seldom taken, on the state the cut hands
  // over: one step at a character of mixed classes (or at the end), the rest
  // of a word that ran into one, and a token of theirs.
  struct CutState;
  int CutMixed(CutState& st, int i);
  int CutWordRest(CutState& st, int start, int startLine, int startLineStart, int i);
  void EmitSlow(CutState& st, int start, int end, int line, int lineStart);
  // Looks up the texts of the tokens the cut has staged, appends the tokens
  // and starts the stage again.
  void FlushTokens(CutState& st);
  // Looks up the staged texts, in order: their slots were fetched as they
  // were cut, so that the look-ups overlap instead of waiting for memory one
  // by one.
  void LookUpStaged(CutState& st);

  std::wstring m_white;
  std::vector<std::wstring> m_seps;  // longest first
  std::vector<Comment> m_comments;
  std::wstring m_quotes;
  wchar_t m_escape = L'\\';
  int m_nOptions = 0;
  int m_nEscapeMode = ESC_IEC;
  std::array<std::uint8_t, 128> m_cls{};
  // The indices of the separators grouped by their first character, longest
  // first within a group: the group of an ASCII character c runs from
  // m_sepBegin[c] to m_sepBegin[c + 1], that of the separators starting above
  // U+007F from m_sepBegin[128] to the end.
  std::vector<std::uint16_t> m_sepOrder;
  std::array<std::uint16_t, 129> m_sepBegin{};
  bool m_bWideClasses = false;           // some class holds a character above U+007F
  // What the cut does at each ASCII character (KIND_*), from m_cls; the NUL
  // is KIND_MIXED, so that the end of the text takes the seldom path.
  // KIND_PAIR: a character that begins separators or comment openings of
  // at most two characters (":" and ":=", "(" and "(*", "." of ".."): the
  // character after it tells what it is (see m_pairs).
  enum : std::uint8_t { KIND_WORD = 0, KIND_WHITE, KIND_WHITE_LF, KIND_SEP1, KIND_SEP1_LF, KIND_MIXED, KIND_PAIR };
  std::array<std::uint8_t, 128> m_kind{};
  // What a KIND_PAIR character begins, by the ASCII character after it (one
  // bit each): a comment, a separator of the two, or else the character
  // alone is a separator (single) or goes on with the word it is in.
  struct PairKind {
    std::uint64_t comment[2];
    std::uint64_t sep[2];
    bool single;
  };
  std::vector<PairKind> m_pairs;
  std::array<std::uint8_t, 128> m_pairOf{};  // a KIND_PAIR character's entry in m_pairs
  bool m_bKindsStale = true;
  // The settings changed since the classes were worked out (Reclassify
  // runs at the next cut, once for any number of settings).
  bool m_bClassesStale = false;

  // The token texts: each stored once as its length, its characters and a
  // NUL, in one array; m_tokText holds each token's offset into it. Texts
  // that recur share one copy, found through m_textSlots (open addressing,
  // a free slot's offset is zero; m_oneChar does the
  // same for the one-character ASCII texts). Offset 0 is never a text's: its
  // character is the first text's length.
  std::vector<wchar_t> m_tokChars;
  std::vector<std::uint32_t> m_tokText;
  std::vector<TextSlot> m_textSlots;
  std::size_t m_nTextsInSlots = 0;
  // What the last cut stored: its text's length, the texts in the table,
  // the tokens and the stored characters.
  std::size_t m_nLastCutLength = 0;
  std::size_t m_nLastCutTexts = 0;
  std::size_t m_nLastCutTokens = 0;
  std::size_t m_nLastCutChars = 0;
  std::array<std::uint32_t, 128> m_oneChar{};

  mutable CString m_tokenString;  // GetTokenString's result

  CString m_strText;
  int m_nEndLine = 0;
  int m_nEndCol = 0;
};
