/*
 * Reads variable declaration blocks by the grammar tables below and turns each declaration line
 * into CPlcVar objects. A line's names first become variables in m_pending; StateElem then writes
 * each type, bound, location or single value into all of them, and the end of the line moves them
 * to the list given to SetVarList, global ones through a variable group. SetVarList must therefore
 * run before a block is read. List and structure values are not assembled from their elements:
 * positions are noted at the tokens around them and the source text between is cut out when their
 * row ends. GetAddressVar works outside this flow and builds one variable from an address text,
 * overwriting the shared m_location.
 */
#include "parse/PPlcVars.h"

#include <cwchar>
#include <vector>

#include "core/PLCNumericValue.h"
#include "parse/PPlcConst.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcVarGroup.h"

// ---------------------------------------------------------------------------
// Grammar

#define VAR_BLOCK(name, keyword, rec)                                                                        \
  PRS_ELEM name[] = {                                                                                        \
      PrsToken(keyword, PRS_ELLOG_COMMIT), PrsTable(L## #rec, rec), PrsTable(L## #rec, rec, PRS_ELLOG_GROUP_END), \
      PrsToken(L"END_VAR"),                PrsEnd(),                                                         \
  }
// VAR does not commit here, because the same keyword opens the plain blocks made by VAR_BLOCK. The
// required qualifier tells them apart: StateElem refuses a word other than CONSTANT or RETAIN, so
// the first name of a plain block does not pass as one.
#define CONST_BLOCK(name, rec)                                                                                  \
  PRS_ELEM name[] = {                                                                                           \
      PrsToken(L"VAR"),        PrsElement(VARS_ELEM_QUALIFIER), PrsTable(L## #rec, rec),                         \
      PrsTable(L## #rec, rec, PRS_ELLOG_GROUP_END), PrsToken(L"END_VAR"), PrsEnd(),                               \
  }

// The line table stands twice, once as a required row and once as a repeatable group, so a block
// needs at least one declaration. The other block tables are built the same way.
PRS_ELEM glbVarDecls[] = {
    PrsToken(L"VAR_GLOBAL", PRS_ELLOG_COMMIT),
    PrsElement(VARS_ELEM_QUALIFIER, PRS_ELLOG_OPTIONAL),
    PrsTable(L"recGlbVarDecls", recGlbVarDecls),
    PrsTable(L"recGlbVarDecls", recGlbVarDecls, PRS_ELLOG_GROUP_END),
    PrsToken(L"END_VAR"),
    PrsEnd(),
};

PRS_ELEM recGlbVarDecls[] = {
    PrsTable(L"pragmasGrp", tabPragmasGrp, PRS_ELLOG_OPTIONAL),
    PrsTable(L"locVarInitDecl", locVarInitDecl),
    PrsToken(L";"),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The array row is tried first and commits on ARRAY, since the plain type row could otherwise take
// that word for the name of a derived type. The string row comes last: SetVarType refuses string
// types without a message, which leaves them to it.
PRS_ELEM locVarInitDecl[] = {
    PrsTable(L"varList", varList),
    PrsTable(L"varLocat", varLocat, PRS_ELLOG_OPTIONAL),
    PrsToken(L":"),
    PrsTable(L"arrayInitDecl", arrayInitDecl, PRS_ELLOG_ALT),
    PrsTable(L"var1InitDecl", var1InitDecl, PRS_ELLOG_ALT),
    PrsTable(L"strInitDecl", strInitDecl, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM varList[] = {
    PrsElement(VARS_ELEM_NAME),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsElement(VARS_ELEM_NAME, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM varLocat[] = {
    PrsWord(L"AT", PRS_ELLOG_COMMIT),
    PrsElement(VARS_ELEM_LOCATION),
    PrsEnd(),
};

VAR_BLOCK(fcnInpVarDecls, L"VAR_INPUT", recFcnVarDecls);
VAR_BLOCK(fcnVarDecls, L"VAR", recFcnVarDecls);
// Function constants use the line table of function blocks, not that of the other function
// variables, because it lets a plain type carry an initial value.
CONST_BLOCK(fcnConstDecls, recFcnBlkVarDecls);

// Both alternatives begin with the name list. For "s : STRING[20];" the first one reads s, fails
// at the type, and the second reads s again; InitState drops the variable of the first attempt
// when varList starts anew, so s is not pending twice.
PRS_ELEM recFcnVarDecls[] = {
    PrsTable(L"fcnVarInitDecl", fcnVarInitDecl, PRS_ELLOG_ALT),
    PrsTable(L"strVarDecl", strVarDecl, PRS_ELLOG_ALT_LAST),
    PrsToken(L";"),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// A plain type has no initial value row here, while an array can bring one through arrayInitDecl.
PRS_ELEM fcnVarInitDecl[] = {
    PrsTable(L"varList", varList),
    PrsToken(L":"),
    PrsTable(L"varReference", varReference, PRS_ELLOG_OPTIONAL),
    PrsTable(L"arrayInitDecl", arrayInitDecl, PRS_ELLOG_ALT),
    PrsElement(VARS_ELEM_TYPE, PRS_ELLOG_ALT_LAST),
    PrsTable(L"strSize", strSize, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM varReference[] = {
    PrsWord(L"REF"),
    PrsWord(L"TO"),
    PrsEnd(),
};

PRS_ELEM strVarDecl[] = {
    PrsTable(L"varList", varList),
    PrsToken(L":"),
    PrsElement(VARS_ELEM_STRING_TYPE),
    PrsTable(L"strSize", strSize, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

VAR_BLOCK(inpVarDecls, L"VAR_INPUT", recFcnBlkVarDecls);
VAR_BLOCK(outVarDecls, L"VAR_OUTPUT", recFcnBlkVarDecls);
VAR_BLOCK(inoutVarDecls, L"VAR_IN_OUT", recFcnBlkVarDecls);
VAR_BLOCK(extVarDecls, L"VAR_EXTERNAL", recFcnBlkVarDecls);
VAR_BLOCK(fcnBlkVarDecls, L"VAR", recFcnBlkVarDecls);
CONST_BLOCK(fcnBlkConstDecls, recFcnBlkVarDecls);

PRS_ELEM recFcnBlkVarDecls[] = {
    PrsTable(L"fcnBlkVarInitDecl", fcnBlkVarInitDecl),
    PrsToken(L";"),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM fcnBlkVarInitDecl[] = {
    PrsTable(L"varList", varList),
    PrsToken(L":"),
    PrsTable(L"arrayInitDecl", arrayInitDecl, PRS_ELLOG_ALT),
    PrsTable(L"var1InitDecl", var1InitDecl, PRS_ELLOG_ALT),
    PrsTable(L"strInitDecl", strInitDecl, PRS_ELLOG_ALT_LAST),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

VAR_BLOCK(prgVarDecls, L"VAR", recPrgVarDecls);
CONST_BLOCK(prgConstVarDecls, recPrgVarDecls);

// Differs from a function block line in using locVarInitDecl, so an AT location is accepted after
// the names.
PRS_ELEM recPrgVarDecls[] = {
    PrsTable(L"locVarInitDecl", locVarInitDecl),
    PrsToken(L";"),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// The bounds are read before the element type, so they are stored apart from it in the variable's
// dimensions and survive when SetVarType or SetStringType later replaces the whole type.
PRS_ELEM arrayInitDecl[] = {
    PrsWord(L"ARRAY", PRS_ELLOG_COMMIT),
    PrsToken(L"["),
    PrsTable(L"arrayDimsDecl", arrayDimsDecl),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(L"arrayDimsDecl", arrayDimsDecl, PRS_ELLOG_GROUP_END),
    PrsToken(L"]"),
    PrsWord(L"OF"),
    PrsTable(L"arrayType", arrayType),
    PrsTable(L"initArr", initArr, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM arrayDimsDecl[] = {
    PrsElement(VARS_ELEM_LOWER),
    PrsToken(L".."),
    PrsElement(VARS_ELEM_UPPER),
    PrsEnd(),
};

// A string element type brings its own initial value row, stringInit. Other element types have
// none here, and their values are read by initArr after this row.
PRS_ELEM arrayType[] = {
    PrsElement(VARS_ELEM_ARRAY_TYPE, PRS_ELLOG_ALT),
    PrsTable(L"strInitDecl", strInitDecl, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM var1InitDecl[] = {
    PrsElement(VARS_ELEM_TYPE),
    PrsTable(L"strSize", strSize, PRS_ELLOG_OPTIONAL),
    PrsTable(L"initVar", initVar, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM strInitDecl[] = {
    PrsElement(VARS_ELEM_STRING_TYPE),
    PrsTable(L"strSize", strSize, PRS_ELLOG_OPTIONAL),
    PrsTable(L"stringInit", stringInit, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM strSize[] = {
    PrsToken(L"["),
    PrsElement(VARS_ELEM_STRING_LENGTH),
    PrsToken(L"]"),
    PrsEnd(),
};

// A value may be a time-of-day or date-and-time literal that the tokenizer
// cut at its colons: the ":" parts after it belong to it.
PRS_ELEM initVar[] = {
    PrsToken(L":=", PRS_ELLOG_COMMIT),
    PrsTable(L"initStru", initStru, PRS_ELLOG_ALT),
    PrsElement(VARS_ELEM_INIT, PRS_ELLOG_ALT_LAST),
    PrsToken(L":", PRS_ELLOG_GROUP_START),
    PrsElement(VARS_ELEM_TIME_PART, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM initArr[] = {
    PrsToken(L":=", PRS_ELLOG_COMMIT),
    PrsTable(L"initList", initList),
    PrsEnd(),
};

// Both brackets are optional in the text; TabEnd adds a missing one, so the stored value has the
// same form either way.
PRS_ELEM initList[] = {
    PrsToken(L"[", PRS_ELLOG_OPTIONAL),
    PrsTable(L"initListElem", initListElem),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(L"initListElem", initListElem, PRS_ELLOG_GROUP_END),
    PrsToken(L"]", PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// The repetition is tried first because its count alone looks like a list element. It commits only
// at the parenthesis: "3(0)" is read as a repetition, while the 3 in "3, 4" falls back to a single
// element.
PRS_ELEM initListElem[] = {
    PrsTable(L"initRep", initRep, PRS_ELLOG_ALT),
    PrsTable(L"initStru", initStru, PRS_ELLOG_ALT),
    PrsElement(VARS_ELEM_LIST_ELEMENT, PRS_ELLOG_ALT_LAST),
    PrsToken(L":", PRS_ELLOG_GROUP_START),
    PrsElement(VARS_ELEM_TIME_PART, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The repeated value is a single value or a parenthesised structure value.
PRS_ELEM initRep[] = {
    PrsElement(VARS_ELEM_REPEAT_COUNT),
    PrsToken(L"(", PRS_ELLOG_COMMIT),
    PrsTable(L"initStru", initStru, PRS_ELLOG_ALT),
    PrsElement(VARS_ELEM_REPEAT_VALUE, PRS_ELLOG_ALT_LAST),
    PrsToken(L":", PRS_ELLOG_GROUP_START),
    PrsElement(VARS_ELEM_TIME_PART, PRS_ELLOG_GROUP_END),
    PrsToken(L")"),
    PrsEnd(),
};

// The members are skipped, not parsed. TokenCompareNotify notes where the parentheses stand, and
// TabEnd takes the text between them as the value.
PRS_ELEM initStru[] = {
    PrsToken(L"("),
    PrsSkipTo(L")", PRS_ELLOG_GROUP_END),
    PrsToken(L")"),
    PrsEnd(),
};

// The single value comes first, but SetInitValue refuses it for an array of strings, so the values
// of such an array go on to the list row.
PRS_ELEM stringInit[] = {
    PrsToken(L":=", PRS_ELLOG_COMMIT),
    PrsElement(VARS_ELEM_INIT, PRS_ELLOG_ALT),
    PrsTable(L"initList", initList, PRS_ELLOG_ALT),
    PrsTable(L"initStru", initStru, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

#undef VAR_BLOCK
#undef CONST_BLOCK

// ---------------------------------------------------------------------------

namespace {

// The string literals of a list or structure value with their control
// characters written as escapes ($N, $R, $T, $P, $hh), as a single string
// value's are: the value is then text any document can carry, and reads
// back as the same characters. A literal without one stays as written.
CString EscapeControlsInLiterals(const CString& text) {
  // Text without control characters is returned as it is. Otherwise the text is walked once:
  // characters outside literals are copied unchanged, and the content of a literal is escaped only
  // if that literal holds a control character.
  const wchar_t* p = text.GetString();
  const int length = text.GetLength();
  const auto isControl = [](wchar_t c) { return c < 0x20 || c == 0x7F; };
  bool needed = false;
  for (int i = 0; i < length && !needed; ++i) needed = isControl(p[i]);
  if (!needed) return text;
  CString out;
  for (int i = 0; i < length; ++i) {
    const wchar_t quote = p[i];
    out += quote;
    if (quote != L'\'' && quote != L'"') continue;
    // The literal's content: up to its closing quote, $ escapes passed over.
    int end = i + 1;
    bool control = false;
    while (end < length && p[end] != quote) {
      control = control || isControl(p[end]);
      // Steps over an escaped character so that an escaped quote does not end the literal: in
      // 'a$'b' the scan jumps from the $ at index 2 to the b at index 4 and stops at the quote at
      // index 5. A control character after $ is not jumped over, or it would escape the test
      // above.
      if (p[end] == L'$' && end + 1 < length && !isControl(p[end + 1])) ++end;
      ++end;
    }
    const CString content(p + i + 1, end - i - 1);
    out += control ? CParser::EscapeStringIEC(content, quote) : content;
    if (end < length) out += quote;
    // Leaves i on the closing quote, and the loop's own step moves past it; otherwise that quote
    // would be taken for the start of another literal. For a literal that is never closed, end
    // equals length and the walk stops without a quote being added.
    i = end;
  }
  return out;
}

// Rule names compare exactly; most differ in their first characters.
inline bool Is(const wchar_t* table, const wchar_t* name) {
  if (table == nullptr) return false;
  while (*table != L'\0' && *table == *name) ++table, ++name;
  return *table == *name;
}

bool StartsWithNoCase(const CString& text, const wchar_t* prefix) {
  const int n = static_cast<int>(std::wcslen(prefix));
  return text.GetLength() >= n && text.Left(n).CompareNoCase(prefix) == 0;
}

// A literal with a time of day in it, which the tokenizer cuts at its colons.
bool HasTimeOfDayPrefix(const CString& text) {
  // The forms with a leading L need their own entries, because the comparison starts at the first
  // character and "DT#" does not match "LDT#". Case is ignored.
  static const wchar_t* const kPrefixes[] = {L"DT#",  L"DATE_AND_TIME#", L"LDT#",         L"LDATE_AND_TIME#",
                                             L"TOD#", L"TIME_OF_DAY#",   L"LTOD#",        L"LTIME_OF_DAY#"};
  for (const wchar_t* prefix : kPrefixes)
    if (StartsWithNoCase(text, prefix)) return true;
  return false;
}

// A decimal number with nothing after it.
bool ReadPlainDecimal(const CString& text, int& value) {
  // At most nine digits are taken, so the result stays at or below 999999999 and cannot overflow
  // an int. Signs and blanks are refused too, and value is left untouched on failure.
  if (text.IsEmpty() || text.GetLength() > 9) return false;
  int v = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + (c - L'0');
  }
  value = v;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and set-up

CPPlcVarDecls::CPPlcVarDecls() : m_pending(false, L"CPPlcVarDecls::tmpList") { m_location.Reset(); }

CPPlcVarDecls::~CPPlcVarDecls() = default;

// Call this before each block. The optional qualifier of VAR_GLOBAL changes the constant and
// retain flags only when it is present, so without the reset here a plain block would inherit
// CONSTANT or RETAIN from the one before.
void CPPlcVarDecls::SetVarList(CPlcObjList* list, CLASSVAR cls) {
  m_pTarget = list;
  m_class = cls;
  m_bConstant = false;
  m_bRetain = false;
  m_nDims = 0;
}

CSourceRef CPPlcVarDecls::CurrentPosition() const {
  return GetCodeParser() ? GetCodeParser()->GetCurrentPosition() : CSourceRef();
}

// Without an engine or a sink no message is set; the parsing methods still report the failure
// through their return value.
void CPPlcVarDecls::SetCode(int code, bool lock) const {
  if (CCodeParser* engine = GetCodeParser())
    if (CMsgParser* sink = engine->GetMsgParser()) sink->SetCode(code, lock);
}

// A location that does not read: the message names it.
void CPPlcVarDecls::SetLocationCode(int code, const CString& location) const {
  if (CCodeParser* engine = GetCodeParser()) {
    if (CMsgParser* sink = engine->GetMsgParser()) {
      sink->SetToken(location.GetString());
      sink->SetCode(code, true);
    }
  }
}

// The position is passed in because a duplicate name is found only when the line ends, when the
// current token is already far behind the name.
void CPPlcVarDecls::SetMessage(int code, const CSourceRef& position, const wchar_t* token) const {
  if (CCodeParser* engine = GetCodeParser())
    if (CMsgParser* sink = engine->GetMsgParser()) sink->SetMessage(code, position, token, true);
}

// ---------------------------------------------------------------------------
// Callbacks

CStateParser* CPPlcVarDecls::GetStateParser(const wchar_t* table) {
  if (table) {
      if (Is(table, L"pragmas")) {
      m_pragma.Init();
      m_pragma.SetFilter(PRAGMA_FILTER_VARIABLE);
      return &m_pragma;
    }
    if (Is(table, L"pragmasGrp")) {
      m_pragma.Init();
      m_pragma.SetFilter(PRAGMA_FILTER_GROUP);
      return &m_pragma;
    }
  }
  return this;
}

void CPPlcVarDecls::InitState(const wchar_t* table) {
  // The start of any row clears the note of END_VAR, so it holds only from that token until
  // another row begins.
  m_blockEnd.Init();
  m_bBlockEnd = false;
  if (!table) return;
  if (Is(table, L"varList")) {
    // Variables of an attempt that was given up.
    m_pending.Reset();
    m_bInitFailed = false;
    m_nTimeParts = -1;
  } else if (Is(table, L"glbVarDecls")) {
    m_strGroupName.Empty();
  } else if (Is(table, L"arrayInitDecl")) {
    m_nDims = 0;
  } else if (Is(table, L"initStru")) {
    // While this is set, a := inside the parentheses, as in "(a := 1)", does not move m_assign,
    // from which the text of a list is measured. TabEnd or TabFailure must clear it again.
    inStructuredValue = true;
    m_nTimeParts = -1;
    m_strPendingInit.Empty();
    m_open.Init();
    m_close.Init();
  } else if (Is(table, L"initList")) {
    // The list's text is cut from the end of the := before it, so that position is kept under its
    // own name.
    m_listStart = m_assign;
    m_strPendingInit.Empty();
  }
}

void CPPlcVarDecls::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  // Comparisons that fail are reported as well, and they must not move a noted position.
  if (!matched) return;
  if (text == L"END_VAR") {
    m_blockEnd = CurrentPosition();
    m_bBlockEnd = true;
  } else if (text == L":=" && !inStructuredValue) {
    m_assign = CurrentPosition();
  } else if (inStructuredValue) {
    if (text == L"(") m_open = CurrentPosition();
    else if (text == L")") m_close = CurrentPosition();
  }
}

// Returning false refuses the element, so the engine can go on to another alternative. Refusals
// that should end in a definite message set a locked code first; the silent ones are ordinary
// steps of the grammar.
bool CPPlcVarDecls::StateElem(const wchar_t* text, int id) {
  switch (id) {
    case VARS_ELEM_NAME: return NewVariable(text);
    case VARS_ELEM_TYPE:
    case VARS_ELEM_ARRAY_TYPE: return SetVarType(text);
    // One address after a name list is given to each of its variables: "a, b AT %..." places both
    // at the same location.
    case VARS_ELEM_LOCATION: {
      if (!SetActLocation(text, false)) return false;
      for (CPlcObject* obj : m_pending)
        if (CPlcVar* var = obj->GetAsVar()) var->SetLocation(m_location);
      return true;
    }
    case VARS_ELEM_INIT: return SetInitValue(text);
    case VARS_ELEM_QUALIFIER: {
      const CString word(text ? text : L"");
      m_bConstant = false;
      m_bRetain = false;
      if (word == L"CONSTANT") m_bConstant = true;
      else if (word == L"RETAIN") m_bRetain = true;
      else return false;
      return true;
    }
    case VARS_ELEM_LOWER: return SetBound(text, true);
    case VARS_ELEM_UPPER: return SetBound(text, false);
    // Only the start of a possible time value is noted. The text itself reaches the variables
    // through initList, which cuts it from the source.
    case VARS_ELEM_LIST_ELEMENT:
      NoteValue(text, false);
      return true;
    case VARS_ELEM_REPEAT_COUNT:
      m_nTimeParts = -1;
      return true;
    case VARS_ELEM_REPEAT_VALUE: {
      if (m_pending.empty()) {
        ProgramError("PPlcVars", __LINE__, L"repeated value without a variable");
        return false;
      }
      // Looking at the first variable is enough, since the names of one line share their type.
      const CPlcVar* first = m_pending.front()->GetAsVar();
      if (first && first->IsStringType()) {
        SetCode(VARS_ERR_STRING_REPEAT, true);
        return false;
      }
      NoteValue(text, false);
      return true;
    }
    case VARS_ELEM_STRING_TYPE: return SetStringType(text);
    case VARS_ELEM_STRING_LENGTH: return SetStringLength(text);
    case VARS_ELEM_TIME_PART: return AddTimePart(text);
    default: return false;
  }
}

bool CPPlcVarDecls::NewVariable(const wchar_t* text) {
  // The position also points back to the new variable. Type, bounds and value are still unknown
  // and are filled in by later elements. m_pending owns the variable once AddTail accepts it; when
  // it refuses, the variable must be deleted here.
  CPlcVar* var = new CPlcVar();
  var->SetName(text ? text : L"");
  CSourceRef position = CurrentPosition();
  position.m_pObject = var;
  var->SetSourceRef(position);
  var->SetOwner(m_pParent);
  var->SetAttr(m_bConstant ? ATTVAR_CONSTANT : (m_bRetain ? ATTVAR_RETAIN : ATTVAR_NONE));
  var->SetClass(m_class);
  if (!m_pending.AddTail(var)) {
    delete var;
    return false;
  }
  return true;
}

namespace {

// A reference type is written with one mark after its name ("T^", with a
// string length after the mark: "STRING^[20]"); any other place or number
// of marks is no type.
bool ReferenceMarkInPlace(const wchar_t* text) {
  // "INT^" passes and a name without a mark passes too, while "^INT", "INT^^" and "INT^X" are
  // refused.
  const wchar_t* caret = std::wcschr(text, L'^');
  if (caret == nullptr) return true;
  if (caret == text || std::wcschr(caret + 1, L'^') != nullptr) return false;
  return caret[1] == L'\0' || caret[1] == L'[';
}

}  // namespace

// An unknown type or a misplaced mark sets a locked message, but a string type is refused silently
// so that the string row can try the same token.
bool CPPlcVarDecls::SetVarType(const wchar_t* text) {
  if (!ReferenceMarkInPlace(text)) {
    SetCode(VARS_ERR_UNDEF_TYPE, true);
    return false;
  }
  const TYVAR code = m_type.SetType(text);
  if (code == TYVAR_UNDEF) {
    SetCode(VARS_ERR_UNDEF_TYPE, true);
    return false;
  }
  // Strings are read by the string rows.
  if (m_type.IsStringType()) return false;
  for (CPlcObject* obj : m_pending) {
    CPlcVar* var = obj->GetAsVar();
    if (!var) continue;
    var->GetType() = m_type;
    // The name is set after the type has been copied, since the assignment replaces the whole
    // type.
    if (code == TYVAR_DERIVED) var->GetType().SetName(text);
  }
  return true;
}

// Opens or closes the way for ":" parts. A count of 0 means that parts may follow, and -1 makes
// AddTimePart refuse them. The scalar flag says whether the completed text must be written into
// the variables or is part of a list that is cut from the source.
void CPPlcVarDecls::NoteValue(const wchar_t* text, bool scalar) {
  const CString value(text ? text : L"");
  if (HasTimeOfDayPrefix(value)) {
    m_nTimeParts = 0;
    m_bTimeScalar = scalar;
    m_strTimeValue = value;
  } else {
    m_nTimeParts = -1;
  }
}

bool CPPlcVarDecls::SetInitValue(const wchar_t* text) {
  if (!text || !*text) return false;
  if (m_pending.empty()) {
    ProgramError("PPlcVars", __LINE__, L"initial value without a variable");
    return false;
  }
  const CPlcVar* first = m_pending.front()->GetAsVar();
  if (!first) {
    ProgramError("PPlcVars", __LINE__, L"pending object is not a variable");
    return false;
  }
  // The values of a string array are read as a list.
  if (first->IsStringType() && first->IsArray()) return false;

  CString value(text);
  // A string value is taken out of its quotes, escaped and quoted again, so a tab inside it is
  // stored as $T. Emptiness is tested again before the last character is looked at, because a
  // value made of one quote is already empty after the first cut.
  const TYVAR firstType = first->GetType().GetType();
  if ((firstType == TYVAR_STRING || firstType == TYVAR_WSTRING) && !value.IsEmpty()) {
    const wchar_t quote = firstType == TYVAR_STRING ? L'\'' : L'"';
    CString body = value;
    if (!body.IsEmpty() && body[0] == quote) body.Delete(0);
    if (!body.IsEmpty() && body[body.GetLength() - 1] == quote) body.Truncate(body.GetLength() - 1);
    body = CParser::EscapeStringIEC(body, quote);
    value = quote + body + quote;
  }
  for (CPlcObject* obj : m_pending)
    if (CPlcVar* var = obj->GetAsVar()) var->GetInit().SetInitString(value.GetString());
  NoteValue(text, true);
  return true;
}

// At most two parts can follow the first token. TOD#10:20:30 arrives as "TOD#10", "20" and "30",
// the count goes from 0 to 2, and a third part is refused. For a single value each part rewrites
// the initial value with the longer text; for a list element accepting the part is enough.
bool CPPlcVarDecls::AddTimePart(const wchar_t* text) {
  if (m_nTimeParts < 0 || m_nTimeParts >= 2 || !text || !*text) return false;
  ++m_nTimeParts;
  m_strTimeValue += L":";
  m_strTimeValue += text;
  if (m_bTimeScalar) {
    for (CPlcObject* obj : m_pending)
      if (CPlcVar* var = obj->GetAsVar()) var->GetInit().SetInitString(m_strTimeValue.GetString());
  }
  return true;
}

// m_nDims is the index of the dimension being read, so the limit is tested before it is used as an
// index. It grows only when arrayDimsDecl ends, which keeps both bounds together: in "ARRAY[0..3,
// 1..2]" the 0 and 3 go to index 0, the 1 and 2 to index 1.
bool CPPlcVarDecls::SetBound(const wchar_t* text, bool lower) {
  if (m_nDims >= CVarDims::MAX_DIMS) {
    SetCode(VARS_ERR_ARRAY_BOUND, true);
    return false;
  }
  const CString bound(text ? text : L"");
  for (CPlcObject* obj : m_pending) {
    CPlcVar* var = obj->GetAsVar();
    if (!var) continue;
    CVarDim& dim = var->GetDims()[m_nDims];
    if (lower) {
      // Validated with the upper bound.
      dim.SetMinIndexString(bound, true);
    } else if (!dim.SetMaxIndexString(bound, true)) {
      SetCode(VARS_ERR_ARRAY_BOUND, true);
      return false;
    }
  }
  return true;
}

bool CPPlcVarDecls::SetStringType(const wchar_t* text) {
  m_type.SetType(text);
  if (!m_type.IsStringType()) return false;
  for (CPlcObject* obj : m_pending) {
    CPlcVar* var = obj->GetAsVar();
    if (!var) continue;
    var->GetType() = m_type;
    // This length stands when no brackets follow. For "STRING[80]" SetStringLength replaces it
    // afterwards, so it has to be set here and not at the end of the line.
    var->GetType().AccessStrLenField().SetDimension(32);
  }
  return true;
}

bool CPPlcVarDecls::SetStringLength(const wchar_t* text) {
  const CString length(text ? text : L"");
  for (CPlcObject* obj : m_pending) {
    CPlcVar* var = obj->GetAsVar();
    if (!var) continue;
    if (!var->GetType().AccessStrLenField().SetDimensionString(length)) {
      SetCode(VARS_ERR_STRING_LENGTH, true);
      return false;
    }
  }
  return true;
}

bool CPPlcVarDecls::TabEnd(const wchar_t* table) {
  if (!table) return true;
  if (Is(table, L"arrayDimsDecl")) {
    // Moves on to the next dimension; after the last one m_nDims is the number of dimensions.
    ++m_nDims;
    return true;
  }
  CCodeParser* engine = GetCodeParser();
  if (Is(table, L"initStru")) {
    // The parentheses lie outside the two positions and are put back around the escaped text. When
    // the structure is an element of a list, this value is temporary: the end of the list
    // overwrites it with the text of the whole list.
    const CString inner = engine ? engine->GetText(m_open.m_nEnd, m_close.m_nStart) : CString();
    m_strPendingInit = L"(" + EscapeControlsInLiterals(inner) + L")";
    inStructuredValue = false;
    return true;
  }
  if (Is(table, L"initList")) {
    // The text ends before the token that follows the list, such as the semicolon. Each bracket is
    // then checked by itself, so "1, 2, 3" becomes "[1, 2, 3]", a bracketed list stays as it is
    // and blank text becomes "[]".
    CString text = engine ? engine->GetText(m_listStart.m_nEnd, engine->GetCurrentPosition().m_nStart) : CString();
    text.Trim();
    if (text.IsEmpty()) {
      text = L"[]";
    } else {
      if (text[0] != L'[') text = L"[" + text;
      if (text[text.GetLength() - 1] != L']') text += L"]";
    }
    m_strPendingInit = EscapeControlsInLiterals(text);
    return true;
  }
  if (Is(table, L"recFcnVarDecls") || Is(table, L"recFcnBlkVarDecls") || Is(table, L"recPrgVarDecls"))
    return EndDeclarationLine(false);
  if (Is(table, L"recGlbVarDecls")) return EndDeclarationLine(true);
  return true;
}

// Moves the pending variables one by one from the front of m_pending to their target. A failure
// stops the move without undoing it: names ahead of the refused one are in the target by then, and
// those behind it stay pending until the next name list resets them.
bool CPPlcVarDecls::EndDeclarationLine(bool global) {
  if (m_bInitFailed) return false;
  if (!m_pTarget) {
    ProgramError("PPlcVars", __LINE__, L"declaration line without a target list");
    return false;
  }
  while (!m_pending.empty()) {
    CPlcVar* var = m_pending.front()->GetAsVar();
    if (!var) {
      ProgramError("PPlcVars", __LINE__, L"pending object is not a variable");
      return false;
    }
    // Checked while the variable is still in m_pending, which therefore keeps ownership when this
    // fails.
    if (m_pTarget->FindByName(var->GetName()) != nullptr) {
      SetMessage(VARS_ERR_DUPLICATE, var->GetSourceRef(), var->GetName().Get().GetString());
      return false;
    }
    // The variable is taken out without being deleted and belongs to this method until a group or
    // the target list accepts it. An exit in between must delete it.
    m_pending.Remove(var, false);
    var->SetGroup(m_strGroupName);
    bool added = false;
    if (global) {
      CPlcGlobalVars* globals = dynamic_cast<CPlcGlobalVars*>(m_pTarget);
      if (!globals) {
        ProgramError("PPlcVars", __LINE__, L"global declarations without a global variable list");
        delete var;
        return false;
      }
      const CString groupName = CPlcVarGroup::GetIECGroupName(m_strGroupName);
      var->SetGroup(groupName);
      CPlcVarGroup* group = globals->GetGroup(groupName.GetString());
      if (!group) {
        group = new CPlcVarGroup(groupName.GetString());
        group->SetSourceRef(var->GetSourceRef());
        const plcGlobalVarsErrors rc = globals->AddGroup(group);
        // With these two results the list has not taken the group, so both the group and the
        // variable are deleted here.
        if (rc == GLOBALVARS_DUPLICATE_GROUP || rc == GLOBALVARS_CONTAINER_REFUSED) {
          ProgramError("PPlcVars", __LINE__, L"variable group refused by the global variable list");
          delete group;
          delete var;
          return false;
        }
      }
      added = group->AddVar(var);
    } else {
      added = m_pTarget->AddTail(var);
    }
    if (!added) {
      SetMessage(VARS_ERR_DUPLICATE, var->GetSourceRef(), var->GetName().Get().GetString());
      delete var;
      return false;
    }
    // Only list and structure values are still waiting at this point. Single values were written
    // when they were read, and an empty text must not erase them.
    if (!m_strPendingInit.IsEmpty()) var->GetInit().SetInitString(m_strPendingInit.GetString());
  }
  m_strPendingInit.Empty();
  m_pending.Reset();
  return true;
}

void CPPlcVarDecls::TabFailure(const wchar_t* table) {
  // A structure attempt that fails does not reach TabEnd. If the flag stayed set, later := tokens
  // would no longer be noted and the next list would be cut from the wrong place.
  if (Is(table, L"initStru")) inStructuredValue = false;
}

// Gives the width of one element for reading an initialization file. For strings the element is
// one character, so STRING counts 8 and WSTRING 16. Types without a fixed width here, such as
// derived ones, give 0.
int CPPlcVarDecls::InitElementBits(const CPlcVar& var) {
  switch (var.GetType().GetType()) {
    case TYVAR_BOOL: return 1;
    case TYVAR_SINT: case TYVAR_USINT: case TYVAR_BYTE: case TYVAR_STRING: return 8;
    case TYVAR_INT: case TYVAR_UINT: case TYVAR_WORD: case TYVAR_WSTRING: return 16;
    case TYVAR_TIME: case TYVAR_DINT: case TYVAR_UDINT: case TYVAR_DWORD: case TYVAR_REAL: case TYVAR_POINTER:
    case TYVAR_REFERENCE: case TYVAR_DATE: case TYVAR_DATE_AND_TIME: case TYVAR_TIME_OF_DAY: case TYVAR_PVOID:
      return 32;
    case TYVAR_LINT: case TYVAR_ULINT: case TYVAR_LWORD: case TYVAR_LREAL: case TYVAR_LTIME: case TYVAR_LDATE:
    case TYVAR_LDATE_AND_TIME: case TYVAR_LTIME_OF_DAY:
      return 64;
    default: return 0;
  }
}

void CPPlcVarDecls::TabReturn(const wchar_t* table, bool ok) {
  if (!ok || !table) return;
  if (!Is(table, L"pragmas") && !Is(table, L"pragmasGrp")) return;
  switch (m_pragma.GetType()) {
    case PLC_PRAGMAS_G:
      m_strGroupName = m_pragma.GetObjGroup();
      break;
    case PLC_PRAGMAS_INIT: {
      CInitFileInfo info;
      m_pragma.GetInitFileInfo(info);
      for (CPlcObject* obj : m_pending) {
        CPlcVar* var = obj->GetAsVar();
        if (!var) continue;
        if (!var->GetInit().LoadInitFile(info, InitElementBits(*var))) {
          SetCode(VARS_ERR_INIT_FILE, true);
          // The declaration line fails when it ends.
          m_bInitFailed = true;
          break;
        }
      }
      break;
    }
    default:
      for (CPlcObject* obj : m_pending) m_pragma.ApplyPragmaContent(*obj);
      break;
  }
}

// ---------------------------------------------------------------------------
// Locations

bool CPPlcVarDecls::SetActLocation(const wchar_t* textIn, bool blockOnly) {
  // Reads two forms into m_location: one starting with % that gives a class, an optional size and
  // numbers, and one that starts with an alias name. The location is emptied first and again on
  // each failure, so a refused text leaves nothing of itself behind.
  m_location.Reset();
  const CString text(textIn ? textIn : L"");
  if (!text.IsEmpty() && text[0] == L'%') {
    // An asterisk as the third character stands for an address that is still open. Nothing may
    // follow it, so the text must be exactly three characters long.
    if (text.GetLength() >= 3 && text[2] == L'*') {
      if (text.GetLength() == 3 && m_location.SetUnspecAddr(text[1])) return true;
      m_location.Reset();
      SetLocationCode(VARS_ERR_LOCATION_CLASS, text);
      return false;
    }
    if (text.GetLength() < 2 || !m_location.SetDataBlockClass(text[1])) {
      m_location.Reset();
      SetLocationCode(VARS_ERR_LOCATION_CLASS, text);
      return false;
    }
    // The numbers start after the size letter, or directly after the class when a digit stands
    // there. In "%M5.3.1", if the class letter is accepted, the third character is a digit, so the
    // size becomes BTYVAR_X, reading starts at index 2 and the numbers are 5, 3 and 1.
    int first = 3;
    const wchar_t sizeLetter = text.GetLength() >= 3 ? text[2] : L'\0';
    if (CLocVar::DetermineDataBlockDataType(sizeLetter) != BTYVAR_INVALID) {
      m_location.SetDataBlockDataType(sizeLetter);
    } else if (sizeLetter >= L'0' && sizeLetter <= L'9') {
      m_location.SetDataBlockDataType(BTYVAR_X);
      first = 2;
    } else {
      m_location.Reset();
      SetLocationCode(VARS_ERR_LOCATION_SIZE, text);
      return false;
    }
    std::vector<CString> numbers;
    SplitString(text.Mid(first).GetString(), L".", numbers, false);
    const int count = static_cast<int>(numbers.size());
    // With blockOnly just the block number is allowed; otherwise an element number is required and
    // a bit number may follow. Numbers that are not written keep -1.
    bool good = blockOnly ? count == 1 : (count == 2 || count == 3);
    int values[3] = {0, -1, -1};
    for (int i = 0; good && i < count; ++i) {
      CPLCNumericValue value;
      if (numbers[i].IsEmpty() || CPPlcConst::GetNumericConst(numbers[i].GetString(), value) != CPPlcConst::CONST_OK) {
        good = false;
        break;
      }
      const __int64 v = static_cast<__int64>(value);
      // The limits keep the value within an int, so the conversion below loses nothing.
      if (v < -0x7FFFFFFFLL || v > 0x7FFFFFFFLL) {
        good = false;
        break;
      }
      values[i] = static_cast<int>(v);
    }
    if (!good) {
      m_location.Reset();
      SetLocationCode(VARS_ERR_LOCATION_NUMBERS, text);
      return false;
    }
    m_location.SetDataBlockIndex(values[0]);
    m_location.SetElementIndex(values[1]);
    m_location.SetBitIndex(values[2]);
    return true;
  }

  // Without % the text is an alias with an element and perhaps a bit: "Motor.12.3" gives alias
  // Motor, element 12 and bit 3. The blockOnly flag has no effect on this form. Signs are refused
  // by ReadPlainDecimal, so a bit of -1 can only mean that none was written.
  std::vector<CString> parts;
  SplitString(text.GetString(), L".", parts, false);
  if (parts.size() < 2 || parts.size() > 3 || parts[0].IsEmpty()) {
    m_location.Reset();
    SetLocationCode(VARS_ERR_LOCATION_CLASS, text);
    return false;
  }
  int element = -1, bit = -1;
  if (!ReadPlainDecimal(parts[1], element) || (parts.size() == 3 && !ReadPlainDecimal(parts[2], bit))) {
    m_location.Reset();
    SetLocationCode(VARS_ERR_LOCATION_NUMBERS, text);
    return false;
  }
  m_location.SetDataBlockAlias(parts[0]);
  m_location.SetElementIndex(element);
  m_location.SetBitIndex(bit);
  return true;
}

// Returns a new variable that the caller owns, or null when the text is no address, an alias
// cannot be translated or no type follows from the location. Only an unreadable address sets a
// message.
CPlcVar* CPPlcVarDecls::GetAddressVar(const wchar_t* text, bool blockOnly, const AliasMap* aliases) {
  if (!SetActLocation(text, blockOnly)) return nullptr;
  TYVAR type;
  if (m_location.GetDataBlockClass() == CLSVAR_ALIAS) {
    if (!aliases) return nullptr;
    // The alias is translated in a copy that serves only to find the type. The variable itself
    // gets m_location, which still carries the alias.
    CLocVar translated = m_location;
    if (!translated.TranslateFromAlias(*aliases)) return nullptr;
    type = translated.DetermineTypeIEC();
  } else {
    type = m_location.DetermineTypeIEC();
  }
  if (type == TYVAR_UNDEF) return nullptr;
  CPlcVar* var = new CPlcVar();
  var->SetName(text);
  var->GetType() = type;
  var->GetType().AccessStrLenField().SetDimension(0);
  var->SetLocation(m_location);
  var->SetDirectlyRepresented(true);
  return var;
}
