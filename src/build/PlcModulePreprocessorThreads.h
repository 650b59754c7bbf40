#pragma once
// The threads that compile the units of one pass of the unit phase
// (CPlcModulePreprocessor::SetThreadCount), and that may begin the next pass
// early: while a pass of one unit is compiled on the caller's thread, the
// other threads would wait for it, so they compile the function blocks its
// ST body calls as soon as the ST parse has read each call among the body's
// top-level statements, or the translator has written it. Those blocks are
// certain to be in the next pass: the call becomes a CAL of the instance,
// whose block the dependency collection adds, unless it is reached already.
// The next pass takes their results in its own order, and merges them as it
// merges its other units.
//
// Internal to the build driver (PlcModulePreprocessorUnits.cpp and
// PlcModulePreprocessorThreads.cpp).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "build/PlcModulePreprocessor.h"
#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcModuleSymbols.h"

class CPlcModulePreprocessor::CUnitThreads final : public CPlcCallListener {
 public:
  // The list files a unit may write, in the order of the file record.
  enum ListSlot { kListST, kListFBD, kListLD, kListSFC, kListMACRO, kListSlots };

  // Threads for passes in the build's scope; with reached (the units queued
  // so far, read on the caller's thread only), they start on the blocks
  // that the pass about to run calls.
  // With wantNodes, each unit's dependency node is made on its thread. At
  // most units threads (the caller's among them) are used.
  CUnitThreads(CPlcModulePreprocessor& driver, CPlcModuleSymbols& symbols, bool wantNodes, std::size_t units,
               const std::unordered_set<CPlcObject*>* reached);
  // Stops: no unit is started any more, the threads end.
  ~CUnitThreads() override;
  CUnitThreads(const CUnitThreads&) = delete;
  CUnitThreads& operator=(const CUnitThreads&) = delete;

  // On the caller's thread, while it compiles a pass of one unit.
  void UnitCalled(CPlcProgram& caller, const CString& name, bool program) override;
  // Whether any unit was started on ahead of its pass.
  bool HasUnits() const;

  // Compiles the pass on the caller's thread and the threads, and merges
  // what its units leave in its order, as POUListPreprocessThreaded tells;
  // the threads end with it. An empty pass only ends the threads.
  // A unit that the threads compiled ahead and the pass does not hold is an
  // internal error: such a unit is compiled although the build does not reach it.
  bool RunPass(const std::vector<CPlcObject*>& units, CPlcModuleSymbols* symbols,
               std::list<CPlcDependencyNode*>* nodes);
  // Once the pass has run and succeeded: hands what it kept of its units to
  // a thread of its own to free, when they are many (freeing the results of
  // thousands of units takes tens of milliseconds); release is that thread,
  // joined first if it runs. After a merged pass they hold only emptied
  // containers and the source types of the pass before, which nothing else
  // reads.
  void FreeResults(std::thread& release);

 private:
  // What one unit leaves, until it is merged.
  struct UnitResult {
    bool ok = false;
    std::exception_ptr failure;
    CPlcErrors messages;
    std::string lists[kListSlots];  // as UTF-8
    std::map<CString, TYSOURCE> sourceTypes;
    std::int32_t firstInstruction = 0;  // the thread's instruction counter before the unit
    std::int32_t instructions = 0;      // instruction numbers the unit took
    // Its dependencies: the node, the function's leaf flag, the blocks for
    // the root node, the messages (after those of every compile of the
    // pass) and a failure while they were collected.
    std::unique_ptr<CPlcDependencyNode> node;
    bool leaf = false;
    std::vector<CPlcFunctionBlock*> rootBlocks;
    CPlcErrors dependencyMessages;
    std::exception_ptr dependencyFailure;
  };
  struct Entry {
    CPlcObject* unit = nullptr;
    UnitResult result;
    bool inPass = false;    // the committed pass holds it
    bool started = false;   // a thread took it
    bool finished = false;  // its result is complete
  };
  struct Worker;

  // Makes the process-wide state the threads share; before the first thread starts.
  void BeginSharing(bool shareIdents);
  // Starts threads until there are count of them (besides the caller's).
  void StartThreads(std::size_t count);
  // The loop of one thread (slot 0: the caller's, during RunPass).
  void Work(std::size_t slot);
  void Compile(Worker& worker, Entry& entry);
  // Marks the entry finished and merges what is ready.
  void Finish(Entry& entry);
  void MergeReady(std::unique_lock<std::mutex>& lock);
  // Merges one unit; false when the pass ends with it.
  bool MergeOne(Entry& entry);
  // No unit is started any more; the threads end and the shared state with them.
  void Stop();

  CPlcModulePreprocessor& m_driver;
  CPlcModule* const m_pScopeModule;
  const bool m_bStrictExternals;
  const bool m_bProgramsVisible;
  const bool m_bWantNodes;
  const std::unordered_set<CPlcObject*>* const m_pReached;
  // The scope the calls told are resolved in, as the dependency collection resolves them.
  std::unique_ptr<CPlcModuleSymbols> m_pCallScope;
  const CPlcProgram* m_pCallContext = nullptr;  // the unit the scope is set to
  // After a call of a program that a task runs, the dependency collection
  // of the unit ends with C16397: no later call is taken.
  bool m_bCallsEnded = false;
  CStdioFile* m_files[kListSlots] = {};

  // Per thread slot (0 the caller's): the collections whose tables the
  // compiles and the dependency collection install, the compile context's
  // timer ticks. The settings are copied when the threads are made.
  std::vector<CPlcErrors> m_threadMessages;
  std::vector<CPlcErrors> m_threadDependencyMessages;
  std::vector<CPlcModulePreprocessorTimers> m_threadTimers;
  std::vector<std::thread> m_threads;

  // The shared state of the threads' phase.
  bool m_bSharing = false;
  bool m_bShareIdents = false;
  std::optional<CPlcIdent::CSharedPhase> m_sharedIdents;
  // The caller's thread counts its references to kept identifiers on its
  // own too, while it compiles the pass before the threads' one.
  std::unique_ptr<CPlcIdent::CThreadCounts> m_callerCounts;

  std::mutex m_lock;
  std::condition_variable m_wake;
  // Under m_lock:
  std::deque<Entry> m_entries;                       // stays where it is while entries are added
  std::unordered_map<CPlcObject*, std::size_t> m_byUnit;  // entry of each unit
  // The entries no thread has taken, taken from the back: before the pass
  // is committed the block called last first, since the pass lists the
  // blocks a unit calls from its last call back to its first and is merged
  // in that order; then the rest of the pass in its order.
  std::vector<std::size_t> m_waiting;
  std::vector<std::size_t> m_pass;                   // entries in the order of the pass, once committed
  bool m_bCommitted = false;
  bool m_bStopping = false;
  std::size_t m_merged = 0;  // the units of the pass merged
  bool m_bMerging = false;   // a thread merges
  bool m_bStopped = false;   // a unit failed
  // Owned by the merging thread (handed on under m_lock):
  std::map<CString, TYSOURCE> m_sourceTypes;  // after the pass: the driver's map it replaced
  std::int32_t m_instructions = 0;
  bool m_bOk = true;
};
