#include "parse/PPlcMacro.h"

#include <cwchar>

#include "build/PlcMacro.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

constexpr const char* kSource = "PPlcMacro";

// ---------------------------------------------------------------------------
// Pragmas of a MACRO declaration: "{" KEY ":" VALUE "}".

PRS_ELEM mcrPragmas[] = {
    PrsToken(L"{", PRS_ELLOG_ONCE),
    PrsElement(1, PRS_ELLOG_COMMIT),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsElement(2, PRS_ELLOG_COMMIT),
    PrsToken(L"}", PRS_ELLOG_COMMIT),
    PrsEnd(),
};

constexpr const wchar_t* kPragmas = L"pragmas";

bool IsTable(const wchar_t* table, const wchar_t* name) { return table != nullptr && std::wcscmp(table, name) == 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Grammar tables

PRS_ELEM mcrDec[] = {
    PrsToken(L"MACRO", PRS_ELLOG_ONCE),
    PrsElement(MCR_ELEM_MACRO_NAME, PRS_ELLOG_ONCE),
    PrsTable(kPragmas, mcrPragmas, PRS_ELLOG_GROUP_END),
    PrsTable(L"mcrParDecls", mcrParDecls, PRS_ELLOG_ONCE),
    PrsTable(kPragmas, mcrPragmas, PRS_ELLOG_ONCE),
    PrsSkipTo(L"END_MACRO", PRS_ELLOG_GROUP_END),
    PrsToken(L"END_MACRO", PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM mcrParDecls[] = {
    PrsToken(L"PAR_MACRO", PRS_ELLOG_COMMIT),
    PrsTable(L"recMcrParDecls", recMcrParDecls, PRS_ELLOG_GROUP_END),
    PrsToken(L"END_PAR", PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM recMcrParDecls[] = {
    PrsElement(MCR_ELEM_PARAM_NAME, PRS_ELLOG_ONCE),
    PrsToken(L";", PRS_ELLOG_ONCE),
    PrsTable(kPragmas, mcrPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM mcrCodeRoot[] = {
    PrsTable(L"mVarsDecl", mVarsDecl, PRS_ELLOG_GROUP_END),
    PrsTable(L"mCodeEl", mCodeEl, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM mVarsDecl[] = {
    PrsToken(L"#defvar", PRS_ELLOG_ONCE),
    PrsElement(MCR_ELEM_VAR_NAME, PRS_ELLOG_ONCE),
    PrsToken(L":", PRS_ELLOG_ONCE),
    PrsElement(MCR_ELEM_VAR_TYPE, PRS_ELLOG_ONCE),
    PrsToken(L";", PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM mCodeEl[] = {
    PrsToken(L"#", PRS_ELLOG_ALT),
    PrsElement(MCR_ELEM_CODE, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// The pragma reader of a MACRO declaration: the keys and values that the
// declaration takes (CODE, DE and HIDDEN; the filter decides), with the
// message codes of refused keys (5632) and bad values (5633).

class CPPlcMacro::PragmaReader : public CStateParser {
 public:
  // Each kind is its own bit, so a filter admits several by adding them: 2051 is CODE 1 + DE 2 +
  // HIDDEN 2048.
  enum Kind : unsigned {
    KIND_NONE = 0,
    KIND_CODE = 1,
    KIND_DE = 2,
    KIND_R = 4,
    KIND_G = 8,
    KIND_L = 16,
    KIND_SRC = 32,
    KIND_LN = 64,
    KIND_SWAP = 128,
    KIND_IO = 256,
    KIND_INIT = 512,
    KIND_ALLOCATE = 1024,
    KIND_HIDDEN = 2048,
    KIND_IORETAIN = 4096,
    KIND_IMAGE = 8192,
    KIND_LNXT = 16384,
  };
  static constexpr int kErrKey = 5632;
  static constexpr int kErrValue = 5633;

  // A new declaration: no kind, no filter, no language read yet.
  void Init() {
    m_kind = KIND_NONE;
    m_filter = 0;
    m_nError = kErrKey;
    m_language = TYSOURCE_UNSET;
    m_bEncoded = false;
    m_bHidden = false;
    m_strDescription.Empty();
  }
  void SetFilter(unsigned bits) { m_filter = bits; }

  unsigned GetType() const { return m_kind; }
  // The language of the last CODE pragma; unset when none was read.
  TYSOURCE GetCodeType() const { return m_language; }
  bool GetEncoded() const { return m_bEncoded; }
  const CString& GetObjDescr() const { return m_strDescription; }

  // What the last pragma gives the object being declared.
  void ApplyPragmaContent(CPlcObject& object) const {
    switch (m_kind) {
      case KIND_DE:
      case KIND_R:
        object.SetDescription(m_strDescription);
        break;
      case KIND_HIDDEN:
        object.SetHidden(m_bHidden);
        break;
      default:
        break;
    }
  }

  void InitState(const wchar_t* table) override {
    if (!IsTable(table, kPragmas)) return;
    m_kind = KIND_NONE;
    m_nError = kErrKey;
  }

  bool StateElem(const wchar_t* text, int id) override {
    if (id == 1) return SetKey(text);
    if (id == 2) return SetValue(text);
    return false;
  }

 private:
  CMsgParser* Sink() const { return m_pCodeParser != nullptr ? m_pCodeParser->GetMsgParser() : nullptr; }
  bool Refuse(int code, bool lock) const {
    if (CMsgParser* sink = Sink()) sink->SetCode(code, lock);
    return false;
  }

  bool SetKey(const wchar_t* text) {
    static const struct {
      const wchar_t* key;
      Kind kind;
    } kKeys[] = {
        {L"CODE", KIND_CODE},         {L"DE", KIND_DE},         {L"R", KIND_R},
        {L"G", KIND_G},               {L"L", KIND_L},           {L"SRC", KIND_SRC},
        {L"LN", KIND_LN},             {L"SWAP", KIND_SWAP},     {L"IO", KIND_IO},
        {L"INIT", KIND_INIT},         {L"ALLOCATE", KIND_ALLOCATE}, {L"HIDDEN", KIND_HIDDEN},
        {L"IORETAIN", KIND_IORETAIN}, {L"IMAGE", KIND_IMAGE},   {L"LNXT", KIND_LNXT},
    };
    m_kind = KIND_NONE;
    for (const auto& k : kKeys) {
      if (std::wcscmp(text, k.key) == 0) {
        m_kind = k.kind;
        break;
      }
    }
    if (m_kind == KIND_NONE) return Refuse(m_nError, true);
    // A known key outside the filter is refused too. With the macro filter 2051, SRC gives 2051 &
    // 32 = 0 and is refused with the lock, while G (8) is refused without it. A filter of 0 admits
    // every known key.
    if (m_filter != 0 && (m_filter & m_kind) == 0) return Refuse(m_nError, !(m_kind == KIND_G && m_filter != KIND_G));
    return true;
  }

  // Trimmed of white space, then a trailing and a leading double quote removed.
  static CString Unquoted(const wchar_t* text) {
    // Trimming comes first, so blanks inside the quotes stay. A text of one quote is already empty
    // after the first removal, which is why emptiness is tested again.
    CString value(text);
    value.Trim();
    if (!value.IsEmpty() && value[value.GetLength() - 1] == L'"') value = value.Left(value.GetLength() - 1);
    if (!value.IsEmpty() && value[0] == L'"') value = value.Mid(1);
    return value;
  }

  bool SetValue(const wchar_t* text) {
    switch (m_kind) {
      case KIND_CODE: {
        static const struct {
          const wchar_t* word;
          TYSOURCE language;
          int encoded;  // 1 sets, 0 clears, -1 leaves the encoded flag
        } kWords[] = {
            {L"IL", TYSOURCE_IL, 0},         {L"ST", TYSOURCE_ST, 0},
            {L"FBD", TYSOURCE_FBD, 0},       {L"LD", TYSOURCE_LD, 0},
            {L"SFC", TYSOURCE_SFC, 0},       {L"LD2", TYSOURCE_LD2, 0},
            {L"ENCODEIL", TYSOURCE_IL, 1},   {L"ENCODEST", TYSOURCE_ST, 1},
            {L"ENCODEFBD", TYSOURCE_FBD, 1}, {L"ENCODELD", TYSOURCE_LD, 1},
            {L"ENCODESFC", TYSOURCE_SFC, 1}, {L"ENCODELD2", TYSOURCE_LD2, 1},
            {L"EMBEDDED", TYSOURCE_EMBEDDED, -1}, {L"BINARY", TYSOURCE_BINARY, -1},
        };
        for (const auto& w : kWords) {
          if (std::wcscmp(text, w.word) == 0) {
            m_language = w.language;
            if (w.encoded >= 0) m_bEncoded = w.encoded != 0;
            return true;
          }
        }
        return Refuse(m_nError, true);
      }
      case KIND_DE:
      case KIND_R:
        m_strDescription = Unquoted(text);
        return true;
      case KIND_HIDDEN:
        if (std::wcscmp(text, L"ON") == 0) {
          m_bHidden = true;
          return true;
        }
        if (std::wcscmp(text, L"OFF") == 0) {
          m_bHidden = false;
          return true;
        }
        return Refuse(kErrValue, true);
      default:
        // The kinds a MACRO declaration does not take have no value here.
        return Refuse(kErrValue, true);
    }
  }

  unsigned m_kind = KIND_NONE;
  unsigned m_filter = 0;
  int m_nError = kErrKey;
  TYSOURCE m_language = TYSOURCE_UNSET;
  bool m_bEncoded = false;
  bool m_bHidden = false;
  CString m_strDescription;
};

// ---------------------------------------------------------------------------
// CPPlcMacro

namespace {
// CODE, DE and HIDDEN.
constexpr unsigned kMacroPragmaFilter = 2051;
}  // namespace

CPPlcMacro::CPPlcMacro() : m_pPragma(std::make_unique<PragmaReader>()) {}

CPPlcMacro::~CPPlcMacro() {
  delete m_pParameter;
  delete m_pMacro;
}

CSourceRef CPPlcMacro::CurrentPosition() const {
  return m_pCodeParser != nullptr ? m_pCodeParser->GetCurrentPosition() : CSourceRef();
}

void CPPlcMacro::SetCode(int code, bool lock) const {
  if (m_pCodeParser == nullptr) return;
  CMsgParser* sink = m_pCodeParser->GetMsgParser();
  if (sink == nullptr) return;
  sink->SetMessage(code, m_pCodeParser->GetCurrentPosition(), m_pCodeParser->GetCurrentToken().GetString(), lock);
}

CStateParser* CPPlcMacro::GetStateParser(const wchar_t* table) {
  if (IsTable(table, kPragmas)) {
    m_pPragma->SetFilter(kMacroPragmaFilter);
    m_pPragma->SetParentParser(this);
    return m_pPragma.get();
  }
  return this;
}

// Moves the declaration through its phases. mcrDec starts the header, mcrParDecls ends it, and the
// return of mcrParDecls sets m_bAfterParameters. In between both flags are false, which marks the
// parameter list. Objects left from an earlier attempt are deleted before new ones replace them.
void CPPlcMacro::InitState(const wchar_t* table) {
  if (IsTable(table, L"mcrDec")) {
    delete m_pParameter;
    m_pParameter = nullptr;
    delete m_pMacro;
    m_pMacro = new CPlcMacro();
    m_bInHeader = true;
    m_bAfterParameters = false;
    m_pPragma->Init();
  } else if (IsTable(table, L"mcrParDecls")) {
    m_bInHeader = false;
  } else if (IsTable(table, L"recMcrParDecls")) {
    delete m_pParameter;
    m_pParameter = new CPlcVar();
  }
}

bool CPPlcMacro::StateElem(const wchar_t* text, int id) {
  switch (id) {
    case MCR_ELEM_MACRO_NAME:
      if (m_pMacro == nullptr) return false;
      if (m_pMacroList == nullptr) {
        ProgramError(kSource, __LINE__, L"MACRO declaration without a module macro list");
        return false;
      }
      // The macro under construction joins the list only in TabEnd, so it cannot collide with
      // itself. Parameters work the same way and are appended in TabReturn.
      if (m_pMacroList->FindByName(text) != nullptr) {
        SetCode(MCR_ERR_DUPLICATE_MACRO, true);
        return false;
      }
      m_pMacro->SetName(text);
      m_pMacro->SetSourceRef(CurrentPosition());
      return true;
    case MCR_ELEM_PARAM_NAME:
      if (m_pMacro == nullptr || m_pParameter == nullptr) return false;
      if (m_pMacro->GetParameters().FindByName(text) != nullptr) {
        SetCode(MCR_ERR_DUPLICATE_PARAM, true);
        return false;
      }
      m_pParameter->SetName(text);
      return true;
    default:
      return false;
  }
}

void CPPlcMacro::TabReturn(const wchar_t* table, bool ok) {
  if (IsTable(table, kPragmas)) {
    if (!ok || m_pMacro == nullptr) return;
    if (m_bInHeader) {
      m_pPragma->ApplyPragmaContent(*m_pMacro);
    } else if (m_bAfterParameters) {
      const TYSOURCE language = m_pPragma->GetCodeType();
      m_pMacro->SetSourceType(language == TYSOURCE_IL || language == TYSOURCE_ST ? language : TYSOURCE_UNSET);
      // CPPlcModule::ReadSource starts the body one character after this m_nStart: a position of
      // 40 makes it begin at 41.
      m_pMacro->SetBodyStart(CurrentPosition());
    } else if (m_pParameter != nullptr && m_pPragma->GetType() == PragmaReader::KIND_DE) {
      m_pParameter->SetDescription(m_pPragma->GetObjDescr());
    }
  } else if (IsTable(table, L"mcrParDecls")) {
    m_bAfterParameters = true;
  } else if (IsTable(table, L"recMcrParDecls")) {
    if (m_pParameter == nullptr) return;
    if (ok && m_pMacro != nullptr) {
      // From the append on, the macro holds the parameter; a failed row deletes it instead. The
      // pointer is cleared in both cases, so neither the next InitState nor the destructor deletes
      // it again.
      m_pParameter->SetOwner(m_pMacro);
      m_pMacro->GetParameters().AddTail(m_pParameter);
    } else {
      delete m_pParameter;
    }
    m_pParameter = nullptr;
  }
}

void CPPlcMacro::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG /*flag*/) {
  if (!matched || m_pMacro == nullptr || text.str() != L"END_MACRO") return;
  CSourceRef end = CurrentPosition();
  // ReadSource takes this m_nStart as the exclusive end of the body. With END_MACRO at 100 the
  // stored end is 99 and the last character cut out is 98.
  end.m_nStart -= 1;
  m_pMacro->SetBodyEnd(end);
}

// Completes the declaration. Clearing m_pMacro after the append keeps a later TabFailure,
// InitState or destructor from deleting a macro that the module now owns.
bool CPPlcMacro::TabEnd(const wchar_t* table) {
  if (!IsTable(table, L"mcrDec")) return true;
  if (m_pMacro == nullptr) return false;
  if (m_pMacroList == nullptr) {
    ProgramError(kSource, __LINE__, L"MACRO declaration without a module macro list");
    return false;
  }
  m_pMacroList->AddTail(m_pMacro);  // the module owns it from now on
  m_pMacro = nullptr;
  return true;
}

void CPPlcMacro::TabFailure(const wchar_t* table) {
  if (!IsTable(table, L"mcrDec")) return;
  delete m_pParameter;
  m_pParameter = nullptr;
  delete m_pMacro;
  m_pMacro = nullptr;
}

// ---------------------------------------------------------------------------
// CPPlcMacroCode

CPPlcMacroCode::CPPlcMacroCode()
    : m_stTokenizer(nullptr, 0, L'\'', L'\\'), m_ilTokenizer(nullptr, 0, L'\'', L'\\') {
  CParser::CreateSTtokenizer(&m_stTokenizer, true, true);
  // With "#" as a separator, a pasted name becomes a token of its own, and AddReference finds the
  // "#" in the character before it.
  m_stTokenizer.AddTokSep(L"#defvar");
  m_stTokenizer.AddTokSep(L"#");
  m_stTokenizer.AddTokSep(L".");
  CParser::CreateILtokenizer(&m_ilTokenizer);
  m_ilTokenizer.AddTokSep(L"#defvar");
  m_ilTokenizer.AddTokSep(L"#");
  m_engine.SetRootTable(mcrCodeRoot);
  m_engine.SetStateParser(this);
  // The IL tokenizer makes the line feed a token: it separates declarations
  // and code tokens like white space.
  m_engine.AddSeparatorWord(L"\n");
}

CPPlcMacroCode::~CPPlcMacroCode() { delete m_pScratch; }

void CPPlcMacroCode::SetMacro(CPlcMacro* macro) {
  if (macro == nullptr) {
    ProgramError(kSource, __LINE__, L"macro body parser given no macro");
    return;
  }
  m_pMacro = macro;
}

bool CPPlcMacroCode::ParseCode() {
  // A scratch variable exists only while a parse runs, so a non-null one here means ParseCode was
  // entered again from within a parse.
  if (m_pMacro == nullptr || m_pScratch != nullptr) {
    ProgramError(kSource, __LINE__, L"macro body parse without a macro or inside another parse");
    return false;
  }
  CParser* tokenizer = nullptr;
  switch (m_pMacro->GetSourceType()) {
    case TYSOURCE_ST:
      tokenizer = &m_stTokenizer;
      break;
    case TYSOURCE_IL:
      tokenizer = &m_ilTokenizer;
      break;
    default: {
      CString text;
      text.Format(L"macro %s has no body language (IL or ST)", m_pMacro->GetName().GetString());
      ProgramError(kSource, __LINE__, text.GetString());
      return false;
    }
  }
  // A parse replaces what an earlier parse of the body recorded.
  m_pMacro->m_localVars.Reset();
  // Cleared before parsing because TabEnd and AddReference only append. Nothing here removes what
  // a failed parse has recorded up to its error.
  m_pMacro->PosListReset();
  m_pScratch = new CPlcVar();
  // Stays 0 when the body declares no local variable.
  m_pMacro->m_nDeclEnd = 0;
  m_engine.SetParser(tokenizer);
  m_engine.SetStateParser(this);
  const bool ok = m_engine.ParseLine(m_pMacro->GetSourceText().GetString(), m_pMacro);
  // TabEnd makes a new scratch after every declaration, so an unused one is left at the end.
  // Clearing the pointer also lets the next ParseCode call in.
  delete m_pScratch;
  m_pScratch = nullptr;
  return ok;
}

bool CPPlcMacroCode::TabEnd(const wchar_t* table) {
  if (!IsTable(table, L"mVarsDecl")) return true;
  if (m_pMacro == nullptr || m_pScratch == nullptr) {
    ProgramError(kSource, __LINE__, L"macro local variable without a parse");
    return false;
  }
  m_pMacro->m_localVars.AddTail(m_pScratch);
  m_pScratch = new CPlcVar();
  // Each declaration overwrites the value, so the last one decides. It is the start of the token
  // the parser stands on when that row completes.
  m_pMacro->m_nDeclEnd = m_pCodeParser != nullptr ? m_pCodeParser->GetCurrentPosition().m_nStart : 0;
  return true;
}

bool CPPlcMacroCode::StateElem(const wchar_t* text, int id) {
  switch (id) {
    case MCR_ELEM_VAR_NAME:
    case MCR_ELEM_VAR_TYPE:
      if (m_pScratch == nullptr) {
        ProgramError(kSource, __LINE__, L"macro local variable declared outside a parse");
        return false;
      }
      if (id == MCR_ELEM_VAR_NAME) {
        m_pScratch->SetName(text);
      } else {
        m_pScratch->GetType().SetType(text);
      }
      return true;
    case MCR_ELEM_CODE:
      if (m_pMacro != nullptr && m_pCodeParser != nullptr) {
        const CSourceRef pos = m_pCodeParser->GetCurrentPosition();
        AddReference(text, pos.m_nStart, pos.m_nEnd);
      }
      return true;
    default:
      return true;
  }
}

// Records at most one position per token. Parameters are tried first, so a parameter hides a local
// variable of the same name. Names compare with case, and ranges include both ends. The index
// counts within its own list; the last field is true for parameters and false for local variables.
void CPPlcMacroCode::AddReference(const wchar_t* token, int first, int end) {
  const std::wstring_view tok(token);
  const CString& source = m_pCodeParser->GetParser()->GetSourceText();
  const bool pasted = first > 0 && first <= source.GetLength() && source[first - 1] == L'#';

  int index = 0;
  for (const CPlcObject* param : m_pMacro->GetParameters()) {
    const CString name = param->GetName().Get();
    const std::wstring_view nm(name.GetString(), static_cast<std::size_t>(name.GetLength()));
    // Without the test for an empty name, an unnamed parameter would match every token as a prefix
    // of length 0.
    if (!nm.empty() && tok.substr(0, nm.size()) == nm) {
      if (pasted) {
        // After "#" a matching prefix is enough, and the range takes in the "#". With a parameter
        // named in and "#input" at 10, first is 11 and the range 10 to 12 covers "#in", leaving
        // "put" outside. The first parameter in list order that fits is taken.
        const int from = first - 1;
        m_pMacro->m_positions.push_back(
            std::make_unique<MacroRefPosition>(MacroRefPosition{index, from, from + name.GetLength(), true}));
        return;
      }
      // Without a "#" the whole token has to equal the name: in at 10 has end 12 and gives 10 to
      // 11.
      if (tok.size() == nm.size()) {
        m_pMacro->m_positions.push_back(
            std::make_unique<MacroRefPosition>(MacroRefPosition{index, first, end - 1, true}));
        return;
      }
    }
    ++index;
  }

  // Local variables need the full token even after a "#", and their range leaves the "#" out.
  index = 0;
  for (const CPlcObject* local : m_pMacro->GetLocalVars()) {
    if (local->GetName().Get().str() == tok) {
      m_pMacro->m_positions.push_back(
          std::make_unique<MacroRefPosition>(MacroRefPosition{index, first, end - 1, false}));
      return;
    }
    ++index;
  }
}
