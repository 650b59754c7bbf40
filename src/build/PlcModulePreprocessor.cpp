/*
 * Runs the phases of one build in a fixed order and gives up at the first that fails. Execute
 * hands the root nodes to the dependency maps, creates the symbol tables, prepares types,
 * variables and task links, and then starts the unit and data phases. The phases report into one
 * shared error collection, and comparing its record count before and after a phase shows whether a
 * failure still needs a message. The initial-value resolver works by recursion, with a stack of
 * the constants in progress to recognise cycles.
 */
#include "build/PlcModulePreprocessor.h"

#include <algorithm>

#include "build/TypePreprocess.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcTask.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcConst.h"
#include "platform/AsyncState.h"
#include "platform/ProgramError.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"

namespace {

const char kSource[] = "PlcModulePreprocessor";
const char kTypeSource[] = "TypePreprocess";

// Generic messages of the driver (string table).
constexpr UINT kTextCancelled = 3260;
constexpr UINT kTextListFileNotOpened = 3262;
constexpr UINT kTextTypePhaseFailed = 3263;
constexpr UINT kTextVariablePhaseFailed = 3264;
constexpr UINT kTextNoModule = 3265;
constexpr UINT kTextSecondRun = 3266;

// Dollar signs cannot occur in IEC 61131-3 identifiers, so these names do not clash with declared
// ones.
const wchar_t kDataRootName[] = L"_$$DUMMY_DATA_OBJECT$$_";
const wchar_t kPouRootName[] = L"_$$DUMMY_POU_OBJECT$$_";

// A failed phase may leave either kind of record, so both are counted.
int FailureRecords(const CPlcErrors& errors) { return errors.NumErrors() + errors.NumGenericMsgs(); }

CPlcModulePreprocessorListFiles& DefaultListFiles() {
  // Never opened: the driver without file record writes no list file.
  static CPlcModulePreprocessorListFiles files;
  return files;
}

}  // namespace

CPlcProgressSink::~CPlcProgressSink() = default;

// ---------------------------------------------------------------------------
// List files

CPlcModulePreprocessorListFiles::~CPlcModulePreprocessorListFiles() {
  for (CStdioFile& file : m_files) file.Close();
}

void CPlcModulePreprocessorListFiles::Intialize(const wchar_t* st, const wchar_t* fbd, const wchar_t* ld,
                                                const wchar_t* sfc, const wchar_t* macro, const wchar_t* deps,
                                                CPlcErrors* errors) {
  // The order must match the Slot enumeration, because the getters index m_files by it.
  const wchar_t* paths[kSlots] = {st, fbd, ld, sfc, macro, deps};
  for (int i = 0; i < kSlots; ++i) {
    // Closing first lets a repeated call replace earlier files, and a slot without a path ends up
    // closed.
    m_files[i].Close();
    if (paths[i] == nullptr || *paths[i] == 0) continue;
    // A failed open does not end the loop; the remaining files are still tried.
    if (m_files[i].Open(paths[i], CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText)) continue;
    if (errors != nullptr) {
      CString text;
      text.Format(LoadTranslatedString(kTextListFileNotOpened).GetString(), paths[i]);
      errors->AddGenericMsg(text.GetString(), static_cast<const CSourceRef*>(nullptr));
    }
  }
}

void CPlcModulePreprocessorListFiles::Intialize(COutputFile* st, COutputFile* fbd, COutputFile* ld,
                                                COutputFile* sfc, COutputFile* macro, COutputFile* deps) {
  COutputFile* outputs[kSlots] = {st, fbd, ld, sfc, macro, deps};
  for (int i = 0; i < kSlots; ++i) {
    m_files[i].Close();
    if (outputs[i] != nullptr) m_files[i].Open(*outputs[i]);
  }
}

// ---------------------------------------------------------------------------
// Initial-value resolvers

CPlcInitResolver::CPlcInitResolver(const CPlcModule* module, const CPlcProgram* unit)
    : m_pModule(module), m_pUnit(unit) {}

// A local constant hides a global one of the same name, but a local variable that is not constant
// does not stop the search. Enumeration elements come last: "Color#Red" has its hash at index 5
// and splits into "Color" and "Red", while "#Red" has no type name and is not found.
const CPlcVar* CPlcInitResolver::FindConstant(const CPlcIdent& name) const {
  if (m_pUnit != nullptr) {
    const CPlcVar* local = m_pUnit->FindVariable(name);
    if (local != nullptr && local->IsConstant()) return local;
  }
  if (m_pModule == nullptr) return nullptr;
  const CPlcVar* global = CPlcObject::GetAsVar(m_pModule->GetGlobalVarsList().FindByName(name));
  if (global != nullptr && global->IsConstant()) return global;
  const CString text = name.Get();
  const int hash = text.Find(L'#');
  if (hash > 0) {
    const CPlcEnum* enumeration =
        CPlcObject::GetAsEnum(m_pModule->GetEnumsList().FindByName(CPlcIdent(text.Left(hash))));
    if (enumeration != nullptr)
      return dynamic_cast<const CPlcVar*>(enumeration->FindElement(CPlcIdent(text.Mid(hash + 1))));
  }
  return nullptr;
}

CPlcInitValue CPlcInitResolver::ResolveSymbol(const wchar_t* name) {
  if (name == nullptr) return CPlcInitValue();
  CString text(name);
  text.Trim();
  if (text.IsEmpty()) return CPlcInitValue();

  CPLCNumericValue number;
  // Literals are tried before names, so a text that reads as a number is not looked up.
  if (CPPlcConst::GetNumericConst(text.GetString(), number) == 1) return CPlcInitValue(number);

  const CPlcVar* constant = FindConstant(CPlcIdent(text));
  if (constant == nullptr) return CPlcInitValue();
  // With A := B and B := A, processing A puts A on the stack, resolving B adds B, and the next
  // request for A finds it there. A chain that already holds 64 constants is refused in the same
  // way.
  if (std::find(m_active.begin(), m_active.end(), constant) != m_active.end() ||
      static_cast<int>(m_active.size()) >= kMaxDepth) {
    m_bCircular = true;
    return CPlcInitValue();
  }

  // The constant's own value may be symbolic: resolve a copy of it.
  CPlcInit value(constant->GetInit());
  value.BindVar(const_cast<CPlcVar*>(constant));
  m_active.push_back(constant);
  // ProcessInit calls back into ResolveSymbol for names inside the value, so the push before it
  // and the pop after it must stay paired; the stack size is also the recursion depth.
  const InitResult result = value.ProcessInit([this](const wchar_t* n) { return ResolveSymbol(n); },
                                              [this](const wchar_t* n) { return ResolveMultiplicity(n); },
                                              m_dependencies, nullptr);
  m_active.pop_back();
  if (result == INIT_CIRCULAR) m_bCircular = true;
  if (result != INIT_OK) return CPlcInitValue();
  // Only the first element is used, and anything but a number or a string counts as unknown.
  const CPlcInitValue& first = value[0].Get();
  if (first.Type() != INITK_NUM && first.Type() != INITK_STR) return CPlcInitValue();
  CPlcInitValue out(first);
  out.ClearName();
  return out;
}

// Zero stands for failure as well as for a real zero: unknown names, strings, negative values and
// values above 2147483647, such as 3000000000, give 0.
int CPlcInitResolver::ResolveMultiplicity(const wchar_t* name) {
  const CPlcInitValue value = ResolveSymbol(name);
  if (value.Type() != INITK_NUM) return 0;
  const __int64 count = static_cast<__int64>(value.Value());
  if (count < 0 || count > INT32_MAX) return 0;
  return static_cast<int>(count);
}

InitResult CPlcInitResolver::Process(CPlcInit& init, const wchar_t* name) {
  // The circular flag is cleared for each call, whereas m_dependencies keeps growing over the
  // resolver's life.
  m_bCircular = false;
  const CPlcVar* owner = init.GetBoundVar();
  // Only constants are pushed, because FindConstant returns nothing else and so no other owner
  // could be met again.
  const bool tracked = owner != nullptr && owner->IsConstant();
  if (tracked) m_active.push_back(owner);
  const InitResult result = init.ProcessInit([this](const wchar_t* n) { return ResolveSymbol(n); },
                                             [this](const wchar_t* n) { return ResolveMultiplicity(n); },
                                             m_dependencies, name);
  if (tracked) m_active.pop_back();
  // A value that led back to a constant being resolved is circular, even
  // where an expression went on with 0 for it.
  return m_bCircular ? INIT_CIRCULAR : result;
}

// ---------------------------------------------------------------------------
// Construction

const CPlcModulePreprocessorEnv& CPlcModulePreprocessor::DefaultEnv() {
  static const CPlcModulePreprocessorEnv env;
  return env;
}

CPlcModulePreprocessor::CPlcModulePreprocessor(CPlcModule* module, CPlcErrors* errors, const CPlcObjList* operators,
                                               const CPlcModulePreprocessorEnv& env,
                                               CPlcModulePreprocessorListFiles& files)
    : m_pModule(module),
      m_pErrors(errors),
      m_pOperators(operators),
      m_pDataRootNode(nullptr),
      m_pPouRootNode(nullptr),
      m_pFiles(&files),
      m_pEnv(&env) {
  m_dataRoot.SetName(kDataRootName);
  m_pDataRootNode = new CPlcDependencyNode(&m_dataRoot);
  m_pouRoot.SetName(kPouRootName);
  m_pPouRootNode = new CPlcDependencyNode(&m_pouRoot);
  InstallMessageTable();
}

CPlcModulePreprocessor::CPlcModulePreprocessor(CPlcModule* module, CPlcErrors* errors, const CPlcObjList* operators)
    : CPlcModulePreprocessor(module, errors, operators, DefaultEnv(), DefaultListFiles()) {}

CPlcModulePreprocessor::~CPlcModulePreprocessor() {
  // Destroying a std::thread that is still joinable terminates the process, so the join must come
  // before the members go.
  if (m_resultsRelease.joinable()) m_resultsRelease.join();
  for (CPlcObject* object : m_unusedObjects) delete object;
  m_unusedObjects.clear();
  m_pouMap.Reset();
  m_dataMap.Reset();
  // Once Execute has inserted the root nodes they belong to the maps, and deleting them here would
  // free them twice. A driver that was never executed still owns them.
  if (!m_bRootNodesInMaps) {
    delete m_pPouRootNode;
    delete m_pDataRootNode;
  }
}

void CPlcModulePreprocessor::InstallMessageTable() {
  // Static storage keeps the rows valid for as long as the collection may refer to them; the count
  // passed below must match their number.
  static const PLCERR_TAB rows[] = {
      {L'X', static_cast<std::uint16_t>(kErrRecursivePOU), L"Recursive POU"},
      {L'X', static_cast<std::uint16_t>(kErrRecursiveDataType), L"Recursive data type"},
  };
  if (m_pErrors != nullptr) m_pErrors->SetErrTab(rows, 2);
}

void CPlcModulePreprocessor::SetPouSourceTypeMap(const std::map<CString, TYSOURCE>& map) {
  // GetPouSourceTypeMap gives out the address of this same map, so a caller may pass it back in.
  if (&map != &m_pouSourceTypes) m_pouSourceTypes = map;
}

// ---------------------------------------------------------------------------
// The build

void CPlcModulePreprocessor::ShowProgress(const CString& text) const {
  if (m_pEnv->pProgress != nullptr) m_pEnv->pProgress->ShowProgress(text, 1);
}

void CPlcModulePreprocessor::AddGeneric(UINT textId) {
  if (m_pErrors != nullptr)
    m_pErrors->AddGenericMsg(LoadTranslatedString(textId).GetString(), static_cast<const CSourceRef*>(nullptr));
}

void CPlcModulePreprocessor::EnsureRecord(int recordsBefore, UINT textId) {
  // With 3 records before the phase and 3 after it, the message is added; with 4, the phase has
  // already explained itself.
  if (m_pErrors != nullptr && FailureRecords(*m_pErrors) <= recordsBefore) AddGeneric(textId);
}

// Each call that answers true also adds a message, so a caller should stop at the first one.
bool CPlcModulePreprocessor::IsCancelled() {
  if (m_pEnv->pAsyncState == nullptr || !m_pEnv->pAsyncState->BreakOccourred()) return false;
  AddGeneric(kTextCancelled);
  return true;
}

bool CPlcModulePreprocessor::Execute(bool optimize) {
  if (m_bExecuted) {
    AddGeneric(kTextSecondRun);
    return false;
  }
  // Set before any work, so a failed build uses up the driver too.
  m_bExecuted = true;

  Initialize("** CPlcModulePreprocessor **", 60, -1);
  m_pouMap.Reset();
  m_dataMap.Reset();
  // The nodes are handed over before the pointer checks, so ownership is settled on each return
  // path below.
  m_pouMap.Insert(m_pPouRootNode);
  m_dataMap.Insert(m_pDataRootNode);
  m_bRootNodesInMaps = true;

  if (m_pModule == nullptr || m_pErrors == nullptr) {
    ProgramError(kTypeSource, 52, L"build without module or error collection");
    AddGeneric(kTextNoModule);
    return false;
  }

  // Held in a member because CompileUnreachedUnits needs the same tables after Execute has
  // returned.
  m_pSymbols = std::make_unique<CPlcModuleSymbols>(m_pModule, m_pEnv->bStrictExternals, m_pEnv->bProgramsVisible);
  CPlcModuleSymbols& symbols = *m_pSymbols;
  MeasurePoint("CPlcModuleSymbols modSyms");

  {
    CTypePreprocessor types(m_pModule, m_pErrors);
    ShowProgress(m_pEnv->progressText1);
    const int before = FailureRecords(*m_pErrors);
    // The steps run left to right and a failing one keeps the later ones from starting.
    if (!types.ProcessNestedTypes() || !types.ProcessEnumTypes() || !types.ProcessModuleVariables()) {
      EnsureRecord(before, kTextTypePhaseFailed);
      return false;
    }
  }

  ShowProgress(m_pEnv->progressText5);
  MeasurePoint("vpp.PreProcess()");
  // Counted afresh, so that records from the type phase are not taken for messages of this one.
  const int before = FailureRecords(*m_pErrors);
  if (!PreProcessVariables()) {
    EnsureRecord(before, kTextVariablePhaseFailed);
    return false;
  }

  ShowProgress(m_pEnv->progressText3);
  TaskPreprocess();
  MeasurePoint("TaskPreprocess()");

  // The first poll for cancellation; the phases above run to their end once started.
  if (IsCancelled()) return false;
  if (!CompileUnitsAndData(symbols, optimize)) return false;
  // Reached only when no phase failed; the earlier returns leave the flag as it was.
  m_pModule->AccessBuildSet().SetReady(true);
  return true;
}

// CompileUnitsAndData and the phases it runs: PlcModulePreprocessorUnits.cpp and
// PlcModulePreprocessorData.cpp.

// ---------------------------------------------------------------------------
// Variable phase

void CPlcModulePreprocessor::CheckVariable(CPlcVar& var, bool& ok) {
  // A nonzero result is itself the message code. The alias is checked even then, so one variable
  // can yield two errors, and ok is only ever lowered, which lets a whole list share it.
  const int code = var.GetInit().UpdateValues();
  if (code != 0) {
    const CSourceRef position = CPlcErrors::MessagePosition(var);
    m_pErrors->AddError(code, L'C', &position, var.GetName());
    ok = false;
  }
  if (var.GetLocation().GetDataBlockClass() == CLSVAR_ALIAS &&
      !var.AccessLocation()->TranslateFromAlias(m_pModule->GetDatablockAliases())) {
    const CSourceRef position = CPlcErrors::MessagePosition(var);
    m_pErrors->AddError(kErrAliasUnresolved, L'C', &position, var.GetName());
    ok = false;
  }
}

bool CPlcModulePreprocessor::CheckVariableList(const CPlcObjList& list) {
  bool ok = true;
  for (CPlcObject* object : list) {
    CPlcVar* var = dynamic_cast<CPlcVar*>(object);
    if (var == nullptr) {
      ProgramError(kSource, 251, L"variable list entry that is no variable");
      // A foreign entry ends the check of this list at once, while ordinary variable errors let it
      // go on.
      return false;
    }
    CheckVariable(*var, ok);
  }
  return ok;
}

// Carries on after errors so that one run collects the messages of all the lists; only the missing
// module or collection ends it early.
bool CPlcModulePreprocessor::PreProcessVariables() {
  if (m_pModule == nullptr || m_pErrors == nullptr) {
    ProgramError(kSource, 262, L"variable check without module or error collection");
    return false;
  }
  bool ok = true;
  auto checkUnits = [&](const CPlcObjList& units, bool skipInternal) {
    for (CPlcObject* object : units) {
      const CPlcProgram* unit = CPlcObject::GetAsPOU(object);
      if (unit == nullptr) {
        ProgramError(kSource, 270, L"unit list entry that is no unit");
        ok = false;
        // Leaves the lambda only; the other unit lists are still checked.
        return;
      }
      if (skipInternal) {
        const CPlcFunction* function = CPlcObject::GetAsFunction(object);
        if (function != nullptr && function->GetCodeGenInternal()) continue;
      }
      // A reference list: it borrows the unit's variables and does not delete them when it goes
      // out of scope.
      CPlcObjList variables(true, false, nullptr);
      unit->GetVariableList(variables, false, false, false, false);
      if (!CheckVariableList(variables)) ok = false;
    }
  };
  checkUnits(m_pModule->GetFunctionsList(), true);
  checkUnits(m_pModule->GetFunctionBlocksList(), false);
  checkUnits(m_pModule->GetProgramsList(), false);

  for (CPlcObject* object : m_pModule->GetStructsList()) {
    const CPlcStruct* structure = CPlcObject::GetAsStruct(object);
    if (structure == nullptr) {
      ProgramError(kSource, 288, L"structure list entry that is no structure");
      ok = false;
      break;
    }
    if (!CheckVariableList(structure->GetElementsList())) ok = false;
  }
  for (CPlcObject* object : m_pModule->GetEnumsList()) {
    const CPlcEnum* enumeration = CPlcObject::GetAsEnum(object);
    if (enumeration == nullptr) {
      ProgramError(kSource, 297, L"enumeration list entry that is no enumeration");
      ok = false;
      break;
    }
    if (!CheckVariableList(enumeration->GetElementsList())) ok = false;
  }
  // Separate statements rather than one joined condition, so a failure in one list does not skip
  // the next.
  if (!CheckVariableList(m_pModule->GetTypeDefsList())) ok = false;
  if (!CheckVariableList(m_pModule->GetGlobalVarsList())) ok = false;
  return ok;
}

// ---------------------------------------------------------------------------
// Task phase

bool CPlcModulePreprocessor::TaskPreprocess() {
  if (m_pModule == nullptr) {
    ProgramError(kSource, 314, L"task links without module");
    // A missing module is reported but not counted as failure, so the result is true on each path
    // and Execute can ignore it.
    return true;
  }
  // The last task, in task-list order, that names each program.
  std::map<CPlcIdent, CPlcTask*> runner;
  for (CPlcObject* object : m_pModule->GetTasksList()) {
    CPlcTask* task = CPlcObject::GetAsTask(object);
    if (task == nullptr) continue;
    // If T1 names P and Q and the later T2 names P, then P maps to T2 and Q to T1.
    for (const CPlcIdent& name : task->GetProgramNames()) runner[name] = task;
  }
  for (CPlcObject* program : m_pModule->GetProgramsList()) {
    if (program == nullptr) continue;
    // Cleared first, so a program that no task names any longer loses the owner of an earlier run.
    program->SetOwner(nullptr);
    const auto found = runner.find(program->GetName());
    if (found != runner.end()) program->SetOwner(found->second);
  }
  return true;
}
