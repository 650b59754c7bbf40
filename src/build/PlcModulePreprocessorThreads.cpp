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
// declarations of the units it calls, which no compile changes.

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "build/PlcCode.h"
#include "build/PlcModulePreprocessor.h"
#include "build/PlcSTObject.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"
#include "parse/STGrammar.h"
#include "platform/XMLDocument.h"

namespace {

// The list files a unit may write, in the order of the file record.
enum ListSlot { kListST, kListFBD, kListLD, kListSFC, kListMACRO, kListSlots };

// The units a pass needs before its threads count their references to the
// identifiers there are on their own: keeping them takes a walk over all of
// them before the pass and after it, which a few hundred unit compiles
// outweigh many times over.
constexpr std::size_t kSharedIdentsFrom = 256;

// What one unit of the pass leaves, until it is merged.
struct UnitResult {
  bool ok = false;
  std::exception_ptr failure;
  CPlcErrors messages;
  std::string lists[kListSlots];  // as UTF-8
  std::map<CString, TYSOURCE> sourceTypes;
  std::int32_t firstInstruction = 0;  // the thread's instruction counter before the unit
  std::int32_t instructions = 0;      // instruction numbers the unit took
  // Its dependencies, when the caller wants them: the node, the function's
  // leaf flag, the blocks for the root node, the messages (after those of
  // every compile of the pass) and a failure while they were collected.
  std::unique_ptr<CPlcDependencyNode> node;
  bool leaf = false;
  std::vector<CPlcFunctionBlock*> rootBlocks;
  CPlcErrors dependencyMessages;
  std::exception_ptr dependencyFailure;
};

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

bool CPlcModulePreprocessor::POUListPreprocessThreaded(CPlcObjList* list, CPlcModuleSymbols* symbols,
                                                       std::list<CPlcDependencyNode*>* nodes) {
  const std::vector<CPlcObject*> units(list->begin(), list->end());
  std::vector<UnitResult> results(units.size());
  // Every list file the build writes gets a text of its own per unit.
  CStdioFile* files[kListSlots] = {};
  if (m_pEnv->bListFiles) {
    files[kListST] = m_pFiles->GetSTLstFilePtr();
    files[kListFBD] = m_pFiles->GetFBDLstFilePtr();
    files[kListLD] = m_pFiles->GetLDLstFilePtr();
    files[kListSFC] = m_pFiles->GetSFCLstFilePtr();
    files[kListMACRO] = m_pFiles->GetMACROLstFilePtr();
  }
  CPlcModule* const scopeModule = symbols->GetPlcModule(0);
  const bool strictExternals = symbols->GetStrictExternals();
  const bool programsVisible = symbols->GetProgramsVisible();

  const std::size_t threadCount = std::min<std::size_t>(static_cast<std::size_t>(m_nThreads), units.size());
  // Per thread: the collections whose tables the compiles and the dependency
  // collection install, the compile context's timer ticks. The settings are
  // copied before any thread starts: the build's collection takes the
  // merged records meanwhile.
  std::vector<CPlcErrors> threadMessages(threadCount);
  std::vector<CPlcErrors> threadDependencyMessages(threadCount);
  for (std::size_t i = 0; i < threadCount; ++i) {
    threadMessages[i].CopySettings(*m_pErrors);
    threadDependencyMessages[i].CopySettings(*m_pErrors);
  }
  std::vector<CPlcModulePreprocessorTimers> threadTimers(threadCount);
  // The identifiers there are are kept for the pass (CPlcIdent::CSharedPhase)
  // when it is long enough to pay for going through all of them once.
  const bool shareIdents = units.size() >= kSharedIdentsFrom;

  // The units are handed out one at a time (a unit takes about a
  // millisecond, so the threads end a pass within about one of each
  // other). Each unit finished is merged at once when all before it are:
  // by the thread that finished the last of them, while the others go on
  // compiling, so that only the last few units are merged after the pass.
  std::atomic<std::size_t> next{0};
  std::mutex mergeLock;
  std::vector<char> finished(units.size(), 0);  // under mergeLock
  std::size_t merged = 0;                       // under mergeLock: the units merged
  bool merging = false;                         // under mergeLock: a thread merges
  bool stopped = false;                         // under mergeLock: a unit failed
  // Owned by the merging thread (handed on under mergeLock):
  std::map<CString, TYSOURCE> sourceTypes;
  std::int32_t instructions = 0;
  bool ok = true;
  // Merges one unit; false when the pass ends with it.
  const auto mergeOne = [&](UnitResult& result, CPlcObject* unit) {
    m_pErrors->MoveRecordsFrom(result.messages);
    if (result.failure) return false;  // rethrown after the threads end
    try {
      for (int slot = 0; slot < kListSlots; ++slot) {
        if (files[slot] != nullptr && !result.lists[slot].empty())
          files[slot]->WriteUtf8(result.lists[slot].data(), result.lists[slot].size());
        std::string().swap(result.lists[slot]);
      }
      for (const auto& entry : result.sourceTypes) sourceTypes[entry.first] = entry.second;
      result.sourceTypes.clear();
    } catch (...) {
      result.failure = std::current_exception();
      return false;
    }
    ShiftUnit(unit, instructions - result.firstInstruction);
    instructions += result.instructions;
    if (result.ok) return true;
    ok = false;
    return false;
  };
  const auto finish = [&](std::size_t index) {
    std::unique_lock<std::mutex> lock(mergeLock);
    finished[index] = 1;
    if (merging) return;
    merging = true;
    while (!stopped && merged < units.size() && finished[merged] != 0) {
      const std::size_t at = merged;
      lock.unlock();
      const bool goOn = mergeOne(results[at], units[at]);
      lock.lock();
      if (goOn) {
        ++merged;
      } else {
        stopped = true;
        // The units after it are neither merged nor, from now on, compiled.
        next.store(units.size());
      }
    }
    merging = false;
  };

  auto work = [&](std::size_t thread) {
    std::optional<CPlcIdent::CThreadCounts> identCounts;
    if (shareIdents) identCounts.emplace();
    const CPlcSTObject::CReservedIds ids;
    CPlcErrors& messages = threadMessages[thread];
    CPlcErrors& dependencyMessages = threadDependencyMessages[thread];
    CMsgParser sink;
    CPlcModuleSymbols scope(scopeModule, strictExternals, programsVisible);
    // The dependencies are collected in a scope of their own, as with one
    // thread, where the compile's scope is not the collection's.
    std::unique_ptr<CPlcModuleSymbols> dependencyScope;
    if (nodes != nullptr) dependencyScope = std::make_unique<CPlcModuleSymbols>(scopeModule, strictExternals, programsVisible);
    CStdioFile unitFiles[kListSlots];
    CPPlcModule compiler;
    SetUpCompiler(compiler, &sink, &messages, &scope);
    if (m_pEnv->bListFiles) {
      compiler.SetSTLstFile(files[kListST] != nullptr ? &unitFiles[kListST] : nullptr);
      compiler.SetFBDLstFile(files[kListFBD] != nullptr ? &unitFiles[kListFBD] : nullptr);
      compiler.SetLDLstFile(files[kListLD] != nullptr ? &unitFiles[kListLD] : nullptr);
      compiler.SetSFCLstFile(files[kListSFC] != nullptr ? &unitFiles[kListSFC] : nullptr);
      compiler.SetMACROLstFile(files[kListMACRO] != nullptr ? &unitFiles[kListMACRO] : nullptr);
    }
    for (std::size_t index = next.fetch_add(1); index < units.size(); index = next.fetch_add(1)) {
      UnitResult& result = results[index];
      try {
        for (int slot = 0; slot < kListSlots; ++slot)
          if (files[slot] != nullptr) unitFiles[slot].Open(result.lists[slot]);
        compiler.ClearPouSourceTypeMap();
        const std::int32_t before = compiler.GetILCodeParser().GetInstructionCounter();
        CPlcObjList one(true, false, nullptr);
        one.AddTail(units[index]);
        result.ok = compiler.ParseCode(&one, &scope);
        one.RemoveAllElements();
        result.sourceTypes = compiler.GetPouSourceTypeMap();
        result.firstInstruction = before;
        result.instructions = compiler.GetILCodeParser().GetInstructionCounter() - before;
      } catch (...) {
        result.failure = std::current_exception();
      }
      for (CStdioFile& file : unitFiles) file.Close();
      result.messages.MoveRecordsFrom(messages);
      CPlcProgram* const unit = CPlcObject::GetAsPOU(units[index]);
      if (dependencyScope != nullptr && unit != nullptr && result.ok && !result.failure) {
        UnitDependencyOut out;
        out.errors = &dependencyMessages;
        try {
          result.node.reset(MakeUnitNode(*unit, *dependencyScope, out, result.leaf));
        } catch (...) {
          result.dependencyFailure = std::current_exception();
        }
        result.rootBlocks = std::move(out.rootBlocks);
        result.dependencyMessages.MoveRecordsFrom(dependencyMessages);
      }
      finish(index);
    }
    AddCompileTicks(threadTimers[thread], compiler);
  };

  {
    // Look-ups of the module's lists come from every thread until they end.
    struct SharedLookups {
      SharedLookups() { CPlcObjList::SetSharedLookups(true); }
      ~SharedLookups() { CPlcObjList::SetSharedLookups(false); }
      SharedLookups(const SharedLookups&) = delete;
      SharedLookups& operator=(const SharedLookups&) = delete;
    } shared;
    std::optional<CPlcIdent::CSharedPhase> sharedIdents;
    if (shareIdents) sharedIdents.emplace();
    // Graphical bodies are read as XML on every thread: the parser's
    // process-wide state is made here first, or threads racing to make it
    // leave copies behind.
    if (threadCount > 1) CXMLDocument::InitializeParser();
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    for (std::size_t i = 1; i < threadCount; ++i) {
      try {
        threads.emplace_back(work, i);
      } catch (const std::system_error&) {
        break;  // the threads there are (this one at least) compile every unit
      }
    }
    work(0);
    for (std::thread& thread : threads) thread.join();
  }

  for (const CPlcErrors& messages : threadMessages) m_pErrors->MergeTables(messages);
  for (const CPlcErrors& messages : threadDependencyMessages) m_pErrors->MergeTables(messages);
  for (const CPlcModulePreprocessorTimers& timers : threadTimers) AddTimers(m_timers, timers);
  // Every thread has ended: no merge runs, and what stopped it is read here.
  if (stopped) {
    if (results[merged].failure) std::rethrow_exception(results[merged].failure);
    m_pouSourceTypes = std::move(sourceTypes);
    return false;
  }
  m_pouSourceTypes = std::move(sourceTypes);
  if (!ok) return false;
  if (nodes == nullptr) return true;

  // As the collection after the pass with one thread: unit by unit, its
  // messages after every compile's, its root blocks, its leaf flag, and the
  // scope left on its last unit.
  for (CPlcDependencyNode* node : *nodes) delete node;
  nodes->clear();
  CPlcProgram* last = nullptr;
  for (std::size_t index = 0; index < units.size(); ++index) {
    UnitResult& result = results[index];
    CPlcProgram* const unit = CPlcObject::GetAsPOU(units[index]);
    if (unit == nullptr) continue;
    last = unit;
    m_pErrors->MoveRecordsFrom(result.dependencyMessages);
    AddRootPOUDependencies(UnitDependencyOut{nullptr, std::move(result.rootBlocks)});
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
