/*
 * Translates a sequential function chart (SFC) into instruction list (IL) text. PreProcess parses
 * the chart, indexes its connection names and walks it from the initial step into a graph where
 * branches holding states are joined by branches holding transitions. That graph is simplified,
 * then turned into one IL block per state, and a frame with the reset and hold logic goes in front
 * once the blocks are known. Blocks hand control to each other through generated BOOL flags: a
 * transition that fires sets the target's flag and resets its own. Step and condition bodies go
 * through the translator of their language, and their temporaries and labels are renamed because
 * everything ends up in a single text. The graph, the output text and the lists of flags to reset
 * are shared members, so the phases must run in the order PreProcess gives them.
 */
#include "sfc/PlcSFCPreprocess.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <map>

#include "build/PlcMacroProcess.h"
#include "build/PlcSTPreprocess.h"
#include "build/PlcUtils.h"
#include "core/PLCNumericValue.h"
#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcProgram.h"
#include "parse/PPlcLD2Translation.h"
#include "parse/PlcFBDTranslation.h"
#include "parse/PlcSFCTranslation.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"
#include "platform/SourceRef.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCNames.h"
#include "sfc/PlcSFCObject.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

namespace {

constexpr const char* kSource = "PlcSFCPreprocess";

// A negative index gives null here, while an index past the end is handed to the list as it is.
// Callers test the result for null to detect a missing pin.
CPlcSFCPin* PinAt(const CPlcSFCObjList& pins, std::int32_t index) {
  if (index < 0) return nullptr;
  return static_cast<CPlcSFCPin*>(pins[static_cast<unsigned long>(index)]);
}

CPlcSFCPin* FirstPin(const CPlcSFCObjList& pins) { return PinAt(pins, 0); }

// A Normal transition whose first input pin is the literal condition TRUE.
bool IsLiteralTrue(const CPlcSFCTransition& transition) {
  // The kind of the transition is not checked here, so callers compare GetTransType themselves. A
  // pin whose condition is code does not count, even if its text reads TRUE.
  const CPlcSFCPin* pin = FirstPin(transition.GetInputPins());
  return pin && !pin->IsCode() && pin->GetCondition() == L"TRUE";
}

// These three tests answer false for null, so the First() of a branch can be passed without a
// check.
bool IsStep(const CPlcSFCObject* object) { return object && object->GetType() == SFC_STEP; }
bool IsJump(const CPlcSFCObject* object) { return object && object->GetType() == SFC_JUMP; }
bool IsTransition(const CPlcSFCObject* object) { return object && object->GetType() == SFC_TRANSITION; }

// Swaps the entry in place and keeps its position. The order matters, because FirstSuccessor and
// LastPredecessor decide which path is followed and which one writes shared code.
void Replace(std::vector<CPlcSFCBranch*>& list, CPlcSFCBranch* from, CPlcSFCBranch* to) {
  std::replace(list.begin(), list.end(), from, to);
}

}  // namespace

// The three counters start at -1 and are raised before use, so the first number given out is 0.
// They belong to the thread and not to one translator, which lets nested charts continue the
// numbering of the outer chart.
thread_local std::int32_t CPlcSFCPreprocess::s_tempCounter = -1;
thread_local std::int32_t CPlcSFCPreprocess::s_labelCounter = -1;
// Numbers the IL bodies. The number becomes the suffix of a body's labels, so the same label in
// two bodies stays distinct, as in LOOP$$0 and LOOP$$1.
thread_local std::int32_t CPlcSFCPreprocess::s_ilBodyCounter = -1;

// The outermost translation passes resetCounters as true, so numbering starts again for each unit.
// A nested chart passes false: its text is pasted into the outer one, where restarted IL label
// suffixes could repeat.
CPlcSFCPreprocess::CPlcSFCPreprocess(CPlcModuleSymbols* symbols, bool resetCounters, bool varInOutByRef,
                                     bool preprocessAlways)
    : m_pSymbols(symbols),
      m_bVarInOutByRef(varInOutByRef),
      m_bPreprocessAlways(preprocessAlways),
      m_steps(false, false, nullptr),
      m_transitions(false, false, nullptr) {
  if (!symbols) ProgramError(kSource, __LINE__, L"SFC translator without module symbols");
  if (resetCounters) {
    s_tempCounter = -1;
    s_labelCounter = -1;
    s_ilBodyCounter = -1;
  }
}

CPlcSFCPreprocess::~CPlcSFCPreprocess() = default;

// ---------------------------------------------------------------------------
// Messages and names

void CPlcSFCPreprocess::AddChartError(const CPlcSFCObject* object, int code, const wchar_t* parameter, bool warning) {
  // Without an error list the message is dropped. The failure itself still reaches the caller,
  // because the methods that report an error also return false.
  if (!m_pErrors) return;
  CSourceRef position = m_pUnit ? CPlcErrors::MessagePosition(*m_pUnit) : CSourceRef();
  // Points the message at the object inside the network. With a null object the position stays
  // that of the unit.
  if (object) position.SetCodeRef(object->GetFullObjectID(m_pNetwork).GetString());
  position.m_pObject = m_pUnit;
  if (warning)
    m_pErrors->AddWarning(code, L'S', &position, parameter);
  else
    m_pErrors->AddError(code, L'S', &position, parameter);
}

void CPlcSFCPreprocess::AddUnitError(int code, const wchar_t* parameter) {
  if (!m_pErrors) return;
  CSourceRef position = m_pUnit ? CPlcErrors::MessagePosition(*m_pUnit) : CSourceRef();
  position.m_pObject = m_pUnit;
  m_pErrors->AddError(code, L'S', &position, parameter);
}

// For unit path MAIN, object S1 and suffix _N_ACT the result is MAIN$$S1_N_ACT. The jump and
// transition code builds its flag names by the same pattern, so the pattern must stay the same in
// each place.
CString CPlcSFCPreprocess::StateFlag(const CString& object, const wchar_t* suffix) const {
  CString name;
  name.Format(L"%s$$%s%s", m_strUnitPath.GetString(), object.GetString(), suffix);
  return name;
}

// The label comes from the first object of a branch, also when several steps were merged into it.
// The jump at the head of a block and the label at its end both use this method, so they agree,
// for example on end_MAIN$S1.
CString CPlcSFCPreprocess::EndLabel(const CPlcSFCObject* first) const {
  return L"end_" + m_strUnitPath + L"$" + first->GetObjectName();
}

CPlcVar* CPlcSFCPreprocess::DeclareFlag(const CString& name) {
  // The unit's generated variable of that name when there is one, else a new
  // BOOL variable with the generated (temporary) mark.
  CPlcVar* var = utils::CPlcUtils::MakeCPlcVarGenerated(name, CPlcType(TYVAR_BOOL), m_pUnit);
  if (var == nullptr) ProgramError(kSource, __LINE__, L"generated variable not declared");
  return var;
}

// The flag may be declared already: GenerateStateObjects declares it first, and this call then
// changes the initial value of that same variable.
void CPlcSFCPreprocess::SetInitialTrue(const CString& name) {
  if (CPlcVar* var = DeclareFlag(name)) var->GetInit().SetScalarValue(CPLCNumericValue(1), 0);
}

// Asks for a body that can be found, not just for an action name. GenerateStateObjects declares
// and clears a P flag under the same test, so code that sets the flag must use it too, or it would
// name an undeclared variable.
bool CPlcSFCPreprocess::HasPBody(const CPlcSFCAction* step) const {
  return step && FindBody(step->GetPAction(), true) != nullptr;
}

// A reset has to bring the chart back to its start: flags of the root branch are set and flags of
// other branches are cleared. The branch decides, not the step, so a step merged into the root has
// its P flag set as well.
void CPlcSFCPreprocess::AddResetName(CPlcSFCBranch* branch, const CString& name) {
  (branch == m_pRoot ? m_setOnReset : m_clearOnReset).push_back(name);
}

// ---------------------------------------------------------------------------
// PreProcess

bool CPlcSFCPreprocess::PreProcess(CPlcProgram* unit, CString* text, bool resetHold, CPlcObjList* resetHoldVars,
                                   CPPlcModule*) {
  if (!unit || !text) {
    ProgramError(kSource, __LINE__, L"SFC translation without unit or text");
    return false;
  }
  // Set before the first step that can fail, because the error helpers take their position from
  // m_pUnit.
  m_pUnit = unit;
  m_pText = text;
  m_strUnitPath = unit->GetFullObjPath();
  // Generation appends to this text through m_pText as it goes. After a failure it can hold the
  // blocks written so far, so only a true result means a complete text.
  text->Empty();
  m_bResetHold = resetHold;
  m_pResetHoldVars = resetHoldVars;

  int code = 1;
  CSourceRef position;
  // The parsing result must live until the end of this method, since m_pNetwork and the objects in
  // the branches point into the chart it gives access to.
  std::unique_ptr<CPlcSFCParsingResult> result(
      CPlcSFCCode::Deserialize(unit->GetSourceCode().GetString(), unit, &code, &position, nullptr));
  if (!result) {
    // PreProcessNestedChart replaces the source of a translated nested chart with IL and marks the
    // body. Reading that body as a chart again fails here and gets a message of its own instead of
    // a syntax error.
    if (unit->IsNestedSFCBody()) {
      AddUnitError(SFC_ERR_NESTED_BODY, m_strUnitPath.GetString());
    } else if (m_pErrors) {
      // Fills in what the parser left blank, so the message names at least the unit.
      if (!position.m_pObject) position.m_pObject = unit;
      if (position.GetSourceName().IsEmpty()) position.SetSourceName(m_strUnitPath.GetString());
      m_pErrors->AddError(code, L'C', &position);
    }
    m_strMacroListing.Empty();
    return false;
  }
  CPlcSFCCode* chart = result->GetSFCCode();
  if (!chart || chart->GetNetworks().IsEmpty()) {
    AddUnitError(SFC_ERR_NO_NETWORK, m_strUnitPath.GetString());
    return false;
  }
  m_strMacroListing.Empty();
  // Must come before IndexNetwork. The indexes compare names by exact text, so when case does not
  // matter the chart is brought to upper case once instead of folding at each look-up.
  if (!CPlcIdent::GetCaseSensitivity()) chart->MakeUpper();
  // Only the network at index 0 is translated, which is why an empty list is refused above.
  m_pNetwork = static_cast<CPlcSFCNetwork*>(chart->GetNetworks()[0]);

  m_steps.Reset();
  // FindBody searches these lists. Steps and transitions stay in separate lists, so a condition
  // body and a step body of the same name are not mistaken for each other.
  if (CPlcObjList* steps = result->GetStepsList()) m_steps.CopyIn(*steps, nullptr, false);
  m_transitions.Reset();
  if (CPlcObjList* transitions = result->GetTransList()) m_transitions.CopyIn(*transitions, nullptr, false);

  m_nSteps = static_cast<std::int32_t>(m_pNetwork->GetSteps().GetCount());
  m_nTransitions = static_cast<std::int32_t>(m_pNetwork->GetTransitions().GetCount());
  m_nJumps = static_cast<std::int32_t>(m_pNetwork->GetJumps().GetCount());
  m_nConnections = static_cast<std::int32_t>(m_pNetwork->GetConnections().GetCount());

  // The walk finds its way through these indexes alone, so they must be filled before
  // AnalyseChart.
  IndexNetwork();
  bool ok = AnalyseChart();
  if (ok) {
    // Objects that the walk did not reach are in no branch and get no code. This is a warning, and
    // the rest of the chart is still translated.
    for (const CPlcSFCObjList* list : {&m_pNetwork->GetSteps(), &m_pNetwork->GetTransitions(), &m_pNetwork->GetJumps()})
      for (CPlcSFCObject* object : *list)
        if (!FindBranchOf(object, m_pRoot)) AddChartError(object, SFC_WARN_UNREACHED, nullptr, true);
    bool simple = false;
    // When the chart is one plain loop, it has been folded into the root and no transition is left
    // to merge, so the second simplification is skipped.
    ok = CollapseLinearChart(&simple);
    if (ok && !simple) ok = MergeTrueTransitions(m_pRoot, 0);
    if (ok) ok = GenerateBranchCode(m_pRoot, 0);
    // The frame comes last because it lists the flags and nested charts that were collected while
    // the branches were generated.
    if (ok) ok = GenerateFrame();
  }
  if (m_pRoot) DeleteBranches(m_pRoot);
  // The network belongs to the parsing result, which is destroyed on return, so no pointer to it
  // may stay behind.
  m_pNetwork = nullptr;
  return ok;
}

// ---------------------------------------------------------------------------
// The walk

CPlcSFCBranch* CPlcSFCPreprocess::NewBranch(CPlcSFCObject* object, CPlcSFCBranch* from) {
  // The arena m_branches owns the branch. Links between branches are plain pointers that do not
  // keep anything alive.
  m_branches.push_back(std::make_unique<CPlcSFCBranch>());
  CPlcSFCBranch* branch = m_branches.back().get();
  branch->m_objects.AddTail(object);
  // Emplace keeps the first branch of an object. Transitions with several pins can stand in
  // several branches, one for each pin, and FindBranchOf then gives the earliest.
  m_branchOf.emplace(object, branch);
  if (from) CPlcSFCBranch::Link(from, branch);
  return branch;
}

// The first step of initial type in list order becomes the root. Another initial step gets a
// branch only if the walk reaches it.
bool CPlcSFCPreprocess::AnalyseChart() {
  if (m_pNetwork->GetSteps().IsEmpty()) {
    AddChartError(m_pNetwork, SFC_ERR_NO_INIT_STEP, nullptr, false);
    return false;
  }
  for (CPlcSFCObject* object : m_pNetwork->GetSteps()) {
    if (static_cast<CPlcSFCAction*>(object)->IsInitType()) {
      m_pRoot = NewBranch(object, nullptr);
      return FollowStep(m_pRoot, 0);
    }
  }
  AddChartError(m_pNetwork, SFC_ERR_NO_INIT_STEP, nullptr, false);
  return false;
}

// Where a connection or step name occurs twice, emplace keeps the first entry, so list order
// decides. Jumps are counted instead.
void CPlcSFCPreprocess::IndexNetwork() {
  m_transitionInputs.clear();
  m_targets.clear();
  m_stepsByName.clear();
  m_jumpTargets.clear();
  for (CPlcSFCObject* object : m_pNetwork->GetSteps())
    m_stepsByName.emplace(object->GetObjectName().str(), static_cast<CPlcSFCAction*>(object));
  // A count and not a mark, because MergeTrueTransitions moves jumps from one step to another and
  // IsJumpTarget must stay correct while it does.
  for (CPlcSFCObject* object : m_pNetwork->GetJumps())
    ++m_jumpTargets[static_cast<CPlcSFCJump*>(object)->GetReferencedObject().str()];
  for (CPlcSFCObject* object : m_pNetwork->GetTransitions()) {
    auto* transition = static_cast<CPlcSFCTransition*>(object);
    // The position of the pin is stored with it, so that a branch can record through which input
    // it entered the transition. The condition and the hidden mark are later read from that pin.
    int k = 0;
    for (CPlcSFCObject* pinObject : transition->GetInputPins()) {
      auto* pin = static_cast<CPlcSFCPin*>(pinObject);
      m_transitionInputs.emplace(pin->GetConnection().str(), TransitionInput{transition, pin, k});
      ++k;
    }
  }
  // Steps before jumps: the first step whose first input pin names the
  // reference, else the first such jump.
  for (const CPlcSFCObjList* list : {&m_pNetwork->GetSteps(), &m_pNetwork->GetJumps()})
    for (CPlcSFCObject* object : *list)
      if (const CPlcSFCPin* pin = FirstPin(static_cast<CPlcSFCBlock*>(object)->GetInputPins()))
        m_targets.emplace(pin->GetConnection().str(), object);
}

// When nothing is found the result is null and both output arguments keep their values, so callers
// must test the result before using them.
CPlcSFCPin* CPlcSFCPreprocess::FindTransitionInput(const CString& reference, CPlcSFCTransition** transition,
                                                   int* index) const {
  auto found = m_transitionInputs.find(reference.str());
  if (found == m_transitionInputs.end()) return nullptr;
  *transition = found->second.transition;
  *index = found->second.index;
  return found->second.pin;
}

// Needs a branch that begins with a step. The connection on the step's first output pin is matched
// with the input pins of the transitions, and one new branch is made for each way out. Any false
// result ends the whole walk.
bool CPlcSFCPreprocess::FollowStep(CPlcSFCBranch* branch, int depth) {
  auto* step = static_cast<CPlcSFCAction*>(branch->First());
  const CPlcSFCPin* output = FirstPin(step->GetOutputPins());
  if (!output || output->GetConnection().IsEmpty()) {
    AddChartError(step, SFC_ERR_OPEN_PIN, nullptr, false);
    return false;
  }
  CPlcSFCTransition* transition = nullptr;
  int index = 0;
  if (!FindTransitionInput(output->GetConnection(), &transition, &index)) {
    AddChartError(step, SFC_ERR_NO_TRANSITION, nullptr, false);
    return false;
  }
  // Follows a new transition branch: through a hidden convergence, else on.
  auto follow = [this, depth](CPlcSFCBranch* next) {
    bool failed = false;
    // There are three outcomes: true means a hidden convergence was found and followed, false with
    // failed set means an error was met, and false alone means there is none and the walk goes on
    // as usual.
    if (FollowHiddenConvergence(next, &failed, depth + 1)) return true;
    if (failed) return false;
    return FollowTransition(next, depth + 1);
  };
  switch (transition->GetTransType()) {
    case SFC_TR_NORMAL:
    case SFC_TR_SIMDIV:
    case SFC_TR_CONV: {
      // The condition is tied to the input pin by which the step arrives. For a selective
      // convergence each arriving step makes its own branch on the same transition, told apart by
      // the pin index.
      CPlcSFCBranch* next = NewBranch(transition, branch);
      next->m_bEnteredByInput = true;
      next->m_nPinIndex = index;
      return follow(next);
    }
    case SFC_TR_DIV: {
      // In a selective divergence the conditions sit on the output pins, so the step gets one
      // branch per output. With three outputs its branch has three successors with indexes 0, 1
      // and 2, and code generation tests them in that order.
      const std::int32_t outputs = static_cast<std::int32_t>(transition->GetOutputPins().GetCount());
      for (std::int32_t j = 0; j < outputs; ++j) {
        CPlcSFCBranch* next = NewBranch(transition, branch);
        next->m_bEnteredByInput = false;
        next->m_nPinIndex = j;
        if (!follow(next)) return false;
      }
      return true;
    }
    case SFC_TR_SIMCONV: {
      // A simultaneous convergence has one branch for all of its steps. The first to arrive
      // creates it and walks on, while later ones are only added as predecessors. Generation then
      // knows from that list which flags have to be set together.
      if (CPlcSFCBranch* existing = FindBranchOf(transition, m_pRoot)) {
        CPlcSFCBranch::Link(branch, existing);
        return true;
      }
      CPlcSFCBranch* next = NewBranch(transition, branch);
      next->m_bEnteredByInput = false;
      next->m_nPinIndex = 0;
      return follow(next);
    }
    default:
      return true;
  }
}

// Handles a transition whose output runs into a hidden pin of a selective convergence. The
// convergence gets a branch of its own between the transition and the state behind it, and the
// walk goes on from there.
bool CPlcSFCPreprocess::FollowHiddenConvergence(CPlcSFCBranch* branch, bool* failed, int depth) {
  *failed = false;
  auto* transition = static_cast<CPlcSFCTransition*>(branch->First());
  const CPlcSFCPin* output = nullptr;
  switch (transition->GetTransType()) {
    case SFC_TR_NORMAL:
    case SFC_TR_SIMCONV: output = FirstPin(transition->GetOutputPins()); break;
    case SFC_TR_DIV: output = PinAt(transition->GetOutputPins(), branch->m_nPinIndex); break;
    default: return false;
  }
  if (!output || output->GetConnection().IsEmpty()) {
    AddChartError(transition, SFC_ERR_OPEN_PIN, nullptr, false);
    *failed = true;
    return false;
  }
  CPlcSFCTransition* convergence = nullptr;
  int index = 0;
  const CPlcSFCPin* input = FindTransitionInput(output->GetConnection(), &convergence, &index);
  // This is the ordinary case and no error: failed stays false, and the caller continues with
  // FollowTransition.
  if (!input || !input->IsHidden() || convergence->GetTransType() != SFC_TR_CONV) return false;
  CPlcSFCBranch* next = NewBranch(convergence, branch);
  next->m_bEnteredByInput = true;
  next->m_nPinIndex = index;
  if (!FollowTransition(next, depth + 1)) *failed = true;
  return !*failed;
}

bool CPlcSFCPreprocess::FollowTransitionPin(CPlcSFCBranch* branch, CPlcSFCTransition* transition, CPlcSFCPin* pin,
                                            bool shareTarget, int depth) {
  // Links the branch to whatever the pin leads to, creating a branch for the target or sharing an
  // existing one when shareTarget allows it.
  if (!pin || pin->GetConnection().IsEmpty()) {
    AddChartError(transition, SFC_ERR_OPEN_PIN, nullptr, false);
    return false;
  }
  CPlcSFCObject* target = FindTargetByConnection(pin->GetConnection());
  if (!target) {
    // A connection of that name shows that the line was drawn but ends nowhere useful, which is a
    // mistake in the chart. Without one the reference itself is broken, which is an internal
    // error.
    if (CPlcSFCConnection* connection = FindConnection(pin->GetConnection()))
      AddChartError(connection, SFC_ERR_TRANSITION_TARGET, nullptr, false);
    else
      ProgramError(kSource, __LINE__, L"SFC transition output names no object");
    return false;
  }
  if (CPlcSFCBranch* existing = FindBranchOf(target, m_pRoot)) {
    // Only a selective convergence shares the state after it; any other way
    // back to a placed step is a loop without jump.
    if (shareTarget) {
      CPlcSFCBranch::Link(branch, existing);
      return true;
    }
    // Only a step is refused here. A jump that was placed before falls through and gets a further
    // branch, because several transitions may lead to the same jump.
    if (IsStep(target)) {
      AddChartError(transition, SFC_ERR_TRANSITION_TARGET, nullptr, false);
      return false;
    }
  }
  CPlcSFCBranch* next = NewBranch(target, branch);
  // A jump ends the path. It refers to its step by name, and GenerateJumpCode resolves that name
  // later, so a loop in the chart is not drawn as a link in the graph.
  return IsStep(target) ? FollowStep(next, depth + 1) : true;
}

bool CPlcSFCPreprocess::FollowTransition(CPlcSFCBranch* branch, int depth) {
  auto* transition = static_cast<CPlcSFCTransition*>(branch->First());
  // The walk is recursive and passes through here on its way from one state to the next, so this
  // check limits the stack used by a very long or circular chart.
  if (depth > kMaxWalkDepth) {
    AddChartError(transition, SFC_ERR_TRANSITION_TARGET, nullptr, false);
    return false;
  }
  switch (transition->GetTransType()) {
    case SFC_TR_NORMAL:
    case SFC_TR_SIMCONV:
      return FollowTransitionPin(branch, transition, FirstPin(transition->GetOutputPins()), false, depth);
    // The branch stands for a single output of the divergence, so only that pin is followed. Its
    // siblings are handled by their own branches.
    case SFC_TR_DIV:
      return FollowTransitionPin(branch, transition, PinAt(transition->GetOutputPins(), branch->m_nPinIndex), false,
                                 depth);
    case SFC_TR_CONV:
      // The steps of a selective convergence lead to the same state. The first of them places it,
      // and the others link to it, which is why sharing is allowed here.
      return FollowTransitionPin(branch, transition, FirstPin(transition->GetOutputPins()), true, depth);
    default:
      if (transition->GetOutputPins().IsEmpty()) {
        AddChartError(transition, SFC_ERR_OPEN_PIN, nullptr, false);
        return false;
      }
      // A simultaneous divergence arrives here. The outputs hang on one branch as several
      // successors, in pin order, because they fire together on one condition.
      for (CPlcSFCObject* pin : transition->GetOutputPins())
        if (!FollowTransitionPin(branch, transition, static_cast<CPlcSFCPin*>(pin), false, depth)) return false;
      return true;
  }
}

// ---------------------------------------------------------------------------
// Look-ups

CPlcSFCBranch* CPlcSFCPreprocess::FindBranchOf(const CPlcSFCObject* object, CPlcSFCBranch*) const {
  // Every branch is linked into the graph from the root as it is created, so
  // the first branch that took the object is the one a search from the root finds.
  auto found = m_branchOf.find(object);
  return found == m_branchOf.end() ? nullptr : found->second;
}

CPlcSFCObject* CPlcSFCPreprocess::FindTargetByConnection(const CString& reference) const {
  auto found = m_targets.find(reference.str());
  return found == m_targets.end() ? nullptr : found->second;
}

CPlcSFCConnection* CPlcSFCPreprocess::FindConnection(const CString& name) const {
  for (CPlcSFCObject* object : m_pNetwork->GetConnections()) {
    const CString& own = object->GetObjectName();
    // The name is compared without upper-casing it first, so this look-up has to honour the case
    // setting itself.
    if (CPlcIdent::GetCaseSensitivity() ? own == name : own.CompareNoCase(name) == 0)
      return static_cast<CPlcSFCConnection*>(object);
  }
  return nullptr;
}

bool CPlcSFCPreprocess::IsJumpTarget(const CString& name) const {
  auto found = m_jumpTargets.find(name.str());
  return found != m_jumpTargets.end() && found->second > 0;
}

// Null means that the action has no name, that no body of that name exists or that the object
// found is no program. The step flag chooses between the step bodies and the transition bodies.
CPlcProgram* CPlcSFCPreprocess::FindBody(const CString& name, bool step) const {
  if (name.IsEmpty()) return nullptr;
  CPlcObject* object = (step ? m_steps : m_transitions).FindByName(CPlcIdent(name.GetString()));
  if (!object) return nullptr;
  if (object->GetObjectType() != PLCOBJ_PROGRAM) {
    ProgramError(kSource, __LINE__, L"SFC body that is no program");
    return nullptr;
  }
  return static_cast<CPlcProgram*>(object);
}

// ---------------------------------------------------------------------------
// Simplification

void CPlcSFCPreprocess::FreeBranch(CPlcSFCBranch* branch) {
  // The arena keeps the memory until DeleteBranches; the branch leaves the graph.
  branch->m_predecessors.clear();
  // The neighbours are not touched. The caller must redirect their links, or they would go on
  // pointing at an emptied branch.
  branch->m_successors.clear();
  branch->m_objects.RemoveAll();
}

// Recognises a chart that is one chain of steps joined by Normal TRUE transitions and ending in a
// jump to the initial step, and folds it into the root. The first loop only looks. A true result
// with simple set to false means the chart has another form and the graph is unchanged.
bool CPlcSFCPreprocess::CollapseLinearChart(bool* simple) {
  *simple = true;
  if (!m_pRoot || !IsStep(m_pRoot->First()) || !static_cast<CPlcSFCAction*>(m_pRoot->First())->IsInitType()) {
    ProgramError(kSource, __LINE__, L"SFC graph without initial root");
    *simple = false;
    return false;
  }
  const CString initial = m_pRoot->First()->GetObjectName();
  CPlcSFCBranch* branch = m_pRoot;
  for (;;) {
    CPlcSFCObject* first = branch->First();
    if (!IsStep(first) && !IsJump(first)) {
      ProgramError(kSource, __LINE__, L"SFC state that is neither step nor jump");
      *simple = false;
      return false;
    }
    if (branch->m_successors.empty()) {
      // A jump to a later step would leave the first steps out of the repetition, so such a chart
      // cannot become one block.
      if (IsJump(first) && static_cast<CPlcSFCJump*>(first)->GetReferencedObject() != initial) {
        *simple = false;
        return true;
      }
      break;
    }
    CPlcSFCBranch* transitionBranch = branch->FirstSuccessor();
    CPlcSFCObject* object = transitionBranch->First();
    if (!IsTransition(object)) {
      AddChartError(object, SFC_ERR_NOT_TRANSITION, nullptr, false);
      *simple = false;
      return false;
    }
    auto* transition = static_cast<CPlcSFCTransition*>(object);
    if (transition->GetTransType() != SFC_TR_NORMAL || !IsLiteralTrue(*transition)) {
      *simple = false;
      return true;
    }
    if (transitionBranch->m_successors.empty()) {
      AddChartError(transition, SFC_ERR_TRANSITION_TARGET, nullptr, false);
      *simple = false;
      return false;
    }
    branch = transitionBranch->FirstSuccessor();
  }
  // Fold the loop back into the root, last branch first.
  while (!branch->m_predecessors.empty()) {
    // With S0, S1, S2 and a jump back to S0, the jump's branch goes first, then S2 joins S1 as S1,
    // S2, and then both join the root as S0, S1, S2. Going backwards keeps the steps in the order
    // they run.
    CPlcSFCBranch* transitionBranch = branch->FirstPredecessor();
    CPlcSFCBranch* previous = transitionBranch->FirstPredecessor();
    // A branch may be folded only when nothing follows it. Each pass clears the successors of the
    // branch it folds into, so the condition holds for the next pass.
    if (!previous || !branch->m_successors.empty()) {
      ProgramError(kSource, __LINE__, L"SFC loop that does not fold");
      return false;
    }
    if (IsStep(branch->First())) {
      for (CPlcSFCObject* object : branch->m_objects) {
        // The jump is dropped, since the folded root has no successors and its block is written
        // without a guard. It therefore runs in each cycle, which is the loop the jump stood for.
        if (IsJump(object)) continue;
        previous->m_objects.AddTail(object);
        m_branchOf[object] = previous;
      }
    }
    previous->m_successors.clear();
    FreeBranch(branch);
    FreeBranch(transitionBranch);
    branch = previous;
  }
  return true;
}

// Joins a step with the state behind a literal TRUE transition, so that both run under one flag,
// and takes out steps without actions. It changes the graph while walking it, so links and
// m_jumpTargets have to be kept in step with each change.
bool CPlcSFCPreprocess::MergeTrueTransitions(CPlcSFCBranch* branch, int depth) {
  // Continuing with one branch is a loop; only divergences recurse.
  for (;;) {
    if (!branch) {
      ProgramError(kSource, __LINE__, L"SFC simplification without branch");
      return false;
    }
    // Moves from a step to the following state raise depth just as recursive calls do, so this
    // check also stops the loop on a path that never ends.
    if (depth > 2 * kMaxWalkDepth) {
      ProgramError(kSource, __LINE__, L"SFC graph deeper than the walk allows");
      return false;
    }
    if (branch->m_successors.empty()) return true;
    CPlcSFCObject* first = branch->First();
    if (IsTransition(first)) {
      auto* convergence = static_cast<CPlcSFCTransition*>(first);
      const CPlcSFCPin* pin = PinAt(convergence->GetInputPins(), branch->m_nPinIndex);
      if (convergence->GetTransType() != SFC_TR_CONV || !pin || !pin->IsHidden()) {
        ProgramError(kSource, __LINE__, L"SFC transition branch that is no hidden convergence");
        return false;
      }
      CPlcSFCBranch* next = branch->FirstSuccessor();
      // Only the last way into a shared state goes on. With three converging paths the first two
      // return here and the third continues, so the state is handled once.
      if (next->LastPredecessor() != branch) return true;
      branch = next;
      continue;
    }
    if (!IsStep(first)) {
      ProgramError(kSource, __LINE__, L"SFC state that does not begin with a step");
      return false;
    }
    auto* step = static_cast<CPlcSFCAction*>(first);
    CPlcSFCBranch* transitionBranch = branch->FirstSuccessor();
    CPlcSFCObject* object = transitionBranch->First();
    if (!IsTransition(object)) {
      AddChartError(object, SFC_ERR_NOT_TRANSITION, nullptr, false);
      return false;
    }
    auto* transition = static_cast<CPlcSFCTransition*>(object);
    switch (transition->GetTransType()) {
      case SFC_TR_SIMCONV:
        // The paths of a simultaneous convergence end here, except for the last predecessor, which
        // carries on behind it.
        if (transitionBranch->LastPredecessor() != branch) return true;
        branch = transitionBranch->FirstSuccessor();
        ++depth;
        continue;
      case SFC_TR_CONV: {
        CPlcSFCBranch* next = transitionBranch->FirstSuccessor();
        if (!next) {
          ProgramError(kSource, __LINE__, L"SFC convergence without successor");
          return false;
        }
        // This is the same rule for a selective convergence. Its transition has one branch per
        // input, so the state behind it is asked which of them came last.
        if (next->LastPredecessor() != transitionBranch) return true;
        branch = next;
        ++depth;
        continue;
      }
      case SFC_TR_SIMDIV: {
        // Works on a copy, because a recursive call that removes an empty step writes its
        // replacement into the successors of this very branch.
        const std::vector<CPlcSFCBranch*> successors = transitionBranch->m_successors;
        for (CPlcSFCBranch* next : successors)
          if (!MergeTrueTransitions(next, depth + 1)) return false;
        return true;
      }
      case SFC_TR_DIV: {
        const std::vector<CPlcSFCBranch*> successors = branch->m_successors;
        // The successors of the step are the outputs of the divergence, and the states to look at
        // lie one link behind them.
        for (CPlcSFCBranch* next : successors)
          if (!MergeTrueTransitions(next->FirstSuccessor(), depth + 1)) return false;
        return true;
      }
      case SFC_TR_NORMAL:
        break;
      default:
        ProgramError(kSource, __LINE__, L"SFC transition of unknown kind");
        return false;
    }
    if (transitionBranch->m_successors.empty()) {
      AddChartError(transition, SFC_ERR_TRANSITION_TARGET, nullptr, false);
      return false;
    }
    CPlcSFCBranch* next = transitionBranch->FirstSuccessor();
    CPlcSFCObject* nextFirst = next->First();
    // A hidden convergence is no state to merge with.
    if (!IsLiteralTrue(*transition) || IsTransition(nextFirst) || IsJumpTarget(nextFirst->GetObjectName())) {
      // The states stay apart here: either a condition must be tested between them, or a
      // convergence comes next, or some jump must be able to activate the next state without
      // running this step.
      branch = next;
      ++depth;
      continue;
    }
    if (!next->m_successors.empty()) {
      CPlcSFCObject* after = next->FirstSuccessor()->First();
      if (!IsTransition(after)) {
        AddChartError(after, SFC_ERR_NOT_TRANSITION, nullptr, false);
        return false;
      }
      auto* afterTransition = static_cast<CPlcSFCTransition*>(after);
      // A state that waits for a condition runs in each cycle until the condition holds. Joined to
      // it, this step would be repeated as well, although its TRUE transition lets it run once. So
      // the next state may join only if it is left at once too.
      if ((afterTransition->GetTransType() != SFC_TR_NORMAL && afterTransition->GetTransType() != SFC_TR_SIMDIV) ||
          !IsLiteralTrue(*afterTransition)) {
        branch = next;
        ++depth;
        continue;
      }
    }
    if (!IsStep(nextFirst) && !IsJump(nextFirst)) {
      AddChartError(nextFirst, SFC_ERR_NOT_STEP, nullptr, false);
      return false;
    }
    const bool hasN = !step->GetNAction().IsEmpty();
    const bool hasP = !step->GetPAction().IsEmpty();
    if (hasN && hasP) {
      // A step left through TRUE runs once per activation, so its P part needs no flag of its own.
      // The P source goes in front of the N source, the order in which GenerateStateObjects writes
      // the two bodies.
      CPlcProgram* nBody = FindBody(step->GetNAction(), true);
      CPlcProgram* pBody = FindBody(step->GetPAction(), true);
      if (nBody && pBody && (pBody->GetSrcType() == TYSOURCE_ST || pBody->GetSrcType() == TYSOURCE_IL))
        nBody->SetSourceCode(pBody->GetSourceCode() + L"\n" + nBody->GetSourceCode());
      step->SetPAction(CString());
    } else if (hasP) {
      // For the same reason a P action alone can take the place of the N action, which saves the
      // flag and its test.
      step->SetNAction(step->GetPAction());
      step->SetPAction(CString());
    } else if (!hasN) {
      // The root stays even without actions, because it carries the initial state from which the
      // walk and the reset start.
      if (branch == m_pRoot) {
        branch = next;
        ++depth;
        continue;
      }
      // Jumps to this step would have to be redirected to the jump behind it, but GenerateJumpCode
      // finds its targets among the steps only. The empty step therefore stays.
      if (IsJumpTarget(step->GetObjectName()) && IsJump(nextFirst)) return true;
      // The step disappears: its predecessors lead to the state after it.
      for (CPlcSFCBranch* previous : branch->m_predecessors) Replace(previous->m_successors, branch, next);
      // Taking over the whole list keeps the order of the predecessors, on which the
      // LastPredecessor tests rest.
      next->m_predecessors = branch->m_predecessors;
      const CString removed = step->GetObjectName();
      if (IsJumpTarget(removed)) {
        for (CPlcSFCObject* jump : m_pNetwork->AccessJumps()) {
          auto* target = static_cast<CPlcSFCJump*>(jump);
          // Jumps to the removed step now go to the state after it. If two jumps led to S2 and S3
          // follows, the count of S2 falls from 2 to 0 and that of S3 rises by 2. S3 then counts
          // as a jump target and will not be merged into a step before it.
          if (target->GetReferencedObject() != removed) continue;
          target->SetReferencedObject(nextFirst->GetObjectName());
          --m_jumpTargets[removed.str()];
          ++m_jumpTargets[nextFirst->GetObjectName().str()];
        }
      }
      FreeBranch(branch);
      FreeBranch(transitionBranch);
      branch = next;
      ++depth;
      continue;
    }
    // Merge: the state after the TRUE transition joins this one.
    branch->m_objects.AddTail(nextFirst);
    // The object now belongs to this branch, so the index must no longer give the branch that is
    // about to be emptied.
    m_branchOf[nextFirst] = branch;
    for (CPlcSFCBranch* after : next->m_successors) Replace(after->m_predecessors, next, branch);
    // The branch stays the same and the loop tests it again, so a chain of TRUE transitions
    // gathers in its first step. A merged jump has no successors, so the next pass ends at once
    // and leaves the jump as the last object.
    branch->m_successors = next->m_successors;
    FreeBranch(next);
    FreeBranch(transitionBranch);
  }
}

void CPlcSFCPreprocess::DeleteBranches(CPlcSFCBranch* branch) {
  if (!branch) ProgramError(kSource, __LINE__, L"no SFC branch to delete");
  // Every branch lives in the arena, shared ones once, so freeing it frees the graph.
  m_branchOf.clear();
  m_branches.clear();
  // PreProcess tests this pointer before calling, and it must not be left pointing into the freed
  // arena.
  m_pRoot = nullptr;
}

// ---------------------------------------------------------------------------
// Code generation

bool CPlcSFCPreprocess::GenerateBranchCode(CPlcSFCBranch* branch, int depth) {
  // Each pass writes one state and the transition that leaves it, then moves to the states that
  // GenerateTransitionCode returns. A single one is handled by looping and several by recursion,
  // so a long chain does not deepen the stack.
  for (;;) {
    if (!branch || !branch->First()) {
      ProgramError(kSource, __LINE__, L"SFC branch without object");
      return false;
    }
    if (depth > 2 * kMaxWalkDepth) {
      ProgramError(kSource, __LINE__, L"SFC graph deeper than the walk allows");
      return false;
    }
    CPlcSFCObject* first = branch->First();
    if (IsTransition(first)) {
      // A convergence entered through a hidden pin writes no code of its own.
      auto* convergence = static_cast<CPlcSFCTransition*>(first);
      // Apart from states, the only branch allowed here is a convergence entered through an input
      // pin. Its condition was already tested by the transition in front of it.
      if (!branch->m_bEnteredByInput || convergence->GetTransType() != SFC_TR_CONV) {
        AddChartError(convergence, SFC_ERR_NOT_STEP, nullptr, false);
        return false;
      }
      const CPlcSFCPin* pin = PinAt(convergence->GetInputPins(), branch->m_nPinIndex);
      if (!pin) {
        ProgramError(kSource, __LINE__, L"SFC convergence branch without its pin");
        return false;
      }
      if (!pin->IsHidden()) {
        AddChartError(convergence, SFC_ERR_NOT_STEP, nullptr, false);
        return false;
      }
      CPlcSFCBranch* next = branch->FirstSuccessor();
      if (!next) {
        AddChartError(convergence, SFC_ERR_TRANSITION_TARGET, nullptr, false);
        return false;
      }
      // The shared state must be written once, or its labels would appear twice in the text. The
      // last predecessor writes it, and the others stop here.
      if (next->LastPredecessor() != branch) return true;
      branch = next;
      ++depth;
      continue;
    }
    bool done = false;
    if (!GenerateStateObjects(branch, &done)) return false;
    if (done) return true;
    std::vector<CPlcSFCBranch*> next;
    if (!GenerateTransitionCode(branch, &next)) return false;
    // An empty list means that this path is finished or that another path will write what follows.
    // The loop below then does nothing and the result is true.
    if (next.size() == 1) {
      branch = next.front();
      ++depth;
      continue;
    }
    for (CPlcSFCBranch* following : next)
      if (!GenerateBranchCode(following, depth + 1)) return false;
    return true;
  }
}

bool CPlcSFCPreprocess::GenerateStateObjects(CPlcSFCBranch* branch, bool* done) {
  *done = false;
  CString& out = *m_pText;
  CPlcSFCObject* first = branch->First();
  const CString& firstName = first->GetObjectName();
  // The flags take the name of the first object, so merged steps share them. A jump in its own
  // branch gets an N flag too, because a transition activates its target in the same way whether
  // it is a step or a jump.
  const CString nFlag = SFCGet_ActionN_VarName(m_strUnitPath, firstName);
  const CString debugFlag = SFCGet_Action_DebugVarName(m_strUnitPath, firstName);
  DeclareFlag(nFlag);
  if (IsStep(first)) DeclareFlag(debugFlag);
  AddResetName(branch, nFlag);
  const CString endLabel = EndLabel(first);
  // The block is skipped while its flag is FALSE, for example with LD MAIN$$S1_N_ACT and JMPCN
  // end_MAIN$S1. A root without successors is never left, so it needs no guard, and no end label
  // is written for it either.
  if (branch != m_pRoot || !branch->m_successors.empty()) {
    out += L"\tLD\t\t" + nFlag + L"\n";
    out += L"\tJMPCN\t" + endLabel + L"\n";
  }
  const unsigned long count = branch->m_objects.GetCount();
  unsigned long position = 0;
  for (CPlcSFCObject* object : branch->m_objects) {
    ++position;
    if (IsJump(object)) {
      // The jump code closes the block with the end label, so a step written after it would run
      // outside the guard.
      if (position != count) {
        ProgramError(kSource, __LINE__, L"SFC jump that is not the last object of its state");
        return false;
      }
      *done = true;
      return GenerateJumpCode(branch, static_cast<CPlcSFCJump*>(object));
    }
    if (!IsStep(object)) {
      AddChartError(object, SFC_ERR_NOT_STEP, nullptr, false);
      return false;
    }
    auto* step = static_cast<CPlcSFCAction*>(object);
    if (step->IsInitType()) {
      // The flag starts as TRUE so that the first cycle finds the initial state active. It is the
      // flag of the whole branch, even when the initial step was merged behind another one.
      SetInitialTrue(nFlag);
      if (IsStep(first)) SetInitialTrue(debugFlag);
    }
    out += L"\n(* BODY OF " + step->GetObjectName() + L" *)\n";
    // The P body runs once per activation. Its own flag is set together with the state, tested in
    // front of the body and cleared behind it, so in later cycles the code jumps to the endp_
    // label and goes on with the N body.
    if (CPlcProgram* pBody = FindBody(step->GetPAction(), true)) {
      const CString pFlag = SFCGet_ActionP_VarName(m_strUnitPath, step->GetObjectName());
      DeclareFlag(pFlag);
      if (step->IsInitType()) SetInitialTrue(pFlag);
      AddResetName(branch, pFlag);
      const CString pEnd = L"endp_" + m_strUnitPath + L"$" + step->GetObjectName();
      out += L"\n(* Check code P flag *)\n";
      out.AppendFormat(L"\tLD\t\t%s\n", pFlag.GetString());
      out.AppendFormat(L"\tJMPCN\t\t%s\n", pEnd.GetString());
      CString il;
      if (!PreProcessBody(pBody, &il)) return false;
      out += L"\n(* Code P body*)\n";
      out += il;
      out.AppendFormat(L"\tLD\t\tFALSE\n\tST\t\t%s\n", pFlag.GetString());
      out += L"\n" + pEnd + L":\n";
      // A body can switch the source mark, as the IL re-emission does in its first line, so the
      // mark is set back to the chart for the code that follows.
      out += L"{SRC:" + m_strUnitPath + L"}\n";
    }
    // A step without an N body is allowed and writes nothing but its comment.
    if (CPlcProgram* nBody = FindBody(step->GetNAction(), true)) {
      CString il;
      if (!PreProcessBody(nBody, &il)) return false;
      out += il;
      out += L"{SRC:" + m_strUnitPath + L"}\n";
    }
  }
  // Tells GenerateBranchCode that there is no transition to write. Without it,
  // GenerateTransitionCode would ask for a successor that does not exist.
  if (branch->m_successors.empty()) *done = true;
  return true;
}

// Activates the target step, resets the state's own flag and closes the block. The code begins
// with LD TRUE, so the stores and the reset act without a condition.
bool CPlcSFCPreprocess::GenerateJumpCode(CPlcSFCBranch* branch, CPlcSFCJump* jump) {
  CString& out = *m_pText;
  CPlcSFCObject* first = branch->First();
  const CString endLabel = EndLabel(first);
  const CString& target = jump->GetReferencedObject();
  // A jump back to its own state needs no moves: the flag stays TRUE, and the block runs again in
  // the next cycle.
  if (target == first->GetObjectName()) {
    out += L"\n" + endLabel + L":\n";
    return true;
  }
  auto found = m_stepsByName.find(target.str());
  CPlcSFCAction* step = found == m_stepsByName.end() ? nullptr : found->second;
  if (!step) {
    AddChartError(jump, SFC_ERR_JUMP_TARGET, nullptr, false);
    return false;
  }
  const CString& p = m_strUnitPath;
  out += L"\n(* JUMP TO " + target + L" *)\n";
  out += L"\tLD\t\tTRUE\n";
  // The P flag is declared only for steps with a P body, so it is stored only for them.
  if (HasPBody(step)) out += L"\tST\t\t" + p + L"$$" + target + L"_P_ACT\n";
  out += L"\tST\t\t" + p + L"$$" + target + L"_N_ACT\n";
  out += L"\tST\t\t" + p + L"$$" + target + L"_ACT_DEB\n";
  // Both names lead to the flag that guards this block: a lone jump is itself the first object of
  // its branch, and otherwise the first step gives the name.
  const CString& own = branch->m_objects.GetCount() == 1 ? jump->GetObjectName() : first->GetObjectName();
  out += L"\tR\t\t" + p + L"$$" + own + L"_N_ACT\n";
  out += L"\n" + endLabel + L":\n";
  return true;
}

// Writes the tests that leave a state, with the flag moves for each, and closes the block. The
// branches put into next are the ones whose code this path still has to write. An empty list with
// a true result leaves a shared state to another path.
bool CPlcSFCPreprocess::GenerateTransitionCode(CPlcSFCBranch* branch, std::vector<CPlcSFCBranch*>* next) {
  CString& out = *m_pText;
  const CString& p = m_strUnitPath;
  CPlcSFCObject* first = branch->First();
  const CString endLabel = EndLabel(first);
  CPlcSFCBranch* transitionBranch = branch->FirstSuccessor();
  CPlcSFCObject* object = transitionBranch->First();
  if (!IsTransition(object)) {
    if (object)
      AddChartError(object, SFC_ERR_NOT_TRANSITION, nullptr, false);
    else
      ProgramError(kSource, __LINE__, L"SFC transition branch without object");
    return false;
  }
  auto* transition = static_cast<CPlcSFCTransition*>(object);
  // This mark goes on the line that loads the condition and ties that line to the transition in
  // the chart.
  const CString reference = L"{R:\"" + transition->GetFullObjectID(m_pNetwork) + L"\"}";

  // The moves of a transition that fires into target.
  auto moves = [&](const CPlcSFCObject* target) {
    // ST stores the result of the condition, TRUE or FALSE, while S acts only on TRUE. Neither
    // changes the current result, so the reset that follows still sees the condition.
    out.AppendFormat(L"\tST\t\t%s$$%s%s\n", p.GetString(), target->GetObjectName().GetString(), L"_N_ACT");
    if (IsStep(target))
      out.AppendFormat(L"\tS\t\t%s$$%s%s\n", p.GetString(), target->GetObjectName().GetString(), L"_ACT_DEB");
  };
  auto resetOwn = [&]() {
    // The state is left only when the condition was TRUE. On FALSE the flag stays set, and the
    // test is repeated in the next cycle.
    out.AppendFormat(L"\tR\t\t%s$$%s%s\n", p.GetString(), first->GetObjectName().GetString(), L"_N_ACT");
  };
  auto endOfState = [&]() { out += L"\n" + endLabel + L":\n"; };
  // The pin part of a condition comment, and the pin it names.
  auto pinComment = [&](const CPlcSFCBranch* pinBranch, CPlcSFCTransition* owner) -> CPlcSFCPin* {
    if (pinBranch->m_bEnteredByInput) {
      out.AppendFormat(L" pin_in %d *)\n", pinBranch->m_nPinIndex);
      return PinAt(owner->GetInputPins(), pinBranch->m_nPinIndex);
    }
    out.AppendFormat(L" pin_out %d *)\n", pinBranch->m_nPinIndex);
    return PinAt(owner->GetOutputPins(), pinBranch->m_nPinIndex);
  };
  // A target through a hidden convergence, with its P flag store otherwise.
  auto resolveTarget = [&](CPlcSFCBranch* targetBranch, CPlcSFCObject** target) -> bool {
    CPlcSFCObject* y = targetBranch->First();
    if (IsTransition(y)) {
      // A target behind a hidden convergence is the state after it, since the convergence has no
      // flag of its own.
      const CPlcSFCPin* pin = targetBranch->m_bEnteredByInput
                                  ? PinAt(static_cast<CPlcSFCTransition*>(y)->GetInputPins(), targetBranch->m_nPinIndex)
                                  : nullptr;
      if (!pin || !pin->IsHidden() || !targetBranch->FirstSuccessor()) {
        AddChartError(transition, SFC_ERR_TRANSITION_TARGET, nullptr, false);
        return false;
      }
      *target = targetBranch->FirstSuccessor()->First();
      return true;
    }
    if (IsStep(y) && HasPBody(static_cast<CPlcSFCAction*>(y)))
      out.AppendFormat(L"\tST\t\t%s$$%s%s\n", p.GetString(), y->GetObjectName().GetString(), L"_P_ACT");
    *target = y;
    return true;
  };

  switch (transition->GetTransType()) {
    case SFC_TR_NORMAL: {
      out += L"\n(* Test condition TR" + transition->GetObjectName() + L" pin_in 0 *)\n";
      CPlcSFCBranch* targetBranch = nullptr;
      CPlcSFCObject* target = nullptr;
      if (!GenerateTransitionTarget(transition, reference, transitionBranch,
                                    FirstPin(transition->GetInputPins()), &targetBranch, &target))
        return false;
      // For S1 to S2 on variable A in MAIN the lines are LD A with the reference, S on the debug
      // flag, ST MAIN$$S2_N_ACT, S MAIN$$S2_ACT_DEB, R MAIN$$S1_N_ACT and the label end_MAIN$S1.
      moves(target);
      resetOwn();
      endOfState();
      // Passes on the branch directly behind the transition and not the resolved target. When it
      // is a hidden convergence, GenerateBranchCode must see it to decide which path writes the
      // shared state.
      next->push_back(transitionBranch->FirstSuccessor());
      return true;
    }
    case SFC_TR_DIV:
    case SFC_TR_CONV: {
      const std::vector<CPlcSFCBranch*>& successors = branch->m_successors;
      for (std::size_t k = 0; k < successors.size(); ++k) {
        CPlcSFCBranch* pinBranch = successors[k];
        auto* own = static_cast<CPlcSFCTransition*>(pinBranch->First());
        out += L"\n(* Test condition TR" + own->GetObjectName();
        CPlcSFCPin* pin = pinComment(pinBranch, own);
        CPlcSFCBranch* targetBranch = nullptr;
        CPlcSFCObject* target = nullptr;
        if (!GenerateTransitionTarget(own, reference, pinBranch, pin, &targetBranch, &target)) return false;
        moves(target);
        resetOwn();
        // The first TRUE condition wins, so the pin order is the priority. With three outputs the
        // jump follows tests 0 and 1, and test 2 runs straight into the label. Without the jump a
        // second condition could activate another path in the same cycle.
        if (k + 1 < successors.size()) out += L"\tJMPC\t" + endLabel + L"\n";
      }
      endOfState();
      if (transition->GetTransType() == SFC_TR_CONV) {
        CPlcSFCBranch* last = successors.back();
        CPlcSFCBranch* after = last->FirstSuccessor();
        // The state after the convergence belongs to the last converging step. For the others next
        // stays empty, and their path ends here.
        if (!after || after->LastPredecessor() != last) return true;
      }
      for (CPlcSFCBranch* pinBranch : successors) next->push_back(pinBranch->FirstSuccessor());
      return true;
    }
    case SFC_TR_SIMDIV: {
      out += L"\n(* Test condition TR" + transition->GetObjectName();
      CPlcSFCPin* pin = pinComment(transitionBranch, transition);
      // The condition is evaluated once, and its result is then stored for each parallel path, so
      // they start together or not at all.
      if (!GenerateCondition(transition, reference, pin)) return false;
      for (CPlcSFCBranch* targetBranch : transitionBranch->m_successors) {
        CPlcSFCObject* target = nullptr;
        if (!resolveTarget(targetBranch, &target)) return false;
        moves(target);
      }
      resetOwn();
      endOfState();
      for (CPlcSFCBranch* targetBranch : transitionBranch->m_successors) next->push_back(targetBranch);
      return true;
    }
    case SFC_TR_SIMCONV: {
      // Only the last converging state tests the condition. The others just close their blocks and
      // keep their flags set, which is how they wait.
      if (transitionBranch->LastPredecessor() != branch) {
        endOfState();
        return true;
      }
      out += L"\n(* Test condition TR" + transition->GetObjectName() + L" pin_out 0 *)\n";
      // For a simultaneous convergence the condition sits on the output pin. With steps A, B and C
      // the code is the condition, then AND with the N flag of A, of B and of C, so it fires only
      // when the three are active.
      if (!GenerateCondition(transition, reference, FirstPin(transition->GetOutputPins()))) return false;
      for (CPlcSFCBranch* converging : transitionBranch->m_predecessors)
        out += L"\tAND\t\t" + p + L"$$" + converging->First()->GetObjectName() + L"_N_ACT\n";
      CPlcSFCBranch* targetBranch = transitionBranch->FirstSuccessor();
      if (!targetBranch) {
        AddChartError(transition, SFC_ERR_TRANSITION_TARGET, nullptr, false);
        return false;
      }
      CPlcSFCObject* target = nullptr;
      if (!resolveTarget(targetBranch, &target)) return false;
      moves(target);
      // The converging states are left together, so their flags are reset on the same result that
      // activated the target.
      for (CPlcSFCBranch* converging : transitionBranch->m_predecessors)
        out += L"\tR\t\t" + p + L"$$" + converging->First()->GetObjectName() + L"_N_ACT\n";
      endOfState();
      next->push_back(targetBranch);
      return true;
    }
    default:
      AddChartError(transition, SFC_ERR_TRANSITION_KIND, nullptr, false);
      return false;
  }
}

bool CPlcSFCPreprocess::GenerateTransitionTarget(CPlcSFCTransition* transition, const CString& reference,
                                                 CPlcSFCBranch* transitionBranch, CPlcSFCPin* pin,
                                                 CPlcSFCBranch** targetBranch, CPlcSFCObject** target) {
  // The condition comes first because the P flag store below and the moves of the caller use the
  // result it leaves. The two output arguments are set only on success.
  if (!GenerateCondition(transition, reference, pin)) return false;
  if (transitionBranch->m_successors.empty()) {
    AddChartError(transition, SFC_ERR_TRANSITION_TARGET, nullptr, false);
    return false;
  }
  CPlcSFCBranch* next = transitionBranch->FirstSuccessor();
  CPlcSFCObject* object = next->First();
  if (IsTransition(object)) {
    const CPlcSFCPin* input =
        next->m_bEnteredByInput ? PinAt(static_cast<CPlcSFCTransition*>(object)->GetInputPins(), next->m_nPinIndex)
                                : nullptr;
    // Only a hidden input may stand between a transition and its target. A visible one would carry
    // a condition that nobody tests here.
    if (!input || !input->IsHidden() || !next->FirstSuccessor()) {
      AddChartError(transition, SFC_ERR_TRANSITION_TARGET, nullptr, false);
      return false;
    }
    *targetBranch = next->FirstSuccessor();
    *target = (*targetBranch)->First();
    return true;
  }
  // The P flag is stored with the same result as the N flag that the caller writes next, so both
  // parts of the step become active in the same cycle.
  if (IsStep(object) && HasPBody(static_cast<CPlcSFCAction*>(object)))
    m_pText->AppendFormat(L"\tST\t\t%s$$%s%s\n", m_strUnitPath.GetString(), object->GetObjectName().GetString(),
                          L"_P_ACT");
  *targetBranch = next;
  *target = object;
  return true;
}

// Writes code that leaves the condition as the current result. There are three sources: a literal
// or variable loaded directly, an expression translated on the spot and, failing those, a
// transition body named by the condition text.
bool CPlcSFCPreprocess::GenerateCondition(CPlcSFCTransition* transition, const CString& reference, CPlcSFCPin* pin) {
  if (!pin) {
    ProgramError(kSource, __LINE__, L"SFC condition without pin");
    return false;
  }
  CString& out = *m_pText;
  const CString condition = pin->GetCondition();
  if (condition == L"TRUE" || condition == L"FALSE" || pin->IsVariable()) {
    out += L"\tLD\t\t" + condition + L" " + reference + L"\n";
    // A variable also gets a debug flag, which is set when the condition is TRUE. The two literals
    // have none.
    if (pin->IsVariable()) {
      const CString debug = SFCGet_Transition_DebugVarName(m_strUnitPath, condition);
      DeclareFlag(debug);
      out += L"\tS\t\t" + debug + L"\n";
    }
    return true;
  }
  if (pin->IsExpression()) {
    return GenerateExprCondition(
        condition, SFCGet_Expr_VarName(m_strUnitPath, transition->GetObjectName(), pin->GetObjectName()),
        SFCGet_Expr_DebugVarName(m_strUnitPath, transition->GetObjectName(), pin->GetObjectName()), reference);
  }
  // The text is neither literal, variable nor expression, so it must be the name of a transition
  // body.
  CPlcProgram* body = FindBody(condition, false);
  if (!body) {
    AddChartError(transition, SFC_ERR_NO_CONDITION_BODY, condition.GetString(), false);
    return false;
  }
  body->GetTempVariableBank().Clear();
  CString il;
  if (!PreProcessBody(body, &il)) return false;
  out += il;
  if (!GenerateCodeConditionResult(body)) return false;
  out += L"{SRC:" + m_strUnitPath + L"}\n";
  return true;
}

// The expression is translated into code that assigns it to a generated variable, and that
// variable is then loaded as the condition.
bool CPlcSFCPreprocess::GenerateExprCondition(const CString& expression, const CString& variable,
                                              const CString& debug, const CString& reference) {
  CPlcVar* target = DeclareFlag(variable);
  DeclareFlag(debug);
  if (!target) return false;
  // Messages are collected apart and passed on only if the translation fails.
  CPlcErrors local;
  CPlcSTPreprocess translator(&local, false, false);
  CString il;
  if (!translator.PreProcessExpression(target, expression, &il, m_pUnit, m_pSymbols, L"")) {
    if (m_pErrors) m_pErrors->AddErrors(&local);
    return false;
  }
  CString& out = *m_pText;
  out += il;
  out += L"\tLD\t\t" + variable + L" " + reference + L"\n";
  out += L"\tS\t\t" + debug + L" " + reference + L"\n";
  return true;
}

// A condition body delivers its result in a variable with its own name, so after the body's code
// that name is loaded.
bool CPlcSFCPreprocess::GenerateCodeConditionResult(CPlcProgram* body) {
  CString name = body->GetName().Get();
  // Drops the path, so MAIN/T1 becomes T1. A name without a slash stays as it is.
  const int slash = name.ReverseFind(L'/');
  if (slash >= 0) name = name.Mid(slash + 1);
  body->SetName(CPlcIdent(name.GetString()));
  *m_pText += L"\n\tLD\t\t" + name + L"\n";
  const CString debug = SFCGet_Transition_DebugVarName(m_strUnitPath, name);
  DeclareFlag(debug);
  *m_pText += L"\tS\t\t" + debug + L"\n";
  return true;
}

// ---------------------------------------------------------------------------
// Bodies

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The dollar sign counts as part of a name because generated names contain it. MAIN$$S1_N_ACT is
// therefore read as one name and not cut into pieces.
bool IsNameChar(wchar_t c) {
  return IsDigit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'$';
}

// The number of a name that is prefix followed by a number written as
// Format("%d") writes it; -1 for any other name.
long long NumberAfterPrefix(const CString& name, const wchar_t* prefix) {
  const std::wstring& text = name.str();
  const std::size_t length = std::wcslen(prefix);
  // With the prefix $$TMP, the name $$TMP12 gives 12 and $$TMP0 gives 0. $$TMP alone, $$TMP07 and
  // $$TMP1X give -1.
  if (text.size() <= length || text.compare(0, length, prefix) != 0) return -1;
  if (text[length] == L'0' && text.size() > length + 1) return -1;
  // Nine digits keep the value below 1000000000, so it also fits an int.
  if (text.size() - length > 9) return -1;
  long long value = 0;
  for (std::size_t i = length; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - L'0');
  }
  return value;
}

// The scratch BOOL temporaries of the LD2 and FBD translators: every body
// uses them only within one network, so all bodies share one declaration.
bool IsScratchTemporary(const CString& name) {
  // Two methods rest on this test: MakeUniqueTempNames leaves such names among the generated
  // variables alone, and MoveVariables moves only the first variable of each name.
  return NumberAfterPrefix(name, L"$$VAR$") >= 0 || NumberAfterPrefix(name, L"$$NEG") >= 0;
}

// The key under which names of the text and of the lists compare.
std::wstring NameKey(const CString& name) {
  // Keys must be built here both when filling a map and when searching it, or names that differ
  // only in case would be missed.
  CString key = name;
  if (!CPlcIdent::GetCaseSensitivity()) key.MakeUpper();
  return key.str();
}

// The largest number after an occurrence of prefix anywhere in text (the run
// of digits that follows; an empty run reads 0), -1 when there is none. A
// number not below the text's length is no name a body translator wrote and
// is left out.
long long LargestNumberAfter(const std::wstring& text, const wchar_t* prefix) {
  // For $label3 and $label11 in the text the result is 11. The limit matters to renameLabels,
  // which loops from the result down to 0, so an absurd number in the text cannot start a huge
  // loop.
  const std::size_t length = std::wcslen(prefix);
  const long long limit = static_cast<long long>(text.size());
  long long largest = -1;
  for (std::size_t at = text.find(prefix); at != std::wstring::npos; at = text.find(prefix, at + 1)) {
    long long value = 0;
    bool tooLarge = false;
    for (std::size_t i = at + length; i < text.size() && IsDigit(text[i]); ++i) {
      // The remaining digits are passed over without calculating, so a very long number cannot
      // overflow the value.
      if (tooLarge) continue;
      value = value * 10 + (text[i] - L'0');
      tooLarge = value >= limit;
    }
    if (!tooLarge && value > largest) largest = value;
  }
  return largest;
}

// Replaces whole names of text in one pass: a name found in exact as it is
// written, else in folded under its NameKey. Comments and string literals
// stay as they are.
CString ReplaceWholeNames(const std::wstring& text, const std::unordered_map<std::wstring, CString>& exact,
                          const std::unordered_map<std::wstring, CString>& folded) {
  // Replacements go to a separate string and are not scanned again. A new name can therefore not
  // be taken for an old one, which could happen if the names were replaced one after the other.
  std::wstring result;
  result.reserve(text.size() + text.size() / 4);
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const wchar_t c = text[i];
    if (c == L'(' && i + 1 < size && text[i + 1] == L'*') {
      // A comment without an end takes the rest of the text, which is copied unchanged.
      const std::size_t close = text.find(L"*)", i + 2);
      const std::size_t end = close == std::wstring::npos ? size : close + 2;
      result.append(text, i, end - i);
      i = end;
      continue;
    }
    if (c == L'\'' || c == L'"') {
      // A dollar sign in a literal escapes the next character, so the quote inside 'it$'s' does
      // not end it. The step of 2 can run past the end of the text, which the next line corrects.
      std::size_t j = i + 1;
      while (j < size && text[j] != c) j += text[j] == L'$' ? 2 : 1;
      const std::size_t end = j < size ? j + 1 : size;
      result.append(text, i, end - i);
      i = end;
      continue;
    }
    if (!IsNameChar(c)) {
      result.push_back(c);
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < size && IsNameChar(text[j])) ++j;
    // The names to replace begin with a dollar sign, so others are copied without a look-up.
    // Comparing whole names keeps $$TMP1 from matching inside $$TMP12.
    if (c == L'$') {
      const std::wstring name = text.substr(i, j - i);
      auto found = exact.find(name);
      if (found != exact.end()) {
        result += found->second.str();
        i = j;
        continue;
      }
      // Labels were tried first, exactly as written. Variables follow the case rule of
      // identifiers, so they are searched by their folded key.
      if (!folded.empty()) {
        auto renamed = folded.find(NameKey(CString(name.c_str())));
        if (renamed != folded.end()) {
          result += renamed->second.str();
          i = j;
          continue;
        }
      }
    }
    result.append(text, i, j - i);
    i = j;
  }
  return CString(result.c_str());
}

}  // namespace

CPlcErrors* CPlcSFCPreprocess::Errors() {
  // The body translators need a list to write to, so without one from outside an own list is
  // created on first use and kept.
  if (m_pErrors) return m_pErrors;
  if (!m_pOwnErrors) m_pOwnErrors = std::make_unique<CPlcErrors>();
  return m_pOwnErrors.get();
}

void CPlcSFCPreprocess::ReportNoTranslator(const CPlcProgram& body, const CString& path) {
  CSourceRef position = CPlcErrors::MessagePosition(body);
  if (!position.m_pObject) position.m_pObject = m_pUnit;
  // A body whose language was never set gets its own message, since there is no language name to
  // report.
  if (body.GetSrcType() == TYSOURCE_UNSET) {
    Errors()->AddError(kErrNoLanguage, L'C', &position, path.GetString());
    return;
  }
  const CString language = body.GetSourceTypeString(false);
  Errors()->AddError(kErrNoTranslator, L'C', &position, path.GetString(), language.GetString(), language.GetString());
}

bool CPlcSFCPreprocess::ExpandMacros(CPlcProgram* body, CString* expanded) {
  if (!m_pSymbols) {
    ProgramError(kSource, __LINE__, L"SFC body macro pass without module symbols");
    return false;
  }
  CPlcMacroProcess macros;
  const int expansions = macros.CodePreprocessor(body, expanded, m_pSymbols, m_bPreprocessAlways);
  // A negative count is a failure, zero means nothing was expanded and a positive count is the
  // number of expansions. The listing grows only in the last case.
  if (expansions < 0) {
    const CSourceRef position = macros.GetErrorRef();
    Errors()->AddError(macros.GetErrorCode(), L'C', &position, macros.GetErrorString().GetString());
    return false;
  }
  if (expansions > 0) {
    CString kind;
    body->TypeName(kind);
    m_strMacroListing.AppendFormat(L"\n%s\t%s\n\n", kind.GetString(), body->GetName().Get().GetString());
    m_strMacroListing += *expanded;
    m_strMacroListing.AppendFormat(L"\n\nEND_%s\n\n", kind.GetString());
  }
  return true;
}

void CPlcSFCPreprocess::MoveVariables(CPlcObjList& from, CPlcObjList& into) {
  // Puts copies of the variables into the unit's list and then empties the source list, so a later
  // move cannot add them twice.
  for (CPlcObject* object : from) {
    if (!object) continue;
    // Bodies share the scratch temporaries, so one that is already declared in the unit is not
    // added again.
    if (IsScratchTemporary(object->GetName().Get()) && into.FindByName(object->GetName())) continue;
    std::unique_ptr<CPlcObject> copy(object->CreateCopy());
    if (!copy) {
      ProgramError(kSource, __LINE__, L"SFC body variable that cannot be copied");
      continue;
    }
    copy->SetOwner(m_pUnit);
    // Once the list has accepted the copy it owns it. If AddTail fails, the smart pointer still
    // holds the copy and deletes it.
    if (into.AddTail(copy.get())) copy.release();
  }
  from.Reset();
}

// Translates one body into IL with the translator of its language. Outside the IL case, which
// suffixes its labels while re-emitting, the result is renamed and its variables are moved to the
// unit. When the result is false the caller must not use out.
bool CPlcSFCPreprocess::PreProcessBody(CPlcProgram* body, CString* out) {
  if (!body || !out) {
    ProgramError(kSource, __LINE__, L"SFC body translation without body");
    return false;
  }
  if (!m_pUnit) {
    ProgramError(kSource, __LINE__, L"SFC body translation outside a chart translation");
    return false;
  }
  out->Empty();
  body->GetTempVariableBank().Clear();
  body->SetOwner(m_pUnit);
  // The path is the prefix of the renamed temporaries and labels, so in the finished text it also
  // shows which body a name came from.
  const CString path = body->GetFullObjPath();
  const TYSOURCE language = body->GetSrcType();
  switch (language) {
    case TYSOURCE_IL: {
      // Raised for each IL body, also when macro expansion fails afterwards. A gap in the numbers
      // does no harm, since they only have to differ.
      ++s_ilBodyCounter;
      CString suffix;
      suffix.Format(L"$$%d", s_ilBodyCounter);
      CString expanded;
      if (!ExpandMacros(body, &expanded)) return false;
      const CString original = body->GetSourceCode();
      // The expanded text stands in for the source only during the translation. The original is
      // put back afterwards, in the ST case also when the translation failed.
      body->SetSourceCode(expanded);
      PreProcessILBody(body, out, &suffix);
      body->SetSourceCode(original);
      return true;
    }
    case TYSOURCE_ST: {
      CPlcSTPreprocess translator(Errors(), m_bVarInOutByRef, false);
      CString expanded;
      if (!ExpandMacros(body, &expanded)) return false;
      const CString original = body->GetSourceCode();
      body->SetSourceCode(expanded);
      CString il;
      const bool translated = translator.PreProcess(body, &il, m_pSymbols, false);
      if (translated) {
        // Renaming must come before moving. Two bodies can both have a $$TMP0, and in the unit's
        // list the two would no longer be distinguishable.
        MakeUniqueTempNames(&body->AccessTempVarsList(), &il, path, &body->AccessGeneratedVarsList());
        MoveVariables(body->AccessGeneratedVarsList(), m_pUnit->AccessGeneratedVarsList());
        MoveVariables(body->AccessTempVarsList(), m_pUnit->AccessTempVarsList());
      }
      body->SetSourceCode(original);
      if (!translated) return false;
      *out = il;
      return true;
    }
    case TYSOURCE_FBD:
    case TYSOURCE_LD: {
      CString il;
      if (!TranslateFBDUnit(body, m_pSymbols, Errors(), m_bVarInOutByRef, language == TYSOURCE_LD, il)) return false;
      MakeUniqueTempNames(&body->AccessTempVarsList(), &il, path, &body->AccessGeneratedVarsList());
      MoveVariables(body->AccessGeneratedVarsList(), m_pUnit->AccessGeneratedVarsList());
      MoveVariables(body->AccessTempVarsList(), m_pUnit->AccessTempVarsList());
      *out = il;
      return true;
    }
    case TYSOURCE_LD2: {
      CString il;
      if (!TranslateLD2Unit(body, m_pSymbols, Errors(), m_bVarInOutByRef, false, il)) return false;
      MakeUniqueTempNames(&body->AccessTempVarsList(), &il, path, &body->AccessGeneratedVarsList());
      MoveVariables(body->AccessTempVarsList(), m_pUnit->AccessTempVarsList());
      // The LD2 temporaries ($$VAR$) and the renamed edge values and results.
      MoveVariables(body->AccessGeneratedVarsList(), m_pUnit->AccessGeneratedVarsList());
      *out = il;
      return true;
    }
    case TYSOURCE_SFC:
      // A step can itself contain a chart, which needs a translator of its own with its own graph
      // and text.
      return PreProcessNestedChart(body, path, out);
    default:
      ReportNoTranslator(*body, path);
      return false;
  }
}

bool CPlcSFCPreprocess::PreProcessNestedChart(CPlcProgram* body, const CString& path, CString* out) {
  // Each nested chart runs a full PreProcess inside the outer one, so the depth has to be limited.
  if (m_nNestingDepth >= kMaxNestedCharts) {
    AddUnitError(SFC_ERR_NESTED_BODY, path.GetString());
    return false;
  }
  // The nested chart continues the outer numbering and keeps its options.
  CPlcSFCPreprocess nested(m_pSymbols, false, m_bVarInOutByRef, m_bPreprocessAlways);
  nested.m_pErrors = Errors();
  nested.m_nNestingDepth = m_nNestingDepth + 1;
  CString il;
  const bool translated = nested.PreProcess(body, &il, m_bResetHold, m_pResetHoldVars, nullptr);
  // Taken over before the result is tested, so the listing also covers macros that were expanded
  // before a failure.
  m_strMacroListing += nested.GetMacroListing();
  if (!translated) return false;
  // GenerateFrame needs the names later, so that a reset of this chart also resets the charts
  // inside it.
  m_nestedCharts.push_back(body->GetName().Get());
  MakeUniqueTempNames(&body->AccessTempVarsList(), &il, path, &body->AccessGeneratedVarsList());
  MoveVariables(body->AccessGeneratedVarsList(), m_pUnit->AccessGeneratedVarsList());
  MoveVariables(body->AccessTempVarsList(), m_pUnit->AccessTempVarsList());
  // The copy now holds IL: reading it as a chart again fails with its own message.
  body->SetSourceCode(il);
  // The mark lets PreProcess recognise this body and report it as a nested chart instead of
  // reading the IL as chart source.
  body->SetNestedSFCBody(true);
  *out = il;
  return true;
}

// Writes the IL of a body again, token by token, with the suffix on labels and jump targets and a
// line mark behind each line of code. With suffix $$2, JMPC LOOP becomes JMPC LOOP$$2 and LOOP:
// becomes LOOP$$2:, so the jump still finds its label.
void CPlcSFCPreprocess::PreProcessILBody(CPlcProgram* body, CString* out, CString* suffix) {
  if (!body || !out || !suffix) {
    ProgramError(kSource, __LINE__, L"IL body re-emission without body, text or suffix");
    return;
  }
  // Blanks and tabs separate, each line feed is a token; quoted runs in
  // either quote stay whole. Carriage returns of CR LF line ends are blanks.
  CParser tokens(L"\t \r", 0, L'\'', L'\\');
  tokens.AddTokSep(L"\n");
  tokens.AddQuote(L'"');
  tokens.SetEscapeMode(CParser::ESC_IEC);
  tokens.SetOptions(CParser::TOK_OPT_LINES | CParser::TOK_OPT_OFFSETS);
  tokens.Parse(body->GetSourceCode().GetString());
  CPlcMacroProcess::AdjustPreprocessorReferences(&tokens);

  CString& text = *out;
  text = L"{SRC:" + body->GetFullObjPath() + L"}\n";
  CString line;
  bool inComment = false;
  bool commentClosed = false;
  bool jumpPending = false;
  auto endLine = [&](int number) {
    // Closes the line collected so far with the number of its source line and empties it for the
    // next one.
    text += line;
    text.AppendFormat(L"\t{L:%d}\n", number);
    line.Empty();
  };
  const int count = tokens.GetTokenCount();
  for (int i = 0; i < count; ++i) {
    const CString& token = tokens.GetToken(i);
    const std::wstring& t = token.str();
    const int number = tokens.GetLine(i) + 1;
    if (t.size() >= 2 && t[0] == L'(' && t[1] == L'*') {
      inComment = true;
      commentClosed = false;
    }
    if (inComment) {
      if (t.size() >= 2 && t[t.size() - 2] == L'*' && t[t.size() - 1] == L')') commentClosed = true;
      // Code in front of the comment is written out first with its own mark, so that the mark does
      // not end up inside the comment.
      if (!line.IsEmpty()) endLine(number);
      text += token;
      text += L" ";
      if (commentClosed) inComment = false;
      continue;
    }
    if (t == L"\n") {
      // The line feed cancels a jump without an operand, or the first word of the next line would
      // get the suffix.
      jumpPending = false;
      if (line.IsEmpty())
        text += L"\n";
      else
        endLine(number);
      continue;
    }
    if (jumpPending) {
      line += L"\t" + token + *suffix;
      jumpPending = false;
      continue;
    }
    if (t.size() > 1 && t.back() == L':') {
      line += token.Left(token.GetLength() - 1) + *suffix + L":";
      continue;
    }
    // Only the operand of these three operators is a label. Operands of other instructions are
    // names of variables or blocks and must stay as they are.
    if (token.CompareNoCase(L"JMP") == 0 || token.CompareNoCase(L"JMPC") == 0 || token.CompareNoCase(L"JMPCN") == 0)
      jumpPending = true;
    line += L"\t" + token;
  }
  // The text may end without a line feed, so the last line is closed here. An empty text has no
  // token to take a line number from, hence the 1.
  if (line.IsEmpty())
    text += L"\n";
  else
    endLine(count > 0 ? tokens.GetLine(count - 1) + 1 : 1);
}

// The body translators number their temporaries and labels without knowing of other bodies. The
// method gives the variables new names, lets dependencies follow, collects the labels and then
// replaces everything in the text in a single pass.
void CPlcSFCPreprocess::MakeUniqueTempNames(CPlcObjList* temporaries, CString* text, const CString& bodyPath,
                                            CPlcObjList* generated) {
  if (!temporaries || !text) {
    ProgramError(kSource, __LINE__, L"SFC renaming without temporaries or text");
    return;
  }
  for (CPlcObject* object : *temporaries) object->SetOwner(m_pUnit);
  if (generated)
    for (CPlcObject* object : *generated) object->SetOwner(m_pUnit);

  // The new names of the variables, by the key of their old ones.
  std::unordered_map<std::wstring, CString> renamed;
  // "$$TMP" temporaries, the highest number first: its new name is taken
  // before the lower ones'. The first variable of each name is renamed.
  std::map<long long, CPlcObject*, std::greater<long long>> numbered;
  for (CPlcObject* object : *temporaries) {
    const long long number = NumberAfterPrefix(object->GetName().Get(), L"$$TMP");
    if (number >= 0) numbered.emplace(number, object);
  }
  // With path P, the counter at 4 and the temporaries $$TMP0 to $$TMP2, $$TMP2 becomes P$$TEMP5,
  // $$TMP1 becomes P$$TEMP6 and $$TMP0 becomes P$$TEMP7.
  for (const auto& [number, object] : numbered) {
    const CString old = object->GetName().Get();
    ++s_tempCounter;
    object->FormatName(L"%s$$TEMP%d", bodyPath.GetString(), s_tempCounter);
    renamed[NameKey(old)] = object->GetName().Get();
  }
  // Edge values, edge memories and expression results of the body: every
  // body keeps its own, in list order after the temporaries.
  if (generated) {
    for (CPlcObject* object : *generated) {
      const CString old = object->GetName().Get();
      // Names that do not begin with a dollar sign already carry a path, like the flags of a
      // nested chart, and the scratch temporaries are shared on purpose. Both keep their names.
      if (old.IsEmpty() || old[0] != L'$' || IsScratchTemporary(old)) continue;
      const std::wstring key = NameKey(old);
      auto done = renamed.find(key);
      // A name that was renamed before gets the same new name again, and the counter does not
      // move. The text can hold only one replacement for each old name.
      if (done != renamed.end()) {
        object->SetName(CPlcIdent(done->second.GetString()));
        continue;
      }
      ++s_tempCounter;
      object->FormatName(L"%s$$TEMP%d", bodyPath.GetString(), s_tempCounter);
      renamed[key] = object->GetName().Get();
    }
  }
  // Dependencies on renamed variables follow them.
  if (!renamed.empty()) {
    for (CPlcObjList* list : {temporaries, generated}) {
      if (!list) continue;
      for (CPlcObject* object : *list) {
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (!var) continue;
        for (int i = 0; i < var->GetNumDependencies(); ++i) {
          // A dependency is stored as a name and not as a pointer, so without this it would still
          // refer to the old one.
          auto found = renamed.find(NameKey(var->GetDependency(i).Get()));
          if (found != renamed.end()) var->ReplaceDependency(i, CPlcIdent(found->second.GetString()));
        }
      }
    }
  }

  // Labels of the ST, FBD/LD and LD2 translators, each family counted down
  // from its largest number; the counter moves for every number.
  std::unordered_map<std::wstring, CString> labels;
  auto renameLabels = [&](const wchar_t* prefix) {
    const long long largest = LargestNumberAfter(text->str(), prefix);
    // If the highest label is $label2 and the counter stands at -1, then $label2 becomes P$lab0,
    // $label1 becomes P$lab1 and $label0 becomes P$lab2, even if some of them do not occur in the
    // text.
    for (long long k = largest; k >= 0; --k) {
      ++s_labelCounter;
      CString old;
      old.Format(L"%s%d", prefix, static_cast<int>(k));
      CString label;
      label.Format(L"%s$lab%d", bodyPath.GetString(), s_labelCounter);
      labels.emplace(old.str(), label);
    }
  };
  renameLabels(L"$label");
  // This prefix also occurs inside $$LAB$, where no digit follows and the number reads 0. The
  // counter then moves once for $$L0, but whole names are compared, so the $$LAB$ labels are not
  // touched by it.
  renameLabels(L"$$L");
  renameLabels(L"$$LAB$");
  if (renamed.empty() && labels.empty()) return;
  *text = ReplaceWholeNames(text->str(), labels, renamed);
}

// Puts the frame in front of the finished blocks: source mark, hold and reset handling if
// requested, and the flag that shows the chart as active.
bool CPlcSFCPreprocess::GenerateFrame() {
  if (!m_pText || !m_pUnit) {
    ProgramError(kSource, __LINE__, L"SFC frame without text or unit");
    return false;
  }
  const CString& p = m_strUnitPath;
  CString prologue = L"{SRC:" + p + L"}\n";
  CString endLabel;
  if (m_bResetHold) {
    CString resetName, holdName;
    resetName.Format(L"%s_RESET_SFC", p.GetString());
    holdName.Format(L"%s_HOLD_SFC", p.GetString());
    // Slashes in the path would not form a plain variable name, so unit A/B gets A_B_RESET_SFC and
    // A_B_HOLD_SFC.
    resetName.Replace(L'/', L'_');
    holdName.Replace(L'/', L'_');
    endLabel.Format(L"ENDBLOCK_%s", p.GetString());
    // A variable from the caller's list is preferred and used in the spelling it has there. Only
    // when the list has none does the code below declare a generated one.
    auto lookUp = [this](const CString& name) -> CString {
      if (m_pResetHoldVars)
        if (CPlcObject* found = m_pResetHoldVars->FindByName(name.GetString())) return found->GetName().Get();
      return CString();
    };
    CString hold = lookUp(holdName);
    CString reset = lookUp(resetName);
    if (hold.IsEmpty()) {
      if (CPlcVar* var = DeclareFlag(holdName)) hold = var->GetName().Get();
    }
    if (reset.IsEmpty()) {
      if (CPlcVar* var = DeclareFlag(resetName)) reset = var->GetName().Get();
    }
    prologue += L"\tLD\t\t" + hold + L"\n";
    // While the hold variable is TRUE, the jump skips the reset code, the active flag and the
    // blocks. The flags keep their values, and the chart goes on from the same state afterwards.
    prologue += L"\tJMPC\t" + endLabel + L"\n";
    prologue += L"\tLD\t\t" + reset + L"\n";
    // R clears the request but leaves the current result as it is, so the S and R lines that
    // follow act only if a reset was requested.
    prologue += L"\tR\t\t" + reset + L"\n";
    for (const CString& name : m_setOnReset) prologue += L"\tS\t\t" + name + L"\n";
    for (const CString& name : m_clearOnReset) prologue += L"\tR\t\t" + name + L"\n";
    // Passes the reset on by setting the reset variable of each nested chart. The name must match
    // the one its own frame builds: for a chart with path P/S1 that is P_S1_RESET_SFC.
    for (const CString& name : m_nestedCharts) {
      CString nested;
      nested.Format(L"%s_%s_RESET_SFC", p.GetString(), name.GetString());
      nested.Replace(L'/', L'_');
      prologue += L"\tS\t\t" + nested + L"\n";
    }
  }
  const CString active = SFCGet_ActiveScheme_VarName(p);
  DeclareFlag(active);
  prologue += L"\tLD\t\tTRUE\n";
  prologue += L"\tST\t\t" + active + L"\n";
  *m_pText = prologue + *m_pText;
  // This is the target of the hold jump, placed behind the last block.
  if (m_bResetHold) *m_pText += L"\n" + endLabel + L":\n";
  return true;
}

// ---------------------------------------------------------------------------
// The unit compile's entry (declared in parse/PlcSFCTranslation.h)

bool TranslateSFCUnit(CPlcProgram* unit, CPlcModuleSymbols* symbols, CPlcErrors* errors, bool varInOutByRef,
                      bool preprocessAlways, bool resetHold, CPlcObjList* resetHoldVars, CString& il,
                      CString& macroListing) {
  // A unit is the outermost chart, so the counters are reset here and the names do not depend on
  // what was translated before.
  CPlcSFCPreprocess translator(symbols, true, varInOutByRef, preprocessAlways);
  translator.m_pErrors = errors;
  const bool translated = translator.PreProcess(unit, &il, resetHold, resetHoldVars, nullptr);
  // The listing is handed over whether or not the translation succeeded.
  macroListing = translator.GetMacroListing();
  return translated;
}
