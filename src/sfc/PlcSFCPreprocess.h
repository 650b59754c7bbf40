#pragma once
// The SFC translator: reads the chart of an SFC unit, walks it from its
// initial step into a graph of states and transitions, simplifies the graph
// and writes it as IL that keeps the chart's state in BOOL flags of the unit,
// framed by the activity, RESET and HOLD code.
//
// Messages carry the letter S (1537 to 1549); a chart that cannot be read
// gives the reader's own code with the letter C. One translator serves one
// unit and one PreProcess call.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/PlcObjList.h"
#include "platform/CString.h"
#include "sfc/PlcSFCBranch.h"

class CPlcErrors;
class CPlcModuleSymbols;
class CPlcProgram;
class CPlcVar;
class CPlcSFCNetwork;
class CPlcSFCObject;
class CPlcSFCAction;
class CPlcSFCTransition;
class CPlcSFCJump;
class CPlcSFCConnection;
class CPlcSFCPin;
class CPPlcModule;

class CPlcSFCPreprocess {
 public:
  // Message codes.
  enum {
    SFC_ERR_NO_NETWORK = 1537,
    SFC_ERR_NO_INIT_STEP = 1538,
    SFC_ERR_OPEN_PIN = 1539,
    SFC_ERR_NO_TRANSITION = 1540,
    SFC_ERR_TRANSITION_TARGET = 1541,
    SFC_ERR_NOT_TRANSITION = 1542,
    SFC_ERR_NOT_STEP = 1543,
    SFC_ERR_NO_CONDITION_BODY = 1545,
    SFC_ERR_TRANSITION_KIND = 1546,
    SFC_ERR_JUMP_TARGET = 1547,
    SFC_ERR_NESTED_BODY = 1548,
    SFC_WARN_UNREACHED = 1549,
  };
  // The walk gives up on paths deeper than this many branches.
  static constexpr int kMaxWalkDepth = 4000;
  // Charts may hold charts as actions this many levels deep.
  static constexpr int kMaxNestedCharts = 16;
  // Messages of the unit compile that name a body without translator.
  static constexpr int kErrNoLanguage = 16398;
  static constexpr int kErrNoTranslator = 16399;

  // resetCounters sets the three process-wide renaming counters back to -1.
  CPlcSFCPreprocess(CPlcModuleSymbols* symbols, bool resetCounters, bool varInOutByRef, bool preprocessAlways);
  CPlcSFCPreprocess(const CPlcSFCPreprocess&) = delete;
  CPlcSFCPreprocess& operator=(const CPlcSFCPreprocess&) = delete;
  ~CPlcSFCPreprocess();

  // Where messages go; set by the creator right after construction.
  CPlcErrors* m_pErrors = nullptr;

  // Translates the unit's chart into *text (emptied first). resetHoldVars is
  // where the RESET and HOLD variables are looked up (may be null). The last
  // argument is not used.
  bool PreProcess(CPlcProgram* unit, CString* text, bool resetHold, CPlcObjList* resetHoldVars,
                  CPPlcModule* module);

  // The macro-expanded bodies for the MACRO list file.
  const CString& GetMacroListing() const { return m_strMacroListing; }

  // The process-wide renaming counters (temporaries, labels, IL bodies).
  static std::int32_t GetTempCounter() { return s_tempCounter; }
  static std::int32_t GetLabelCounter() { return s_labelCounter; }
  static std::int32_t GetILBodyCounter() { return s_ilBodyCounter; }

 private:
  // Analysis.
  bool AnalyseChart();
  bool FollowStep(CPlcSFCBranch* branch, int depth);
  bool FollowHiddenConvergence(CPlcSFCBranch* branch, bool* failed, int depth);
  bool FollowTransition(CPlcSFCBranch* branch, int depth);
  // A new branch holding the object, linked after from.
  CPlcSFCBranch* NewBranch(CPlcSFCObject* object, CPlcSFCBranch* from);
  // The first transition input pin whose reference equals the text; its index in *index.
  CPlcSFCPin* FindTransitionInput(const CString& reference, CPlcSFCTransition** transition, int* index) const;
  bool FollowTransitionPin(CPlcSFCBranch* branch, CPlcSFCTransition* transition, CPlcSFCPin* pin, bool shareTarget,
                           int depth);

  // Look-ups.
  CPlcSFCBranch* FindBranchOf(const CPlcSFCObject* object, CPlcSFCBranch* start) const;
  CPlcSFCObject* FindTargetByConnection(const CString& reference) const;
  CPlcSFCConnection* FindConnection(const CString& name) const;
  bool IsJumpTarget(const CString& name) const;
  CPlcProgram* FindBody(const CString& name, bool step) const;

  // Simplification.
  bool CollapseLinearChart(bool* simple);
  bool MergeTrueTransitions(CPlcSFCBranch* branch, int depth);
  // Frees a branch that the simplification took out of the graph.
  void FreeBranch(CPlcSFCBranch* branch);

  // Generation.
  bool GenerateBranchCode(CPlcSFCBranch* branch, int depth);
  bool GenerateStateObjects(CPlcSFCBranch* branch, bool* done);
  bool GenerateJumpCode(CPlcSFCBranch* branch, CPlcSFCJump* jump);
  bool GenerateTransitionCode(CPlcSFCBranch* branch, std::vector<CPlcSFCBranch*>* next);
  bool GenerateTransitionTarget(CPlcSFCTransition* transition, const CString& reference, CPlcSFCBranch* transitionBranch,
                                CPlcSFCPin* pin, CPlcSFCBranch** targetBranch, CPlcSFCObject** target);
  bool GenerateCondition(CPlcSFCTransition* transition, const CString& reference, CPlcSFCPin* pin);
  bool GenerateExprCondition(const CString& expression, const CString& variable, const CString& debug,
                             const CString& reference);
  bool GenerateCodeConditionResult(CPlcProgram* body);
  bool GenerateFrame();
  void DeleteBranches(CPlcSFCBranch* branch);

 public:
  // Compiles an action or condition body (a copy held by the translator)
  // into IL in the language's own translator, its temporaries, generated
  // variables and labels renamed after the body's path; the variables move
  // into the unit. False after the translator's or the macro pass's messages.
  bool PreProcessBody(CPlcProgram* body, CString* out);
  // Re-emits an IL body line by line with line pragmas; every label and jump
  // target gets the suffix.
  void PreProcessILBody(CPlcProgram* body, CString* out, CString* suffix);
  // Renames the "$$TMP" temporaries of the list and the leading-"$" names of
  // generated (may be null), in the lists and in *text, and the labels of
  // the body translators in *text, after the body path and the counters.
  void MakeUniqueTempNames(CPlcObjList* temporaries, CString* text, const CString& bodyPath,
                           CPlcObjList* generated = nullptr);

 private:
  // The macro pass over a body: *expanded gets its text; false after the
  // pass's error. Expansions go into the macro listing.
  bool ExpandMacros(CPlcProgram* body, CString* expanded);
  // Copies the variables of from into the unit's list into; a scratch
  // temporary the unit has already is not copied again.
  void MoveVariables(CPlcObjList& from, CPlcObjList& into);
  bool PreProcessNestedChart(CPlcProgram* body, const CString& path, CString* out);
  void ReportNoTranslator(const CPlcProgram& body, const CString& path);
  CPlcErrors* Errors();

  // Declares a generated BOOL variable of the unit (an existing one is reused).
  CPlcVar* DeclareFlag(const CString& name);
  void SetInitialTrue(const CString& name);
  bool HasPBody(const CPlcSFCAction* step) const;
  void AddResetName(CPlcSFCBranch* branch, const CString& name);
  void AddChartError(const CPlcSFCObject* object, int code, const wchar_t* parameter, bool warning);
  void AddUnitError(int code, const wchar_t* parameter);
  CString StateFlag(const CString& object, const wchar_t* suffix) const;
  CString EndLabel(const CPlcSFCObject* first) const;

  CString* m_pText = nullptr;
  CPlcModuleSymbols* m_pSymbols;
  CPlcProgram* m_pUnit = nullptr;
  CString m_strUnitPath;
  CPlcSFCNetwork* m_pNetwork = nullptr;
  std::int32_t m_nSteps = 0;
  std::int32_t m_nTransitions = 0;
  std::int32_t m_nJumps = 0;
  std::int32_t m_nConnections = 0;
  bool m_bVarInOutByRef;
  bool m_bPreprocessAlways;
  CPlcSFCBranch* m_pRoot = nullptr;
  CPlcObjList m_steps;
  CPlcObjList m_transitions;
  CPlcObjList* m_pResetHoldVars = nullptr;
  std::vector<CString> m_setOnReset;
  std::vector<CString> m_clearOnReset;
  std::vector<CString> m_nestedCharts;
  bool m_bResetHold = false;
  CString m_strMacroListing;
  // How many charts this one sits in (0 for the unit's own chart).
  int m_nNestingDepth = 0;
  // Takes the messages when the creator gave no collection.
  std::unique_ptr<CPlcErrors> m_pOwnErrors;

  // Look-up indexes over the network, built once it is read: the first
  // transition input pin of each connection reference, and the step or jump
  // whose first input pin names it.
  void IndexNetwork();
  struct TransitionInput {
    CPlcSFCTransition* transition;
    CPlcSFCPin* pin;
    int index;
  };
  std::unordered_map<std::wstring, TransitionInput> m_transitionInputs;
  std::unordered_map<std::wstring, CPlcSFCObject*> m_targets;
  // Steps by exact name (the first of each name) and how many jumps name each text.
  std::unordered_map<std::wstring, CPlcSFCAction*> m_stepsByName;
  std::unordered_map<std::wstring, int> m_jumpTargets;

  // Every branch of the graph, owned here; the first branch that holds each object.
  std::vector<std::unique_ptr<CPlcSFCBranch>> m_branches;
  std::unordered_map<const CPlcSFCObject*, CPlcSFCBranch*> m_branchOf;

  // Per thread: each chart is translated on one thread, from counters reset for it.
  static thread_local std::int32_t s_tempCounter;
  static thread_local std::int32_t s_labelCounter;
  static thread_local std::int32_t s_ilBodyCounter;
};
