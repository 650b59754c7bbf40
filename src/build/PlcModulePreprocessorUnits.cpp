// The unit phase of a build: compiling the units reachable from the programs
// that tasks run and the programs forced into the allocation, pass by pass,
// following the calls found in their instructions, then ordering the
// compiled units by their dependencies.

#include <algorithm>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "build/PlcCode.h"
#include "build/PlcModulePreprocessor.h"
#include "build/PlcModulePreprocessorThreads.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// Compiles units in passes: a pass leaves a dependency node for each unit, and the units those
// nodes name for the first time form the next pass, until nothing new turns up. Dependencies are
// read from the compiled instructions, so a pass must compile before they are collected. Direct
// calls go into the unit's own node, while blocks reached indirectly go to the root node and are
// queued from there. Once no work is left, a matrix over the node map gives the build order or
// names the recursive units. The data phase needs that map, so it runs afterwards.
constexpr const char* kSource = "PlcModulePreprocessor";

// Generic messages (string table) for failures that leave no message of their own.
constexpr UINT kTextUnitPhaseFailed = 3267;
constexpr UINT kTextDataPhaseFailed = 3268;

// The kinds that may be queued for a pass; POUPreprocess ends with an internal error when a node
// depends on anything else.
bool IsUnitKind(const CPlcObject* object) {
  return CPlcObject::IsProgram(object) || CPlcObject::IsFunctionBlock(object) || CPlcObject::IsFunction(object) ||
         CPlcObject::IsMethod(object);
}

// The owner decides. The same test picks the roots of the unit phase and makes a PCAL of such a
// program an error.
bool IsTaskBound(const CPlcObject* object) {
  return CPlcObject::IsProgram(object) && CPlcObject::IsTask(object->GetOwner());
}

// Objects gained through a root node, in a stable order (the set has none).
std::vector<CPlcObject*> SortedObjects(const std::unordered_set<CPlcObject*>& set) {
  std::vector<CPlcObject*> objects(set.begin(), set.end());
  // Type comes first, then name, so the order in which the objects are queued does not follow the
  // set's hashing.
  std::sort(objects.begin(), objects.end(), [](const CPlcObject* a, const CPlcObject* b) {
    if (a->GetObjectType() != b->GetObjectType())
      return static_cast<unsigned>(a->GetObjectType()) < static_cast<unsigned>(b->GetObjectType());
    return a->GetName() < b->GetName();
  });
  return objects;
}

// A missing node counts as zero, so without a root node the count in POUPreprocess stays at 0 and
// no indirect references are queued.
std::size_t CountDependencies(const CPlcDependencyNode* node) {
  if (node == nullptr) return 0;
  return static_cast<std::size_t>(std::distance(node->GetDependencies().begin(), node->GetDependencies().end()));
}

// The operand names of the instruction a scan stands on, read as a list.
class CScannedOperands {
 public:
  // Keeps a reference to the scan, so the names read are those of the instruction the scan stands
  // on now; after Next() the same object reads the next instruction.
  explicit CScannedOperands(const CPlcCode::CInstrScan& scan) : m_scan(scan) {}
  std::size_t size() const { return m_scan.GetOperandCount(); }
  bool empty() const { return size() == 0; }
  const CPlcIdent& operator[](std::size_t i) const { return m_scan.GetOperandName(i); }
  // Must not be called on an empty list: size() is unsigned, so size() - 1 would wrap around. The
  // callers test empty() first.
  const CPlcIdent& back() const { return m_scan.GetOperandName(size() - 1); }

 private:
  const CPlcCode::CInstrScan& m_scan;
};

}  // namespace

bool CPlcModulePreprocessor::CompileUnitsAndData(CPlcModuleSymbols& symbols, bool optimize) {
  // Errors and generic messages are counted together before the phase, so that a failure without a
  // new record can be told from one that has already reported itself.
  int before = m_pErrors->NumErrors() + m_pErrors->NumGenericMsgs();
  if (!POUPreprocess(m_pouMap, symbols)) {
    // A cancelled compile and an internal error leave no message of their own.
    if (!IsCancelled()) EnsureRecord(before, kTextUnitPhaseFailed);
    return false;
  }
  MeasurePoint("POUPreprocess()");
  // Counted again, so that messages of the unit phase are not taken for messages of the data
  // phase.
  before = m_pErrors->NumErrors() + m_pErrors->NumGenericMsgs();
  if (!DataPreprocess(m_dataMap, m_pouMap, symbols)) {
    EnsureRecord(before, kTextDataPhaseFailed);
    return false;
  }
  MeasurePoint("DataPreprocess()");
  ShowProgress(m_pEnv->progressText5);
  if (optimize) {
    OptimizePLCModule(m_pouMap, m_dataMap, m_unusedObjects);
    MeasurePoint("OptimizePLCModule()");
  }
  return true;
}

bool CPlcModulePreprocessor::CompileUnreachedUnits(int& compiled) {
  compiled = 0;
  // Needs the symbols and the build set that a successful build leaves behind; a call at any other
  // time is an internal error, and nothing is compiled.
  if (!m_bExecuted || m_pSymbols == nullptr || m_pModule == nullptr || !m_pModule->GetBuildSet().IsReady()) {
    ProgramError(kSource, 4303, L"units compiled outside a successful build");
    return false;
  }
  std::unordered_set<const CPlcObject*> reached(m_pModule->GetBuildSet().GetBuildOrder().begin(),
                                                m_pModule->GetBuildSet().GetBuildOrder().end());
  bool ok = true;
  CPlcObjList compiledHere(true, false, nullptr);
  const CPlcObjList* lists[] = {&m_pModule->GetFunctionsList(), &m_pModule->GetFunctionBlocksList(),
                                &m_pModule->GetProgramsList()};
  for (const CPlcObjList* units : lists) {
    // The loop runs over a copy, so it does not depend on the module's list staying unchanged
    // while units are compiled.
    const std::vector<CPlcObject*> snapshot(units->begin(), units->end());
    for (CPlcObject* object : snapshot) {
      CPlcProgram* unit = CPlcObject::GetAsPOU(object);
      if (unit == nullptr || reached.count(unit) != 0 || unit->IsCompiled()) continue;
      // Binary, embedded and abstract code is not compiled here: such a unit
      // is neither compiled nor counted, unless it is a block whose methods are.
      const CPlcFunctionBlock* block = unit->GetAsFunctionBlock();
      if (unit->IsUneditableCode() && (block == nullptr || block->GetMethods().empty())) continue;
      if (IsCancelled()) return false;
      // Each unit gets a list of its own, so a failure does not keep the later units from being
      // tried. A list of one also keeps POUListPreprocess on this thread.
      CPlcObjList one(true, false, nullptr);
      one.AddTail(unit);
      const int before = m_pErrors->NumErrors();
      const int records = m_pErrors->NumErrors() + m_pErrors->NumGenericMsgs();
      // A true result is not enough: the unit counts only if no error was added either. With 3
      // errors before and 4 after, it is treated as failed.
      if (POUListPreprocess(&one, m_pSymbols.get()) && m_pErrors->NumErrors() == before) {
        ++compiled;
        compiledHere.AddTail(unit);
      } else {
        // Every failure leaves a record, also one without a message of its own.
        if (!IsCancelled()) EnsureRecord(records, kTextUnitPhaseFailed);
        ok = false;
      }
      one.RemoveAllElements();
    }
  }
  // Runs over the units that did compile, even when others failed, because recursion among them
  // would otherwise go unreported.
  if (!compiledHere.empty() && !IsCancelled() && !CheckUnreachedRecursion(compiledHere)) ok = false;
  compiledHere.RemoveAllElements();
  return ok;
}

bool CPlcModulePreprocessor::CheckUnreachedRecursion(const CPlcObjList& units) {
  // The units join the build's dependencies as a build that reached them
  // would have entered them. The root node is left alone: it belongs to the
  // build that is done.
  std::list<CPlcDependencyNode*> nodes;
  CPlcDependencyNode* const root = m_pPouRootNode;
  // With no root node AddRootPOUDependency drops its blocks, so AddRootPOUDependencies has nothing
  // to add and does not touch the null pointer.
  m_pPouRootNode = nullptr;
  GetDependentPOUList(units, nodes, *m_pSymbols);
  m_pPouRootNode = root;
  // The nodes go into a copy, so m_pouMap does not gain entries for units the build did not reach.
  // A node that Insert refuses still belongs to this method and is deleted here.
  CPlcDependencyMap map(m_pouMap);
  for (CPlcDependencyNode* node : nodes)
    if (!map.Insert(node)) delete node;
  nodes.clear();
  // A unit depended on that has no node (one left uncompiled) depends on
  // nothing as far as this check knows.
  std::vector<CPlcObject*> missing;
  // The objects are gathered first and inserted after the loop, since the loop walks the map that
  // the insertion changes. If A and B both depend on C and C has no node, this set makes sure that
  // C gets one leaf, not two.
  std::unordered_set<const CPlcObject*> seen;
  for (const auto& entry : map.GetNodes())
    for (CPlcObject* dependency : entry.second->GetDependencies())
      if (map.Find(dependency) == nullptr && seen.insert(dependency).second) missing.push_back(dependency);
  for (CPlcObject* dependency : missing) {
    auto* leaf = new CPlcDependencyNode(dependency);
    leaf->Compact();
    if (!map.Insert(leaf)) delete leaf;
  }
  CPlcDependencyMatrix matrix(map, nullptr, L"-- POUs (all) --");
  if (!matrix.Build()) return false;
  // Only whether an order exists matters here; the order itself is thrown away and the module's
  // build order stays as it was.
  CPlcObjList order(true, false, nullptr);
  const bool ordered = matrix.ComputeOrder(order);
  order.RemoveAllElements();
  if (ordered) return true;
  for (CPlcObject* unit : matrix.GetRecursiveObjects()) {
    const CSourceRef position = CPlcErrors::MessagePosition(*unit);
    m_pErrors->AddError(kErrRecursivePOU, L'X', &position, unit->GetName());
  }
  return false;
}

bool CPlcModulePreprocessor::POUPreprocess(CPlcDependencyMap& map, CPlcModuleSymbols& symbols) {
  // Has to come before the first pass: CollectFbHeirs looks heirs up in this map while the
  // dependencies are collected.
  if (m_pEnv->bFBExtendsMap) BuildFBExtendsMap();

  // The roots count as queued: a root reached again through a call is
  // compiled already and must not be compiled a second time.
  std::unordered_set<CPlcObject*> visited;
  // The next pass. No list holds its units until the pass begins: a list
  // registers itself with each object it holds, and threads may be
  // compiling these units ahead of their pass meanwhile.
  std::vector<CPlcObject*> work;
  for (CPlcObject* program : m_pModule->GetProgramsList())
    if (IsTaskBound(program) && visited.insert(program).second) work.push_back(program);
  {
    // Of the forced objects only programs without an owner are taken, and one already queued as a
    // root is not queued twice.
    CPlcObjList forced(true, false, nullptr);
    m_pModule->GetForcedAllocation(forced, PLCOBJ_PROGRAM);
    for (CPlcObject* program : forced)
      if (CPlcObject::IsProgram(program) && program->GetOwner() == nullptr && visited.insert(program).second)
        work.push_back(program);
  }
  std::size_t lastRootCount = 0;
  std::list<CPlcDependencyNode*> nodes;
  // The passes' time, also when one fails.
  class PassClock {
   public:
    explicit PassClock(std::uint64_t& ticks) : m_ticks(ticks), m_start(GetHighResTick()) {}
    ~PassClock() { m_ticks += GetHighResTick() - m_start; }
    PassClock(const PassClock&) = delete;
    PassClock& operator=(const PassClock&) = delete;

   private:
    std::uint64_t& m_ticks;
    const std::uint64_t m_start;
  };
  std::optional<PassClock> passClock;
  passClock.emplace(m_timers.unitPassTicks);
  // A pass of one unit is compiled on the caller's thread; the other threads
  // meanwhile compile the blocks its ST body calls, which the next pass takes.
  std::unique_ptr<CUnitThreads> ahead;
  // Ends because visited admits each unit once, so a pass can queue only units that no earlier
  // pass had.
  while (!work.empty()) {
    // Holds the blocks found by one pass only; they are read after the pass, once its nodes have
    // been handled.
    m_indirectReferences.clear();
    bool compiled = false;
    if (ahead != nullptr) {
      // Its threads compile the pass, with what they compiled ahead of it.
      compiled = ahead->RunPass(work, &symbols, &nodes);
      if (compiled) ahead->FreeResults(m_resultsRelease);
      ahead.reset();
    } else {
      CPlcObjList pass(true, false, nullptr);
      for (CPlcObject* unit : work) pass.AddTail(unit);
      // Only a pass of a single unit leaves the other threads idle, so only then are they set to
      // work ahead. The visited set tells them which units are queued already.
      if (work.size() == 1 && MayUseThreads(&symbols)) {
        ahead = MakeThreadsAhead(symbols, visited);
        compiled = POUListPreprocess(&pass, &symbols, &nodes, ahead.get());
        // When nothing was started ahead there are no results to hand over, so the next pass goes
        // through the ordinary branch and chooses afresh.
        if (!ahead->HasUnits()) ahead.reset();
      } else {
        compiled = POUListPreprocess(&pass, &symbols, &nodes);
      }
      pass.RemoveAllElements();
    }
    if (!compiled) return false;
    work.clear();
    bool ok = true;
    // Empties the list even after a failure, because each node in it is owned here until the map
    // takes it. A node the map refuses is deleted and its dependencies are not followed.
    while (!nodes.empty()) {
      CPlcDependencyNode* node = nodes.front();
      nodes.pop_front();
      if (!ok || !map.Insert(node)) {
        delete node;
        continue;
      }
      for (CPlcObject* dependency : node->GetDependencies()) {
        if (!IsUnitKind(dependency)) {
          ProgramError(kSource, 4301, L"a unit depends on an object that is no unit");
          ok = false;
          break;
        }
        // If A calls B and C, both are queued; when B turns out to call C as well, the insertion
        // fails and C is not compiled again.
        if (visited.insert(dependency).second) work.push_back(dependency);
      }
    }
    if (!ok) return false;
    // The indirect references are looked at only when the pass changed the number of the root
    // node's dependencies, for instance from 2 to 3. They are queued after the direct
    // dependencies.
    const std::size_t rootCount = CountDependencies(m_pPouRootNode);
    if (rootCount != lastRootCount) {
      lastRootCount = rootCount;
      for (CPlcObject* object : SortedObjects(m_indirectReferences))
        if (visited.insert(object).second) work.push_back(object);
    }
  }

  // The last pass may have been a single unit with blocks started ahead of it. The empty pass ends
  // those threads, and a failure it reports fails the unit phase.
  if (ahead != nullptr && !ahead->RunPass({}, &symbols, nullptr)) return false;
  ahead.reset();
  // The thread that frees earlier results must be done before the phase goes on, and the member is
  // then free to take another thread in a later build.
  if (m_resultsRelease.joinable()) m_resultsRelease.join();
  // Stops the clock so that ordering the units is not counted as pass time.
  passClock.reset();
  CPlcDependencyMatrix matrix(map, m_pFiles->GetDepsLstFilePtr(), L"-- POUs --");
  if (!matrix.Build()) return false;
  CPlcModuleBuildSet& buildSet = m_pModule->AccessBuildSet();
  CPlcObjList& order = buildSet.AccessPOUBuildOrder();
  const bool ordered = matrix.ComputeOrder(order);
  // The root object belongs to this driver: the module's list must never
  // keep it, whatever the outcome.
  order.Remove(static_cast<CPlcObject*>(&m_pouRoot), false);
  if (!ordered) {
    for (CPlcObject* unit : matrix.GetRecursiveObjects()) {
      const CSourceRef position = CPlcErrors::MessagePosition(*unit);
      m_pErrors->AddError(kErrRecursivePOU, L'X', &position, unit->GetName());
    }
    return false;
  }
  // Programs without a node were not reached and are passed over. This runs only once an order was
  // found, after the recursion check.
  for (CPlcObject* program : m_pModule->GetProgramsList())
    if (map.Find(program) != nullptr) matrix.AddProgramDependencies(program, buildSet);
  return true;
}

// The message sink and the error collection are parameters and the method is const, so a compiler
// can be given collections other than the driver's own.
void CPlcModulePreprocessor::SetUpCompiler(CPPlcModule& compiler, CMsgParser* sink, CPlcErrors* errors,
                                           CPlcModuleSymbols* symbols) const {
  compiler.SetModule(m_pModule);
  compiler.SetMsgParser(sink);
  compiler.SetErrors(errors);
  compiler.SetStdOpList(m_pOperators);
  // The programs come from the first module of the symbols when there is one, otherwise from the
  // module being built.
  CPlcModule* built = symbols != nullptr ? symbols->GetPlcModule(0) : nullptr;
  compiler.SetProgramsList(&(built != nullptr ? built : m_pModule)->GetProgramsList());
  if (m_pEnv->pAsyncState != nullptr) compiler.GetAsyncState().Connect(*m_pEnv->pAsyncState);

  compiler.bSTExtensions = m_pEnv->bSTExtensions;
  compiler.bSFCResetHold = m_pEnv->bSFCResetHold;
  compiler.bVarInOutByRef = m_pEnv->bVarInOutByRef;
  compiler.bLD2Option = m_pEnv->bLD2Option;
  compiler.bPreprocessAlways = m_pEnv->bPreprocessAlways;
  compiler.bStrictExternals = m_pEnv->bStrictExternals;
  // The two settings have different names: programs being visible is what makes the compiler skip
  // compiled ones.
  compiler.bSkipCompiledPrograms = m_pEnv->bProgramsVisible;

  // Without list files the compiler's list pointers are not set at all.
  if (m_pEnv->bListFiles) {
    compiler.SetSTLstFile(m_pFiles->GetSTLstFilePtr());
    compiler.SetFBDLstFile(m_pFiles->GetFBDLstFilePtr());
    compiler.SetLDLstFile(m_pFiles->GetLDLstFilePtr());
    compiler.SetSFCLstFile(m_pFiles->GetSFCLstFilePtr());
    compiler.SetMACROLstFile(m_pFiles->GetMACROLstFilePtr());
  }
}

// Compiles one pass and, if nodes is given, collects its dependencies. A caller that passes no
// nodes, such as CompileUnreachedUnits, gets the compile alone and collects them later.
bool CPlcModulePreprocessor::POUListPreprocess(CPlcObjList* list, CPlcModuleSymbols* symbols,
                                               std::list<CPlcDependencyNode*>* nodes, CPlcCallListener* listener) {
  // Several threads pay off only from two units on.
  if (list != nullptr && list->GetCount() > 1 && MayUseThreads(symbols))
    return POUListPreprocessThreaded(list, symbols, nodes);
  bool ok = false;
  {
    // The compiler lives only in this block; its source types and ticks are taken out before it
    // goes, also when the parse failed.
    CPPlcModule compiler;
    SetUpCompiler(compiler, &m_ilMessage, m_pErrors, symbols);
    compiler.SetCallListener(listener);
    ok = compiler.ParseCode(list, symbols);
    m_pouSourceTypes = compiler.GetPouSourceTypeMap();
    AddCompileTicks(m_timers, compiler);
  }
  // Skipped after a failed parse, since the collection reads the instructions that the parse
  // produces.
  if (ok && nodes != nullptr && list != nullptr && symbols != nullptr) GetDependentPOUList(*list, *nodes, *symbols);
  return ok;
}

// Adds to the totals, so it must be called once for each compiler; a second call would count the
// same ticks twice.
void CPlcModulePreprocessor::AddCompileTicks(CPlcModulePreprocessorTimers& timers, const CPPlcModule& compiler) {
  timers.reserved += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_RESERVED);
  timers.ilTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_IL);
  timers.stTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_ST);
  timers.ldTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_LD);
  timers.fbdTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_FBD);
  timers.sfcTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_SFC);
  timers.ld2Ticks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_LD2);
  timers.ilParseTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_IL_PARSE);
  timers.stParseTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_ST_PARSE);
  timers.stGenerateTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_ST_GENERATE);
  timers.stStatementTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_ST_STATEMENTS);
  timers.stTempTicks += compiler.GetCompileTicks(CPPlcModule::COMPILE_TICKS_ST_TEMPORARIES);
}

void CPlcModulePreprocessor::GetDependentPOUList(const CPlcObjList& list, std::list<CPlcDependencyNode*>& nodes,
                                                 CPlcModuleSymbols& symbols) {
  // The list owns what it holds: nodes left from an earlier call are deleted, so no caller may
  // still use them.
  for (CPlcDependencyNode* node : nodes) delete node;
  nodes.clear();
  for (CPlcObject* object : list) {
    CPlcProgram* unit = CPlcObject::GetAsPOU(object);
    if (unit == nullptr) continue;
    UnitDependencyOut out;
    out.errors = m_pErrors;
    bool leaf = false;
    // Nodes are appended in the order of the list, which fixes the order in which POUPreprocess
    // queues their dependencies.
    CPlcDependencyNode* node = MakeUnitNode(*unit, symbols, out, leaf);
    nodes.push_back(node);
    AddRootPOUDependencies(out);
    if (CPlcFunction* function = unit->GetAsFunction()) function->SetLeaf(leaf);
  }
}

// Leaves the driver unchanged: root blocks and messages go to out and the leaf flag to the caller,
// who merges them afterwards. The caller owns the returned node.
CPlcDependencyNode* CPlcModulePreprocessor::MakeUnitNode(CPlcProgram& unit, CPlcModuleSymbols& symbols,
                                                         UnitDependencyOut& out, bool& leaf) const {
  auto node = std::make_unique<CPlcDependencyNode>(&unit);
  CollectPOUDependencies(unit, *node, symbols, out);
  if (const CPlcFunctionBlock* block = unit.GetAsFunctionBlock()) {
    // Methods get no node here; what they call counts as a dependency of their block.
    for (CPlcObject* method : block->GetMethods())
      if (CPlcProgram* methodUnit = CPlcObject::GetAsPOU(method)) CollectPOUDependencies(*methodUnit, *node, symbols, out);
  }
  // Only direct dependencies count, so a function that merely names blocks for the root node is
  // still a leaf.
  leaf = !node->HasDependencies();
  node->Compact();
  return node.release();
}

CPlcObject* CPlcModulePreprocessor::ResolveOperand(const CPlcIdent& operand, CPlcModuleSymbols& symbols,
                                                   ResolvedOperands* resolved) {
  const wchar_t* path = operand.GetString();
  int error = SYMPATH_OK;
  if (resolved == nullptr) return symbols.ResolveObjectPath(path, nullptr, nullptr, &error);
  // The keys are views of the operand's text, not copies, so that text must outlive the map. A
  // path that resolves to nothing is remembered as null and not searched again.
  const auto found = resolved->find(std::wstring_view(path));
  if (found != resolved->end()) return found->second;
  CPlcObject* object = symbols.ResolveObjectPath(path, nullptr, nullptr, &error);
  resolved->emplace(std::wstring_view(path), object);
  return object;
}

CPlcFunctionBlock* CPlcModulePreprocessor::GetFBVariableType(const CPlcIdent& operand, CPlcModuleSymbols& symbols,
                                                             ResolvedOperands* resolved) {
  const CPlcVar* var =
      CPlcObject::GetAsVar(static_cast<const CPlcObject*>(ResolveOperand(operand, symbols, resolved)));
  if (var == nullptr) return nullptr;
  const CPlcType& type = var->GetType();
  // Accepts a variable whose type is derived, or whose addressed type is. For a plain INT this
  // returns null, and for a derived type that is no function block the search below does.
  if (type.GetType() != TYVAR_DERIVED && type.GetAddressedType() != TYVAR_DERIVED) return nullptr;
  return CPlcObject::GetAsFunctionBlock(symbols.GlobalSearch(type.GetBaseTypeName().GetString(), false));
}

void CPlcModulePreprocessor::AddRootPOUDependency(CPlcFunctionBlock* block, UnitDependencyOut& out) const {
  // Blocks are only noted here, because the root node is shared by all units;
  // AddRootPOUDependencies enters them later.
  if (block == nullptr || m_pPouRootNode == nullptr) return;
  out.rootBlocks.push_back(block);
}

void CPlcModulePreprocessor::AddRootPOUDependencies(const UnitDependencyOut& out) {
  for (CPlcFunctionBlock* block : out.rootBlocks) {
    // Needs no null test: the list has entries only if there was a root node when they were
    // collected.
    m_pPouRootNode->AddDependency(block);
    m_indirectReferences.insert(block);
  }
}

void CPlcModulePreprocessor::CollectPOUDependencies(CPlcProgram& unit, CPlcDependencyNode& node,
                                                    CPlcModuleSymbols& symbols, UnitDependencyOut& out) const {
  // An extended block depends directly on its base, so the base is compiled and ordered too even
  // if no instruction calls it.
  if (const CPlcFunctionBlock* block = unit.GetAsFunctionBlock(); block != nullptr && !block->GetExtends().IsEmpty()) {
    if (CPlcObject* base =
            CPlcObject::GetAsFunctionBlock(symbols.ObjectClassSearch(block->GetExtends().Get().GetString(), PLCOBJ_FB)))
      node.AddDependency(base);
  }
  // Operand paths are resolved relative to this unit, so its scope must be set before the first
  // ResolveOperand.
  symbols.SetPlcObjectContext(&unit);
  // The scope stays the unit's until the loop ends (searches in scopes of
  // their own restore it), so an operand text resolves the same every time,
  // unless a look-up may turn a literal into a new constant.
  ResolvedOperands resolvedOnce;
  ResolvedOperands* const resolved = symbols.GetContext().GetResolveConstants() ? nullptr : &resolvedOnce;

  // The code is read in the form the build keeps it in, without making its objects.
  for (CPlcCode::CInstrScan instr(unit.GetCode()); instr.Next();) {
    if (instr.GetOperator() == nullptr) continue;
    const CScannedOperands operands(instr);
    switch (instr.GetOperator()->GetOpCod()) {
      // Once an instance is assigned to an interface variable, calls made through that variable do
      // not name its block. The assignment is therefore the place where the block is noted for the
      // root node.
      case PLC_OPT_MOVE: {
        if (operands.size() != 2) {
          ProgramError(kSource, 4302, L"MOVE without exactly two operands");
          return;
        }
        const CPlcVar* target =
            CPlcObject::GetAsVar(static_cast<const CPlcObject*>(ResolveOperand(operands[1], symbols, resolved)));
        if (target == nullptr || target->GetType().GetType() != TYVAR_DERIVED) break;
        if (!CPlcObject::IsInterface(symbols.GlobalSearch(target->GetType().GetBaseTypeName().GetString(), false)))
          break;
        AddRootPOUDependency(GetFBVariableType(operands[0], symbols, resolved), out);
        break;
      }
      case PLC_OPT_LDP0:
        if (operands.size() != 1) {
          ProgramError(kSource, 4303, L"LDP0 without exactly one operand");
          return;
        }
        AddRootPOUDependency(GetFBVariableType(operands[0], symbols, resolved), out);
        break;
      // The operand names an instance, and the block behind it becomes a direct dependency. Blocks
      // with uneditable code are left out, so they are not queued from here.
      case PLC_OPT_CAL: {
        if (operands.empty()) return;
        int error = SYMPATH_OK;
        CPlcObject* instance = ResolveOperand(operands[0], symbols, resolved);
        CPlcFunctionBlock* block =
            instance != nullptr ? CPlcObject::GetAsFunctionBlock(symbols.GetBaseObject(instance, &error)) : nullptr;
        if (block != nullptr && !block->IsUneditableCode()) node.AddDependency(block);
        break;
      }
      case PLC_OPT_PCAL: {
        if (operands.empty()) return;
        CPlcObject* called = ResolveOperand(operands[0], symbols, resolved);
        // A path that does not lead to a program is tried once more as a plain program name.
        if (!CPlcObject::IsProgram(called))
          called = symbols.ObjectClassSearch(operands[0].Get().GetString(), PLCOBJ_PROGRAM);
        if (!CPlcObject::IsProgram(called)) break;
        // The error ends the scan of this unit's code: dependencies found so far stay in the node,
        // and later calls are not read.
        if (IsTaskBound(called)) {
          const CSourceRef position = CPlcErrors::MessagePosition(unit);
          out.errors->AddError(kErrTaskProgramCalled, L'C', &position, called->GetName());
          return;
        }
        node.AddDependency(called);
        break;
      }
      case PLC_OPT_FUNCCALL: {
        if (operands.empty()) return;
        CPlcObject* called = ResolveOperand(operands[0], symbols, resolved);
        if (!CPlcObject::IsFunction(called))
          called = symbols.ObjectClassSearch(operands[0].Get().GetString(), PLCOBJ_FUNCTION);
        if (const CPlcFunction* function = CPlcObject::GetAsFunction(static_cast<const CPlcObject*>(called));
            function != nullptr && !function->IsUneditableCode())
          node.AddDependency(called);
        // Operand 0 is the function and the others are arguments. For F with arguments fb1 and x,
        // where only fb1 is a block instance, F becomes a direct dependency and the block of fb1
        // goes to the root node.
        for (std::size_t i = 1; i < operands.size(); ++i)
          AddRootPOUDependency(GetFBVariableType(operands[i], symbols, resolved), out);
        break;
      }
      case PLC_OPT_METHODCALL: {
        if (operands.empty()) return;
        // Leaves out the first and the last operand: with four operands it visits 1 and 2. Writing
        // i + 1 on the left avoids a subtraction that could wrap; with one operand the loop does
        // not run.
        for (std::size_t i = 1; i + 1 < operands.size(); ++i)
          AddRootPOUDependency(GetFBVariableType(operands[i], symbols, resolved), out);
        const CPlcIdent& last = operands.back();
        const CString instanceText = last.Get();
        // These two words name no instance variable, so there is nothing to resolve.
        if (last == CPlcIdent(L"THIS") || last == CPlcIdent(L"SUPER")) break;
        int error = SYMPATH_OK;
        CPlcObject* instance = ResolveOperand(last, symbols, resolved);
        CPlcFunctionBlock* block =
            instance != nullptr ? CPlcObject::GetAsFunctionBlock(symbols.GetBaseObject(instance, &error)) : nullptr;
        if (block == nullptr || block->IsUneditableCode()) break;
        // The block goes to the root node, so it gets compiled, but the calling unit's node gains
        // no edge to it from this call.
        AddRootPOUDependency(block, out);
        // The search starts at index 1, so a mark in the first position does not count. For pFb^
        // the result is 3 and the heirs are added; for fb1 it is -1 and they are not.
        const int caret = instanceText.Find(L'^', 1);
        const int at = instanceText.Find(L'@', 1);
        if (caret > 0 || at > 0) {
          std::vector<CPlcFunctionBlock*> heirs;
          CollectFbHeirs(block->GetName().Get(), heirs);
          for (CPlcFunctionBlock* heir : heirs) AddRootPOUDependency(heir, out);
        }
        break;
      }
      default:
        break;
    }
  }
}

void CPlcModulePreprocessor::BuildFBExtendsMap() {
  m_fbExtendsMap.clear();
  for (CPlcObject* object : m_pModule->GetFunctionBlocksList()) {
    CPlcFunctionBlock* block = object->GetAsFunctionBlock();
    // Holds direct heirs only, keyed by the base name. If B extends A and C extends B, the map has
    // A with B, and B with C.
    if (block != nullptr && !block->GetExtends().IsEmpty()) m_fbExtendsMap[block->GetExtends().Get()].push_back(block);
  }
}

// Appends the direct and indirect heirs of name. If B and D extend A in that order and C extends
// B, the walk from A gives B, C, D.
void CPlcModulePreprocessor::CollectFbHeirs(const CString& name, std::vector<CPlcFunctionBlock*>& heirs) const {
  // Depth first, pre-order; a block already collected is not followed again,
  // so that EXTENDS names that form a cycle still end the walk.
  std::unordered_set<const CPlcFunctionBlock*> seen(heirs.begin(), heirs.end());
  std::vector<std::pair<const std::vector<CPlcFunctionBlock*>*, std::size_t>> stack;
  auto push = [&](const CString& base) {
    const auto found = m_fbExtendsMap.find(base);
    if (found != m_fbExtendsMap.end()) stack.emplace_back(&found->second, 0);
  };
  push(name);
  while (!stack.empty()) {
    auto& [entries, index] = stack.back();
    if (index >= entries->size()) {
      stack.pop_back();
      continue;
    }
    // The index must advance before push is called: push may grow the stack, which would leave
    // both references into its last element dangling.
    CPlcFunctionBlock* heir = (*entries)[index++];
    if (!seen.insert(heir).second) continue;
    heirs.push_back(heir);
    push(heir->GetName().Get());
  }
}
