#pragma once
// The build driver: one build of a module. It prepares the module's types
// and variables, links programs to the tasks that run them, compiles the
// reachable program organisation units, orders units and data by their
// dependencies, and marks the module's build set ready on full success.
//
// The host builds a CPlcModulePreprocessor over a module, an error
// collection, the standard operators and two option records, calls Execute
// once, and then reads the module's build set, the error records and the
// driver's timers and dependency maps.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "build/PlcDependency.h"
#include "core/PlcObject.h"
#include "core/PlcProgram.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/StdioFile.h"
#include "platform/Support.h"
#include "platform/Types.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"
#include "types/PlcVar.h"

class CAsyncState;
class CPPlcModule;
class CPlcErrors;
class CPlcModule;
class CPlcModuleSymbols;
class CPlcObjList;
class CPlcFunctionBlock;
class CPlcCallListener;

// The host's progress display. The driver calls ShowProgress with a text and
// the value 1 at the start of its phases.
class CPlcProgressSink {
 public:
  virtual ~CPlcProgressSink();
  virtual void ShowProgress(const CString& text, int value) = 0;
};

// Options of one build, set by the host; copied member-wise.
struct CPlcModulePreprocessorEnv {
  CAsyncState* pAsyncState = nullptr;    // cancellation, polled between units
  CPlcProgressSink* pProgress = nullptr;  // progress display, may be null
  bool bSTExtensions = false;            // extended ST grammar
  bool bSFCResetHold = false;            // chart reset/hold option of the SFC translator
  bool bListFiles = false;               // hand the open ST..MACRO list files to the unit compiler
  bool bStrictExternals = false;         // units see only the globals they declare external
  bool bFBExtendsMap = false;            // build the EXTENDS map before compiling
  bool bVarInOutByRef = false;           // VAR_IN_OUT passed by reference
  bool bLD2Option = false;               // second option of the LD2 translator
  bool bPreprocessAlways = false;        // run the code preprocessor even without macros
  bool bProgramsVisible = false;         // programs are global symbols; compiled ones are skipped
  CString progressText1;                 // shown before the type phase
  CString progressText2;                 // carried, not shown
  CString progressText3;                 // shown before the task phase
  CString progressText4;                 // carried, not shown
  CString progressText5;                 // shown before the variable phase and the optimisation
};

// The list files of a build: ST, FBD, LD, SFC, MACRO and Deps.
class CPlcModulePreprocessorListFiles {
 public:
  CPlcModulePreprocessorListFiles() = default;
  CPlcModulePreprocessorListFiles(const CPlcModulePreprocessorListFiles&) = delete;
  CPlcModulePreprocessorListFiles& operator=(const CPlcModulePreprocessorListFiles&) = delete;
  // Closes every open file.
  ~CPlcModulePreprocessorListFiles();

  // Opens each file for creation and writing (text), in order. A null or
  // empty path asks for no file. A file that cannot be opened stays closed;
  // with an error collection it is reported there as a generic message.
  void Intialize(const wchar_t* st, const wchar_t* fbd, const wchar_t* ld, const wchar_t* sfc,
                 const wchar_t* macro, const wchar_t* deps, CPlcErrors* errors = nullptr);
  // Writes each file into an output that the caller opened and commits
  // (null: no file), in the same order.
  void Intialize(COutputFile* st, COutputFile* fbd, COutputFile* ld, COutputFile* sfc, COutputFile* macro,
                 COutputFile* deps);

  // The file, or null while it is closed.
  CStdioFile* GetSTLstFilePtr() { return Get(kST); }
  CStdioFile* GetFBDLstFilePtr() { return Get(kFBD); }
  CStdioFile* GetLDLstFilePtr() { return Get(kLD); }
  CStdioFile* GetSFCLstFilePtr() { return Get(kSFC); }
  CStdioFile* GetMACROLstFilePtr() { return Get(kMACRO); }
  CStdioFile* GetDepsLstFilePtr() { return Get(kDeps); }

 private:
  enum Slot { kST, kFBD, kLD, kSFC, kMACRO, kDeps, kSlots };
  CStdioFile* Get(Slot slot) { return m_files[slot].IsOpen() ? &m_files[slot] : nullptr; }

  CStdioFile m_files[kSlots];
};

// Elapsed ticks (GetHighResTick units) accumulated over the units of one build.
struct CPlcModulePreprocessorTimers {
  std::uint64_t reserved = 0;          // never accumulated
  std::uint64_t ilTicks = 0;           // IL units: header, macro expansion, tokenising
  std::uint64_t stTicks = 0;           // ST units: macro expansion, translation, tokenising
  std::uint64_t ldTicks = 0;           // LD units
  std::uint64_t ld2Ticks = 0;          // LD2 units
  std::uint64_t fbdTicks = 0;          // FBD units
  std::uint64_t sfcTicks = 0;          // SFC units
  std::uint64_t ilParseTicks = 0;      // parsing the IL of every unit
  std::uint64_t stParseTicks = 0;      // ST translator: parsing
  std::uint64_t stGenerateTicks = 0;   // ST translator: generation after parsing
  std::uint64_t stStatementTicks = 0;  // ST translator: statement pass
  std::uint64_t stTempTicks = 0;       // ST translator: declaring temporaries
  std::uint64_t unitPassTicks = 0;     // wall time of the unit phase's passes: the compiles and the
                                       // dependency collection of every pass (on every thread at once)
};

// Objects removed from the module by the optimisation; the driver owns them.
using CPlcUnusedObjectsSet = std::unordered_set<CPlcObject*>;

// Resolvers of the symbolic parts of initial values for CPlcInit::ProcessInit:
// literals, the module's global constants (enumeration constants included),
// "Enum#Element" names and, when a unit is given, its local constants. A
// constant whose own value is symbolic is resolved first; a chain that leads
// back to a constant being resolved, or deeper than kMaxDepth, makes Process
// answer INIT_CIRCULAR.
class CPlcInitResolver {
 public:
  static constexpr int kMaxDepth = 64;

  // Both pointers are borrowed; the unit may be null.
  explicit CPlcInitResolver(const CPlcModule* module, const CPlcProgram* unit = nullptr);

  // ProcessInit of init with these resolvers and the resolver's dependency map.
  InitResult Process(CPlcInit& init, const wchar_t* name);

  // The value of a literal or a constant; INITK_UNDEF when unknown.
  CPlcInitValue ResolveSymbol(const wchar_t* name);
  // A repeat count: the integer value of the literal or constant, else 0.
  int ResolveMultiplicity(const wchar_t* name);

  bool FoundCircular() const { return m_bCircular; }
  const std::map<CString, std::set<CString>>& GetDependencies() const { return m_dependencies; }

 private:
  const CPlcVar* FindConstant(const CPlcIdent& name) const;

  const CPlcModule* m_pModule;
  const CPlcProgram* m_pUnit;
  std::vector<const CPlcVar*> m_active;  // constants being resolved, outermost first
  std::map<CString, std::set<CString>> m_dependencies;
  bool m_bCircular = false;
};

class CPlcModulePreprocessor : public CRuntimeMemReport {
 public:
  // Message codes of the driver (letter 'C' unless noted).
  static constexpr int kErrAliasUnresolved = 16396;
  static constexpr int kErrRecursivePOU = 4097;       // letter 'X'
  static constexpr int kErrRecursiveDataType = 4098;  // letter 'X'

  // Installs the driver's own descriptions (X4097, X4098) into errors. The
  // option and file records must outlive the driver.
  CPlcModulePreprocessor(CPlcModule* module, CPlcErrors* errors, const CPlcObjList* operators,
                         const CPlcModulePreprocessorEnv& env, CPlcModulePreprocessorListFiles& files);
  // With the library's default records: no options, no list files.
  CPlcModulePreprocessor(CPlcModule* module, CPlcErrors* errors, const CPlcObjList* operators);
  // The root objects are members that the dependency nodes point at, so a
  // driver is neither copied nor moved.
  CPlcModulePreprocessor(const CPlcModulePreprocessor&) = delete;
  CPlcModulePreprocessor& operator=(const CPlcModulePreprocessor&) = delete;
  ~CPlcModulePreprocessor() override;

  // Runs the build; true when every phase succeeded. A driver runs one build:
  // a second call is refused with a message.
  bool Execute(bool optimize);
  // After a successful Execute: compiles every program, function block (with
  // its methods) and function of the module that the build did not reach, each
  // on its own through the per-unit compilation and the symbol tables of the
  // build, so that a library of blocks is checked as a whole. Their messages
  // join the build's. Units with binary, embedded or abstract code are not
  // compiled here and not counted (a block with methods is, for its
  // methods). compiled receives how many of them compiled; false when
  // one failed (the others are still compiled), when units compiled here
  // depend on themselves (X4097, as in a build that reaches them), or
  // without a successful build.
  bool CompileUnreachedUnits(int& compiled);
  // The variable phase: initial values and data-block aliases of every
  // variable the module declares. Also callable alone.
  bool PreProcessVariables();
  // Makes each program's owner the last task, in task-list order, that runs it.
  bool TaskPreprocess();

  const CPlcModulePreprocessorTimers& GetTimers() const { return m_timers; }
  const CPlcDependencyMap& GetPOUDependencyMap() const { return m_pouMap; }
  const CPlcDependencyMap& GetDataDependencyMap() const { return m_dataMap; }
  const CPlcUnusedObjectsSet& GetUnusedObjectsList() const { return m_unusedObjects; }
  const std::map<CString, TYSOURCE>* GetPouSourceTypeMap() const { return &m_pouSourceTypes; }
  void SetPouSourceTypeMap(const std::map<CString, TYSOURCE>& map);

  const CPlcVar& GetDataRootObject() const { return m_dataRoot; }
  const CPlcProgram& GetPOURootObject() const { return m_pouRoot; }

  // The library's default option record (all flags false, no pointers).
  static const CPlcModulePreprocessorEnv& DefaultEnv();

  // How many threads compile the units of one pass of the unit phase; set
  // before Execute. 1 (the default) compiles them one after the other on the
  // caller's thread. With more, each thread compiles whole units with its
  // own compile context, scope and message sink, and what the units leave
  // (messages, list file text, instruction numbers) is merged in the order
  // of the pass, so that the build's results are those of one thread. While
  // a pass of one unit is compiled on the caller's thread, the others
  // compile the function blocks its ST body calls, which the next pass
  // holds. The threads are the build's own and end with the pass they
  // compile; a host still runs one build at a time. Values below 1 count as 1.
  void SetThreadCount(int threads) { m_nThreads = threads < 1 ? 1 : threads; }
  int GetThreadCount() const { return m_nThreads; }

 private:
  void InstallMessageTable();
  void ShowProgress(const CString& text) const;
  // Adds the generic message with that string-table text.
  void AddGeneric(UINT textId);
  // Adds the generic message textId when the collection gained no record
  // since it held recordsBefore, so that every failure leaves a record.
  void EnsureRecord(int recordsBefore, UINT textId);
  bool CheckVariableList(const CPlcObjList& list);
  void CheckVariable(CPlcVar& var, bool& ok);
  bool IsCancelled();

  // The phases after the task links: compiling the reachable units and
  // ordering them, allocating and ordering the data, the optimisation, the
  // last progress text. True only when all of them succeeded; Execute then
  // marks the build set ready.
  bool CompileUnitsAndData(CPlcModuleSymbols& symbols, bool optimize);

  CPlcModule* m_pModule;
  CPlcErrors* m_pErrors;
  CMsgParser m_ilMessage;
  const CPlcObjList* m_pOperators;
  CPlcVar m_dataRoot;
  CPlcDependencyNode* m_pDataRootNode;
  std::unordered_set<CPlcObject*> m_indirectReferences;
  CPlcProgram m_pouRoot;
  CPlcDependencyNode* m_pPouRootNode;
  CPlcModulePreprocessorTimers m_timers;
  CPlcModulePreprocessorListFiles* m_pFiles;
  const CPlcModulePreprocessorEnv* m_pEnv;
  CPlcDependencyMap m_pouMap;
  CPlcDependencyMap m_dataMap;
  CPlcUnusedObjectsSet m_unusedObjects;
  std::map<CString, std::vector<CPlcFunctionBlock*>> m_fbExtendsMap;
  std::map<CString, TYSOURCE> m_pouSourceTypes;
  bool m_bRootNodesInMaps = false;
  bool m_bExecuted = false;
  // The symbol tables of the build, kept for CompileUnreachedUnits.
  std::unique_ptr<CPlcModuleSymbols> m_pSymbols;

  // ---- The unit phase (PlcModulePreprocessorUnits.cpp) ----
 public:
  // C16397: a program that a task runs is called with PCAL.
  static constexpr int kErrTaskProgramCalled = 16397;

 private:
  bool POUPreprocess(CPlcDependencyMap& map, CPlcModuleSymbols& symbols);
  // After CompileUnreachedUnits compiled the units: their dependencies with
  // the build's; X4097 for each unit that depends on itself, and false then.
  bool CheckUnreachedRecursion(const CPlcObjList& units);
  // Compiles one pass of units with a fresh compile context; with nodes,
  // then makes the units' dependency nodes there as GetDependentPOUList does.
  // A listener is told of the calls of the units' ST bodies (one thread only).
  bool POUListPreprocess(CPlcObjList* list, CPlcModuleSymbols* symbols,
                         std::list<CPlcDependencyNode*>* nodes = nullptr, CPlcCallListener* listener = nullptr);
  // The threads that compile the units of one pass, and that may start on
  // the blocks a pass of one unit calls before the next pass, which holds
  // them, begins (PlcModulePreprocessorThreads.cpp).
  class CUnitThreads;
  // Whether a pass in the scope may be compiled on several threads.
  bool MayUseThreads(const CPlcModuleSymbols* symbols) const;
  // Threads that start on the function blocks that the ST bodies of the
  // pass about to run call by plain names, unless reached names them.
  std::unique_ptr<CUnitThreads> MakeThreadsAhead(CPlcModuleSymbols& symbols,
                                                 const std::unordered_set<CPlcObject*>& reached);
  // The same on several threads (PlcModulePreprocessorThreads.cpp).
  bool POUListPreprocessThreaded(CPlcObjList* list, CPlcModuleSymbols* symbols,
                                 std::list<CPlcDependencyNode*>* nodes);
  // Sets up a compile context with the build's module, operators and options.
  void SetUpCompiler(CPPlcModule& compiler, CMsgParser* sink, CPlcErrors* errors, CPlcModuleSymbols* symbols) const;
  // Adds the compile context's counters into timers.
  static void AddCompileTicks(CPlcModulePreprocessorTimers& timers, const CPPlcModule& compiler);
  int m_nThreads = 1;
  // Frees what a threaded pass of many units kept of them, beside the rest of
  // the unit phase (CUnitThreads::FreeResults); joined before the unit phase
  // ends, and by the destructor.
  std::thread m_resultsRelease;
  // One node per unit of the list (a function block with its methods).
  void GetDependentPOUList(const CPlcObjList& list, std::list<CPlcDependencyNode*>& nodes,
                           CPlcModuleSymbols& symbols);
  // What collecting one unit's dependencies leaves beside its node: its
  // messages go to errors; the blocks it adds to the POU root node are kept,
  // in order, for AddRootPOUDependencies.
  struct UnitDependencyOut {
    CPlcErrors* errors = nullptr;
    std::vector<CPlcFunctionBlock*> rootBlocks;
  };
  // The node of one unit (a function block with its methods); leaf tells
  // whether a function depends on nothing (the caller sets it).
  CPlcDependencyNode* MakeUnitNode(CPlcProgram& unit, CPlcModuleSymbols& symbols, UnitDependencyOut& out,
                                   bool& leaf) const;
  void CollectPOUDependencies(CPlcProgram& unit, CPlcDependencyNode& node, CPlcModuleSymbols& symbols,
                              UnitDependencyOut& out) const;
  // While one unit's dependencies are collected its scope stays as it is:
  // each operand text is resolved once (keys point into the operands' names,
  // which the code keeps in either of its forms).
  using ResolvedOperands = std::unordered_map<std::wstring_view, CPlcObject*>;
  static CPlcObject* ResolveOperand(const CPlcIdent& operand, CPlcModuleSymbols& symbols, ResolvedOperands* resolved);
  // The function block type of an operand that names a block instance (or a
  // pointer or reference to one); null otherwise.
  static CPlcFunctionBlock* GetFBVariableType(const CPlcIdent& operand, CPlcModuleSymbols& symbols,
                                              ResolvedOperands* resolved);
  // A block reached only dynamically: a dependency of the POU root node.
  void AddRootPOUDependency(CPlcFunctionBlock* block, UnitDependencyOut& out) const;
  void AddRootPOUDependencies(const UnitDependencyOut& out);
  void BuildFBExtendsMap();
  // Every direct and indirect heir of the named block, depth first.
  void CollectFbHeirs(const CString& name, std::vector<CPlcFunctionBlock*>& heirs) const;

  // ---- The data phase and the optimisation (PlcModulePreprocessorData.cpp) ----
  bool DataPreprocess(CPlcDependencyMap& dataMap, CPlcDependencyMap& pouMap, CPlcModuleSymbols& symbols);
  bool GetDependentDataList(const CPlcObjList& list, std::list<CPlcDependencyNode*>& nodes,
                            CPlcModuleSymbols& symbols);
  void OptimizePLCModule(CPlcDependencyMap& pouMap, CPlcDependencyMap& dataMap, CPlcUnusedObjectsSet& unused);
  // The structure or function block that a variable's type (pointed false)
  // or pointed type (pointed true) names; null otherwise.
  CPlcObject* FindDataType(const CPlcVar& var, bool pointed, CPlcModuleSymbols& symbols) const;
  bool AppendTypeReferences(const CPlcObjList& vars, CPlcObjList& work, CPlcModuleSymbols& symbols) const;
  bool AppendUnitTypeReferences(const CPlcObject& unit, CPlcObjList& work, CPlcModuleSymbols& symbols) const;
  bool CollectDataDependencies(const CPlcObjList& vars, CPlcDependencyNode& node, CPlcModuleSymbols& symbols);
};
