/*
 * Walks IL or ST text with a table-driven parser and records the macro calls and conditional
 * blocks it meets. Scan resets the state, picks the tokenizer and starts the engine, which calls
 * back: InitState clears the element being built, StateElem accepts or refuses single tokens,
 * TokenCompareNotify notes positions at the grammar's fixed tokens, and TabEnd checks the element
 * and stores it. The callbacks share the current element, the bracket depth and the line offset,
 * so they depend on Scan having set these up. Refusing a token is how one alternative or
 * repetition gives way to what follows it.
 */
#include "parse/PPlcCodeForMacroCalls.h"

#include <cwchar>

#include "build/PlcMacro.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"

namespace {
constexpr const char* kSource = "PPlcCodeForMacroCalls";

bool IsTable(const wchar_t* table, const wchar_t* name) { return table != nullptr && std::wcscmp(table, name) == 0; }

// A marker left by an earlier pass: the prefix followed by decimal digits and
// nothing else. Gives the number.
bool ReadMarker(const wchar_t* token, const wchar_t* prefix, int& number) {
  const std::size_t n = std::wcslen(prefix);
  if (std::wcsncmp(token, prefix, n) != 0) return false;
  const wchar_t* p = token + n;
  if (*p == 0) return false;
  long long value = 0;
  for (; *p; ++p) {
    if (*p < L'0' || *p > L'9') return false;
    // Accumulation stops once the value has ten digits, so a long run of digits cannot overflow;
    // 3000000000 is still read in full and then clamped to 2147483647.
    if (value < 1000000000LL) value = value * 10 + (*p - L'0');
  }
  number = static_cast<int>(value > 2147483647LL ? 2147483647LL : value);
  return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// Grammar

PRS_ELEM sCodeRoot[] = {
    PrsTable(L"sCodeElem", sCodeElem, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The order matters: the catch-all element comes last because it takes nearly any token, and
// placed earlier it would swallow the "{" of a block or the name of a macro.
PRS_ELEM sCodeElem[] = {
    PrsTable(L"sIfDef", sIfDef, PRS_ELLOG_ALT),
    PrsTable(L"sMacroCall", sMacroCall, PRS_ELLOG_ALT),
    PrsElement(SCAN_ELEM_OTHER, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// The code between header and end mark is skipped as a whole and never passes through sCodeElem,
// so macro calls inside a block give no elements of their own.
PRS_ELEM sIfDef[] = {
    PrsToken(L"{", PRS_ELLOG_ONCE),
    PrsToken(L"IFDEF", PRS_ELLOG_COMMIT),
    PrsToken(L":", PRS_ELLOG_ONCE),
    PrsTable(L"sIfDefCond", sIfDefCond, PRS_ELLOG_ONCE),
    PrsToken(L"}", PRS_ELLOG_ONCE),
    PrsSkipTo(L"{", PRS_ELLOG_GROUP_END),
    PrsToken(L"{", PRS_ELLOG_ONCE),
    PrsToken(L"ENDIF", PRS_ELLOG_ONCE),
    PrsToken(L"}", PRS_ELLOG_ONCE),
    PrsEnd(),
};

// The repetition has no end token of its own; it stops when StateElem refuses the "}" that sIfDef
// then matches.
PRS_ELEM sIfDefCond[] = {
    PrsElement(SCAN_ELEM_CONDITION, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM sMacroCall[] = {
    PrsElement(SCAN_ELEM_MACRO_NAME, PRS_ELLOG_ONCE),
    PrsTable(L"sMacroParList", sMacroParList, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM sMacroParList[] = {
    PrsToken(L"(", PRS_ELLOG_ONCE),
    PrsTable(L"sMacroParam", sMacroParam, PRS_ELLOG_ONCE),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(L"sMacroParam", sMacroParam, PRS_ELLOG_GROUP_END),
    PrsToken(L")", PRS_ELLOG_ONCE),
    PrsEnd(),
};

// Takes tokens until StateElem refuses one, which happens at a "," or ")" belonging to the call
// itself rather than to brackets inside the parameter.
PRS_ELEM sMacroParam[] = {
    PrsRaw(SCAN_ELEM_PARAM, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// CPPlcCodeForMacroCalls

CPPlcCodeForMacroCalls::CPPlcCodeForMacroCalls()
    : m_engine(nullptr, nullptr, nullptr), m_stTokenizer(nullptr, 0, L'\'', L'\\'), m_ilTokenizer(nullptr, 0, L'\'', L'\\') {
  m_engine.SetRootTable(sCodeRoot);
  m_engine.SetMsgParser(&m_msg);
  m_engine.SetStateParser(this);
}

CPPlcCodeForMacroCalls::~CPPlcCodeForMacroCalls() = default;

bool CPPlcCodeForMacroCalls::Scan(const CString& text, TYSOURCE language, const CPlcObjList* candidates,
                                  CPlcObject* unit) {
  ClearElements();
  m_language = language;
  m_pCandidates = candidates;
  // The text is kept because the parameters are later cut out of it by the offsets the tokenizer
  // reports.
  m_strText = text;
  m_nLineOffset = 0;
  m_nParamStart = -1;
  m_nDepth = 0;
  m_bStop = false;
  if (!m_bTokenizersReady) {
    // Set up once per process and copied: most units are never scanned, and
    // a scanner is made for each unit.
    static const CParser stPrototype = [] {
      CParser tokenizer(nullptr, 0, L'\'', L'\\');
      CParser::CreateSTtokenizer(&tokenizer, true, true);
      tokenizer.AddTokSep(L"{");
      tokenizer.AddTokSep(L"}");
      return tokenizer;
    }();
    static const CParser ilPrototype = [] {
      CParser tokenizer(nullptr, 0, L'\'', L'\\');
      CParser::CreateILtokenizer(&tokenizer);
      return tokenizer;
    }();
    m_stTokenizer = stPrototype;
    m_ilTokenizer = ilPrototype;
    m_bTokenizersReady = true;
  }
  m_engine.SetParser(language == TYSOURCE_ST ? &m_stTokenizer : &m_ilTokenizer);
  m_engine.SetRootTable(sCodeRoot);
  m_engine.SetMsgParser(&m_msg);
  m_engine.SetStateParser(this);
  // InitState and the other callbacks fill an existing element and do not create one, so the first
  // must be there before parsing starts.
  m_pCurrent = std::make_unique<MacroCodeElement>();
  const bool ok = m_engine.ParseLine(m_strText.GetString(), unit);
  m_bStop = false;
  m_pCurrent.reset();
  return ok;
}

CSourceRef CPPlcCodeForMacroCalls::CurrentPosition() const {
  return m_pCodeParser != nullptr ? m_pCodeParser->GetCurrentPosition() : m_engine.GetCurrentPosition();
}

// Returns null when the token names no macro of the scan's language, which makes StateElem refuse
// it as a macro name and leaves it to the catch-all element. Several objects may share the name,
// so the search goes on past those of another kind or language.
CPlcMacro* CPPlcCodeForMacroCalls::FindCandidate(const wchar_t* token) const {
  if (!m_pCandidates || m_pCandidates->IsEmpty()) return nullptr;
  const CPlcIdent name(token);
  for (CPlcObject* object : m_pCandidates->FindByNameMultiple(name)) {
    CPlcMacro* macro = CPlcObject::GetAsMacro(object);
    if (macro != nullptr && macro->GetName() == name && macro->GetSourceType() == m_language) return macro;
  }
  return nullptr;
}

// Acts on the two tables that produce elements and ignores the others. sMacroParList or sIfDefCond
// begin while an element is being filled, and clearing it there would lose the macro or header
// already found.
void CPPlcCodeForMacroCalls::InitState(const wchar_t* table) {
  const bool call = IsTable(table, L"sMacroCall");
  if (!call && !IsTable(table, L"sIfDef")) return;
  if (!m_pCurrent) {
    ProgramError(kSource, __LINE__, L"scan table begun without a current element");
    return;
  }
  // Reset in place: this runs for nearly every token of the text.
  MacroCodeElement& e = *m_pCurrent;
  e.isMacroCall = call;
  e.macro = nullptr;
  e.parameters.clear();
  e.condition.Empty();
  e.callStart = e.callEnd = e.startLine = e.endLine = -1;
  e.ifdefStart = e.ifdefHeaderEnd = e.ifdefLine = -1;
  e.endifStart = e.endifEnd = e.endifEndLine = -1;
  if (call) {
    m_nParamStart = -1;
    m_nDepth = 0;
  } else {
    m_nNotify = 0;
    m_nIfdefIndex = 0;
    m_nEndifIndex = 0;
  }
}

bool CPPlcCodeForMacroCalls::StateElem(const wchar_t* text, int id) {
  if (!text) return false;
  switch (id) {
    case SCAN_ELEM_OTHER: {
      if (m_bStop) return false;
      int number = 0;
      if (ReadMarker(text, L"$$ENDMACRO$", number) || ReadMarker(text, L"$$IFD$", number)) {
        m_nLineOffset = number - CurrentPosition().m_nLine;
      }
      return true;
    }
    case SCAN_ELEM_MACRO_NAME: {
      if (!m_pCurrent) {
        ProgramError(kSource, __LINE__, L"macro name without a current element");
        return false;
      }
      CPlcMacro* macro = FindCandidate(text);
      if (!macro) return false;
      const CSourceRef pos = CurrentPosition();
      m_pCurrent->macro = macro;
      m_pCurrent->callStart = pos.m_nStart;
      // The tokenizer's end is one past the token while the element stores the last character.
      // This is the final value for a call without a list; a closing ")" moves it later.
      m_pCurrent->callEnd = pos.m_nEnd - 1;
      m_pCurrent->startLine = m_pCurrent->endLine = pos.m_nLine + m_nLineOffset;
      return true;
    }
    case SCAN_ELEM_PARAM:
      // A comma separates parameters at depth 1 and belongs to the parameter deeper down:
      // M(a,f(b,c)) has the parameters "a" and "f(b,c)".
      if (std::wcscmp(text, L",") == 0) return m_nDepth > 1;
      if (std::wcscmp(text, L"(") == 0) {
        ++m_nDepth;
        return true;
      }
      if (std::wcscmp(text, L")") == 0) {
        // The list's own ")" is refused; refusing it again (the repetition
        // offers it once more) must not count it twice.
        if (m_nDepth <= 1) {
          m_nDepth = 0;
          return false;
        }
        --m_nDepth;
        return true;
      }
      return true;
    case SCAN_ELEM_CONDITION:
      if (std::wcscmp(text, L"}") == 0) return false;
      if (m_pCurrent) {
        m_pCurrent->condition += text;
        m_pCurrent->condition += L' ';
      }
      return true;
    default:
      return true;
  }
}

// Records offsets as the fixed tokens match. The running index m_nNotify also advances on failed
// comparisons, so two tokens count as neighbours when their indexes differ by exactly the expected
// step.
void CPPlcCodeForMacroCalls::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  if (!m_pCurrent) return;
  if (matched) {
    const CSourceRef pos = CurrentPosition();
    const std::wstring& t = text.str();
    if (t == L"(") {
      ++m_nDepth;
      m_nParamStart = pos.m_nEnd;
    } else if (t == L"," || t == L")") {
      if (m_nParamStart == -1 || m_pCurrent->macro == nullptr) {
        ProgramError(kSource, __LINE__, L"parameter end without a parameter start or a macro");
      } else {
        // The parameter is everything between the delimiters, blanks included. In "M(a, b)" the
        // first starts at 2 and ends before the comma at 3, giving "a"; the second starts at 4 and
        // ends before the ")" at 6, giving " b".
        const int length = pos.m_nStart - m_nParamStart;
        if (length >= 0 && length < m_strText.GetLength()) {
          const CString parameter = m_strText.Mid(m_nParamStart, length);
          // Checked before the parameter is stored, so the message comes at the delimiter ending
          // the first surplus one. It is stored all the same, and TabEnd then finds the count
          // wrong.
          if (static_cast<int>(m_pCurrent->parameters.size()) >= m_pCurrent->macro->GetParameters().GetCount()) {
            m_msg.SetMessage(SCAN_ERR_TOO_MANY_PARAMS, pos, text.GetString(), true);
          }
          if (t == L",") {
            m_nParamStart = pos.m_nStart + 1;
          } else {
            m_pCurrent->callEnd = pos.m_nStart;
            m_pCurrent->endLine = pos.m_nLine + m_nLineOffset;
          }
          m_pCurrent->parameters.push_back(parameter);
        }
      }
    } else if (t == L"{") {
      m_bracePos = pos;
      m_nBraceIndex = m_nNotify;
    } else if (t == L"IFDEF") {
      if (m_nBraceIndex == m_nNotify - 1) {
        m_pCurrent->ifdefStart = m_bracePos.m_nStart;
        m_pCurrent->ifdefLine = m_bracePos.m_nLine + m_nLineOffset;
      }
      m_nIfdefIndex = m_nNotify;
    } else if (t == L"ENDIF") {
      if (m_nBraceIndex == m_nNotify - 1) m_pCurrent->endifStart = m_bracePos.m_nStart;
      m_nEndifIndex = m_nNotify;
    } else if (t == L"}") {
      // In a header "{", "IFDEF", ":" and "}" have the indexes 0 to 3, so the closing brace lies
      // two after IFDEF. In an end mark no colon intervenes and it lies one after ENDIF.
      if (m_nIfdefIndex == m_nNotify - 2) {
        m_pCurrent->ifdefHeaderEnd = pos.m_nEnd - 1;
      } else if (m_nEndifIndex == m_nNotify - 1) {
        m_pCurrent->endifEnd = pos.m_nEnd - 1;
        m_pCurrent->endifEndLine = pos.m_nLine + m_nLineOffset;
      }
    }
  }
  ++m_nNotify;
}

bool CPPlcCodeForMacroCalls::TabEnd(const wchar_t* table) {
  const bool call = IsTable(table, L"sMacroCall");
  if (!call && !IsTable(table, L"sIfDef")) return true;
  if (!m_pCurrent) {
    ProgramError(kSource, __LINE__, L"scan table ended without a current element");
    return false;
  }
  if (call) {
    const CPlcMacro* macro = m_pCurrent->macro;
    if (macro == nullptr) {
      ProgramError(kSource, __LINE__, L"macro call without a macro");
      return false;
    }
    if (static_cast<int>(m_pCurrent->parameters.size()) != macro->GetParameters().GetCount()) {
      CSourceRef pos = CurrentPosition();
      pos.SetCodeRef(macro->GetName().GetString());
      const CString token = m_pCodeParser != nullptr ? m_pCodeParser->GetCurrentToken() : CString();
      m_msg.SetMessage(SCAN_ERR_PARAM_COUNT, pos, token.GetString(), true);
      // Without the flag the refused call could be taken again as ordinary tokens by the catch-all
      // element, and the scan would carry on past the error.
      m_bStop = true;
      return false;
    }
  }
  m_elements.push_back(std::move(m_pCurrent));
  // The finished element has been moved into the list, so a fresh one must stand ready for the
  // next table.
  m_pCurrent = std::make_unique<MacroCodeElement>();
  return true;
}
