/*
 * Reads the text form of a sequential function chart into networks of steps, transitions, jumps
 * and connections, and the code blocks after it into one program unit per step or transition body.
 * The root handler sends each table to the network or block handler, and these pass elements and
 * pins further down. Objects are created when their table starts, filled by element and token
 * callbacks, then handed to the parent at the table's end or deleted on failure, so each raw
 * pointer has one owner at a time. Targets must be set before a pin or element table starts.
 */
#include "parse/PPlcSFCCode.h"

#include <cerrno>
#include <climits>
#include <cwchar>

#include "core/PlcProgram.h"
#include "platform/ProgramError.h"

namespace {

constexpr const char* kSource = "PPlcSFCCode";

// ---------------------------------------------------------------------------
// Grammar

// Element ids of the chart and code-block grammars: the id StateElem
// receives for each number row.
enum : int {
  // pins: name, then "*" or a reference kind ":" identifier, then a position
  SFC_ELEM_PIN_REF_KIND = 1,
  SFC_ELEM_PIN_REF_ID = 2,
  SFC_ELEM_PIN_NAME = 3,
  SFC_ELEM_PIN_CONDITION = 4,  // the condition name of a transition pin
  SFC_ELEM_PIN_POS = 29,
  // an indexed condition name: name [ index , ... ]
  SFC_ELEM_ARRAY_NAME = 30,
  SFC_ELEM_ARRAY_INDEX = 31,
  // jumps
  SFC_ELEM_JUMP_ID = 5,
  SFC_ELEM_JUMP_X = 6,
  SFC_ELEM_JUMP_Y = 7,
  SFC_ELEM_JUMP_TARGET = 8,
  // connections: every x, y pair is a point
  SFC_ELEM_CONN_X = 9,
  SFC_ELEM_CONN_Y = 10,
  SFC_ELEM_CONN_ID = 11,
  // transitions
  SFC_ELEM_TRANS_ID = 12,
  SFC_ELEM_TRANS_X = 13,
  SFC_ELEM_TRANS_Y = 14,
  // The number is checked against the range of transition kinds before it is stored.
  SFC_ELEM_TRANS_KIND = 15,
  // steps
  SFC_ELEM_STEP_N_ACTION = 16,
  SFC_ELEM_STEP_COMMENT = 17,
  SFC_ELEM_STEP_ID = 18,
  SFC_ELEM_STEP_X = 19,
  SFC_ELEM_STEP_Y = 20,
  // Only the number 1 makes an initial step.
  SFC_ELEM_STEP_INITIAL = 21,
  SFC_ELEM_STEP_P_ACTION = 32,
  // the network header
  SFC_ELEM_NET_LABEL = 22,
  SFC_ELEM_NET_ID = 23,
  SFC_ELEM_NET_WIDTH = 24,
  SFC_ELEM_NET_HEIGHT = 25,
  // code blocks: the unit's name and language word, then the tokens of a
  // step body
  SFC_ELEM_BODY_NAME = 26,
  SFC_ELEM_BODY_LANGUAGE = 27,
  SFC_ELEM_STEP_BODY_TOKEN = 28,
};

// The kind word comes before the colon, as in "TR:T3" for a pin connected to transition T3.
// SetKind lists the words accepted.
const PRS_ELEM sfcPinRef[] = {
    PrsElement(SFC_ELEM_PIN_REF_KIND),
    PrsToken(L":"),
    PrsElement(SFC_ELEM_PIN_REF_ID),
    PrsEnd(),
};

// The position has a table of its own so that it can be optional: when the next token is not a
// whole number, StateElem refuses it and the pin ends without a position.
const PRS_ELEM sfcPinPos[] = {
    PrsElement(SFC_ELEM_PIN_POS),
    PrsEnd(),
};

// The plain pin of a transition may be hidden (the hidden input of a convergence).
const PRS_ELEM sfcPin[] = {
    PrsElement(SFC_ELEM_PIN_NAME),
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsTable(L"sfcPinRef", sfcPinRef, PRS_ELLOG_ALT_LAST),
    PrsTable(L"sfcPinPos", sfcPinPos, PRS_ELLOG_OPTIONAL),
    PrsToken(L"@PH", PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// Pins of jumps and connections carry no name and cannot be hidden, so this form starts directly
// with the reference.
const PRS_ELEM sfcPinConn[] = {
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsTable(L"sfcPinRef", sfcPinRef, PRS_ELLOG_ALT_LAST),
    PrsTable(L"sfcPinPos", sfcPinPos, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// The grammar repeats ", index" without a limit; the limit of three indexes is kept by
// CPPlcSFCIndexes::StateElem.
const PRS_ELEM sfcArray[] = {
    PrsElement(SFC_ELEM_ARRAY_NAME),
    PrsToken(L"["),
    PrsElement(SFC_ELEM_ARRAY_INDEX),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsElement(SFC_ELEM_ARRAY_INDEX, PRS_ELLOG_GROUP_END),
    PrsToken(L"]"),
    PrsEnd(),
};

// The indexed form has to be tried first. The plain row would accept the name of "a[1]" and leave
// the bracket unread, and the pin would then fail.
const PRS_ELEM sfcPinCodeEle[] = {
    PrsTable(L"sfcArray", sfcArray, PRS_ELLOG_ALT),
    PrsElement(SFC_ELEM_PIN_CONDITION, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// The condition is optional and comes before the reference, so both can begin with an ordinary
// word. CPPlcSFCPinCode::StateElem tells them apart by looking at the following token.
const PRS_ELEM sfcPinCode[] = {
    PrsElement(SFC_ELEM_PIN_NAME),
    PrsTable(L"sfcPinCodeEle", sfcPinCodeEle, PRS_ELLOG_OPTIONAL),
    PrsToken(L"!", PRS_ELLOG_OPTIONAL),
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsTable(L"sfcPinRef", sfcPinRef, PRS_ELLOG_ALT_LAST),
    PrsTable(L"sfcPinPos", sfcPinPos, PRS_ELLOG_OPTIONAL),
    PrsToken(L"@PH", PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// Marker and value share one table here and in the next two, so that they are present or absent
// together.
const PRS_ELEM sfcActComm[] = {PrsToken(L"@C"), PrsElement(SFC_ELEM_STEP_COMMENT), PrsEnd()};
const PRS_ELEM sfcActCode[] = {PrsToken(L"@CD"), PrsElement(SFC_ELEM_STEP_N_ACTION), PrsEnd()};
const PRS_ELEM sfcActCodeP[] = {PrsToken(L"@CDP"), PrsElement(SFC_ELEM_STEP_P_ACTION), PrsEnd()};

// The "*" or "^" after the ID is the validity mark of the element. A "*" inside a pin table means
// an unconnected pin instead, and there the pin handler receives it.
const PRS_ELEM sfcAction[] = {
    PrsToken(L"$ACT"),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsElement(SFC_ELEM_STEP_ID),
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsToken(L"^", PRS_ELLOG_ALT_LAST),
    PrsElement(SFC_ELEM_STEP_X),
    PrsToken(L","),
    PrsElement(SFC_ELEM_STEP_Y),
    PrsToken(L","),
    PrsElement(SFC_ELEM_STEP_INITIAL),
    PrsToken(L"@P"),
    PrsTable(L"sfcPin", sfcPin, PRS_ELLOG_GROUP_END),
    PrsTable(L"sfcActComm", sfcActComm, PRS_ELLOG_OPTIONAL),
    PrsTable(L"sfcActCode", sfcActCode, PRS_ELLOG_OPTIONAL),
    PrsTable(L"sfcActCodeP", sfcActCodeP, PRS_ELLOG_OPTIONAL),
    PrsToken(L"$E"),
    PrsEnd(),
};

// The pins after "@PCD" and those after "@P" go into the same input list, condition pins first.
const PRS_ELEM sfcTransition[] = {
    PrsToken(L"$TR"),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsElement(SFC_ELEM_TRANS_ID),
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsToken(L"^", PRS_ELLOG_ALT_LAST),
    PrsElement(SFC_ELEM_TRANS_X),
    PrsToken(L","),
    PrsElement(SFC_ELEM_TRANS_Y),
    PrsToken(L","),
    PrsElement(SFC_ELEM_TRANS_KIND),
    PrsToken(L"@PCD"),
    PrsTable(L"sfcPinCode", sfcPinCode, PRS_ELLOG_GROUP_END),
    PrsToken(L"@P"),
    PrsTable(L"sfcPin", sfcPin, PRS_ELLOG_GROUP_END),
    PrsToken(L"$E"),
    PrsEnd(),
};

// The "@P" row must stay ahead of the pin table: matching it is what gives the jump handler the
// list for its pin.
const PRS_ELEM sfcJump[] = {
    PrsToken(L"$J"),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsElement(SFC_ELEM_JUMP_ID),
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsToken(L"^", PRS_ELLOG_ALT_LAST),
    PrsElement(SFC_ELEM_JUMP_X),
    PrsToken(L","),
    PrsElement(SFC_ELEM_JUMP_Y),
    PrsToken(L"@N"),
    PrsElement(SFC_ELEM_JUMP_TARGET),
    PrsToken(L"@P"),
    PrsTable(L"sfcPinConn", sfcPinConn),
    PrsToken(L"$E"),
    PrsEnd(),
};

// Holds the pairs after the first one, each with a leading comma, so the whole row of points is
// one comma-separated list.
const PRS_ELEM sfcSegCoord[] = {
    PrsToken(L","),
    PrsElement(SFC_ELEM_CONN_X),
    PrsToken(L","),
    PrsElement(SFC_ELEM_CONN_Y),
    PrsEnd(),
};

// A connection without points writes no pair at all.
const PRS_ELEM sfcConnPoints[] = {
    PrsElement(SFC_ELEM_CONN_X),
    PrsToken(L","),
    PrsElement(SFC_ELEM_CONN_Y),
    PrsTable(L"sfcSegCoord", sfcSegCoord, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The two pin rows differ only by their order: the first becomes the start pin and the second the
// end pin.
const PRS_ELEM sfcConnection[] = {
    PrsToken(L"$C"),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsElement(SFC_ELEM_CONN_ID),
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsToken(L"^", PRS_ELLOG_ALT_LAST),
    PrsTable(L"sfcConnPoints", sfcConnPoints, PRS_ELLOG_OPTIONAL),
    PrsToken(L"@P"),
    PrsTable(L"sfcPinConn", sfcPinConn),
    PrsTable(L"sfcPinConn", sfcPinConn),
    PrsToken(L"$E"),
    PrsEnd(),
};

const PRS_ELEM sfcNetElement[] = {
    PrsTable(L"sfcAction", sfcAction, PRS_ELLOG_ALT),
    PrsTable(L"sfcTransition", sfcTransition, PRS_ELLOG_ALT),
    PrsTable(L"sfcJump", sfcJump, PRS_ELLOG_ALT),
    PrsTable(L"sfcConnection", sfcConnection, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

const PRS_ELEM sfcNetLabel[] = {PrsToken(L"@N"), PrsElement(SFC_ELEM_NET_LABEL), PrsEnd()};

const PRS_ELEM sfcNetwork[] = {
    PrsToken(L"$N"),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsElement(SFC_ELEM_NET_ID),
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsToken(L"^", PRS_ELLOG_ALT_LAST),
    PrsElement(SFC_ELEM_NET_WIDTH),
    PrsToken(L","),
    PrsElement(SFC_ELEM_NET_HEIGHT),
    PrsTable(L"sfcNetLabel", sfcNetLabel, PRS_ELLOG_OPTIONAL),
    PrsTable(L"sfcNetElement", sfcNetElement, PRS_ELLOG_GROUP_END),
    PrsToken(L"$E"),
    PrsEnd(),
};

// The body is taken token by token, not skipped to END_STEP, because it may contain nested steps
// whose END_STEP must not end it. CPPlcSFCStepCode does the counting.
const PRS_ELEM prgStepCode[] = {
    PrsRaw(SFC_ELEM_STEP_BODY_TOKEN, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// Which of the two opening words was written is not stored with the body. Whether a step is
// initial is read from the chart element instead.
const PRS_ELEM prgStep[] = {
    PrsToken(L"INITIAL_STEP", PRS_ELLOG_ALT),
    PrsToken(L"STEP", PRS_ELLOG_ALT_LAST),
    PrsElement(SFC_ELEM_BODY_NAME),
    PrsToken(L":"),
    PrsToken(L"{"),
    PrsToken(L"CODE"),
    PrsToken(L":"),
    PrsElement(SFC_ELEM_BODY_LANGUAGE),
    PrsToken(L"}"),
    PrsTable(L"prgStepCode", prgStepCode),
    PrsToken(L"END_STEP"),
    PrsEnd(),
};

// Nothing is counted here: unlike a step body, a transition body ends at the first END_TRANSITION.
const PRS_ELEM prgTrCode[] = {
    PrsSkipTo(L"END_TRANSITION", PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The body table is optional, so the closing token may follow the brace directly. The body is cut
// when that token matches, which covers the empty case as well.
const PRS_ELEM prgTransit[] = {
    PrsToken(L"TRANSITION"),
    PrsElement(SFC_ELEM_BODY_NAME),
    PrsToken(L":"),
    PrsToken(L"{"),
    PrsToken(L"CODE"),
    PrsToken(L":"),
    PrsElement(SFC_ELEM_BODY_LANGUAGE),
    PrsToken(L"}"),
    PrsTable(L"prgTrCode", prgTrCode, PRS_ELLOG_OPTIONAL),
    PrsToken(L"END_TRANSITION"),
    PrsEnd(),
};

// All step bodies come before all transition bodies; a step after a transition is not matched by
// this table.
const PRS_ELEM sfcBlockCode[] = {
    PrsTable(L"prgStep", prgStep, PRS_ELLOG_GROUP_END),
    PrsTable(L"prgTransit", prgTransit, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

const PRS_ELEM sfcChartRoot[] = {
    PrsTable(L"sfcNetwork", sfcNetwork, PRS_ELLOG_GROUP_END),
    PrsTable(L"sfcBlockCode", sfcBlockCode, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// For text that holds only bodies and no networks.
const PRS_ELEM sfcCodeOnlyRoot[] = {
    PrsTable(L"sfcBlockCode", sfcBlockCode, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// The closing null ends the loop in SFCIsKeyword and has to stay last.
const wchar_t* const kKeywords[] = {
    L"$N",   L"$ACT", L"$TR", L"$C",           L"$J",   L"$E",       L"@N",         L"@P",
    L"@PCD", L"@C",   L"@CD", L"@CDP",         L"@PH",  L"INITIAL_STEP", L"STEP", L"END_STEP",
    L"TRANSITION", L"END_TRANSITION", L"{ CODE:", nullptr,
};

bool Is(const wchar_t* table, const wchar_t* name) { return table && std::wcscmp(table, name) == 0; }

// Only these tables create and finish a pin. The nested reference and position tables reach the
// same handler and must not start a second one.
bool IsPinTable(const wchar_t* table) {
  return Is(table, L"sfcPin") || Is(table, L"sfcPinConn") || Is(table, L"sfcPinCode");
}

// A number the way _wtoi reads it: leading blanks, a sign, digits; 0 without
// digits; clamped to 32 bits.
std::int32_t ToInt(const wchar_t* text) {
  errno = 0;
  // Reading into 64 bits first makes the clamp possible: "99999999999" gives 2147483647 instead of
  // a wrapped number, and "abc" gives 0.
  long long value = std::wcstoll(text ? text : L"", nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::uint16_t ToCoordinate(const wchar_t* text) {
  // Keeps the low 16 bits instead of clamping: 65537 becomes 1 and -1 becomes 65535.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(ToInt(text)) & 0xFFFFu);
}

// A whole token of decimal digits, with an optional minus sign, within 32 bits.
bool ToWholeInt(const wchar_t* text, std::int32_t& value) {
  // Stricter than ToInt, because the caller must know whether the token is a number at all: "12a",
  // "-" and "+5" are all refused. On refusal value is left untouched.
  if (!text || !*text) return false;
  const wchar_t* p = text;
  if (*p == L'-') ++p;
  if (!*p) return false;
  for (const wchar_t* q = p; *q; ++q)
    if (*q < L'0' || *q > L'9') return false;
  errno = 0;
  wchar_t* end = nullptr;
  long long parsed = std::wcstoll(text, &end, 10);
  if (errno == ERANGE || parsed > INT32_MAX || parsed < INT32_MIN) return false;
  value = static_cast<std::int32_t>(parsed);
  return true;
}

// Strips blanks, tabs and double quotes from both ends, whether or not the quotes form a pair.
CString Trimmed(const CString& text) {
  CString result = text;
  result.Trim(L" \t\"");
  return result;
}

// The text of a token that may be written in double quotes.
CString TokenText(const wchar_t* text) {
  CString token(text);
  return SFCIsQuotedText(token) ? SFCUnquoteText(token) : token;
}

// Maps the kind word of a reference. "null" is a valid word that means no kind; an unknown word
// returns false, so the reference row fails.
bool SetKind(CPlcSFCPin& pin, const wchar_t* text) {
  static const struct {
    const wchar_t* word;
    SFCObjType kind;
  } kKinds[] = {{L"ACT", SFC_STEP}, {L"TR", SFC_TRANSITION}, {L"J", SFC_JUMP}, {L"C", SFC_CONNECTION},
                {L"null", SFC_NONE}};
  for (const auto& entry : kKinds) {
    if (std::wcscmp(text, entry.word) == 0) {
      pin.SetConnectedType(entry.kind);
      return true;
    }
  }
  return false;
}

// The token after the current one, or an empty text.
CString NextToken(const CCodeParser* engine) {
  // Looks ahead without consuming anything. At the end of the text the result is empty, which
  // equals none of the separators the callers test for.
  if (!engine || !engine->GetParser()) return CString();
  const int next = engine->GetCurrentTokenIndex() + 1;
  if (next < 0 || next >= engine->GetParser()->GetTokenCount()) return CString();
  return engine->GetParser()->GetToken(next);
}

}  // namespace

// ---------------------------------------------------------------------------
// Quoted texts

bool SFCIsKeyword(const CString& text) {
  for (const wchar_t* const* keyword = kKeywords; *keyword; ++keyword)
    if (text == *keyword) return true;
  return false;
}

// Puts "$" before each "$" and each double quote, so the text a"b$c is written as "a$"b$$c".
// SFCUnquoteText reverses this.
CString SFCQuoteText(const CString& text) {
  CString result(L"\"");
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (c == L'$' || c == L'"') result += L'$';
    result += c;
  }
  result += L'"';
  return result;
}

bool SFCIsQuotedText(const CString& token) {
  const int n = token.GetLength();
  // The length test matters for a lone double quote, which is both first and last character but
  // encloses nothing.
  return n >= 2 && token[0] == L'"' && token[n - 1] == L'"';
}

CString SFCUnquoteText(const CString& token) {
  CString inner = SFCIsQuotedText(token) ? token.Mid(1, token.GetLength() - 2) : token;
  CString result;
  const int n = inner.GetLength();
  for (int i = 0; i < n; ++i) {
    const wchar_t c = inner[i];
    // Only "$$" and "$" with a double quote are pairs. A "$" before any other character, or at the
    // very end, is kept as it stands. Skipping the second character stops it from starting another
    // pair.
    if (c == L'$' && i + 1 < n && (inner[i + 1] == L'$' || inner[i + 1] == L'"')) {
      result += inner[i + 1];
      ++i;
      continue;
    }
    result += c;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Pins

CPPlcSFCPin::~CPPlcSFCPin() { delete m_pPin; }

// Setting the pointer to null keeps the destructor or a later Clear from deleting the pin again.
void CPPlcSFCPin::Clear() {
  delete m_pPin;
  m_pPin = nullptr;
}

// SetTarget has to be called first, since a pin without an owner is a program error. A pin left
// from an unfinished table is deleted before the new one replaces it.
void CPPlcSFCPin::InitState(const wchar_t* table) {
  if (!IsPinTable(table)) return;
  if (!m_pOwner || m_pPin) {
    ProgramError(kSource, __LINE__, m_pPin ? L"SFC pin started twice" : L"SFC pin without owner");
    Clear();
  }
  m_pPin = new CPlcSFCPin();
  // A condition pin starts out as a variable; "!", "*" or a quoted expression takes that flag away
  // later.
  if (m_bConditionPin) m_pPin->SetVariable(true);
}

// Passes the finished pin to the target list, which owns it from then on. Without a list the pin
// is deleted, so the handler never keeps a finished one.
bool CPPlcSFCPin::TabEnd(const wchar_t* table) {
  if (!IsPinTable(table)) return true;
  if (!m_pPin) return false;
  m_pPin->SetParent(m_pOwner);
  if (m_pList)
    m_pList->AddTail(m_pPin);
  else
    delete m_pPin;
  m_pPin = nullptr;
  return true;
}

void CPPlcSFCPin::TabFailure(const wchar_t* table) {
  if (!IsPinTable(table)) return;
  Clear();
}

void CPPlcSFCPin::TokenCompareNotify(const CString& text, bool matched) {
  if (!matched || !m_pPin) return;
  if (text == L"*") {
    // An unconnected pin gets an empty name and no kind, so no half-set reference remains.
    m_pPin->SetConnection(CString(), SFC_NONE);
    if (m_bConditionPin) m_pPin->SetVariable(false);
  } else if (text == L"@PH") {
    m_pPin->SetHidden(true);
  }
}

bool CPPlcSFCPin::StateElem(const wchar_t* text, int id) {
  if (!m_pPin) return false;
  switch (id) {
    case SFC_ELEM_PIN_REF_KIND: return SetKind(*m_pPin, text);
    case SFC_ELEM_PIN_REF_ID: m_pPin->SetConnection(CString(text)); return true;
    case SFC_ELEM_PIN_NAME: m_pPin->SetObjectName(CString(text)); return true;
    case SFC_ELEM_PIN_POS: {
      std::int32_t value = 0;
      // Refusing a token that is not a number makes the optional position table fail, instead of
      // storing 0 as a position.
      if (!ToWholeInt(text, value)) return false;
      m_pPin->SetXPos(value);
      return true;
    }
    default: return false;
  }
}

// The handler is reused for one pin after another, so count and text start afresh each time.
void CPPlcSFCIndexes::InitState(const wchar_t*) {
  m_nCount = 0;
  m_strText.Empty();
}

bool CPPlcSFCIndexes::TabEnd(const wchar_t*) {
  m_strText += L"]";
  return true;
}

// Rebuilds the indexed name without blanks. For a[1, 2] the text grows from "a" to "a[1" and
// "a[1,2", and TabEnd adds the closing bracket.
bool CPPlcSFCIndexes::StateElem(const wchar_t* text, int id) {
  if (id == SFC_ELEM_ARRAY_NAME) {
    // A name not followed by "[" is refused, which lets the grammar go on to the plain condition.
    if (std::wcscmp(text, L"*") == 0 || NextToken(GetCodeParser()) != L"[") return false;
    m_strText = text;
    return true;
  }
  if (id == SFC_ELEM_ARRAY_INDEX) {
    // A fourth index makes the whole indexed form fail.
    if (m_nCount >= 3) return false;
    m_strText += m_nCount == 0 ? L"[" : L",";
    m_strText += text;
    ++m_nCount;
    return true;
  }
  return false;
}

CStateParser* CPPlcSFCPinCode::GetStateParser(const wchar_t* table) {
  if (Is(table, L"sfcArray")) return &m_indexes;
  return this;
}

void CPPlcSFCPinCode::TokenCompareNotify(const CString& text, bool matched) {
  // "!" marks the condition as code, so it is no longer a variable. Every other token is left to
  // the common pin handling.
  if (matched && m_pPin && text == L"!") {
    m_pPin->SetCode(true);
    m_pPin->SetVariable(false);
    return;
  }
  CPPlcSFCPin::TokenCompareNotify(text, matched);
}

void CPPlcSFCPinCode::TabReturn(const wchar_t* table, bool ok) {
  // The condition is taken over only when the array table matched, so an attempt that broke off
  // leaves no partial text in the pin.
  if (ok && m_pPin && Is(table, L"sfcArray")) m_pPin->SetCondition(m_indexes.GetText());
}

bool CPPlcSFCPinCode::StateElem(const wchar_t* text, int id) {
  if (id != SFC_ELEM_PIN_CONDITION) return CPPlcSFCPin::StateElem(text, id);
  if (!m_pPin) return false;
  // "*" and a reference kind (the word before ":") end a pin without condition.
  if (std::wcscmp(text, L"*") == 0 || NextToken(GetCodeParser()) == L":") return false;
  // A quoted token is a whole expression and is stored without its quotes and escapes. An unquoted
  // one is a plain name, and the pin stays the variable it was set up as.
  CString token(text);
  if (SFCIsQuotedText(token)) {
    m_pPin->SetCondition(SFCUnquoteText(token));
    m_pPin->SetExpression(true);
    m_pPin->SetVariable(false);
  } else {
    m_pPin->SetCondition(token);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Elements

CPPlcSFCElement::~CPPlcSFCElement() { delete m_pElement; }

// Takes ownership of the element in every case and frees one left over. The table name is kept as
// a pointer, not copied, so callers have to pass text that outlives the parse, such as a literal.
bool CPPlcSFCElement::Start(CPlcSFCObject* element, const wchar_t* table) {
  m_table = table;
  if (!m_pNetwork || m_pElement) {
    ProgramError(kSource, __LINE__, m_pElement ? L"SFC element started twice" : L"SFC element without network");
    delete m_pElement;
    m_pElement = nullptr;
  }
  m_pElement = element;
  return true;
}

// Gives the element to the network, which owns it afterwards. Derived handlers must do their last
// work on the element before this call, because their typed access goes through the pointer
// cleared here.
bool CPPlcSFCElement::Finish() {
  if (!m_pElement) return false;
  if (!m_pNetwork) {
    ProgramError(kSource, __LINE__, L"SFC element without network");
    delete m_pElement;
    m_pElement = nullptr;
    return false;
  }
  m_pNetwork->AddNetworkObject(m_pElement);
  m_pElement = nullptr;
  return true;
}

// "^" marks the element valid and "*" marks it invalid.
void CPPlcSFCElement::TokenCompareNotify(const CString& text, bool matched) {
  if (!matched || !m_pElement) return;
  if (text == L"^")
    m_pElement->SetValid(true);
  else if (text == L"*")
    m_pElement->SetValid(false);
}

void CPPlcSFCElement::TabFailure(const wchar_t* table) {
  // Only the failure of the element's own table discards it. An optional or repeated inner table
  // that does not match is normal and must leave the element alive.
  if (!Is(table, m_table)) return;
  delete m_pElement;
  m_pElement = nullptr;
}

CStateParser* CPPlcSFCAction::GetStateParser(const wchar_t* table) {
  if (Is(table, L"sfcPin")) {
    // The target is set each time a pin table starts, because every step brings its own pin list
    // and the one pin handler serves them all.
    m_pin.SetTarget(Step() ? &Step()->AccessInputPins() : nullptr, m_pElement);
    return &m_pin;
  }
  return this;
}

void CPPlcSFCAction::InitState(const wchar_t* table) {
  if (Is(table, L"sfcAction")) Start(new CPlcSFCAction(), L"sfcAction");
}

bool CPPlcSFCAction::TabEnd(const wchar_t* table) {
  if (!Is(table, L"sfcAction")) return true;
  if (!Step()) return false;
  // Must come before Finish, after which Step() no longer gives the object.
  Step()->UpdatePinList();
  return Finish();
}

bool CPPlcSFCAction::StateElem(const wchar_t* text, int id) {
  CPlcSFCAction* step = Step();
  if (!step) return false;
  switch (id) {
    case SFC_ELEM_STEP_ID: step->SetObjectName(CString(text)); return true;
    case SFC_ELEM_STEP_X: step->SetX(ToInt(text)); return true;
    case SFC_ELEM_STEP_Y: step->SetY(ToInt(text)); return true;
    case SFC_ELEM_STEP_INITIAL: step->SetActionType(ToInt(text) == 1 ? SFC_ACT_INIT : SFC_ACT_NORMAL); return true;
    case SFC_ELEM_STEP_COMMENT: {
      CString token(text);
      // A quoted comment keeps its inner blanks and has its escapes resolved. An unquoted one only
      // loses blanks and stray quotes at its ends.
      step->SetComment(SFCIsQuotedText(token) ? SFCUnquoteText(token) : Trimmed(token));
      return true;
    }
    case SFC_ELEM_STEP_N_ACTION: step->SetNAction(CString(text)); return true;
    case SFC_ELEM_STEP_P_ACTION: step->SetPAction(CString(text)); return true;
    default: return false;
  }
}

CStateParser* CPPlcSFCTransition::GetStateParser(const wchar_t* table) {
  // Both kinds of pin share the transition's input list, so their order in the list is their order
  // in the text.
  CPlcSFCObjList* inputs = Transition() ? &Transition()->AccessInputPins() : nullptr;
  if (Is(table, L"sfcPin")) {
    m_pin.SetTarget(inputs, m_pElement);
    return &m_pin;
  }
  if (Is(table, L"sfcPinCode")) {
    m_pinCode.SetTarget(inputs, m_pElement);
    return &m_pinCode;
  }
  return this;
}

void CPPlcSFCTransition::InitState(const wchar_t* table) {
  if (Is(table, L"sfcTransition")) Start(new CPlcSFCTransition(), L"sfcTransition");
}

bool CPPlcSFCTransition::TabEnd(const wchar_t* table) {
  if (!Is(table, L"sfcTransition")) return true;
  if (!Transition()) return false;
  Transition()->UpdatePinList();
  return Finish();
}

bool CPPlcSFCTransition::StateElem(const wchar_t* text, int id) {
  CPlcSFCTransition* transition = Transition();
  if (!transition) return false;
  switch (id) {
    case SFC_ELEM_TRANS_ID: transition->SetObjectName(CString(text)); return true;
    case SFC_ELEM_TRANS_X: transition->SetX(ToInt(text)); return true;
    case SFC_ELEM_TRANS_Y: transition->SetY(ToInt(text)); return true;
    case SFC_ELEM_TRANS_KIND: {
      const std::int32_t kind = ToInt(text);
      // The range is checked before the cast, so a number outside the known kinds refuses the
      // transition instead of becoming an undefined enum value.
      if (kind < SFC_TR_NORMAL || kind > SFC_TR_SIMCONV) return false;
      transition->SetTransType(static_cast<SFCTransType>(kind));
      return true;
    }
    default: return false;
  }
}

CStateParser* CPPlcSFCJump::GetStateParser(const wchar_t* table) {
  if (Is(table, L"sfcPinConn")) {
    // The list is null until "@P" has matched; a pin that ended before that would be deleted
    // rather than stored.
    m_pin.SetTarget(m_pCurrentList, m_pElement);
    return &m_pin;
  }
  return this;
}

void CPPlcSFCJump::InitState(const wchar_t* table) {
  if (!Is(table, L"sfcJump")) return;
  // Cleared so that a new jump cannot add its pin to the list of the previous one.
  m_pCurrentList = nullptr;
  Start(new CPlcSFCJump(), L"sfcJump");
}

void CPPlcSFCJump::TokenCompareNotify(const CString& text, bool matched) {
  if (matched && Jump() && text == L"@P") {
    m_pCurrentList = &Jump()->AccessInputPins();
    return;
  }
  CPPlcSFCElement::TokenCompareNotify(text, matched);
}

bool CPPlcSFCJump::TabEnd(const wchar_t* table) {
  if (!Is(table, L"sfcJump")) return true;
  if (!Jump()) return false;
  // The direction is set once all pins are in. The cast relies on the list being filled by the pin
  // handler alone.
  for (CPlcSFCObject* object : Jump()->AccessInputPins()) static_cast<CPlcSFCPin*>(object)->SetDirection(SFC_PIN_IN);
  m_pCurrentList = nullptr;
  return Finish();
}

bool CPPlcSFCJump::StateElem(const wchar_t* text, int id) {
  CPlcSFCJump* jump = Jump();
  if (!jump) return false;
  switch (id) {
    case SFC_ELEM_JUMP_ID: jump->SetObjectName(CString(text)); return true;
    case SFC_ELEM_JUMP_X: jump->SetX(ToInt(text)); return true;
    case SFC_ELEM_JUMP_Y: jump->SetY(ToInt(text)); return true;
    case SFC_ELEM_JUMP_TARGET: jump->SetReferencedObject(CString(text)); return true;
    default: return false;
  }
}

CStateParser* CPPlcSFCConn::GetStateParser(const wchar_t* table) {
  if (Is(table, L"sfcPinConn")) {
    // A connection keeps a start and an end pin instead of a pin list, so pins first land in a
    // temporary list and TabReturn moves them on.
    m_pin.SetTarget(&m_pins, m_pElement);
    return &m_pin;
  }
  return this;
}

// Resets the temporary list, the first-point flag and the pin count. Otherwise the first pin of
// this connection could be taken for the end pin of the last one.
void CPPlcSFCConn::InitState(const wchar_t* table) {
  if (!Is(table, L"sfcConnection")) return;
  m_pins.Reset();
  m_bFirstPoint = true;
  m_nPinCount = 0;
  Start(new CPlcSFCConnection(), L"sfcConnection");
}

bool CPPlcSFCConn::TabEnd(const wchar_t* table) {
  if (!Is(table, L"sfcConnection")) return true;
  m_pins.Reset();
  return Finish();
}

void CPPlcSFCConn::TabFailure(const wchar_t* table) {
  if (!Is(table, L"sfcConnection")) return;
  // Pins already waiting in the temporary list are dropped before the base class deletes the
  // connection that is their parent.
  m_pins.Reset();
  CPPlcSFCElement::TabFailure(table);
}

void CPPlcSFCConn::TabReturn(const wchar_t* table, bool ok) {
  if (!ok || !Is(table, L"sfcPinConn") || !Connection() || m_pins.IsEmpty()) return;
  // Each pin is taken out as soon as its table returns, so the list holds one pin at a time. The
  // count alone decides the role: 0 is the start, anything later the end.
  auto* pin = static_cast<CPlcSFCPin*>(m_nPinCount == 0 ? m_pins.RemoveHead() : m_pins.RemoveTail());
  CPlcSFCPin& target = m_nPinCount == 0 ? Connection()->GetStartPin() : Connection()->GetEndPin();
  target = *pin;
  // Set after the copy, so that the parent is this connection whatever the assignment brought
  // along.
  target.SetParent(Connection());
  delete pin;
  ++m_nPinCount;
}

bool CPPlcSFCConn::StateElem(const wchar_t* text, int id) {
  CPlcSFCConnection* connection = Connection();
  if (!connection) return false;
  switch (id) {
    case SFC_ELEM_CONN_ID: connection->SetObjectName(CString(text)); return true;
    // The x value only waits here; the y value that follows completes the point.
    case SFC_ELEM_CONN_X: m_x = ToCoordinate(text); return true;
    case SFC_ELEM_CONN_Y:
      m_y = ToCoordinate(text);
      // The first point is also the position of the connection. For 10,20,10,40 the position is
      // (10,20) and the points are (10,20) and (10,40).
      if (m_bFirstPoint) {
        connection->SetPosition(m_x, m_y);
        m_bFirstPoint = false;
      }
      connection->AddPoint(m_x, m_y);
      return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Networks

CPPlcSFCNetwork::~CPPlcSFCNetwork() {
  // The element handlers let go of the network before it is deleted, so none is left with a
  // dangling pointer.
  SetElementNetwork(nullptr);
  delete m_pNetwork;
}

// All four handlers must always point to the same network, or elements would be added to a
// different or deleted one.
void CPPlcSFCNetwork::SetElementNetwork(CPlcSFCNetwork* network) {
  m_action.SetNetwork(network);
  m_transition.SetNetwork(network);
  m_jump.SetNetwork(network);
  m_connection.SetNetwork(network);
}

CStateParser* CPPlcSFCNetwork::GetStateParser(const wchar_t* table) {
  if (Is(table, L"sfcAction")) return &m_action;
  if (Is(table, L"sfcTransition")) return &m_transition;
  if (Is(table, L"sfcConnection")) return &m_connection;
  if (Is(table, L"sfcJump")) return &m_jump;
  return this;
}

void CPPlcSFCNetwork::InitState(const wchar_t* table) {
  if (!Is(table, L"sfcNetwork")) return;
  if (m_pNetwork) {
    ProgramError(kSource, __LINE__, L"SFC network started twice");
    delete m_pNetwork;
  }
  m_pNetwork = new CPlcSFCNetwork();
  // The element handlers need the network before their first table starts, since Start reports an
  // element without one.
  SetElementNetwork(m_pNetwork);
}

bool CPPlcSFCNetwork::TabEnd(const wchar_t* table) {
  if (!Is(table, L"sfcNetwork")) return true;
  if (!m_pNetwork) return false;
  // References are resolved only now, when all elements have been added, because a pin may name an
  // element that comes later in the text.
  m_pNetwork->ResolveReferences();
  // The chart takes over the network; without a chart it is deleted. In both cases the handlers
  // drop their pointers, as the network is no longer theirs to fill.
  if (m_pChart)
    m_pChart->AddNetwork(m_pNetwork);
  else
    delete m_pNetwork;
  m_pNetwork = nullptr;
  SetElementNetwork(nullptr);
  return true;
}

void CPPlcSFCNetwork::TabFailure(const wchar_t* table) {
  if (!Is(table, L"sfcNetwork")) return;
  SetElementNetwork(nullptr);
  delete m_pNetwork;
  m_pNetwork = nullptr;
}

// The same marks as on an element, here for the network as a whole.
void CPPlcSFCNetwork::TokenCompareNotify(const CString& text, bool matched) {
  if (!matched || !m_pNetwork) return;
  if (text == L"^")
    m_pNetwork->SetValid(true);
  else if (text == L"*")
    m_pNetwork->SetValid(false);
}

bool CPPlcSFCNetwork::StateElem(const wchar_t* text, int id) {
  if (!m_pNetwork) return false;
  switch (id) {
    case SFC_ELEM_NET_ID: m_pNetwork->SetObjectName(CString(text)); return true;
    case SFC_ELEM_NET_WIDTH: m_pNetwork->SetWidth(ToInt(text)); return true;
    case SFC_ELEM_NET_HEIGHT: m_pNetwork->SetHeight(ToInt(text)); return true;
    case SFC_ELEM_NET_LABEL: m_pNetwork->SetLabel(TokenText(text)); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Code blocks

void CPPlcSFCStepCode::InitState(const wchar_t*) { m_nLevel = 1; }

bool CPPlcSFCStepCode::StateElem(const wchar_t* text, int id) {
  // Once the closing END_STEP is reached it stays refused, however often the repetition asks.
  if (id != SFC_ELEM_STEP_BODY_TOKEN || m_nLevel == 0) return false;
  if (std::wcscmp(text, L"INITIAL_STEP") == 0 || std::wcscmp(text, L"STEP") == 0)
    ++m_nLevel;
  else if (std::wcscmp(text, L"END_STEP") == 0)
    --m_nLevel;
  return m_nLevel != 0;
}

// Keeps the whole source text, because bodies are cut out of it by character position and so keep
// their original blanks and comments.
CPPlcSFCBlock::CPPlcSFCBlock(const wchar_t* text) : m_stepCode(this), m_strText(text ? text : L"") {}

CPPlcSFCBlock::~CPPlcSFCBlock() { delete m_pUnit; }

CStateParser* CPPlcSFCBlock::GetStateParser(const wchar_t* table) {
  const bool step = Is(table, L"prgStepCode");
  if (step || Is(table, L"prgTrCode")) {
    // Called before the body table reads anything, so the last consumed token is still the closing
    // brace and its end is where the body begins.
    if (CCodeParser* engine = GetCodeParser())
      m_nBodyStart = engine->PositionOf(engine->GetLastConsumedIndex()).m_nEnd;
    if (step) return &m_stepCode;
  }
  return this;
}

void CPPlcSFCBlock::InitState(const wchar_t* table) {
  if (!Is(table, L"sfcBlockCode")) return;
  if (m_pUnit || m_pSteps || m_pTransitions) {
    ProgramError(kSource, __LINE__, L"SFC code blocks started twice");
    delete m_pUnit;
  }
  // One unit is always kept ready, so name and language have a place to go as soon as a block
  // starts. TabReturn replaces it each time one is filed.
  m_pUnit = new CPlcProgram();
  m_pSteps = std::make_unique<CPlcObjList>(false, false, nullptr);
  m_pTransitions = std::make_unique<CPlcObjList>(false, false, nullptr);
}

bool CPPlcSFCBlock::TabEnd(const wchar_t* table) {
  // The unit still waiting at the end was never filed and is freed. The two lists stay, since the
  // root reads them after the parse.
  if (Is(table, L"sfcBlockCode")) {
    delete m_pUnit;
    m_pUnit = nullptr;
  }
  return true;
}

void CPPlcSFCBlock::TabFailure(const wchar_t* table) {
  if (!Is(table, L"sfcBlockCode")) return;
  // When the blocks fail as a whole, bodies already filed are discarded too, so no partial result
  // remains.
  if (m_pSteps) m_pSteps->Reset();
  if (m_pTransitions) m_pTransitions->Reset();
  delete m_pUnit;
  m_pUnit = nullptr;
}

void CPPlcSFCBlock::CutBody() {
  CCodeParser* engine = GetCodeParser();
  if (!m_pUnit || !engine) return;
  // The current token is the closing keyword, so the body runs up to its first character. With the
  // brace ending at 30 and END_STEP starting at 42, the 12 characters from 30 are cut; equal
  // positions give an empty body.
  const int end = engine->GetCurrentPosition().m_nStart;
  if (end < m_nBodyStart) ProgramError(kSource, __LINE__, L"SFC body ends before it starts");
  m_pUnit->SetSourceCode(end > m_nBodyStart ? m_strText.Mid(m_nBodyStart, end - m_nBodyStart) : CString());
}

// Transition bodies are cut here because their table is optional. Step bodies are cut in
// TabReturn.
void CPPlcSFCBlock::TokenCompareNotify(const CString& text, bool matched) {
  if (matched && text == L"END_TRANSITION") CutBody();
}

void CPPlcSFCBlock::TabReturn(const wchar_t* table, bool ok) {
  if (Is(table, L"prgStepCode")) {
    // Done whether or not the table matched, so a step without any body token gets an empty source
    // instead of an old one.
    CutBody();
    return;
  }
  const bool step = Is(table, L"prgStep");
  if (!step && !Is(table, L"prgTransit")) return;
  if (!m_pUnit) return;
  if (ok) {
    CPlcObjList* list = step ? m_pSteps.get() : m_pTransitions.get();
    // Once the list has accepted the unit it is no longer the handler's, and a new one is made for
    // the next block. A unit that was not accepted stays here and is reused.
    if (list && list->AddTail(m_pUnit)) {
      m_pUnit = new CPlcProgram();
      return;
    }
    ProgramError(kSource, __LINE__, L"SFC body not filed");
  }
  // A failed attempt is normal: it is how the repetition of steps ends. Language and body are
  // cleared so that they do not show up in the next block.
  m_pUnit->SetSourceType(TYSOURCE_UNSET);
  m_pUnit->SetSourceCode(CString());
}

bool CPPlcSFCBlock::StateElem(const wchar_t* text, int id) {
  if (!m_pUnit) return false;
  if (id == SFC_ELEM_BODY_NAME) {
    m_pUnit->SetName(text);
    return true;
  }
  if (id == SFC_ELEM_BODY_LANGUAGE) {
    static const struct {
      const wchar_t* word;
      TYSOURCE language;
    } kLanguages[] = {{L"IL", TYSOURCE_IL}, {L"FBD", TYSOURCE_FBD}, {L"LD", TYSOURCE_LD},
                      {L"ST", TYSOURCE_ST}, {L"SFC", TYSOURCE_SFC}, {L"LD2", TYSOURCE_LD2}};
    // An unknown language word is not refused; the unit is kept with its language unset.
    TYSOURCE language = TYSOURCE_UNSET;
    for (const auto& entry : kLanguages)
      if (std::wcscmp(text, entry.word) == 0) language = entry.language;
    m_pUnit->SetSourceType(language);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Root

CPPlcSFCCode::CPPlcSFCCode(bool codeOnly)
    : m_tokenizer(L" \t\r\n", 0, L'\'', L'\\'), m_engine(&m_tokenizer) {
  m_tokenizer.SetOptions(3);
  m_tokenizer.SetEscapeMode(CParser::ESC_IEC);
  // Step comments, labels and expression conditions are written in double quotes.
  m_tokenizer.AddQuote(L'"');
  // These characters end a token even without blanks around them, so "a[1,2]" is read as six
  // tokens. The look-ahead for "[" and ":" depends on that.
  for (const wchar_t* separator : {L",", L"^", L"*", L"!", L"}", L":", L"[", L"]"}) m_tokenizer.AddTokSep(separator);
  m_tokenizer.AddComm(L"(*", L"*)");
  m_engine.SetKeywords(kKeywords);
  // Keywords count only in their exact spelling, so a lower-case "step" in a body is an ordinary
  // word.
  m_engine.SetCaseSensitive(true);
  m_engine.SetRootTable(codeOnly ? sfcCodeOnlyRoot : sfcChartRoot);
  m_engine.SetStateParser(this);
  m_engine.SetMsgParser(&m_msg);
}

CPPlcSFCCode::~CPPlcSFCCode() {
  // The handlers go first because the network handler was given the chart. The chart is then
  // deleted only if it was created here; an external one belongs to the caller.
  m_pNetwork.reset();
  m_pBlock.reset();
  if (!m_bExtCode) delete m_pCode;
}

// Results go into the caller's chart from the next ParseCode on, since the network handler
// receives the chart when it is created there. Null goes back to a chart of its own, which
// ParseCode then makes.
void CPPlcSFCCode::SetExtCode(CPlcSFCCode* code) {
  if (!m_bExtCode) delete m_pCode;
  m_pCode = code;
  m_bExtCode = code != nullptr;
}

CStateParser* CPPlcSFCCode::GetStateParser(const wchar_t* table) {
  if (!table) return this;
  if (Is(table, L"sfcNetwork")) return m_pNetwork.get();
  if (Is(table, L"sfcBlockCode")) return m_pBlock.get();
  // Only the two tables of the root grammars are expected here; any other name has no handler.
  return nullptr;
}

// Null before the first ParseCode, and also when the text had no code blocks, because the lists
// are made when that table starts.
CPlcObjList* CPPlcSFCCode::GetStepsList() { return m_pBlock ? m_pBlock->GetStepsList() : nullptr; }

CPlcObjList* CPPlcSFCCode::GetTransList() { return m_pBlock ? m_pBlock->GetTransList() : nullptr; }

bool CPPlcSFCCode::ParseCode(const wchar_t* text) {
  if (!m_pCode) {
    m_pCode = new CPlcSFCCode();
    m_bExtCode = false;
  }
  const wchar_t* source = text ? text : L"";
  // Each call makes new handlers, so no state is left from an earlier parse. Step and transition
  // lists obtained before belong to the old block handler and are gone after this.
  m_pNetwork = std::make_unique<CPPlcSFCNetwork>(m_pCode);
  m_pBlock = std::make_unique<CPPlcSFCBlock>(source);
  m_msg.Reset();
  if (!m_engine.ParseLine(source)) return false;
  // Owners are set only after a successful parse, when all units have been filed in the lists.
  for (CPlcObjList* list : {GetStepsList(), GetTransList()}) {
    if (!list) continue;
    for (CPlcObject* unit : *list)
      if (unit) unit->SetOwner(m_pOwner);
  }
  return true;
}
