#include "parse/PPlcPou.h"

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"
#include "types/VarDims.h"

// ---------------------------------------------------------------------------
// Grammar

PRS_ELEM prgDec[] = {
    // Not committing: "PROGRAM" name "WITH" task ";" is tried first.
    PrsToken(L"PROGRAM"),
    PrsElement(POU_ELEM_NAME),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_GROUP_END),
    PrsTable(L"prgVarDeclsRep", prgVarDeclsRep, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsSkipTo(L"END_PROGRAM", PRS_ELLOG_GROUP_END),
    PrsToken(L"END_PROGRAM"),
    PrsEnd(),
};

PRS_ELEM prgVarDeclsRep[] = {
    PrsTable(L"prgVarDeclsList", prgVarDeclsList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The qualified block (VAR CONSTANT, VAR RETAIN) is tried ahead of the plain VAR block, which
// opens with the same keyword.
PRS_ELEM prgVarDeclsList[] = {
    PrsTable(L"prgConstVarDecls", prgConstVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"prgVarDecls", prgVarDecls, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// Commits at its keyword, where prgDec does not: no other rule here competes for text that opens
// with FUNCTION_BLOCK.
PRS_ELEM fnzBlkDec[] = {
    PrsToken(L"FUNCTION_BLOCK", PRS_ELLOG_COMMIT),
    PrsElement(POU_ELEM_NAME),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_GROUP_END),
    PrsTable(L"fnzVarDeclsRep", fnzVarDeclsRep, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsSkipTo(L"END_FUNCTION_BLOCK", PRS_ELLOG_GROUP_END),
    PrsToken(L"END_FUNCTION_BLOCK"),
    PrsEnd(),
};

PRS_ELEM fnzVarDeclsRep[] = {
    PrsTable(L"fnzVarDecls", fnzVarDecls, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The table names are what GetBlockTarget compares, so a block added here also needs a row in
// CPPlcFunctionBlock::GetBlockTarget. Without one its declarations would not be routed to the
// variable handler.
PRS_ELEM fnzVarDecls[] = {
    PrsTable(L"inoutVarDecls", inoutVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"inpVarDecls", inpVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"outVarDecls", outVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"extVarDecls", extVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"fcnBlkConstDecls", fcnBlkConstDecls, PRS_ELLOG_ALT),
    PrsTable(L"fcnBlkVarDecls", fcnBlkVarDecls, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// The result part is optional; a function without it keeps the void type that CreateUnit gave it.
PRS_ELEM fnzDec[] = {
    PrsToken(L"FUNCTION", PRS_ELLOG_COMMIT),
    PrsElement(POU_ELEM_NAME),
    PrsTable(L"fnzResult", fnzResult, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_GROUP_END),
    PrsTable(L"fcnDeclsRep", fcnDeclsRep, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsSkipTo(L"END_FUNCTION", PRS_ELLOG_GROUP_END),
    PrsToken(L"END_FUNCTION"),
    PrsEnd(),
};

// The type must come before the length, because OtherElement checks the length against the type
// already stored in the result variable.
PRS_ELEM fnzResult[] = {
    PrsToken(L":"),
    PrsElement(POU_ELEM_RESULT_TYPE),
    PrsTable(L"strSize", strSize, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM fcnDeclsRep[] = {
    PrsTable(L"fcnDecls", fcnDecls, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// inoutVarDecls, outVarDecls and extVarDecls are shared with function blocks, while inputs,
// constants and locals have tables of their own.
PRS_ELEM fcnDecls[] = {
    PrsTable(L"fcnInpVarDecls", fcnInpVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"fcnConstDecls", fcnConstDecls, PRS_ELLOG_ALT),
    PrsTable(L"extVarDecls", extVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"inoutVarDecls", inoutVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"outVarDecls", outVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"fcnVarDecls", fcnVarDecls, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

namespace {

// Rule names compare exactly; most differ in their first characters.
inline bool Is(const wchar_t* table, const wchar_t* name) {
  if (table == nullptr) return false;
  while (*table != L'\0' && *table == *name) ++table, ++name;
  // Equal only when both texts end together: "prgVarDecls" against "prgVarDeclsRep" stops at the
  // end of the first and compares the terminator with 'R', which gives false.
  return *table == *name;
}

// The tables that hold the declaration lines of a qualified block.
bool IsQualifiedLineTable(const wchar_t* table) {
  return Is(table, L"recPrgVarDecls") || Is(table, L"recFcnBlkVarDecls");
}

}  // namespace

// ---------------------------------------------------------------------------
// CPPlcPouHeader

CPPlcPouHeader::CPPlcPouHeader(const wchar_t* rootTable, const wchar_t* closingKeyword, int duplicateCode)
    : m_rootTable(rootTable), m_closingKeyword(closingKeyword), m_nDuplicateCode(duplicateCode) {}

CPPlcPouHeader::~CPPlcPouHeader() = default;

// Const for its callers although it may create the unit, hence the mutable members. The result is
// null when no declaration is under way, and repeated calls return the same object until it is
// dropped or released.
CPlcProgram* CPPlcPouHeader::Unit() const {
  if (m_bUnitPending) {
    m_bUnitPending = false;
    m_pUnit.reset(CreateUnit());
  }
  return m_pUnit.get();
}

// Clears the pending flag as well as the pointer; with the flag left set, the next Unit() call
// would create a unit for a declaration that has already failed.
void CPPlcPouHeader::DropUnit() {
  m_bUnitPending = false;
  m_pUnit.reset();
}

bool CPPlcPouHeader::IsRoot(const wchar_t* table) const { return Is(table, m_rootTable); }

void CPPlcPouHeader::SetCode(int code, bool lock) const {
  if (CCodeParser* engine = GetCodeParser()) {
    if (CMsgParser* sink = engine->GetMsgParser()) {
      // A final message names the token it stopped at.
      if (lock) sink->SetToken(engine->GetCurrentToken().GetString());
      sink->SetCode(code, lock);
    }
  }
}

CSourceRef CPPlcPouHeader::CurrentPosition() const {
  CCodeParser* engine = GetCodeParser();
  return engine ? engine->GetCurrentPosition() : CSourceRef();
}

CSourceRef CPPlcPouHeader::LastConsumedPosition() const {
  CCodeParser* engine = GetCodeParser();
  return engine ? engine->GetLastConsumedPosition() : CSourceRef();
}

CStateParser* CPPlcPouHeader::GetStateParser(const wchar_t* table) {
  if (!table || !Unit()) return this;
  if (Is(table, L"pragmas")) {
    m_pragma.Init(m_pUnit.get());
    return &m_pragma;
  }
  BlockTarget target;
  if (GetBlockTarget(table, target)) {
    m_vars.SetVarList(target.list, target.cls);
    m_vars.SetParent(m_pUnit.get());
    // A qualified block stays with this handler until its qualifier is read.
    return target.qualified ? static_cast<CStateParser*>(this) : &m_vars;
  }
  // By now StateElem has read the qualifier and pointed m_vars at the right list, so the lines can
  // go straight to it.
  if (IsQualifiedLineTable(table)) return &m_vars;
  return this;
}

// Nested tables pass through here too and must not disturb the unit. At the root, a unit left from
// an earlier attempt is deleted and the range starts afresh.
void CPPlcPouHeader::InitState(const wchar_t* table) {
  if (!IsRoot(table)) return;
  m_pUnit.reset();
  m_bUnitPending = true;
  m_range = CPlcUnitTextRange();
}

bool CPPlcPouHeader::StateElem(const wchar_t* text, int id) {
  if (!Unit() || !m_pModule) {
    ProgramError("PPlcModule", __LINE__, L"unit header element without a unit or a module");
    return false;
  }
  if (id == VARS_ELEM_QUALIFIER) {
    // VAR CONSTANT goes into the constants, VAR RETAIN into the variables.
    const CString qualifier(text ? text : L"");
    // Any qualifier other than CONSTANT, a null text included, selects the variable list.
    CPlcObjList* list = qualifier == L"CONSTANT" ? &m_pUnit->AccessConstList() : &m_pUnit->AccessVarList();
    m_vars.SetVarList(list, CLASSVAR_LOCAL);
    m_vars.SetParent(m_pUnit.get());
    // The qualifier is passed on by a direct call, so the variable handler is given the parser
    // first.
    m_vars.SetCodeParser(GetCodeParser());
    return m_vars.StateElem(text, id);
  }
  if (id != POU_ELEM_NAME) return OtherElement(text, id);
  // Only the list of this unit kind is searched, so a program and a function block with the same
  // name do not clash here.
  if (ModuleList(*m_pModule).FindByName(text) != nullptr) {
    CCodeParser* engine = GetCodeParser();
    if (CMsgParser* sink = engine ? engine->GetMsgParser() : nullptr)
      sink->SetMessage(m_nDuplicateCode, CurrentPosition(), text, true);
    return false;
  }
  m_pUnit->SetName(text);
  CSourceRef position = CurrentPosition();
  position.m_pObject = m_pUnit.get();
  m_pUnit->SetSourceRef(position);
  m_range.declarationEnd = position;
  // Must follow SetName, since the function handler copies the unit's name into its result
  // variable.
  OnNamed();
  return true;
}

// Failed comparisons are ignored, and a later match overwrites an earlier one.
void CPPlcPouHeader::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  if (matched && HasUnit() && text == m_closingKeyword) m_range.bodyEnd = CurrentPosition();
}

void CPPlcPouHeader::TabReturn(const wchar_t* table, bool ok) {
  if (!ok || !HasUnit() || !table) return;
  if (Is(table, L"fnzResult")) {
    // A function result with nothing after it ends the declaration part.
    m_range.declarationEnd = LastConsumedPosition();
    return;
  }
  if (Is(table, L"pragmas")) {
    m_pragma.ApplyPragmaContent(*Unit());
    m_range.declarationEnd = LastConsumedPosition();
    return;
  }
  BlockTarget target;
  // Used only to recognise a block table; the target itself is not needed here.
  if (GetBlockTarget(table, target)) {
    // The block ended with its END_VAR, the last token consumed.
    m_range.declarationEnd = m_vars.HasBlockEnd() ? m_vars.GetBlockEnd() : LastConsumedPosition();
  }
}

// Compares each local variable with the unit's parameter lists and stops at the first clash: an
// input x and a local x are refused. Constants and external variables are not compared. The caller
// must have made sure that the unit exists.
bool CPPlcPouHeader::CheckLocalNames() {
  const CPlcObjList* lists[3] = {nullptr, nullptr, nullptr};
  ParameterLists(lists);
  for (CPlcObject* local : m_pUnit->GetVarList()) {
    if (!local) continue;
    for (const CPlcObjList* list : lists) {
      if (!list || list->FindByName(local->GetName()) == nullptr) continue;
      CCodeParser* engine = GetCodeParser();
      // The unit and the variable are deleted below: the message keeps only the position.
      CSourceRef position = local->GetSourceRef();
      position.m_pObject = nullptr;
      if (CMsgParser* sink = engine ? engine->GetMsgParser() : nullptr)
        sink->SetMessage(POU_ERR_LOCAL_CLASH, position, local->GetName().Get().GetString(), true);
      return false;
    }
  }
  return true;
}

// Nested tables simply succeed; the work is done once, when the root table ends.
bool CPPlcPouHeader::TabEnd(const wchar_t* table) {
  if (!IsRoot(table)) return true;
  if (!Unit() || !m_pModule) {
    ProgramError("PPlcModule", __LINE__, L"unit declaration without a unit or a module");
    return false;
  }
  if (!CheckLocalNames()) {
    m_pUnit.reset();
    return false;
  }
  CPlcProgram* unit = m_pUnit.get();
  // AddTail can still refuse the unit, which then remains owned here and is deleted.
  if (!ModuleList(*m_pModule).AddTail(unit)) {
    SetCode(m_nDuplicateCode, true);
    m_pUnit.reset();
    return false;
  }
  // The module list holds the unit from here on, so ownership is given up without deleting it.
  // Releasing before AddTail succeeded would leak a refused unit.
  m_pUnit.release();
  if (m_pRanges) (*m_pRanges)[unit] = m_range;
  return true;
}

// A nested table may fail merely because an optional part is absent or another alternative
// applies, so only the root, or a null table, ends the declaration.
void CPPlcPouHeader::TabFailure(const wchar_t* table) {
  if (table == nullptr || IsRoot(table)) DropUnit();
}

// ---------------------------------------------------------------------------
// CPPlcProgram

CPPlcProgram::CPPlcProgram() : CPPlcPouHeader(L"prgDec", L"END_PROGRAM", POU_ERR_DUPLICATE_PROGRAM) {}
CPPlcProgram::~CPPlcProgram() = default;

CPlcProgram* CPPlcProgram::CreateUnit() const { return new CPlcProgram(); }
CPlcObjList& CPPlcProgram::ModuleList(CPlcModule& module) const { return module.AccessProgramsList(); }

// Dereferences the unit, so callers test for one first, as GetStateParser and TabReturn do.
bool CPPlcProgram::GetBlockTarget(const wchar_t* table, BlockTarget& target) {
  if (Is(table, L"prgVarDecls")) {
    target = {&Unit()->AccessVarList(), CLASSVAR_LOCAL, false};
    return true;
  }
  if (Is(table, L"prgConstVarDecls")) {
    target = {&Unit()->AccessConstList(), CLASSVAR_LOCAL, true};
    return true;
  }
  return false;
}

// Other ids are accepted without effect, whereas a function block refuses them.
bool CPPlcProgram::OtherElement(const wchar_t*, int) { return true; }

// A program has no parameter blocks, and the null entries make CheckLocalNames skip the
// comparison.
void CPPlcProgram::ParameterLists(const CPlcObjList* lists[3]) const { lists[0] = lists[1] = lists[2] = nullptr; }

// ---------------------------------------------------------------------------
// CPPlcFunctionBlock

CPPlcFunctionBlock::CPPlcFunctionBlock()
    : CPPlcPouHeader(L"fnzBlkDec", L"END_FUNCTION_BLOCK", POU_ERR_DUPLICATE_FUNCTION_BLOCK) {}
CPPlcFunctionBlock::~CPPlcFunctionBlock() = default;

// The downcast holds because m_pUnit is only ever filled by this class's own CreateUnit.
CPlcFunctionBlock* CPPlcFunctionBlock::Block() const { return static_cast<CPlcFunctionBlock*>(Unit()); }

CPlcProgram* CPPlcFunctionBlock::CreateUnit() const { return new CPlcFunctionBlock(); }
CPlcObjList& CPPlcFunctionBlock::ModuleList(CPlcModule& module) const { return module.AccessFunctionBlocksList(); }

// For the constant block the list is provisional: StateElem chooses again once the qualifier is
// known.
bool CPPlcFunctionBlock::GetBlockTarget(const wchar_t* table, BlockTarget& target) {
  CPlcFunctionBlock* block = Block();
  if (Is(table, L"inoutVarDecls")) target = {&block->AccessInOutVars(), CLASSVAR_INOUT, false};
  else if (Is(table, L"inpVarDecls")) target = {&block->AccessInputVars(), CLASSVAR_INPUT, false};
  else if (Is(table, L"outVarDecls")) target = {&block->AccessOutputVars(), CLASSVAR_OUTPUT, false};
  else if (Is(table, L"extVarDecls")) target = {&block->AccessExternalVars(), CLASSVAR_EXTERNAL, false};
  else if (Is(table, L"fcnBlkVarDecls")) target = {&block->AccessVarList(), CLASSVAR_LOCAL, false};
  else if (Is(table, L"fcnBlkConstDecls")) target = {&block->AccessConstList(), CLASSVAR_LOCAL, true};
  else return false;
  return true;
}

bool CPPlcFunctionBlock::OtherElement(const wchar_t*, int) { return false; }

void CPPlcFunctionBlock::ParameterLists(const CPlcObjList* lists[3]) const {
  const CPlcFunctionBlock* block = Block();
  lists[0] = &block->GetInOutVars();
  lists[1] = &block->GetInputVars();
  lists[2] = &block->GetOutputVars();
}

// ---------------------------------------------------------------------------
// CPPlcFunction

CPPlcFunction::CPPlcFunction() : CPPlcPouHeader(L"fnzDec", L"END_FUNCTION", POU_ERR_DUPLICATE_FUNCTION) {}
CPPlcFunction::~CPPlcFunction() = default;

CPlcFunction* CPPlcFunction::Function() const { return static_cast<CPlcFunction*>(Unit()); }

CPlcProgram* CPPlcFunction::CreateUnit() const {
  auto* function = new CPlcFunction();
  // Void until a result type is read; OtherElement then overwrites the type.
  function->SetVoid();
  return function;
}

CPlcObjList& CPPlcFunction::ModuleList(CPlcModule& module) const { return module.AccessFunctionsList(); }

bool CPPlcFunction::GetBlockTarget(const wchar_t* table, BlockTarget& target) {
  CPlcFunction* function = Function();
  if (Is(table, L"fcnInpVarDecls")) target = {&function->AccessInputVars(), CLASSVAR_INPUT, false};
  else if (Is(table, L"outVarDecls")) target = {&function->AccessOutputVars(), CLASSVAR_OUTPUT, false};
  else if (Is(table, L"inoutVarDecls")) target = {&function->AccessInOutVars(), CLASSVAR_INOUT, false};
  else if (Is(table, L"extVarDecls")) target = {&function->AccessExternalVars(), CLASSVAR_EXTERNAL, false};
  else if (Is(table, L"fcnVarDecls")) target = {&function->AccessVarList(), CLASSVAR_LOCAL, false};
  else if (Is(table, L"fcnConstDecls")) target = {&function->AccessConstList(), CLASSVAR_LOCAL, true};
  else return false;
  return true;
}

// In IEC 61131-3 a function returns its value by assignment to its own name, so the result
// variable takes that name and belongs to the function. Its type is set later, by OtherElement.
void CPPlcFunction::OnNamed() {
  CPlcFunction* function = Function();
  CPlcVar& result = function->AccessResultVar();
  result.SetName(function->GetName());
  result.SetOwner(function);
  result.SetClass(CLASSVAR_RESULT);
}

void CPPlcFunction::InitState(const wchar_t* table) {
  // Cleared only at the root: nested tables start after a refusal and would otherwise wipe it,
  // while a value kept from the previous function would fail this one.
  if (Is(table, L"fnzDec")) m_nResultError = 0;
  CPPlcPouHeader::InitState(table);
}

bool CPPlcFunction::TabEnd(const wchar_t* table) {
  // The result part is optional, so its refusal alone does not stop the parse. The stored code is
  // reported here with the position and token of the refused text, and the unit is dropped before
  // the base class could add it.
  if (Is(table, L"fnzDec") && m_nResultError != 0) {
    CCodeParser* engine = GetCodeParser();
    if (CMsgParser* sink = engine ? engine->GetMsgParser() : nullptr)
      sink->SetMessage(m_nResultError, m_resultErrorPosition, m_strResultErrorToken.GetString(), true);
    DropUnit();
    return false;
  }
  return CPPlcPouHeader::TabEnd(table);
}

bool CPPlcFunction::OtherElement(const wchar_t* text, int id) {
  CPlcFunction* function = Function();
  CPlcVar& result = function->AccessResultVar();
  // Reports the code without locking it and remembers code, position and token for TabEnd, which
  // issues the final message.
  const auto refuse = [&](int code) {
    SetCode(code, false);
    m_nResultError = code;
    m_resultErrorPosition = CurrentPosition();
    m_strResultErrorToken = text ? text : L"";
    return false;
  };
  switch (id) {
    case POU_ELEM_RESULT_TYPE: {
      // Parsed into a local first, so a refused type leaves the result variable unchanged.
      CPlcType type;
      if (type.SetType(text) == TYVAR_UNDEF) return refuse(POU_ERR_RESULT_UNDEF);
      result.GetType() = type;
      // Default for a string without a length: STRING alone gets 32, while for STRING[80] the
      // length element that follows replaces it.
      if (type.IsStringType()) result.GetType().SetStrLen(32);
      return true;
    }
    case POU_ELEM_RESULT_LENGTH:
      // The string test comes first, so a length after a type such as INT is refused without
      // touching the length field.
      if (!result.GetType().IsStringType() ||
          !result.GetType().AccessStrLenField().SetDimensionString(CString(text ? text : L""))) {
        return refuse(POU_ERR_RESULT_LENGTH);
      }
      return true;
    default:
      return false;
  }
}

void CPPlcFunction::ParameterLists(const CPlcObjList* lists[3]) const {
  const CPlcFunction* function = Function();
  lists[0] = &function->GetInOutVars();
  lists[1] = &function->GetInputVars();
  lists[2] = &function->GetOutputVars();
}
