#include "parse/PPlcCode.h"

#include <cstdint>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "build/PlcOperator.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

// ---------------------------------------------------------------------------
// Grammar

namespace {
// Rule names. The rows below and the callbacks use the same texts, each in a
// slot of the same size of one array, so that a callback knows a table of
// these rows by the offset of its name before it compares any text.
constexpr int kTabSlot = 32;  // a power of two: the offset divides by a shift
constexpr wchar_t kTabNames[][kTabSlot] = {
    L"istrCodePragma",
    L"pragmas",
    L"istrCode",
    L"codeLabel",
    L"codeOper",
    L"codeOperParts",
    L"codeOperIndex",
    L"codeOperNextIndexes",
    L"codeOpList",
    L"codeOperand",
    L"dateTimeOperand",
    L"dateTimeCast",
    L"baseOperand",
    L"subElemOper",
    L"arrIndex",
    L"",  // stands for every name not of these rows
};
constexpr const wchar_t* kTab_istrCodePragma = kTabNames[0];
constexpr const wchar_t* kTab_pragmas = kTabNames[1];
constexpr const wchar_t* kTab_istrCode = kTabNames[2];
constexpr const wchar_t* kTab_codeLabel = kTabNames[3];
constexpr const wchar_t* kTab_codeOper = kTabNames[4];
constexpr const wchar_t* kTab_codeOperParts = kTabNames[5];
constexpr const wchar_t* kTab_codeOperIndex = kTabNames[6];
constexpr const wchar_t* kTab_codeOperNextIndexes = kTabNames[7];
constexpr const wchar_t* kTab_codeOpList = kTabNames[8];
constexpr const wchar_t* kTab_codeOperand = kTabNames[9];
constexpr const wchar_t* kTab_dateTimeOperand = kTabNames[10];
constexpr const wchar_t* kTab_dateTimeCast = kTabNames[11];
constexpr const wchar_t* kTab_baseOperand = kTabNames[12];
constexpr const wchar_t* kTab_subElemOper = kTabNames[13];
constexpr const wchar_t* kTab_arrIndex = kTabNames[14];
}  // namespace

PRS_ELEM ilCodeRoot[] = {
    PrsTable(kTab_istrCodePragma, istrCodePragma),
    PrsTable(kTab_istrCodePragma, istrCodePragma, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM istrCodePragma[] = {
    PrsTable(kTab_pragmas, tabPragmas, PRS_ELLOG_ALT),
    PrsTable(kTab_istrCode, istrCode, PRS_ELLOG_ALT_LAST),
    PrsLiteral(L"\n"),
    PrsEnd(),
};

PRS_ELEM istrCode[] = {
    PrsTable(kTab_codeLabel, codeLabel, PRS_ELLOG_OPTIONAL),
    PrsTable(kTab_codeOper, codeOper, PRS_ELLOG_OPTIONAL),
    PrsTable(kTab_pragmas, tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM codeLabel[] = {
    PrsElement(IL_ELEM_LABEL),
    PrsToken(L":"),
    PrsEnd(),
};

PRS_ELEM codeOper[] = {
    PrsTable(kTab_codeOperParts, codeOperParts),
    PrsToken(L"(", PRS_ELLOG_OPTIONAL),
    PrsTable(kTab_codeOpList, codeOpList, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM codeOperParts[] = {
    PrsElement(IL_ELEM_OPERATOR),
    PrsTable(kTab_codeOperIndex, codeOperIndex, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM codeOperIndex[] = {
    PrsToken(L"["),
    PrsElement(IL_ELEM_OPERATOR_INDEX),
    PrsTable(kTab_codeOperNextIndexes, codeOperNextIndexes, PRS_ELLOG_OPTIONAL),
    PrsToken(L"]^", PRS_ELLOG_ALT),
    PrsToken(L"]", PRS_ELLOG_ALT_LAST),
    PrsElement(IL_ELEM_OPERATOR_MEMBER),
    PrsEnd(),
};

PRS_ELEM codeOperNextIndexes[] = {
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsElement(IL_ELEM_OPERATOR_INDEX, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM codeOpList[] = {
    PrsTable(kTab_codeOperand, codeOperand),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(kTab_codeOperand, codeOperand, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM codeOperand[] = {
    PrsElement(IL_ELEM_DIRECT, PRS_ELLOG_ALT),
    PrsTable(kTab_dateTimeOperand, dateTimeOperand, PRS_ELLOG_ALT),
    PrsTable(kTab_baseOperand, baseOperand, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM dateTimeOperand[] = {
    PrsTable(kTab_dateTimeCast, dateTimeCast, PRS_ELLOG_COMMIT),
    PrsToken(L":"),
    PrsElement(IL_ELEM_TIME_MIDDLE),
    PrsToken(L":"),
    PrsElement(IL_ELEM_TIME_LAST),
    PrsEnd(),
};

PRS_ELEM dateTimeCast[] = {
    PrsElement(IL_ELEM_DT_PREFIX, PRS_ELLOG_ALT),
    PrsElement(IL_ELEM_TOD_PREFIX, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM baseOperand[] = {
    PrsTable(kTab_subElemOper, subElemOper),
    PrsTable(kTab_subElemOper, subElemOper, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The path element is read by a row that sees keyword-list words too; the
// handler takes one token and the table fails when it took none.
PRS_ELEM subElemOper[] = {
    PrsRaw(IL_ELEM_PATH),
    PrsTable(kTab_arrIndex, arrIndex, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM arrIndex[] = {
    PrsToken(L"[", PRS_ELLOG_COMMIT),
    PrsElement(IL_ELEM_INDEX),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsElement(IL_ELEM_INDEX, PRS_ELLOG_GROUP_END),
    PrsToken(L"]^", PRS_ELLOG_ALT),
    PrsToken(L"]", PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// ---------------------------------------------------------------------------

namespace {

// The tables of the grammar, known by their rule names.
// The slots of kTabNames come first, in their order, so that a slot's
// offset gives its value directly.
enum class Tab : std::uint8_t {
  IstrCodePragma,
  Pragmas,
  IstrCode,
  CodeLabel,
  CodeOper,
  CodeOperParts,
  CodeOperIndex,
  CodeOperNextIndexes,
  CodeOpList,
  CodeOperand,
  DateTimeOperand,
  DateTimeCast,
  BaseOperand,
  SubElemOper,
  ArrIndex,
  Other,  // every name not of these rows
};

// Rule names compare exactly; the pointer of this grammar's own rows decides
// without a comparison of texts. The engine asks about 15 times per IL line,
// so the pointer test is inline; a name given by another pointer is first
// turned into this grammar's own (SameName), out of line.
constexpr std::size_t kTabCount = static_cast<std::size_t>(Tab::Other) + 1;
static_assert(kTabCount == sizeof(kTabNames) / sizeof(kTabNames[0]), "a value per slot");
static_assert(kTabCount <= 32, "a slot is a bit of a mask");
constexpr const wchar_t* kOtherTable = kTabNames[static_cast<std::size_t>(Tab::Other)];

// The slot of one of the names of these rows (one unsigned difference and a
// shift: a pointer below the array wraps to a large number too); kTabCount
// or more for every other pointer. The array is this file's own, so that
// the only pointers into it are those of its slots.
inline std::size_t SlotOf(const wchar_t* table) {
  constexpr std::uintptr_t kSlotBytes = sizeof(kTabNames[0]);
  static_assert((kSlotBytes & (kSlotBytes - 1)) == 0, "slot size is a power of two");
  return static_cast<std::size_t>(
      (reinterpret_cast<std::uintptr_t>(table) - reinterpret_cast<std::uintptr_t>(&kTabNames[0][0])) / kSlotBytes);
}

// The tables a callback has work for, one bit per slot: every other table is
// answered from the mask alone.
template <typename... T>
constexpr std::uint32_t TabMask(T... tabs) {
  return ((std::uint32_t{1} << static_cast<unsigned>(tabs)) | ...);
}
inline bool InMask(std::uint32_t mask, std::size_t slot) { return ((mask >> slot) & 1u) != 0; }

// The tables each callback has work for; GetStateParser and TabReturn have
// work for the pragma table only. Every other table only groups rows.
constexpr std::uint32_t kInitStateWork =
    TabMask(Tab::IstrCodePragma, Tab::IstrCode, Tab::CodeOper, Tab::ArrIndex, Tab::SubElemOper);
constexpr std::uint32_t kTabEndWork = TabMask(Tab::CodeOperParts, Tab::CodeLabel, Tab::CodeOper, Tab::CodeOperand,
                                              Tab::SubElemOper, Tab::ArrIndex, Tab::IstrCode);
constexpr std::uint32_t kTabFailureWork =
    TabMask(Tab::IstrCodePragma, Tab::CodeOper, Tab::CodeOperand, Tab::IstrCode);

// A slot known to the compiler to be one of the tables (so that a switch
// over it needs no range test).
inline Tab Known(std::size_t slot) {
  if (slot >= kTabCount) __builtin_unreachable();
  return static_cast<Tab>(slot);
}

// The row name of this grammar with the same text, or kOtherTable (also for
// no name: the root rows ask as every other table does). The answer is always
// one of the slots, so that a callback asks itself again at most once.
[[gnu::noinline]] const wchar_t* SameName(const wchar_t* table) {
  if (table != nullptr)
    for (const auto& name : kTabNames)
      if (std::wcscmp(name, table) == 0) return name;
  return kOtherTable;
}

// A callback asked with a name of another pointer asks itself again with this
// grammar's own (out of line, so that the callbacks themselves stay leaves).
template <auto Callback, typename... A>
[[gnu::noinline]] auto ByName(CPPlcCode& handler, const wchar_t* table, A... args) {
  return (handler.*Callback)(SameName(table), args...);
}

// Tokens of their own in IL that never make an operand.
bool IsPunctuation(std::wstring_view t) {
  // ":", ":=", ",", ";", "(", ")", "[", "]", "]^", "{", "}" and "..".
  if (t.size() == 1) {
    switch (t[0]) {
      case L':': case L',': case L';': case L'(': case L')': case L'[': case L']': case L'{': case L'}': return true;
      default: return false;
    }
  }
  if (t.size() == 2) return (t[0] == L':' && t[1] == L'=') || (t[0] == L']' && t[1] == L'^') || (t[0] == L'.' && t[1] == L'.');
  return false;
}

// Whether the text begins with the word (ASCII case folded); the text holds
// at least as many characters.
bool EqualsNoCase(const wchar_t* text, std::wstring_view word) {
  for (std::size_t i = 0; i < word.size(); ++i)
    if (AsciiToUpper(text[i]) != AsciiToUpper(word[i])) return false;
  return true;
}

}  // namespace

CPPlcCode::CPPlcCode() = default;


CPPlcCode::~CPPlcCode() { DiscardInstruction(); }

void CPPlcCode::SetUnit(CPlcProgram* unit) {
  m_pUnit = unit;
  m_pCode = unit ? &unit->AccessCode() : nullptr;
  m_pTmpConsts = unit ? &unit->AccessTmpConsts() : nullptr;
  m_pLastInstr = nullptr;
}

[[gnu::noinline]] void CPPlcCode::DiscardInstruction() {
  for (CPlcOprRef* op : m_pendingOps) delete op;
  m_pendingOps.clear();
  delete m_pCurInstr;
  m_pCurInstr = nullptr;
  m_pCurOperand = nullptr;
  m_bPathText = false;
}

void CPPlcCode::PlaceCurrentPosition(CSourceRef& position) const {
  if (const CCodeParser* engine = GetCodeParser()) {
    engine->PositionOf(engine->GetCurrentTokenIndex(), position);
  } else {
    position = CSourceRef();
  }
  position.SetSourceName(m_sourceName);
}

void CPPlcCode::PlaceNewPosition(int token, CSourceRef& position) const {
  // The engine's position of a token is a new position with the engine's
  // source name and user object, and the token's place: of an object just
  // made, only those fields differ from it, so that the rest is not copied.
  const CCodeParser* engine = GetCodeParser();
  const CParser* tokens = engine != nullptr ? engine->GetParser() : nullptr;
  if (tokens == nullptr || token < 0 || token >= tokens->GetTokenCount()) [[unlikely]]
    return PlaceTokenPosition(token, position);
  CCodeParser::PlaceToken(tokens->GetTokenPos(token), position);
  position.m_pObject = engine->GetUserObject();
  position.SetSourceName(m_sourceName);
}

void CPPlcCode::PlaceNewCurrentPosition(CSourceRef& position) const {
  const CCodeParser* engine = GetCodeParser();
  if (engine == nullptr) [[unlikely]]
    return PlaceCurrentPosition(position);
  PlaceNewPosition(engine->GetCurrentTokenIndex(), position);
}

CSourceRef CPPlcCode::CurrentPosition() const {
  CSourceRef position = GetCodeParser() ? GetCodeParser()->GetCurrentPosition() : CSourceRef();
  position.SetSourceName(m_sourceName);
  return position;
}

void CPPlcCode::SetCodeMsg(int code, bool lock) const {
  if (CCodeParser* engine = GetCodeParser())
    if (CMsgParser* sink = engine->GetMsgParser()) sink->SetCode(code, lock);
}

void CPPlcCode::EnableSeparators(bool on) const {
  if (CCodeParser* engine = GetCodeParser()) engine->EnableSeparators(on);
}

namespace {
// The handler's tables of words: words are short, so that a multiplicative
// hash inline beats the general one.
struct WordHash {
  using is_transparent = void;
  std::size_t operator()(std::wstring_view word) const {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (wchar_t c : word) h = (h ^ static_cast<std::uint64_t>(c)) * 0x100000001b3ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
}  // namespace

// The identifiers of the words the handler has named objects with. The
// words of IL repeat (operators, called functions, the unit's variables), so
// that most names are copied from an identifier made before. One slot per
// hash of a word, overwritten by the next word of that hash: a word not seen
// before reuses the slot's storage, and the table never grows. The keys
// depend on the case switch: a change of it empties the table.
struct CPPlcCode::NameCache {
  static constexpr std::size_t kSlots = 1024;  // a power of two
  struct Slot {
    // The hash of the word (0: the slot is free), compared before the word,
    // whose characters lie elsewhere: a word not seen before is then told
    // without reading them.
    std::size_t hash = 0;
    std::wstring word;
    CPlcIdent ident;
    // The operator the word names as an operator word (null: a call), with
    // its modifiers, as the operator index of that build found it (0: not
    // looked up yet).
    std::uint64_t operatorBuild = 0;
    const CPlcOperator* op = nullptr;
    bool cond = false;
    bool neg = false;
    bool dotted = false;  // the word holds a "." (a call of it calls a method)
  };
  std::vector<Slot> slots = std::vector<Slot>(kSlots);
  bool caseSensitive = CPlcIdent::GetCaseSensitivity();

  // Words are short: a loop inline beats the library's comparison call.
  static bool Same(const std::wstring& stored, std::wstring_view word) {
    if (stored.size() != word.size()) return false;
    const wchar_t* a = stored.data();
    for (std::size_t i = 0; i < word.size(); ++i)
      if (a[i] != word[i]) return false;
    return true;
  }

  const CPlcIdent& Get(std::wstring_view word) { return Entry(word).ident; }

  // The word's slot (it holds until the next word is looked up).
  Slot& Entry(std::wstring_view word) {
    if (caseSensitive != CPlcIdent::GetCaseSensitivity()) [[unlikely]]
      Forget();
    const std::size_t hash = WordHash{}(word);
    Slot& slot = slots[hash & (kSlots - 1)];
    if (slot.hash == hash && Same(slot.word, word)) return slot;
    return Fill(slot, word, hash);
  }

  // Out of line, so that a word found is looked up in a leaf.
  [[gnu::noinline]] void Forget() {
    for (Slot& slot : slots) {
      slot.hash = 0;
      slot.word.clear();
    }
    caseSensitive = CPlcIdent::GetCaseSensitivity();
  }
  [[gnu::noinline]] static Slot& Fill(Slot& slot, std::wstring_view word, std::size_t hash) {
    slot.word.assign(word);
    slot.ident.Set(slot.word.c_str());
    slot.hash = hash;
    slot.operatorBuild = 0;
    slot.dotted = word.find(L'.') != std::wstring_view::npos;
    return slot;
  }
};

const CPlcIdent& CPPlcCode::Ident(std::wstring_view word) const {
  if (!m_pNames) [[unlikely]]
    return FirstIdent(word);
  return m_pNames->Get(word);
}

[[gnu::noinline]] const CPlcIdent& CPPlcCode::FirstIdent(std::wstring_view word) const {
  m_pNames = std::make_unique<NameCache>();
  return m_pNames->Get(word);
}

void CPPlcCode::NameObject(CPlcObject& object, std::wstring_view word) const { object.SetName(Ident(word)); }

CPlcOprRef* CPPlcCode::MakeVarRef(std::wstring_view text) const { return MakeVarRef(Ident(text)); }

CPlcOprRef* CPPlcCode::MakeVarRef(const CPlcIdent& name) const {
  CPlcOprRef* ref = new CPlcOprRef();
  ref->SetName(name);
  PlaceNewCurrentPosition(ref->AccessSourceRef());
  return ref;
}

// What the literal reader made of each text: the same literals recur in
// every unit of a module. The reading depends on the case switch (TRUE,
// FALSE, NULL and the time units fold under it): a change of it empties the
// table. One slot per hash of a text, overwritten by the next text of that
// hash, so that the table never grows (as the identifiers of NameCache).
struct CPPlcCode::LiteralCache {
  static constexpr std::size_t kSlots = 2048;  // a power of two
  struct Literal {
    int rc = CPPlcConst::CONST_NO_LITERAL;
    CPLCNumericValue value;
    CString textOut;
    TYVAR type = TYVAR_NONE;
    int length = 0;
    bool undetermined = false;
    CPlcIdent name;  // of a literal read, the identifier of its text (as Ident makes it)
  };
  struct Slot {
    std::size_t hash = 0;  // of the text (0: free), compared first as in NameCache
    std::wstring text;
    Literal literal;
  };
  std::vector<Slot> slots = std::vector<Slot>(kSlots);
  bool caseSensitive = CPlcIdent::GetCaseSensitivity();

  // The text ends in a 0 right after its view.
  const Literal& Get(std::wstring_view key) {
    if (caseSensitive != CPlcIdent::GetCaseSensitivity()) {
      for (Slot& slot : slots) {
        slot.hash = 0;
        slot.text.clear();
      }
      caseSensitive = CPlcIdent::GetCaseSensitivity();
    }
    const wchar_t* text = key.data();
    const std::size_t hash = WordHash{}(key);
    Slot& slot = slots[hash & (kSlots - 1)];
    if (slot.hash == hash && NameCache::Same(slot.text, key)) return slot.literal;
    slot.text.assign(key);
    Literal& literal = slot.literal;
    literal = Literal();
    literal.rc = CPPlcConst::GetConst(text, literal.value, literal.textOut, literal.type, literal.length,
                                      literal.undetermined);
    if (literal.rc == CPPlcConst::CONST_OK) literal.name.Set(slot.text.c_str());
    slot.hash = hash;
    return literal;
  }
};

CPPlcCode::ConstResult CPPlcCode::MakeConstant(std::wstring_view text, bool integerOnly, CPlcOprRef** operand) {
  *operand = nullptr;
  if (CPPlcConst::IsPlainWord(text)) return ConstResult::NotConst;
  if (!m_pLiterals) m_pLiterals = std::make_unique<LiteralCache>();
  const LiteralCache::Literal& literal = m_pLiterals->Get(text);
  if (literal.rc == CPPlcConst::CONST_NO_LITERAL) return ConstResult::NotConst;
  if (literal.rc != CPPlcConst::CONST_OK) {
    // The message names the literal that does not read.
    if (CCodeParser* engine = GetCodeParser())
      if (CMsgParser* sink = engine->GetMsgParser()) sink->SetToken(std::wstring(text).c_str());
    SetCodeMsg(literal.rc, true);
    return ConstResult::Refused;
  }
  // Whether the unit has an object of the constant's name (checked below
  // when unknown). The identifier of the text, made once with its reading,
  // names the constant and the operand.
  int present = -1;
  const CPlcIdent& name = literal.name;
  if (m_pTmpConsts) {
    // A text already made a constant of the unit gives the same constant
    // again: only the operand is new.
    const CPlcObject* found = m_pTmpConsts->FindByName(name);
    const CPlcVar* known = CPlcObject::GetAsVar(found);
    if (known != nullptr && known->IsConstant() && std::wcscmp(known->GetName().GetString(), text.data()) == 0) {
      if (integerOnly && !CPlcType::IsInteger(known->GetType().GetType())) {
        SetCodeMsg(IL_ERR_INDEX_NOT_INTEGER, true);
        return ConstResult::Refused;
      }
      *operand = MakeVarRef(name);
      return ConstResult::Made;
    }
    present = found != nullptr ? 1 : 0;
  }
  if (integerOnly && !CPlcType::IsInteger(literal.type)) {
    SetCodeMsg(IL_ERR_INDEX_NOT_INTEGER, true);
    return ConstResult::Refused;
  }
  if (!m_pTmpConsts) {
    ProgramError("PPlcCode", 443, L"constant without a temporary-constant list");
    return ConstResult::Refused;
  }
  CPlcVar* constant = CPPlcConst::MakeConstVar(name, literal.value, literal.textOut, literal.type, literal.length,
                                               literal.undetermined);
  PlaceNewCurrentPosition(constant->AccessSourceRef());
  *operand = new CPlcOprRef();  // at the same token: the constant's position, before it names the constant
  (*operand)->SetName(name);
  (*operand)->SetSourceRef(constant->GetSourceRef());
  constant->AccessSourceRef().m_pObject = constant;
  if (present < 0) present = m_pTmpConsts->FindByName(name) != nullptr ? 1 : 0;  // one constant per text
  if (present != 0 || !m_pTmpConsts->AddTail(constant)) delete constant;
  return ConstResult::Made;
}

void CPPlcCode::AddOperand(CPlcOprRef* operand) { m_pendingOps.push_back(operand); }

// ---------------------------------------------------------------------------
// Callbacks

// The engine calls these about 15 times per IL line. Each is a leaf that
// tells the table by its name's pointer; the work of the few tables that
// need any lies in functions of their own, so that the common call saves and
// restores nothing.

CStateParser* CPPlcCode::GetStateParser(const wchar_t* table) {
  if (table == kTab_pragmas) return StartPragma();
  if (SlotOf(table) >= kTabCount) return ByName<&CPPlcCode::GetStateParser>(*this, table);
  return this;
}

inline CStateParser* CPPlcCode::StartPragma() {
  EnableSeparators(false);
  m_pragma.Init();
  return &m_pragma;
}

void CPPlcCode::InitState(const wchar_t* table) {
  constexpr std::uint32_t kWork = kInitStateWork;
  const std::size_t slot = SlotOf(table);
  if (slot >= kTabCount) return ByName<&CPPlcCode::InitState>(*this, table);
  if (!InMask(kWork, slot)) return;
  switch (Known(slot)) {
    case Tab::IstrCodePragma: return StartLine();
    case Tab::IstrCode: return EnableSeparators(true);
    case Tab::CodeOper: return StartInstruction();
    case Tab::ArrIndex: m_nIndexCount = 0; return;
    case Tab::SubElemOper: m_bPathElementTaken = false; return;
    default: return;
  }
}

[[gnu::noinline]] void CPPlcCode::StartLine() {
  m_nLineInstrs = m_pCode ? m_pCode->GetInstrList().GetCount() : 0;
  m_nLineLabels = m_pCode ? m_pCode->GetLabelList().GetCount() : 0;
  m_nLineCounter = m_nInstrCounter;
  m_pLineLastInstr = m_pLastInstr;
  // A noted word lives only as long as the tokens of its line's parse.
  m_labelWord = {};
}

[[gnu::noinline]] void CPPlcCode::StartInstruction() {
  if (m_pCurInstr || m_pCurOperand || !m_pendingOps.empty()) {
    ProgramError("PPlcCode", 505, L"instruction left over from an earlier line");
    DiscardInstruction();
  }
  // The instruction itself is made once its operator word is known.
  m_operatorWord = {};
  m_nOperatorToken = kNoEngine;
  m_operatorIndexes.clear();
  m_nOperatorIndexCount = 0;
  m_bDeref = false;
}

void CPPlcCode::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  if (!matched) return;
  // Only "(", "]^" and "]" mean something here.
  const std::wstring& t = text.str();
  if (t.size() == 1 && t[0] == L'(') {
    if (!m_pCurInstr) {
      ProgramError("PPlcCode", 522, L"\"(\" without an instruction");
      return;
    }
    m_pCurInstr->SetDefer(m_bOperatorDefer);
  } else if (t.size() == 2 && t[0] == L']' && t[1] == L'^') {
    m_bDeref = true;
  } else if (t.size() == 1 && t[0] == L']') {
    m_bDeref = false;
  }
}

void CPPlcCode::PlaceTokenPosition(int token, CSourceRef& position) const {
  const CCodeParser* engine = GetCodeParser();
  if (engine != nullptr && token != kNoEngine) {
    engine->PositionOf(token, position);
  } else {
    position = CSourceRef();
  }
  position.SetSourceName(m_sourceName);
}

std::wstring_view CPPlcCode::NoteToken(const wchar_t* text, CString& store, int& token) const {
  const CCodeParser* engine = GetCodeParser();
  token = engine ? engine->GetCurrentTokenIndex() : kNoEngine;
  if (engine != nullptr && engine->GetParser() != nullptr && token >= 0 &&
      token < engine->GetParser()->GetTokenCount()) {
    const CParserToken current = engine->GetParser()->GetToken(token);
    if (current.GetString() == text) return current.view();
  }
  return CopyWord(text, store);
}

[[gnu::noinline]] std::wstring_view CPPlcCode::CopyWord(const wchar_t* text, CString& store) {
  store = text;
  return store.str();
}

bool CPPlcCode::StateElem(const wchar_t* textIn, int id) {
  // A label and an operator word are only noted here: the engine offers
  // every line's first token as both, and the label row fails at once on
  // most lines. Their names and positions are made when their tables end.
  // The answers that need no text of the token's own are given here, in a
  // leaf; the rest is StateText's.
  switch (id) {
    case IL_ELEM_LABEL: return NoteLabel(textIn);
    case IL_ELEM_OPERATOR: return NoteOperator(textIn);
    case IL_ELEM_PATH:
      // The row sees every token; one of them makes this path element.
      if (m_bPathElementTaken) return false;
      break;
    // Most tokens fail these from their first characters.
    case IL_ELEM_DIRECT:
      if (textIn == nullptr || textIn[0] != L'%') return false;
      break;
    case IL_ELEM_OPERATOR_MEMBER:
      if (textIn == nullptr || textIn[0] != L'.') return false;
      break;
    case IL_ELEM_DT_PREFIX:
    case IL_ELEM_TOD_PREFIX: {
      // Every prefix begins with "D", "L" or "T" and ends in a "#".
      if (textIn == nullptr) return false;
      const wchar_t c0 = AsciiToUpper(textIn[0]);
      if (c0 != L'D' && c0 != L'L' && c0 != L'T') return false;
      const wchar_t* p = textIn + 1;
      while (*p != 0 && *p != L'#') ++p;  // a loop inline: the leaf calls nothing
      if (*p == 0) return false;
      break;
    }
    default:
      break;
  }
  return StateText(textIn, id);
}

[[gnu::noinline]] bool CPPlcCode::NoteLabel(const wchar_t* text) {
  m_labelWord = NoteToken(text, m_strLabel, m_nLabelToken);
  return true;
}

[[gnu::noinline]] bool CPPlcCode::NoteOperator(const wchar_t* text) {
  m_operatorWord = NoteToken(text, m_strOperator, m_nOperatorToken);
  return true;
}

[[gnu::noinline]] bool CPPlcCode::StateText(const wchar_t* textIn, int id) {
  // The engine offers the text of its current token: it is read as a view of
  // the token's own characters, with the token's length; any other text is
  // copied first (out of line).
  if (const CCodeParser* engine = GetCodeParser(); engine != nullptr && engine->GetParser() != nullptr) {
    const int index = engine->GetCurrentTokenIndex();
    if (index >= 0 && index < engine->GetParser()->GetTokenCount()) {
      const CParserToken token = engine->GetParser()->GetToken(index);
      if (token.GetString() == textIn) return StateToken(token.view(), id);
    }
  }
  return StateCopy(textIn, id);
}

[[gnu::noinline]] bool CPPlcCode::StateCopy(const wchar_t* textIn, int id) {
  const CString copy(textIn ? textIn : L"");
  return StateToken(copy.str(), id);
}

// The text is a token's (or a copy's) and ends in a 0 right after its view.
[[gnu::noinline]] bool CPPlcCode::StateToken(std::wstring_view text, int id) {
  switch (id) {
    case IL_ELEM_PATH:
      if (!StatePathElement(text)) return false;
      m_bPathElementTaken = true;
      return true;
    case IL_ELEM_INDEX: return StateIndex(text, false);
    case IL_ELEM_DIRECT: return StateDirectAddress(text);
    case IL_ELEM_OPERATOR_MEMBER: {
      if (text.empty() || text[0] != L'.') return false;
      CString word = CString(m_operatorWord) + L"[";
      for (std::size_t i = 0; i < m_operatorIndexes.size(); ++i) {
        if (i > 0) word += L",";
        word += m_operatorIndexes[i];
      }
      word += m_bDeref ? L"]^" : L"]";
      word.str() += text;
      m_strOperator = word;
      m_operatorWord = m_strOperator.str();
      return true;
    }
    case IL_ELEM_OPERATOR_INDEX: return StateIndex(text, true);
    case IL_ELEM_DT_PREFIX:
    case IL_ELEM_TOD_PREFIX: {
      // The text begins with one of the prefixes (case folded). Each ends in
      // its only "#", so the text's first "#" tells the one length to compare.
      static const std::wstring_view kDateTime[] = {L"DT", L"DATE_AND_TIME", L"LDT", L"LDATE_AND_TIME"};
      static const std::wstring_view kTimeOfDay[] = {L"TOD", L"TIME_OF_DAY", L"LTOD", L"LTIME_OF_DAY"};
      const std::size_t hash = text.find(L'#');
      if (hash == std::wstring_view::npos) return false;
      bool fits = false;
      for (std::wstring_view prefix : (id == IL_ELEM_DT_PREFIX ? kDateTime : kTimeOfDay))
        if (prefix.size() == hash && EqualsNoCase(text.data(), prefix)) fits = true;
      if (!fits) return false;
      m_strTimeText.str().assign(text);
      return true;
    }
    case IL_ELEM_TIME_MIDDLE:
      m_strTimeText += L":";
      m_strTimeText.str() += text;
      return true;
    case IL_ELEM_TIME_LAST: {
      m_strTimeText += L":";
      m_strTimeText.str() += text;
      CPlcOprRef* operand = nullptr;
      if (MakeConstant(m_strTimeText.str(), false, &operand) != ConstResult::Made) return false;
      AddOperand(operand);
      return true;
    }
    default: return false;
  }
}

bool CPPlcCode::StatePathElement(std::wstring_view text) {
  if (text.empty()) return false;
  const wchar_t c0 = text[0];
  if (c0 == L',') {
    SetCodeMsg(IL_ERR_BAD_ELEMENT, false);
    return false;
  }
  // A direct address is never a path element (a malformed one fails the line).
  if (IsPunctuation(text) || c0 == L'%') return false;
  if (!m_pCurInstr) {
    ProgramError("PPlcCode", 662, L"operand without an instruction");
    return false;
  }
  const bool first = m_pCurOperand == nullptr;
  if (first == (c0 == L'.')) {
    SetCodeMsg(IL_ERR_BAD_ELEMENT, false);
    return false;
  }
  if (!first) {
    // A member; a literal cannot be one.
    if (CPPlcConst::GetConstType(text.data()) != TYVAR_UNDEF) {
      SetCodeMsg(IL_ERR_CONST_IN_PATH, false);
      return false;
    }
    PathText().str() += text;
    return true;
  }
  CPlcOprRef* operand = nullptr;
  switch (MakeConstant(text, false, &operand)) {
    case ConstResult::Refused: return false;
    case ConstResult::Made:
      // No path continues from a literal.
      AddOperand(operand);
      return true;
    case ConstResult::NotConst: break;
  }
  operand = MakeVarRef(text);
  m_pCurOperand = operand;
  m_bPathText = false;
  AddOperand(operand);
  return true;
}

bool CPPlcCode::StateIndex(std::wstring_view text, bool operatorIndex) {
  if (!operatorIndex && !m_pCurOperand) {
    SetCodeMsg(IL_ERR_INDEX_WITHOUT_OPERAND, true);
    return false;
  }
  if ((operatorIndex ? m_nOperatorIndexCount : m_nIndexCount) >= 3) {
    SetCodeMsg(IL_ERR_TOO_MANY_INDEXES, true);
    return false;
  }
  if (IsPunctuation(text)) return false;
  // The index lives in the name only: the operand made for it is dropped.
  CPlcOprRef* operand = nullptr;
  switch (MakeConstant(text, true, &operand)) {
    case ConstResult::Refused: return false;
    case ConstResult::Made: delete operand; break;
    case ConstResult::NotConst: break;
  }
  if (operatorIndex) {
    m_operatorIndexes.emplace_back(text);
    ++m_nOperatorIndexCount;
  } else {
    CString& path = PathText();
    path += m_nIndexCount == 0 ? L"[" : L",";
    path.str() += text;
    ++m_nIndexCount;
  }
  return true;
}

bool CPPlcCode::StateDirectAddress(std::wstring_view text) {
  if (text.empty() || text[0] != L'%') return false;
  if (!m_pDirectVars) {
    ProgramError("PPlcCode", 725, L"direct address without a direct-address list");
    return false;
  }
  if (m_pDirectVars->FindByName(Ident(text)) == nullptr) {
    // An address with one number names a block (%MW10); with more, the
    // element and the bit of a block (%MW4.10, %IX0.1.2).
    CPlcVar* var = m_addresses.GetAddressVar(text.data(), text.find(L'.') == std::wstring_view::npos, m_pAliases);
    if (!var) return false;
    var->MarkTemp();
    CSourceRef position = CurrentPosition();
    position.m_pObject = var;
    var->SetSourceRef(position);
    if (!m_pDirectVars->AddTail(var)) {
      delete var;
      return false;
    }
  }
  AddOperand(MakeVarRef(text));
  return true;
}

// The operators of one list by key: the folded name, with every operator of
// that name in list order, and the first operator of each call code. A list
// is indexed again when it is another list or its objects changed.
struct CPPlcCode::OperatorIndex {
  struct Entry {
    int order;
    const CPlcOperator* op;
  };
  // A folded name of up to eight characters below 256 packs into one
  // number, one character per byte (no character is 0): the operator names
  // and almost every word looked up are of that kind, so that a look-up
  // compares numbers in a small open table. Other names are kept by text.
  static constexpr int kPackChars = 8;
  struct Slot {
    std::uint64_t key = 0;  // 0: free
    std::vector<Entry> entries;
  };
  const CPlcObjList* list = nullptr;
  std::uint64_t build = 0;  // counts the builds, so that what was found in one is told apart
  int count = -1;
  const CPlcObject* front = nullptr;
  const CPlcObject* back = nullptr;
  std::vector<Slot> packed;  // a power of two in size, at most half full
  int shift = 64;
  // Looked up by views of the folded word, so that no key text is made per look-up.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view key) const { return std::hash<std::wstring_view>{}(key); }
  };
  std::unordered_map<std::wstring, std::vector<Entry>, KeyHash, std::equal_to<>> byName;
  const CPlcOperator* firstOfCall[3] = {nullptr, nullptr, nullptr};  // function, method, program call
  std::wstring folded;  // look-up buffer

  bool Fits(const CPlcObjList& operators) const {
    return list == &operators && count == operators.GetCount() &&
           front == (operators.IsEmpty() ? nullptr : operators.front()) &&
           back == (operators.IsEmpty() ? nullptr : operators.back());
  }

  // The packed form of the first n characters of text (folded), or 0 when
  // they do not pack.
  static std::uint64_t Pack(const wchar_t* text, std::size_t n) {
    if (n == 0 || n > kPackChars) return 0;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const wchar_t c = AsciiToUpper(text[i]);
      if (c == 0 || static_cast<unsigned long>(c) > 0xFF) return 0;
      key |= static_cast<std::uint64_t>(c) << (8 * i);
    }
    return key;
  }

  std::size_t SlotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift);
  }

  const std::vector<Entry>* FindPacked(std::uint64_t key) const {
    if (packed.empty()) return nullptr;
    const std::size_t mask = packed.size() - 1;
    for (std::size_t i = SlotOf(key);; i = (i + 1) & mask) {
      const Slot& slot = packed[i];
      if (slot.key == key) return &slot.entries;
      if (slot.key == 0) return nullptr;
    }
  }

  void Build(const CPlcObjList& operators) {
    ++build;
    list = &operators;
    count = operators.GetCount();
    front = operators.IsEmpty() ? nullptr : operators.front();
    back = operators.IsEmpty() ? nullptr : operators.back();
    byName.clear();
    for (const CPlcOperator*& first : firstOfCall) first = nullptr;
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(count)) size *= 2;
    packed.assign(size, Slot());
    shift = 64;
    for (std::size_t s = size; s > 1; s /= 2) --shift;
    int order = 0;
    for (const CPlcObject* obj : operators) {
      const CPlcOperator* op = obj->GetAsOperator();
      if (!op) continue;
      const int index = CallIndex(op->GetOpCod());
      if (index >= 0 && firstOfCall[index] == nullptr) firstOfCall[index] = op;
      const CString nameText = op->GetName().Get();
      const std::wstring& name = nameText.str();
      if (name.empty()) continue;
      const Entry entry{order++, op};
      if (const std::uint64_t key = Pack(name.c_str(), name.size())) {
        const std::size_t mask = packed.size() - 1;
        std::size_t i = SlotOf(key);
        while (packed[i].key != 0 && packed[i].key != key) i = (i + 1) & mask;
        packed[i].key = key;
        packed[i].entries.push_back(entry);
        continue;
      }
      std::wstring key(name);
      for (wchar_t& c : key) c = AsciiToUpper(c);
      byName[key].push_back(entry);
    }
  }

  static int CallIndex(PLC_OPT code) {
    switch (code) {
      case PLC_OPT_FUNCCALL: return 0;
      case PLC_OPT_METHODCALL: return 1;
      case PLC_OPT_PCAL: return 2;
      default: return -1;
    }
  }

  // The operators named by the first n characters of word (folded).
  const std::vector<Entry>* Named(std::wstring_view word, std::size_t n) {
    if (const std::uint64_t key = Pack(word.data(), n)) return FindPacked(key);
    // A word that packs can only name an operator whose name packs too.
    if (n <= kPackChars && byName.empty()) return nullptr;
    folded.assign(word.data(), n);
    for (wchar_t& c : folded) c = AsciiToUpper(c);
    auto it = byName.find(std::wstring_view(folded));
    return it == byName.end() ? nullptr : &it->second;
  }

  // The first operator in list order whose name the word begins with and
  // whose rest of the word is nothing or a modifier it supports ("C", "N",
  // "CN"; case folded).
  const CPlcOperator* Find(std::wstring_view word, bool& cond, bool& neg) {
    const std::size_t n = word.size();
    const CPlcOperator* found = nullptr;
    int foundOrder = 0;
    for (std::size_t rest = 0; rest <= 2 && rest < n; ++rest) {
      const wchar_t* tail = word.data() + (n - rest);
      bool wantCond = false, wantNeg = false;
      if (rest == 1) {
        wantCond = AsciiToUpper(tail[0]) == L'C';
        wantNeg = AsciiToUpper(tail[0]) == L'N';
        if (!wantCond && !wantNeg) continue;
      } else if (rest == 2) {
        if (AsciiToUpper(tail[0]) != L'C' || AsciiToUpper(tail[1]) != L'N') continue;
        wantCond = wantNeg = true;
      }
      const std::vector<Entry>* entries = Named(word, n - rest);
      if (entries == nullptr) continue;
      for (const Entry& entry : *entries) {
        if (found != nullptr && entry.order > foundOrder) break;
        if ((wantCond && !entry.op->IsCondSupported()) || (wantNeg && !entry.op->IsNegSupported())) continue;
        found = entry.op;
        foundOrder = entry.order;
        cond = wantCond;
        neg = wantNeg;
        break;
      }
    }
    return found;
  }
};

[[gnu::noinline]] bool CPPlcCode::ResolveOperator() {
  // The word is the token's own text or m_strOperator, so it ends in a 0.
  const std::wstring_view word = m_operatorWord;
  if (word.empty() || (word.size() == 1 && (word[0] == L'{' || word[0] == L'}'))) return false;
  const CPlcObjList& operators = m_pStdOperators ? *m_pStdOperators : CPlcOperator::GetOperators();
  if (!m_pOpIndex) m_pOpIndex = std::make_unique<OperatorIndex>();
  if (!m_pOpIndex->Fits(operators)) m_pOpIndex->Build(operators);
  // The word's identifier, and the operator it names as the index found it
  // for the first instruction of that word: the same words recur on line
  // after line. The slot holds until the next word is looked up.
  if (!m_pNames) m_pNames = std::make_unique<NameCache>();
  NameCache::Slot& entry = m_pNames->Entry(word);
  if (entry.operatorBuild != m_pOpIndex->build) {
    entry.cond = false;
    entry.neg = false;
    entry.op = m_pOpIndex->Find(word, entry.cond, entry.neg);
    entry.operatorBuild = m_pOpIndex->build;
  }
  const bool cond = entry.cond;
  const bool neg = entry.neg;
  const CPlcOperator* found = entry.op;
  const CPlcIdent& name = entry.ident;
  const bool call = found == nullptr;
  if (call) {
    PLC_OPT code = PLC_OPT_FUNCCALL;
    if (entry.dotted) {
      code = PLC_OPT_METHODCALL;
    } else if (m_pPrograms && m_pPrograms->FindByName(name) != nullptr) {
      code = PLC_OPT_PCAL;
    }
    found = m_pOpIndex->firstOfCall[OperatorIndex::CallIndex(code)];
    if (!found) found = CPlcOperator::GetOperator(code);
    if (!found) return false;
  }
  if (m_pCurInstr) {
    ProgramError("PPlcCode", 927, L"operator word with an instruction already made");
    DiscardInstruction();
  }
  m_pCurInstr = new CPlcInstr();
  m_pCurInstr->SetName(name);
  m_pCurInstr->SetOperator(found);
  m_pCurInstr->SetCond(cond);
  m_pCurInstr->SetNeg(neg);
  m_pCurInstr->SetDefer(false);
  CSourceRef& position = m_pCurInstr->AccessSourceRef();
  PlaceNewPosition(m_nOperatorToken, position);
  m_bOperatorDefer = found->IsDeferSupported();
  // The callee is the first operand of a call.
  if (call) {
    CPlcOprRef* callee = new CPlcOprRef();
    callee->SetName(m_pCurInstr->GetName());  // the word, its key made once
    callee->SetSourceRef(position);
    m_pCurInstr->AddOperand(callee);
  }
  return true;
}

[[gnu::noinline]] bool CPPlcCode::EndLabel() {
  NameObject(m_label, m_labelWord);
  PlaceTokenPosition(m_nLabelToken, m_label.AccessSourceRef());
  m_label.SetOwner(m_pUnit);
  if (!m_pCode) {
    ProgramError("PPlcCode", 954, L"label without code");
    return false;
  }
  if (const CPlcObject* existing = m_pCode->GetLabelList().FindByName(m_label.GetName())) {
    (void)existing;
    if (CCodeParser* engine = GetCodeParser())
      if (CMsgParser* sink = engine->GetMsgParser())
        sink->SetMessage(IL_ERR_DUPLICATE_LABEL, m_label.GetSourceRef(), m_label.GetName().Get().GetString(), true);
    return false;
  }
  CPlcLabel* label = new CPlcLabel(m_label);
  label->SetTarget(m_nInstrCounter);
  if (!m_pCode->GetLabelList().AddTail(label)) {
    delete label;
    return false;
  }
  return true;
}

[[gnu::noinline]] bool CPPlcCode::EndInstruction() {
  if (!m_pCurInstr || !m_pCode) {
    ProgramError("PPlcCode", 975, L"instruction end without an instruction or code");
    return false;
  }
  CPlcOprRef* instance = nullptr;
  if (m_pCurInstr->GetOperator() && m_pCurInstr->GetOperator()->GetOpCod() == PLC_OPT_METHODCALL) {
    // The instance is the last operand of a method call, named with the
    // identifier made for the same text before.
    const CPlcIdent& called = m_pCurInstr->GetName();
    const std::wstring_view name(called.GetString(), static_cast<std::size_t>(called.GetLength()));
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) {
      ProgramError("PPlcCode", 984, L"method call without an instance");
      return false;
    }
    // A line that begins with the dot (". Run") names no instance: the line
    // does not read, which the syntax error after it says.
    if (dot == 0) return false;
    instance = new CPlcOprRef();
    instance->SetName(Ident(name.substr(0, dot)));
    instance->SetSourceRef(m_pCurInstr->GetSourceRef());
  }
  m_pCurInstr->SetPosition(m_nInstrCounter++);
  m_pCurInstr->SetOwner(m_pUnit);
  if (instance) m_pCurInstr->AddOperand(instance);
  m_pCurInstr->ShrinkOprList();
  CPlcInstr* instr = m_pCurInstr;
  m_pCurInstr = nullptr;
  m_pCurOperand = nullptr;
  m_bPathText = false;
  if (!m_pCode->GetInstrList().AddTail(instr)) {
    delete instr;
    return false;
  }
  m_pLastInstr = instr;
  return true;
}

bool CPPlcCode::TabEnd(const wchar_t* table) {
  constexpr std::uint32_t kWork = kTabEndWork;
  const std::size_t slot = SlotOf(table);
  if (slot >= kTabCount) return ByName<&CPPlcCode::TabEnd>(*this, table);
  if (!InMask(kWork, slot)) return true;
  switch (Known(slot)) {
    case Tab::CodeOperParts: return ResolveOperator();
    case Tab::CodeLabel: return EndLabel();
    case Tab::CodeOper: return EndInstruction();
    case Tab::CodeOperand: return EndOperand();
    case Tab::SubElemOper: return m_bPathElementTaken;
    case Tab::ArrIndex: return EndIndex();
    case Tab::IstrCode: EnableSeparators(false); return true;
    default: return true;
  }
}

[[gnu::noinline]] bool CPPlcCode::EndOperand() {
  if (!m_pCurInstr) {
    ProgramError("PPlcCode", 1022, L"operand end without an instruction");
    return false;
  }
  // The path's name is given once it is complete, with the identifier made
  // for the same text before.
  if (m_bPathText && m_pCurOperand) m_pCurOperand->SetName(Ident(m_strPath.str()));
  m_bPathText = false;
  for (CPlcOprRef* op : m_pendingOps) m_pCurInstr->AddOperand(op);
  m_pendingOps.clear();
  m_pCurOperand = nullptr;
  return true;
}

CString& CPPlcCode::PathText() {
  if (!m_bPathText) {
    m_strPath = m_pCurOperand->GetName().GetString();
    m_bPathText = true;
  }
  return m_strPath;
}

[[gnu::noinline]] bool CPPlcCode::EndIndex() {
  if (!m_pCurOperand) {
    ProgramError("PPlcCode", 1033, L"index end without an operand");
    return false;
  }
  PathText() += m_bDeref ? L"]^" : L"]";
  return true;
}

void CPPlcCode::TabFailure(const wchar_t* table) {
  constexpr std::uint32_t kWork = kTabFailureWork;
  const std::size_t slot = SlotOf(table);
  if (slot >= kTabCount) return ByName<&CPPlcCode::TabFailure>(*this, table);
  if (!InMask(kWork, slot)) return;
  switch (Known(slot)) {
    case Tab::IstrCodePragma: return RollBackLine();
    case Tab::CodeOper: return DiscardInstruction();
    case Tab::CodeOperand: return DiscardOperand();
    case Tab::IstrCode: return EnableSeparators(false);
    default: return;
  }
}

[[gnu::noinline]] void CPPlcCode::DiscardOperand() {
  for (CPlcOprRef* op : m_pendingOps) delete op;
  m_pendingOps.clear();
  m_pCurOperand = nullptr;
  m_bPathText = false;
}

[[gnu::noinline]] void CPPlcCode::RollBackLine() {
  if (m_pCode) {
    CPlcObjList& instrs = m_pCode->GetInstrList();
    while (instrs.GetCount() > m_nLineInstrs) instrs.Remove(instrs.back(), true);
    CPlcObjList& labels = m_pCode->GetLabelList();
    while (labels.GetCount() > m_nLineLabels) labels.Remove(labels.back(), true);
  }
  m_nInstrCounter = m_nLineCounter;
  m_pLastInstr = m_pLineLastInstr;
}

void CPPlcCode::ApplyPragma() {
  if (!m_pLastInstr) return;
  CSourceRef& position = m_pLastInstr->AccessSourceRef();
  switch (m_pragma.GetType()) {
    case PLC_PRAGMAS_R: {
      const CString& descriptor = m_pragma.GetObjDescr();
      const int network = CPPlcPragma::GetNetworkFromPragmaGraphDesc(descriptor.GetString());
      auto mark = [&](CSourceRef& ref) {
        ref.SetCodeRef(descriptor.GetString());
        ref.SetGraphic(true);
        ref.m_nSecondary1 = network + 1;
        ref.m_nSecondary2 = -1;
      };
      mark(position);
      for (CPlcObject* op : m_pLastInstr->GetOprList()) mark(op->AccessSourceRef());
      break;
    }
    case PLC_PRAGMAS_L:
      position.m_nSrcLine = m_pragma.GetCodeLine();
      for (CPlcObject* op : m_pLastInstr->GetOprList()) op->AccessSourceRef().m_nSrcLine = m_pragma.GetCodeLine();
      break;
    case PLC_PRAGMAS_LNXT: {
      int line = 0;
      plc::NextSTLine next1, next2;
      m_pragma.GetCodeLineAndNext(line, next1, next2);
      position.m_nSrcLine = line;
      position.m_nSecondary1 = next1;
      position.m_nSecondary2 = next2;
      for (CPlcObject* op : m_pLastInstr->GetOprList()) op->AccessSourceRef().m_nSrcLine = line;
      break;
    }
    default:
      break;
  }
}

void CPPlcCode::TabReturn(const wchar_t* table, bool ok) {
  if (table == kTab_pragmas) {
    // Most lines end without a pragma: that answer stays in this leaf.
    if (ok) return PragmaReturned(ok);
    return EnableSeparators(true);
  }
  if (SlotOf(table) >= kTabCount) return ByName<&CPPlcCode::TabReturn>(*this, table, ok);
}

[[gnu::noinline]] void CPPlcCode::PragmaReturned(bool ok) {
  // A pragma ends a line or stands on its own, and applies to the last instruction.
  if (ok) {
    ApplyPragma();
    if (m_pragma.GetType() == PLC_PRAGMAS_SRC) m_sourceName.Set(m_pragma.GetSourceMod());
  }
  EnableSeparators(true);
}

// A failed attempt of these tables at their first token changes nothing that
// is read later. The pragma handler's state is set anew by every attempt and
// read only after one that matched. The separators the pragma's return turns
// on are on already within istrCode, and before it istrCode follows, which
// turns them on before any of its rows reads a token (the start of a table
// is never read here). The operand index count is set anew by every operand
// index before it is read, and an unmatched "[" means nothing here.
CStateParser::FirstTokenMiss CPPlcCode::GetFirstTokenMiss(const wchar_t* table) {
  const std::size_t slot = SlotOf(table);
  if (slot >= kTabCount) return ByName<&CPPlcCode::GetFirstTokenMiss>(*this, table);
  switch (Known(slot)) {
    case Tab::Pragmas: return FirstTokenMiss::QuietSeparatorsOff;  // StartPragma turns them off
    case Tab::CodeOperIndex:
    case Tab::ArrIndex: return FirstTokenMiss::Quiet;
    case Tab::CodeLabel:
    case Tab::DateTimeOperand: return FirstTokenMiss::Ask;
    case Tab::CodeOper:
    case Tab::CodeOpList: return FirstTokenMiss::QuietUnreadable;
    case Tab::SubElemOper: return FirstTokenMiss::Ask;
    default: return FirstTokenMiss::Heard;
  }
}

// GetStateParser gives this handler itself for all but the pragma table,
// TabReturn has work for the pragma table only, and InitState, TabEnd and
// TabFailure have work only for the tables of their masks: the engine calls
// only those. The other tables only group rows (the operator index and its
// further indexes, the operand list, the date and time and its prefix, the
// operand's path elements).
unsigned CPPlcCode::GetTableWork(const wchar_t* table) {
  const std::size_t slot = SlotOf(table);
  if (slot >= kTabCount) return ByName<&CPPlcCode::GetTableWork>(*this, table);
  if (InMask(TabMask(Tab::Pragmas, Tab::Other), slot)) return WorkAll;
  unsigned work = 0;
  if (InMask(kInitStateWork, slot)) work |= WorkInitState;
  if (InMask(kTabEndWork, slot)) work |= WorkTabEnd;
  if (InMask(kTabFailureWork, slot)) work |= WorkTabFailure;
  return work;
}

// Every IL line's first token is tried as a label, every operand as a date
// and time, and at a line end an instruction, an operand list or a further
// path element is tried in vain. These attempts fail for reasons the tokens
// show, and what the handler notes in them is read only after one that
// matched (the label, the date and time and the path element are checked
// here, the instruction and the operand list by the engine):
//  - a label is a word (no keyword) followed by ":"; the failed attempt
//    examines the word, then the token after it. The noted label word is
//    read only when the label table ends.
//  - an operand list reads a token first: at the end of the input or a line
//    end (a separator word while separators are on) no row of it reads one,
//    every table in it fails there (a path element must take a token), and
//    no token but that one is examined. The operand dropped by the failed
//    operand is none (each operand ends or is dropped with its own table).
//  - a date and time begins with a prefix word: a word (no keyword)
//    beginning with "D", "L" or "T" and holding a "#"; both prefix rows
//    examine only that token, and refuse it without noting anything.
//  - an instruction on a line without one (a comment line, a label): its
//    operator row reads the line end first and refuses it, as at the end of
//    the input; nothing is examined after it. What the instruction's start
//    sets is set anew by the next instruction before it is read, and its
//    failure drops nothing: every instruction and operand is made within an
//    instruction's table, whose end or failure gives it away.
//  - a path element whose first token the path element row refuses (every
//    operand is tried for a further element once its last one is read: the
//    token after it is mostly a "," or a pragma's "{"): the attempt examines
//    that token, the operand index after it misses there too (unless it is
//    a "["), and the failed element only leaves the message code of a bad
//    element where the row would have left it, which is left here instead.
//    The row refuses without an effect a punctuation token or a direct
//    address, and with that code a ",", a member where the operand has not
//    begun, or a first element where it has. The path element flag is set
//    anew by every path element's table before it is read.
int CPPlcCode::CheckFirstToken(const wchar_t* table, int token) {
  const std::size_t slot = SlotOf(table);
  if (slot >= kTabCount) return ByName<&CPPlcCode::CheckFirstToken>(*this, table, token);
  const CCodeParser* engine = GetCodeParser();
  if (engine == nullptr || engine->GetParser() == nullptr) return kMayMatch;
  switch (Known(slot)) {
    case Tab::CodeLabel: {
      if (!engine->IsReadableToken(token) || engine->IsKeywordToken(token)) return token;
      const int colon = engine->GetReadIndex(token + 1);
      if (engine->IsReadableToken(colon) && engine->GetParser()->GetToken(colon) == L':') return kMayMatch;
      return colon;
    }
    case Tab::DateTimeOperand: {
      if (!engine->IsReadableToken(token) || engine->IsKeywordToken(token)) return token;
      const wchar_t* const text = engine->GetParser()->GetToken(token).GetString();
      const wchar_t c0 = AsciiToUpper(text[0]);
      if (c0 != L'D' && c0 != L'L' && c0 != L'T') return token;
      return std::wcschr(text + 1, L'#') != nullptr ? kMayMatch : token;
    }
    case Tab::SubElemOper: return CheckPathElement(*engine, token);
    default: return kMayMatch;
  }
}

// As StatePathElement decides a path element's first token, for the tokens
// it refuses without making anything (see CheckFirstToken).
int CPPlcCode::CheckPathElement(const CCodeParser& engine, int token) const {
  if (!engine.IsReadableToken(token)) return token;
  const std::wstring_view text = engine.GetParser()->GetToken(token).view();
  if (text.empty()) return token;
  const wchar_t c0 = text[0];
  // An operand index after the element would be tried in full.
  if (c0 == L'[') return kMayMatch;
  if (c0 == L',') {
    SetCodeMsg(IL_ERR_BAD_ELEMENT, false);
    return token;
  }
  if (IsPunctuation(text) || c0 == L'%') return token;
  if (!m_pCurInstr) return kMayMatch;
  if ((m_pCurOperand == nullptr) == (c0 == L'.')) {
    SetCodeMsg(IL_ERR_BAD_ELEMENT, false);
    return token;
  }
  return kMayMatch;
}
