// One pass of the unit phase compiled on several threads. Each unit of the
// pass is compiled whole on one thread, with a compile context, a symbol
// scope, an IL message sink and a message collection of that thread; what
// the unit leaves for the build is kept with the unit and merged in the
// order of the pass, as the one-thread compile would have left it:
// - its messages, in the order the unit produced them;
// - the text it wrote into the list files;
// - the numbers of its instructions and label targets, which one compile
//   context counts on from unit to unit through the pass;
// - its source types.
// A unit is merged as soon as every unit before it is, by the thread that
// finished the last of them, so that the merge runs beside the compiles.
// The timer ticks of every unit compiled are added.
// The one-thread compile stops at the first unit that fails: the units after
// it may have been compiled here too, but nothing of theirs is merged, no
// unit is started after the failure is merged, and the build ends there as
// it does with one thread.
//
// When the caller wants the dependency nodes of the pass, each thread also
// collects those of the units it compiled, right after each compile, in a
// scope of its own; the nodes, the blocks reached only dynamically, the
// leaf flags and the messages of the collection are handed on in the order
// of the pass once every compile succeeded, as the collection after the
// pass on one thread does.
//
// The units of one pass do not call each other's compiled code: a unit is
// queued only by the units of an earlier pass, and a compile reads the
// declarations of the units it calls, which no compile changes. So a unit
// compiled ahead of its pass, while the pass before it still runs on the
// caller's thread, is compiled as it would be in its pass.

#include "build/PlcModulePreprocessorThreads.h"

#include <algorithm>
#include <system_error>

#include "build/PlcCode.h"
#include "build/PlcSTObject.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"
#include "parse/STGrammar.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"

namespace {

constexpr const char* kSource = "PlcModulePreprocessor";

// The units a pass needs before its threads count their references to the
// identifiers there are on their own: keeping them takes a walk over all of
// them before the pass and after it, which a few hundred unit compiles
// outweigh many times over.
constexpr std::size_t kSharedIdentsFrom = 256;

// The results and source types a pass leaves before they are freed on a
// thread of their own: fewer are freed sooner than a thread starts.
constexpr std::size_t kFreeApartFrom = 256;

void AddTimers(CPlcModulePreprocessorTimers& into, const CPlcModulePreprocessorTimers& from) {
  into.reserved += from.reserved;
  into.ilTicks += from.ilTicks;
  into.stTicks += from.stTicks;
  into.ldTicks += from.ldTicks;
  into.ld2Ticks += from.ld2Ticks;
  into.fbdTicks += from.fbdTicks;
  into.sfcTicks += from.sfcTicks;
  into.ilParseTicks += from.ilParseTicks;
  into.stParseTicks += from.stParseTicks;
  into.stGenerateTicks += from.stGenerateTicks;
  into.stStatementTicks += from.stStatementTicks;
  into.stTempTicks += from.stTempTicks;
}

// Moves the instruction numbers of one unit's code by offset.
void ShiftCode(CPlcProgram& unit, std::int32_t offset) {
  unit.AccessCode().ShiftPositions(offset);
}

// The unit and, for a function block, its methods: what ParseCode compiles for one entry.
void ShiftUnit(CPlcObject* object, std::int32_t offset) {
  if (offset == 0) return;
  CPlcProgram* unit = CPlcObject::GetAsPOU(object);
  if (unit == nullptr) return;
  ShiftCode(*unit, offset);
  if (const CPlcFunctionBlock* block = unit->GetAsFunctionBlock())
    for (CPlcObject* method : block->GetMethods())
      if (CPlcProgram* methodUnit = CPlcObject::GetAsPOU(method)) ShiftCode(*methodUnit, offset);
}

}  // namespace

// The compile state of one thread.
struct CPlcModulePreprocessor::CUnitThreads::Worker {
  Worker(CUnitThreads& threads, std::size_t slot)
      : identCounts(threads.m_bShareIdents ? std::make_unique<CPlcIdent::CThreadCounts>() : nullptr),
        messages(threads.m_threadMessages[slot]),
        dependencyMessages(threads.m_threadDependencyMessages[slot]),
        scope(threads.m_pScopeModule, threads.m_bStrictExternals, threads.m_bProgramsVisible) {
    // The dependencies are collected in a scope of their own, as with one
    // thread, where the compile's scope is not the collection's.
    if (threads.m_bWantNodes)
      dependencyScope = std::make_unique<CPlcModuleSymbols>(threads.m_pScopeModule, threads.m_bStrictExternals,
                                                            threads.m_bProgramsVisible);
    threads.m_driver.SetUpCompiler(compiler, &sink, &messages, &scope);
    if (threads.m_driver.m_pEnv->bListFiles) {
      CStdioFile* const* files = threads.m_files;
      compiler.SetSTLstFile(files[kListST] != nullptr ? &unitFiles[kListST] : nullptr);
      compiler.SetFBDLstFile(files[kListFBD] != nullptr ? &unitFiles[kListFBD] : nullptr);
      compiler.SetLDLstFile(files[kListLD] != nullptr ? &unitFiles[kListLD] : nullptr);
      compiler.SetSFCLstFile(files[kListSFC] != nullptr ? &unitFiles[kListSFC] : nullptr);
      compiler.SetMACROLstFile(files[kListMACRO] != nullptr ? &unitFiles[kListMACRO] : nullptr);
    }
  }

  // First made, last gone: every reference the other members hold is counted.
  std::unique_ptr<CPlcIdent::CThreadCounts> identCounts;
  const CPlcSTObject::CReservedIds ids;
  CPlcErrors& messages;
  CPlcErrors& dependencyMessages;
  CMsgParser sink;
  CPlcModuleSymbols scope;
  std::unique_ptr<CPlcModuleSymbols> dependencyScope;
  CStdioFile unitFiles[kListSlots];
  CPPlcModule compiler;
};

CPlcModulePreprocessor::CUnitThreads::CUnitThreads(CPlcModulePreprocessor& driver, CPlcModuleSymbols& symbols,
                                                   bool wantNodes, std::size_t units,
                                                   const std::unordered_set<CPlcObject*>* reached)
    : m_driver(driver),
      m_pScopeModule(symbols.GetPlcModule(0)),
      m_bStrictExternals(symbols.GetStrictExternals()),
      m_bProgramsVisible(symbols.GetProgramsVisible()),
      m_bWantNodes(wantNodes),
      m_pReached(reached) {
  // Every list file the build writes gets a text of its own per unit.
  if (driver.m_pEnv->bListFiles) {
    m_files[kListST] = driver.m_pFiles->GetSTLstFilePtr();
    m_files[kListFBD] = driver.m_pFiles->GetFBDLstFilePtr();
    m_files[kListLD] = driver.m_pFiles->GetLDLstFilePtr();
    m_files[kListSFC] = driver.m_pFiles->GetSFCLstFilePtr();
    m_files[kListMACRO] = driver.m_pFiles->GetMACROLstFilePtr();
  }
  // A pass of a few units needs no more threads than units.
  const std::size_t slots = std::min(static_cast<std::size_t>(driver.m_nThreads), std::max<std::size_t>(units, 1));
  m_threadMessages.resize(slots);
  m_threadDependencyMessages.resize(slots);
  m_threadTimers.resize(slots);
  for (std::size_t i = 0; i < slots; ++i) {
    m_threadMessages[i].CopySettings(*driver.m_pErrors);
    m_threadDependencyMessages[i].CopySettings(*driver.m_pErrors);
  }
  if (m_pReached != nullptr)
    m_pCallScope = std::make_unique<CPlcModuleSymbols>(m_pScopeModule, m_bStrictExternals, m_bProgramsVisible);
}

CPlcModulePreprocessor::CUnitThreads::~CUnitThreads() { Stop(); }

void CPlcModulePreprocessor::CUnitThreads::Stop() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bStopping = true;
    m_waiting.clear();
  }
  m_wake.notify_all();
  for (std::thread& thread : m_threads) thread.join();
  m_threads.clear();
  if (m_bSharing) {
    m_callerCounts.reset();
    m_sharedIdents.reset();
    CPlcObjList::SetSharedLookups(false);
    m_bSharing = false;
  }
}

void CPlcModulePreprocessor::CUnitThreads::BeginSharing(bool shareIdents) {
  if (m_bSharing) return;
  m_bSharing = true;
  // Look-ups of the module's lists come from every thread until they end.
  CPlcObjList::SetSharedLookups(true);
  // The identifiers there are are kept for the threads (CPlcIdent::CSharedPhase).
  m_bShareIdents = shareIdents;
  if (shareIdents) {
    m_sharedIdents.emplace();
    // BeginSharing runs on the caller's thread, which may be compiling.
    m_callerCounts = std::make_unique<CPlcIdent::CThreadCounts>();
  }
  // Graphical bodies are read as XML on every thread: the parser's
  // process-wide state is made here first, or threads racing to make it
  // leave copies behind.
  CXMLDocument::InitializeParser();
}

void CPlcModulePreprocessor::CUnitThreads::StartThreads(std::size_t count) {
  count = std::min(count, m_threadMessages.size() - 1);
  while (m_threads.size() < count) {
    const std::size_t slot = m_threads.size() + 1;
    try {
      m_threads.emplace_back(&CUnitThreads::Work, this, slot);
    } catch (const std::system_error&) {
      return;  // the threads there are (the caller's at least) compile every unit
    }
  }
}

bool CPlcModulePreprocessor::CUnitThreads::HasUnits() const { return !m_entries.empty(); }

void CPlcModulePreprocessor::CUnitThreads::UnitCalled(CPlcProgram& caller, const CString& name, bool program) {
  if (m_pCallScope == nullptr || m_bCallsEnded) return;
  // Resolved as the dependency collection resolves the operand of the CAL or PCAL.
  CPlcModuleSymbols& scope = *m_pCallScope;
  // The scope keeps the caller's lists, which it reads as they grow.
  if (m_pCallContext != &caller) {
    scope.SetPlcObjectContext(&caller);
    m_pCallContext = &caller;
  }
  int error = SYMPATH_OK;
  CPlcObject* called = scope.ResolveObjectPath(name.GetString(), nullptr, nullptr, &error);
  if (program) {
    if (!CPlcObject::IsProgram(called)) called = scope.ObjectClassSearch(name.GetString(), PLCOBJ_PROGRAM);
    if (CPlcObject::IsProgram(called) && CPlcObject::IsTask(called->GetOwner())) m_bCallsEnded = true;
    return;
  }
  CPlcFunctionBlock* block = called != nullptr ? CPlcObject::GetAsFunctionBlock(scope.GetBaseObject(called, &error)) : nullptr;
  if (block == nullptr || block->IsUneditableCode() || m_pReached->count(block) != 0) return;
  std::size_t waiting = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_byUnit.emplace(block, m_entries.size()).second) return;
    m_entries.emplace_back().unit = block;
    m_waiting.push_back(m_entries.size() - 1);
    waiting = m_waiting.size();
  }
  if (m_threads.size() < waiting && m_threads.size() + 1 < m_threadMessages.size()) {
    // The pass of the caller is long enough to be worth it when it calls a
    // block: its identifiers are kept from the first thread on.
    BeginSharing(true);
    StartThreads(m_threads.size() + 1);
  }
  m_wake.notify_one();
}

void CPlcModulePreprocessor::CUnitThreads::Work(std::size_t slot) {
  Worker worker(*this, slot);
  for (;;) {
    Entry* entry = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      while (!m_bStopping && m_waiting.empty() && !m_bCommitted) m_wake.wait(lock);
      if (m_bStopping || m_waiting.empty()) break;
      entry = &m_entries[m_waiting.back()];
      m_waiting.pop_back();
      entry->started = true;
    }
    Compile(worker, *entry);
    Finish(*entry);
  }
  AddCompileTicks(m_threadTimers[slot], worker.compiler);
}

void CPlcModulePreprocessor::CUnitThreads::Compile(Worker& worker, Entry& entry) {
  UnitResult& result = entry.result;
  CPPlcModule& compiler = worker.compiler;
  try {
    for (int slot = 0; slot < kListSlots; ++slot)
      if (m_files[slot] != nullptr) worker.unitFiles[slot].Open(result.lists[slot]);
    compiler.ClearPouSourceTypeMap();
    const std::int32_t before = compiler.GetILCodeParser().GetInstructionCounter();
    // Not through a list: the caller's thread may be adding the unit to the next pass's.
    CPlcProgram* const unit = CPlcObject::GetAsPOU(entry.unit);
    if (unit == nullptr) ProgramError(kSource, 4305, L"a unit of a pass is no program organisation unit");
    result.ok = unit != nullptr && compiler.ParseUnit(unit, &worker.scope);
    result.sourceTypes = compiler.GetPouSourceTypeMap();
    result.firstInstruction = before;
    result.instructions = compiler.GetILCodeParser().GetInstructionCounter() - before;
  } catch (...) {
    result.failure = std::current_exception();
  }
  for (CStdioFile& file : worker.unitFiles) file.Close();
  result.messages.MoveRecordsFrom(worker.messages);
  CPlcProgram* const unit = CPlcObject::GetAsPOU(entry.unit);
  if (worker.dependencyScope != nullptr && unit != nullptr && result.ok && !result.failure) {
    UnitDependencyOut out;
    out.errors = &worker.dependencyMessages;
    try {
      result.node.reset(m_driver.MakeUnitNode(*unit, *worker.dependencyScope, out, result.leaf));
    } catch (...) {
      result.dependencyFailure = std::current_exception();
    }
    result.rootBlocks = std::move(out.rootBlocks);
    result.dependencyMessages.MoveRecordsFrom(worker.dependencyMessages);
  }
}

void CPlcModulePreprocessor::CUnitThreads::Finish(Entry& entry) {
  std::unique_lock<std::mutex> lock(m_lock);
  entry.finished = true;
  MergeReady(lock);
}

void CPlcModulePreprocessor::CUnitThreads::MergeReady(std::unique_lock<std::mutex>& lock) {
  // Before the pass is committed its order is not known.
  if (!m_bCommitted || m_bMerging) return;
  m_bMerging = true;
  while (!m_bStopped && m_merged < m_pass.size() && m_entries[m_pass[m_merged]].finished) {
    Entry& entry = m_entries[m_pass[m_merged]];
    lock.unlock();
    const bool goOn = MergeOne(entry);
    lock.lock();
    if (goOn) {
      ++m_merged;
    } else {
      m_bStopped = true;
      // The units after it are neither merged nor, from now on, compiled.
      m_waiting.clear();
    }
  }
  m_bMerging = false;
}

bool CPlcModulePreprocessor::CUnitThreads::MergeOne(Entry& entry) {
  UnitResult& result = entry.result;
  m_driver.m_pErrors->MoveRecordsFrom(result.messages);
  if (result.failure) return false;  // rethrown after the threads end
  try {
    for (int slot = 0; slot < kListSlots; ++slot) {
      if (m_files[slot] != nullptr && !result.lists[slot].empty())
        m_files[slot]->WriteUtf8(result.lists[slot].data(), result.lists[slot].size());
      std::string().swap(result.lists[slot]);
    }
    for (const auto& type : result.sourceTypes) m_sourceTypes[type.first] = type.second;
    result.sourceTypes.clear();
  } catch (...) {
    result.failure = std::current_exception();
    return false;
  }
  ShiftUnit(entry.unit, m_instructions - result.firstInstruction);
  m_instructions += result.instructions;
  if (result.ok) return true;
  m_bOk = false;
  return false;
}

bool CPlcModulePreprocessor::CUnitThreads::RunPass(const std::vector<CPlcObject*>& units,
                                                   CPlcModuleSymbols* symbols,
                                                   std::list<CPlcDependencyNode*>* nodes) {
  // No pass after the one that called the blocks: nothing of theirs is merged.
  if (units.empty()) {
    bool unreached = false;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      for (const Entry& entry : m_entries)
        if (entry.started) unreached = true;
    }
    Stop();
    if (!unreached) return true;
    ProgramError(kSource, 4304, L"a unit compiled ahead of its pass is not in the pass");
    return false;
  }
  bool unreached = false;
  std::size_t waiting = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pass.reserve(units.size());
    for (CPlcObject* unit : units) {
      const auto [found, added] = m_byUnit.emplace(unit, m_entries.size());
      if (added) m_entries.emplace_back().unit = unit;
      Entry& entry = m_entries[found->second];
      if (entry.inPass) continue;  // listed twice: compiled and merged once
      entry.inPass = true;
      m_pass.push_back(found->second);
    }
    for (const Entry& entry : m_entries)
      if (!entry.inPass && entry.started) unreached = true;
    // The rest of the pass in its order; units the pass does not hold are not compiled.
    m_waiting.clear();
    for (auto index = m_pass.rbegin(); index != m_pass.rend(); ++index)
      if (!m_entries[*index].started) m_waiting.push_back(*index);
    m_bCommitted = true;
    waiting = m_waiting.size();
  }
  if (unreached) {
    Stop();
    ProgramError(kSource, 4304, L"a unit compiled ahead of its pass is not in the pass");
    return false;
  }
  BeginSharing(units.size() >= kSharedIdentsFrom);
  StartThreads(std::min(waiting, m_threadMessages.size()) - (waiting > 0 ? 1 : 0));
  m_wake.notify_all();
  {
    std::unique_lock<std::mutex> lock(m_lock);
    MergeReady(lock);
  }
  Work(0);
  for (std::thread& thread : m_threads) thread.join();
  m_threads.clear();
  Stop();

  CPlcErrors& errors = *m_driver.m_pErrors;
  for (const CPlcErrors& messages : m_threadMessages) errors.MergeTables(messages);
  for (const CPlcErrors& messages : m_threadDependencyMessages) errors.MergeTables(messages);
  for (const CPlcModulePreprocessorTimers& timers : m_threadTimers) AddTimers(m_driver.m_timers, timers);
  // Every thread has ended: no merge runs, and what stopped it is read here.
  // The map of the pass before is kept here until FreeResults or the end.
  m_driver.m_pouSourceTypes.swap(m_sourceTypes);
  if (m_bStopped) {
    const UnitResult& failed = m_entries[m_pass[m_merged]].result;
    if (failed.failure) std::rethrow_exception(failed.failure);
    return false;
  }
  if (!m_bOk) return false;
  if (nodes == nullptr) return true;

  // As the collection after the pass with one thread: unit by unit, its
  // messages after every compile's, its root blocks, its leaf flag, and the
  // scope left on its last unit.
  for (CPlcDependencyNode* node : *nodes) delete node;
  nodes->clear();
  CPlcProgram* last = nullptr;
  for (const std::size_t index : m_pass) {
    Entry& entry = m_entries[index];
    UnitResult& result = entry.result;
    CPlcProgram* const unit = CPlcObject::GetAsPOU(entry.unit);
    if (unit == nullptr) continue;
    last = unit;
    errors.MoveRecordsFrom(result.dependencyMessages);
    m_driver.AddRootPOUDependencies(UnitDependencyOut{nullptr, std::move(result.rootBlocks)});
    if (result.dependencyFailure) std::rethrow_exception(result.dependencyFailure);
    if (CPlcFunction* function = unit->GetAsFunction()) function->SetLeaf(result.leaf);
    nodes->push_back(result.node.release());
  }
  if (last != nullptr) {
    CPlcObject* context = last;
    if (const CPlcFunctionBlock* block = last->GetAsFunctionBlock())
      for (CPlcObject* method : block->GetMethods())
        if (CPlcObject::GetAsPOU(method) != nullptr) context = method;
    symbols->SetPlcObjectContext(context);
  }
  return true;
}

void CPlcModulePreprocessor::CUnitThreads::FreeResults(std::thread& release) {
  if (m_entries.size() + m_sourceTypes.size() < kFreeApartFrom) return;
  if (release.joinable()) release.join();
  struct Results {
    std::deque<Entry> entries;
    std::unordered_map<CPlcObject*, std::size_t> byUnit;
    std::map<CString, TYSOURCE> sourceTypes;  // the map the pass replaced
  };
  auto results =
      std::make_unique<Results>(Results{std::move(m_entries), std::move(m_byUnit), std::move(m_sourceTypes)});
  m_entries.clear();
  m_byUnit.clear();
  m_sourceTypes.clear();
  m_pass.clear();
  try {
    release = std::thread([results = std::move(results)]() mutable { results.reset(); });
  } catch (const std::system_error&) {
    // No thread to be had: the results are freed here, as without one.
  }
}

bool CPlcModulePreprocessor::MayUseThreads(const CPlcModuleSymbols* symbols) const {
  // Several threads need the build's own symbol tables, which each thread can
  // set up again for itself. The extended ST grammar is switched for the
  // whole process by each ST parse (the bodies that charts and networks hold
  // are parsed without it), so with it the units are compiled one after the other.
  return m_nThreads > 1 && symbols != nullptr && symbols == m_pSymbols.get() && !m_pEnv->bSTExtensions;
}

std::unique_ptr<CPlcModulePreprocessor::CUnitThreads> CPlcModulePreprocessor::MakeThreadsAhead(
    CPlcModuleSymbols& symbols, const std::unordered_set<CPlcObject*>& reached) {
  return std::make_unique<CUnitThreads>(*this, symbols, true, static_cast<std::size_t>(m_nThreads), &reached);
}

bool CPlcModulePreprocessor::POUListPreprocessThreaded(CPlcObjList* list, CPlcModuleSymbols* symbols,
                                                       std::list<CPlcDependencyNode*>* nodes) {
  const std::vector<CPlcObject*> units(list->begin(), list->end());
  CUnitThreads threads(*this, *symbols, nodes != nullptr, units.size(), nullptr);
  const bool ok = threads.RunPass(units, symbols, nodes);
  if (ok) threads.FreeResults(m_resultsRelease);
  return ok;
}
