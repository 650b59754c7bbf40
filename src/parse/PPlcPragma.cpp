#include "parse/PPlcPragma.h"

#include <climits>
#include <cstdint>
#include <cwchar>

#include "core/PlcIdent.h"
#include "core/PlcModule.h"
#include "core/PlcObject.h"
#include "core/PlcProgram.h"
#include "core/PlcTask.h"
#include "platform/Prefetch.h"
#include "types/PlcVar.h"

// ---------------------------------------------------------------------------
// Grammar

// "{" KEY ":" VALUE "}"; once the key is read the rest must follow.
PRS_ELEM tabPragmas[] = {
    PrsToken(L"{"),
    PrsElement(PRAGMA_ELEM_KEY, PRS_ELLOG_COMMIT),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsElement(PRAGMA_ELEM_VALUE, PRS_ELLOG_COMMIT),
    PrsToken(L"}", PRS_ELLOG_COMMIT),
    PrsEnd(),
};

// The same at the start of a line.
PRS_ELEM tabPragmasGrp[] = {
    PrsLiteral(L"\n"),
    PrsToken(L"{"),
    PrsElement(PRAGMA_ELEM_KEY, PRS_ELLOG_COMMIT),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsElement(PRAGMA_ELEM_VALUE, PRS_ELLOG_COMMIT),
    PrsToken(L"}", PRS_ELLOG_COMMIT),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// Texts

const CString CPPlcPragma::LINE_REF_STRING = L"L";
const CString CPPlcPragma::LINE_REF_PREFIX = CString(L"{") + CPPlcPragma::LINE_REF_STRING + L":";
const CString CPPlcPragma::LINE_REF_FORMAT = CPPlcPragma::LINE_REF_PREFIX + L"%d}";
const CString CPPlcPragma::LINE_AND_NEXT_REF_STRING = L"LNXT";
const CString CPPlcPragma::LINE_AND_NEXT_REF_PREFIX = CString(L"{") + CPPlcPragma::LINE_AND_NEXT_REF_STRING + L":";
const CString CPPlcPragma::LINE_AND_NEXT_REF_FORMAT = CPPlcPragma::LINE_AND_NEXT_REF_PREFIX + L"%d|%d|%d}";

namespace {

struct KeyRow {
  const wchar_t* key;
  PLC_PRAGMAS kind;
};

// The keys differ, so that the order only decides how soon a key is found:
// the line references every IL translator writes come first.
const KeyRow kKeys[] = {
    {L"LNXT", PLC_PRAGMAS_LNXT},         {L"L", PLC_PRAGMAS_L},
    {L"R", PLC_PRAGMAS_R},               {L"SRC", PLC_PRAGMAS_SRC},
    {L"CODE", PLC_PRAGMAS_CODE},         {L"DE", PLC_PRAGMAS_DE},
    {L"G", PLC_PRAGMAS_G},               {L"LN", PLC_PRAGMAS_LN},
    {L"SWAP", PLC_PRAGMAS_SWAP},         {L"IO", PLC_PRAGMAS_IO},
    {L"INIT", PLC_PRAGMAS_INIT},         {L"ALLOCATE", PLC_PRAGMAS_ALLOCATE},
    {L"HIDDEN", PLC_PRAGMAS_HIDDEN},     {L"IORETAIN", PLC_PRAGMAS_IORETAIN},
    {L"IMAGE", PLC_PRAGMAS_IMAGE},
};

struct LanguageRow {
  const wchar_t* word;
  TYSOURCE language;
  int encoded;  // 1 sets the encoded flag, 0 clears it, -1 leaves it
};

const LanguageRow kLanguages[] = {
    {L"IL", TYSOURCE_IL, 0},           {L"ST", TYSOURCE_ST, 0},
    {L"FBD", TYSOURCE_FBD, 0},         {L"LD", TYSOURCE_LD, 0},
    {L"SFC", TYSOURCE_SFC, 0},         {L"LD2", TYSOURCE_LD2, 0},
    {L"ENCODEIL", TYSOURCE_IL, 1},     {L"ENCODEST", TYSOURCE_ST, 1},
    {L"ENCODEFBD", TYSOURCE_FBD, 1},   {L"ENCODELD", TYSOURCE_LD, 1},
    {L"ENCODESFC", TYSOURCE_SFC, 1},   {L"ENCODELD2", TYSOURCE_LD2, 1},
    {L"EMBEDDED", TYSOURCE_EMBEDDED, -1}, {L"BINARY", TYSOURCE_BINARY, -1},
};

// White space as scanf skips it: blank, tab, line feed, vertical tab, form
// feed, carriage return (the last five are consecutive codes).
bool IsWhite(wchar_t c) {
  return c == L' ' || static_cast<std::uint32_t>(c) - std::uint32_t{L'\t'} <= std::uint32_t{L'\r' - L'\t'};
}
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// The digit's value, or above 9 for a character that is none.
std::uint32_t DigitOf(wchar_t c) { return static_cast<std::uint32_t>(c) - std::uint32_t{L'0'}; }

// One "%d" conversion as scanf reads it: white space, an optional sign and at
// least one digit; the value saturates at the 32-bit limits. Inline: a line
// reference reads three of them, each mostly a few digits.
[[gnu::always_inline]] inline bool ScanInt(const wchar_t*& p, int& value) {
  const wchar_t* s = p;
  bool negative = false;
  if (DigitOf(*s) > 9) {  // mostly the number starts at once
    while (IsWhite(*s)) ++s;
    if (*s == L'+' || *s == L'-') negative = *s++ == L'-';
  }
  const wchar_t* const first = s;
  std::uint64_t v = DigitOf(*s);
  if (v > 9) return false;
  for (std::uint32_t digit = DigitOf(*++s); digit <= 9; digit = DigitOf(*++s)) v = v * 10 + digit;
  // Up to 19 digits the sum cannot wrap; a longer run (leading zeros, or a
  // number past the limits) is summed again, stopping past INT_MAX + 1.
  constexpr std::uint64_t kPastMax = std::uint64_t{INT_MAX} + 1;
  if (s - first > 19) {
    v = 0;
    for (const wchar_t* d = first; d != s && v <= kPastMax; ++d) v = v * 10 + DigitOf(*d);
  }
  if (v > kPastMax) v = kPastMax;
  const long long signedValue = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  value = signedValue > INT_MAX ? INT_MAX : static_cast<int>(signedValue);
  p = s;
  return true;
}

// Literal text of a format as scanf matches it (the formats hold no blanks).
bool ScanLiteral(const wchar_t*& p, const wchar_t* literal) {
  const wchar_t* s = p;
  for (; *literal; ++literal, ++s) {
    if (*s != *literal) return false;
  }
  p = s;
  return true;
}

// The three numbers "%d|%d|%d" of a line-and-next reference, from the
// first character of the text; false when any is missing.
[[gnu::always_inline]] inline bool ScanLineAndNext(const wchar_t* p, int& a, int& b, int& c) {
  const auto bar = [&p] { return *p == L'|' ? (++p, true) : false; };
  return ScanInt(p, a) && bar() && ScanInt(p, b) && bar() && ScanInt(p, c);
}

// Exact equality of two texts (pragma keys and values are short: a loop
// inline beats the library's call).
bool SameText(const wchar_t* a, const wchar_t* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == 0) return true;
  return false;
}

// The text read as a decimal integer the way _wtoi reads it (0 for no number).
int ReadDecimal(const wchar_t* text) {
  int value = 0;
  const wchar_t* p = text ? text : L"";
  return ScanInt(p, value) ? value : 0;
}

CPPlcPragma::UnitServices& Services() {
  static CPPlcPragma::UnitServices services;
  return services;
}

}  // namespace

void CPPlcPragma::InstallUnitServices(const UnitServices& services) { Services() = services; }
const CPPlcPragma::UnitServices& CPPlcPragma::GetUnitServices() { return Services(); }

// ---------------------------------------------------------------------------
// Set-up

CPPlcPragma::CPPlcPragma() { Init(); }
CPPlcPragma::~CPPlcPragma() = default;

void CPPlcPragma::Init(CPlcProgram* unit) { Init(nullptr, unit); }
void CPPlcPragma::Init(CPlcModule* module) { Init(module, nullptr); }

// ---------------------------------------------------------------------------
// Callbacks

namespace {
// Whether the table is "pragmas" or "pragmasGrp". The engine asks twice per
// IL line, so the texts compare inline, each character once.
bool IsPragmaTable(const wchar_t* table) {
  static constexpr wchar_t kStem[] = L"pragmas";
  std::size_t i = 0;
  for (; kStem[i] != 0; ++i)
    if (table[i] != kStem[i]) return false;
  if (table[i] == 0) return true;
  return table[i] == L'G' && table[i + 1] == L'r' && table[i + 2] == L'p' && table[i + 3] == 0;
}
}  // namespace

void CPPlcPragma::InitState(const wchar_t* table) {
  if (!table || !IsPragmaTable(table)) return;
  m_kind = PLC_PRAGMAS_NONE;
  m_bLineDisplay = false;
  m_bImage = false;
  m_nInitOffset = 0;
  m_strInitFile.Empty();
  m_nError = PRAGMA_ERR_KEY;
}

bool CPPlcPragma::TabEnd(const wchar_t*) {
  // After the last pragma of a unit header this marks where the body begins.
  if (m_pUnit && GetCodeParser() && Services().pfnDeclarationEnd) {
    if (CSourceRef* end = Services().pfnDeclarationEnd(*m_pUnit)) *end = GetCodeParser()->GetCurrentPosition();
  }
  return true;
}

namespace {
// Every line of translated IL ends in a line reference whose value is a new
// text. The tokenizer stores each new text after the ones before it, when the
// text is cut, so that by the time the parse reaches a value its text has
// long left the caches, and the next line's new texts (its value, mostly one
// name before it) follow this value closely: the three cache lines after
// its first are asked for now, a line's parse before they are read.
void FetchFollowingTexts(const wchar_t* value) {
  // As addresses: the lines may lie past the end of the stored texts.
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(value);
  PrefetchLine(reinterpret_cast<const void*>(at + 64));
  PrefetchLine(reinterpret_cast<const void*>(at + 128));
  PrefetchLine(reinterpret_cast<const void*>(at + 192));
}
}  // namespace

bool CPPlcPragma::StateElem(const wchar_t* text, int id) {
  switch (id) {
    case PRAGMA_ELEM_KEY: return SetType(text);
    case PRAGMA_ELEM_VALUE:
      // The line references of IL lines are read here, without the set-up
      // the other kinds' texts need.
      if (m_kind == PLC_PRAGMAS_LNXT && text != nullptr) {
        FetchFollowingTexts(text);
        ReadLineAndNext(text);
        return true;
      }
      if (m_kind == PLC_PRAGMAS_L && text != nullptr) FetchFollowingTexts(text);
      return SetValue(text);
    default: return false;
  }
}

void CPPlcPragma::TokenCompareNotify(const CString&, bool, PRS_ELLOG) {}

void CPPlcPragma::Refuse(int code, bool lock) const {
  if (CCodeParser* engine = GetCodeParser()) {
    if (CMsgParser* sink = engine->GetMsgParser()) sink->SetCode(code, lock);
  }
}

bool CPPlcPragma::SetType(const wchar_t* key) {
  const wchar_t* text = key ? key : L"";
  const KeyRow* found = nullptr;
  for (const KeyRow& row : kKeys) {
    if (SameText(text, row.key)) {
      found = &row;
      break;
    }
  }
  if (found) {
    m_kind = found->kind;
    if (m_nFilter == 0 || (m_nFilter & found->kind) != 0) return true;
  }
  // A group key that this context does not take leaves the parse free to fail
  // elsewhere (a group pragma read where only a group is expected is final).
  const bool lock = !(found && found->kind == PLC_PRAGMAS_G && m_nFilter != PRAGMA_FILTER_GROUP);
  Refuse(m_nError, lock);
  return false;
}

CString CPPlcPragma::Unquoted(const wchar_t* value) {
  CString text(value ? value : L"");
  text.Trim();
  if (!text.IsEmpty() && text[text.GetLength() - 1] == L'"') text.Truncate(text.GetLength() - 1);
  if (!text.IsEmpty() && text[0] == L'"') text.Delete(0);
  return text;
}

void CPPlcPragma::ReadLineAndNext(const wchar_t* text) {
  // The value is what follows the reference's prefix: read in place.
  int line = 0, next1 = 0, next2 = 0;
  if (!ScanLineAndNext(text, line, next1, next2)) line = next1 = next2 = -1;
  m_nLine = line;
  m_nNext1 = next1;
  m_nNext2 = next2;
}

bool CPPlcPragma::SetValue(const wchar_t* value) {
  const wchar_t* text = value ? value : L"";
  switch (m_kind) {
    case PLC_PRAGMAS_CODE: {
      for (const LanguageRow& row : kLanguages) {
        if (!SameText(text, row.word)) continue;
        m_language = row.language;
        if (row.encoded >= 0) m_bEncoded = row.encoded != 0;
        if (m_pUnit) {
          m_pUnit->SetSourceType(m_language);
          m_pUnit->SetEncoded(m_bEncoded, nullptr, nullptr);
        }
        return true;
      }
      Refuse(m_nError, true);
      return false;
    }
    case PLC_PRAGMAS_DE:
    case PLC_PRAGMAS_R:
    case PLC_PRAGMAS_IO:
    case PLC_PRAGMAS_IORETAIN:
      m_strDescription = Unquoted(value);
      return true;
    case PLC_PRAGMAS_G:
      m_strGroup = Unquoted(value);
      return true;
    case PLC_PRAGMAS_SRC:
      m_strSourceName = Unquoted(value);
      return true;
    case PLC_PRAGMAS_ALLOCATE:
      if (!m_pModule) {
        Refuse(m_nError, true);
        return false;
      }
      m_pModule->AddForcedAllocation(CPlcIdent(Unquoted(value)));
      return true;
    case PLC_PRAGMAS_L:
      m_nLine = ReadDecimal(value);
      return true;
    case PLC_PRAGMAS_LNXT:
      ReadLineAndNext(text);
      return true;
    case PLC_PRAGMAS_LN:
    case PLC_PRAGMAS_HIDDEN:
    case PLC_PRAGMAS_IMAGE:
    case PLC_PRAGMAS_SWAP: {
      bool on;
      if (SameText(text, L"ON")) {
        on = true;
      } else if (SameText(text, L"OFF")) {
        on = false;
      } else {
        m_nError = PRAGMA_ERR_VALUE;
        Refuse(m_nError, true);
        return false;
      }
      if (m_kind == PLC_PRAGMAS_LN) m_bLineDisplay = on;
      if (m_kind == PLC_PRAGMAS_HIDDEN) m_bHidden = on;
      if (m_kind == PLC_PRAGMAS_IMAGE) m_bImage = on;
      return true;
    }
    case PLC_PRAGMAS_INIT: {
      const CString spec = Unquoted(value);
      const int plus = spec.Find(L'+');
      if (plus < 0) {
        m_strInitFile = spec;
        m_nInitOffset = 0;
      } else {
        m_strInitFile = spec.Left(plus);
        // An unsigned decimal number as scanf's %u reads it (a sign wraps).
        const CString rest = spec.Mid(plus + 1);
        const wchar_t* p = rest.GetString();
        while (IsWhite(*p)) ++p;
        bool negative = false;
        if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
        std::uint32_t offset = 0;
        for (; IsDigit(*p); ++p) offset = offset * 10u + static_cast<std::uint32_t>(*p - L'0');
        m_nInitOffset = negative ? 0u - offset : offset;
      }
      return true;
    }
    default:
      m_nError = PRAGMA_ERR_VALUE;
      Refuse(m_nError, true);
      return false;
  }
}

// ---------------------------------------------------------------------------
// Applying to objects

void CPPlcPragma::ApplyPragmaContent(CPlcObject& object) const {
  switch (m_kind) {
    case PLC_PRAGMAS_DE:
    case PLC_PRAGMAS_R:
      object.SetDescription(m_strDescription);
      break;
    case PLC_PRAGMAS_G:
      if (object.IsProgram() || object.IsFunction() || object.IsFunctionBlock()) object.SetGroup(m_strGroup);
      break;
    case PLC_PRAGMAS_LN:
      if (CPlcTask* task = object.GetAsTask()) task->SetHostFlag1(m_bLineDisplay);
      break;
    case PLC_PRAGMAS_IO:
    case PLC_PRAGMAS_IORETAIN:
      if (CPlcVar* var = object.GetAsVar()) {
        var->SetAsVarIO(true);
        var->SetAsVarIORetain(m_kind == PLC_PRAGMAS_IORETAIN);
        var->SetDescription(m_strDescription);
      }
      break;
    case PLC_PRAGMAS_HIDDEN:
      object.SetHidden(m_bHidden);
      break;
    case PLC_PRAGMAS_IMAGE:
      if (CPlcTask* task = object.GetAsTask()) task->SetHostWord(m_bImage ? 1 : 2);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Line and graphic references

CString CPPlcPragma::MkPragmaLineRef(int line) {
  CString text;
  text.Format(LINE_REF_FORMAT.GetString(), line);
  return text;
}

CString CPPlcPragma::MkPragmaLineNextRef(int line, plc::NextSTLine next1, plc::NextSTLine next2) {
  CString text;
  text.Format(LINE_AND_NEXT_REF_FORMAT.GetString(), line, static_cast<int>(next1), static_cast<int>(next2));
  return text;
}

CString CPPlcPragma::MkPragmaLineNextRef(const CString& inner) { return LINE_AND_NEXT_REF_PREFIX + inner + L"}"; }

CString CPPlcPragma::MkPragmaGraphDescFromInt(int network) {
  CString text;
  text.Format(L"%d$", network);
  return text;
}

int CPPlcPragma::GetNetworkFromPragmaGraphDesc(const wchar_t* descriptor) {
  const CString text(descriptor ? descriptor : L"");
  const int dollar = text.Find(L'$');
  if (dollar < 0) return -1;
  const CString before = text.Left(dollar);
  const wchar_t* p = before.GetString();
  int network = 0;
  return ScanInt(p, network) ? network : -1;
}

CString CPPlcPragma::GetObjectFromPragmaGraphDesc(const wchar_t* descriptor) {
  const CString text(descriptor ? descriptor : L"");
  const int dollar = text.Find(L'$');
  return dollar < 0 ? CString() : text.Mid(dollar + 1);
}

int CPPlcPragma::GetLineFromPragmaLineRef(const wchar_t* text) {
  if (!text) return -1;
  const wchar_t* p = text;
  int line = 0;
  if (!ScanLiteral(p, LINE_REF_PREFIX.GetString()) || !ScanInt(p, line)) return -1;
  return line;
}

bool CPPlcPragma::GetLineNextFromPragmaLineNextRef(const wchar_t* text, int& line, plc::NextSTLine& next1,
                                                   plc::NextSTLine& next2) {
  line = -1;
  next1 = -1;
  next2 = -1;
  if (!text) return false;
  const wchar_t* p = text;
  int a = 0, b = 0, c = 0;
  if (!ScanLiteral(p, LINE_AND_NEXT_REF_PREFIX.GetString()) || !ScanLineAndNext(p, a, b, c)) return false;
  line = a;
  next1 = b;
  next2 = c;
  return true;
}

bool CPPlcPragma::ContainsPragmaLineRef(const wchar_t* text) {
  if (!text) return false;
  const CString s(text);
  return s.Find(LINE_REF_PREFIX.GetString()) >= 0 && s.Find(L'}') >= 0;
}

bool CPPlcPragma::ContainsPragmaLineNextRef(const wchar_t* text) {
  if (!text) return false;
  const CString s(text);
  return s.Find(LINE_AND_NEXT_REF_PREFIX.GetString()) >= 0 && s.Find(L'}') >= 0;
}
