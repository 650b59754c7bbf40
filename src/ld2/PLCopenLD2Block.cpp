// The block node of a PLCopen ladder body: its pins, the reduction of the
// logic wired to each input pin, and the LD2 box it becomes.

#include <algorithm>

#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "ld2/PLCopenLD2Object.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// Serves both as the row's code in InstallMessages and as the code given to AddError; the two must
// agree for the message text to be found.
constexpr int kErrUnknownBlockType = 31;

// The rows are static, so the table outlives this call.
void InstallMessages(CPlcErrors* errors) {
  static const PLCERR_TAB rows[] = {
      {L'X', static_cast<std::uint16_t>(kErrUnknownBlockType), L"unknown function, function block or operator"},
  };
  errors->SetErrTab(rows, static_cast<int>(sizeof(rows) / sizeof(rows[0])));
}

// Walks the list from its head, so the cost grows with index. Gives null for an index outside the
// list and for an entry that is not a CPlcVar; Take accepts that null.
const CPlcVar* VarAt(const CPlcObjList& list, int index) {
  int i = 0;
  for (const CPlcObject* obj : list) {
    if (i++ == index) return dynamic_cast<const CPlcVar*>(obj);
  }
  return nullptr;
}

// A null variable leaves the pin as constructed, so a pin beyond the declared variables still
// keeps its place in the box, only without a declared name or type.
void Take(CPlcLD2Pin* pin, const CPlcVar* var) {
  if (var == nullptr) return;
  pin->id = var->GetName().Get();
  pin->dataType = var->GetType().GetType();
}

// Sets both directions of the link, from the object up to its pin and from the pin down to the
// object. With null the pin stays unconnected.
void Connect(CPlcLD2Pin* pin, CPlcLD2Object* obj) {
  if (obj == nullptr) return;
  obj->parent = pin;
  pin->connected = obj;
}

}  // namespace

// The variable made from the expression belongs to the pin. An expression element with empty text
// yields none, and since the caller then passes line as false, such an output neither continues
// the rung nor gets a variable.
CPLCopen_Pin::CPLCopen_Pin(const CString& name, const std::vector<int>& refs, const CXMLElement* expressionElement,
                           bool line)
    : lineOutput(line) {
  kind = PLCOPEN_PIN;
  text = name;
  inputs = refs;
  if (expressionElement != nullptr && !expressionElement->empty()) {
    const CString expressionText = expressionElement->GetText();
    if (!expressionText.IsEmpty()) expression = std::make_unique<CPLCopen_Variable>(expressionText);
  }
}

// The wires are stored per input pin, and the block's own inputs list is not filled here. Code
// that wants a block's references therefore has to go through its pins, as PinInputs does.
CPLCopen_Block::CPLCopen_Block(const CXMLElement& element) {
  kind = PLCOPEN_BLOCK;
  localId = ReadNumber(element, L"localId");
  text = ReadAttribute(element, L"typeName");
  instanceName = ReadAttribute(element, L"instanceName");
  for (const CXMLElement& variable : element.selectNodes(L"plcopen:inputVariables/plcopen:variable")) {
    if (variable.nodeType() != XMLNODE_ELEMENT) break;
    AddInputPin(ReadAttribute(variable, L"formalParameter"), ReadConnections(variable), variable);
  }
  for (const CXMLElement& variable : element.selectNodes(L"plcopen:outputVariables/plcopen:variable")) {
    if (variable.nodeType() != XMLNODE_ELEMENT) break;
    // The absence of an expression element, not an empty text, is what marks the output as open,
    // meaning that it may continue the rung.
    const CXMLElement found = variable.selectSingleNode(L"plcopen:connectionPointOut/plcopen:expression");
    AddOutputPin(ReadAttribute(variable, L"formalParameter"), found.empty() ? nullptr : &found, variable,
                 found.empty());
  }
}

// An input pin is never a line output and has no expression; what feeds it is known only by the
// localIds in refs until ReduceInputs resolves them.
void CPLCopen_Block::AddInputPin(const CString& name, const std::vector<int>& refs, const CXMLElement& variable) {
  auto pin = std::make_unique<CPLCopen_Pin>(name, refs, nullptr, false);
  pin->negated = ReadFlag(variable, L"negated");
  pin->ReadStorageAttribute(variable);
  inputPins.push_back(std::move(pin));
}

void CPLCopen_Block::AddOutputPin(const CString& name, const CXMLElement* expressionElement,
                                  const CXMLElement& variable, bool noExpression) {
  auto pin = std::make_unique<CPLCopen_Pin>(name, std::vector<int>{}, expressionElement, noExpression);
  pin->negated = ReadFlag(variable, L"negated");
  pin->ReadStorageAttribute(variable);
  outputPins.push_back(std::move(pin));
}

// Looks at the first pin only and gives -1 when there is no pin or it is unwired. A result of 0 is
// the left rail: first-pin references {5, 7} give 5, {0} gives 0.
int CPLCopen_Block::FirstPinInput() const {
  return inputPins.empty() || inputPins.front()->inputs.empty() ? -1 : inputPins.front()->inputs.front();
}

// Joins the references in pin order and keeps duplicates, so one element wired to two pins appears
// twice.
std::vector<int> CPLCopen_Block::PinInputs() const {
  std::vector<int> refs;
  for (const auto& pin : inputPins) refs.insert(refs.end(), pin->inputs.begin(), pin->inputs.end());
  return refs;
}

// True as soon as one pin refers directly to 0; a rail reached through a contact does not count.
bool CPLCopen_Block::IsFedByLeftRail() const {
  for (const auto& pin : inputPins) {
    if (std::find(pin->inputs.begin(), pin->inputs.end(), 0) != pin->inputs.end()) return true;
  }
  return false;
}

// The counter is shared by the whole recursion, so the result is a call count rather than a path
// length. With counter at 0 and one pin wired to a contact on the left rail, the block makes it 1,
// the contact returns 2, and depth becomes 2. The limit also ends a walk around a cycle of
// references.
int CPLCopen_Block::GetDepth(int& counter, PLCopenNodeMap& nodes) {
  ++counter;
  if (counter > kPLCopenMaxDepthCalls) {
    CString reason;
    reason.Format(L"element %i: the rung is too complex to reduce", localId);
    throw CPLCopenLD2Error(reason);
  }
  bool any = false;
  int largest = 0;
  for (const auto& pin : inputPins) {
    for (int ref : pin->inputs) {
      // A rail or a block ends the walk at once: the remaining references and pins are not visited
      // and depth keeps its former value.
      if (ref == 0) return counter;
      CPLCopen_Object* node = PLCopenLookup(nodes, ref, localId);
      if (node->kind == PLCOPEN_BLOCK) return counter;
      const int result = node->GetDepth(counter, nodes);
      if (!any || result > largest) largest = result;
      any = true;
    }
  }
  // Reached only when no pin has a reference, since each reference either returns above or sets
  // any.
  if (!any) {
    ProgramError("PLCopenLD2Object", 394);
    depth = 0;
    return 0;
  }
  depth = largest;
  return depth;
}

// Resolves the wires of each pin into reducedInput, for logic, or source, for a plain value;
// CreateLD2Input reads these later, so this must run first. Returns null only when the block's own
// diverging output was split, and the block itself otherwise.
CPLCopen_Object* CPLCopen_Block::ReduceInputs(const CPLCopen_Context& outer, CPLCopen_Object* outputNode,
                                              bool diverging) {
  // The copy makes nesting count the blocks on the current path only, while the counters behind
  // its pointers stay common to the whole reduction.
  CPLCopen_Context ctx = outer;
  if (++ctx.nesting > kPLCopenMaxNesting) {
    CString reason;
    reason.Format(L"element %i: blocks nested too deeply", localId);
    throw CPLCopenLD2Error(reason);
  }
  if (diverging) {
    if (outputNode == nullptr) {
      ProgramError("PLCopenLD2Object", 2720);
    } else {
      for (int id : successors) {
        const CPLCopen_Object* node = PLCopenLookup(*ctx.nodes, id, localId);
        // A split is needed when the output feeds another node of the other sort. With outputNode
        // a coil and successors {7, 9}, where 7 is that coil and 9 a contact, 9 causes the split;
        // if 9 were a coil too, the pins would be reduced as usual.
        if (node->localId != outputNode->localId && node->isOutput != outputNode->isOutput) {
          SplitAtTmpVar({{outputNode}}, ctx, false);
          return nullptr;
        }
      }
    }
  }
  for (const auto& pinHolder : inputPins) {
    CPLCopen_Pin* pin = pinHolder.get();
    ctx.Step(localId);
    // A pin that already has its result keeps it when the block is reached again. Unwired pins,
    // and those whose first reference is the left rail, have nothing to reduce.
    if (pin->reducedInput != nullptr || pin->inputs.empty() || pin->inputs.front() == 0) continue;
    CPLCopen_Object* s = PLCopenLookup(*ctx.nodes, pin->inputs.front(), localId);
    // Only a single node without inputs of its own, such as an inVariable, is a plain value. A
    // contact on the left rail has inputs {0} and so needs reduction. Blocks are tested by kind
    // because their wires are kept in the pins.
    if (pin->inputs.size() > 1 || s->kind == PLCOPEN_BLOCK || !s->inputs.empty()) pin->needsReduction = true;

    PLCopenChainList chains;
    bool split = false;
    for (int ref : pin->inputs) {
      CPLCopen_Object* m = PLCopenLookup(*ctx.nodes, ref, localId);
      // A source that also feeds other nodes cannot simply be absorbed into this pin's logic. The
      // chains gathered so far are dropped, the split is made at this block, and the loop goes on
      // to the next pin.
      if (HasDivergingOutputs(m, ctx)) {
        chains = {{this}};
        SplitAtTmpVar(chains, ctx, false);
        split = true;
        break;
      }
      if (pin->needsReduction) chains.push_back({m});
    }
    if (split) continue;

    // Only two or more chains form parallel branches; with fewer there is no group and
    // ReduceLDGraph gets null.
    CPLCopen_Object* t = chains.size() >= 2 ? ReduceParallelBranches(pin, ctx) : nullptr;
    bool oneKind = true;
    // Compares the first node of each chain with that of the first chain. With no chain or one,
    // the kinds trivially agree.
    for (const auto& entry : chains) oneKind = oneKind && entry.front()->kind == chains.front().front()->kind;
    if (!oneKind) {
      // For mixed kinds, for example a contact beside a block, the result is the parallel group
      // handed in, not the return value as in the contact case below.
      ReduceLDGraph(chains, ctx, false, t, false, false);
      if (t != nullptr) t->NormalizeOperands();
      pin->reducedInput = t;
    } else if (pin->needsReduction) {
      const int firstKind = chains.empty() ? 0 : chains.front().front()->kind;
      if (firstKind == PLCOPEN_CONTACT) {
        CPLCopen_Object* r = ReduceLDGraph(chains, ctx, false, t, false, false);
        if (r != nullptr) r->NormalizeOperands();
        pin->reducedInput = r;
      } else if (firstKind == PLCOPEN_BLOCK) {
        // With diverging false the call cannot return null: it gives back the block itself with
        // its pins reduced, so a null outputNode is fine here.
        pin->reducedInput =
            static_cast<CPLCopen_Block*>(chains.front().front())->ReduceInputs(ctx, nullptr, false);
      }
    } else {
      pin->source = s;
    }
  }
  return this;
}

// Works in three stages: find the called unit by type name, choose the box class from its kind,
// then build input and output pins in file order. The new box only points up to parent; the caller
// connects the other direction.
CPlcLD2Object* CPLCopen_Block::CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                              CPlcErrors* errors) {
  // Programs are looked up too: a program call becomes a program box.
  const CPlcObject* unit = symbols != nullptr ? symbols->GlobalSearch(text.GetString(), true) : nullptr;
  if (unit == nullptr && module != nullptr) {
    CPlcModuleSymbols own(module, true, false);
    unit = own.GlobalSearch(text.GetString(), true);
  }
  // The IEC operators (ADD, MOVE, ...) are no unit of a module: an import
  // reading without the build's symbols finds them in the operator table.
  if (unit == nullptr) unit = CPlcOperator::GetOperators().FindByName(text.GetString());
  const int unitKind = unit != nullptr ? unit->GetObjectType() : 0;
  // An unknown name is reported only if there is an error list. The box is built either way, as a
  // block with the file's pin names, so the logic wired to it is kept.
  if (unit == nullptr && errors != nullptr) {
    InstallMessages(errors);
    errors->AddError(kErrUnknownBlockType, L'X', nullptr, text.GetString());
  }
  // At most one of the three pointers is set, and all are null for a program or an unknown name.
  // The pin loops below choose their branch by these pointers.
  const auto* function = unitKind == PLCOBJ_FUNCTION ? dynamic_cast<const CPlcFunction*>(unit) : nullptr;
  const auto* block = unitKind == PLCOBJ_FB ? dynamic_cast<const CPlcFunctionBlock*>(unit) : nullptr;
  const auto* op = unitKind == PLCOBJ_OPERATOR ? static_cast<const CPlcOperator*>(unit) : nullptr;

  CPlcLD2ExeObject* box = nullptr;
  if (function != nullptr) box = new CPlcLD2Function();
  else if (op != nullptr) box = new CPlcLD2Operator();
  else box = new CPlcLD2Block(unitKind == PLCOBJ_PROGRAM);
  if (box->objType == FBD_BLOCK && !instanceName.IsEmpty()) static_cast<CPlcLD2Block*>(box)->instance = instanceName;
  if (parent != nullptr) box->parent = parent;
  box->id = IdText();
  box->name = text;
  // Pins named after the PLCopen parameters: unknown names, programs and
  // anything that is no function, function block or operator.
  const bool byPLCopenNames = function == nullptr && block == nullptr && op == nullptr;
  // For a function block with in-out or external variables, input pins are not matched by position
  // in the input list but keep the names from the file, and no declared type is taken.
  const bool blockByNames =
      block != nullptr && (block->GetInOutVars().GetCount() > 0 || block->GetExternalVars().GetCount() > 0);

  // Counts the inputs without EN. For ADD with pins EN, IN1, IN2, IN3 it is 0, 1, 2 at the last
  // three, which take the types of inputs 0, 1 and 1.
  int i = 0;
  for (const auto& source : inputPins) {
    auto* pin = new CPlcLD2Pin();
    pin->parent = box;
    if (source->text == L"EN") {
      pin->dataType = TYVAR_BOOL;
      pin->id = L"EN";
    } else if (byPLCopenNames) {
      pin->id = source->text;
    } else {
      // The inputs an extensible operator takes beyond two (ADD, AND, ...)
      // are of its second input's type.
      if (op != nullptr) pin->dataType = op->GetInpType(i < 2 ? i : 1);
      else if (function != nullptr) Take(pin, VarAt(function->GetInputVars(), i));
      else if (blockByNames) pin->id = source->text;
      else Take(pin, VarAt(block->GetInputVars(), i));
      ++i;
    }
    // The same condition as in ReduceInputs: a pin passed over there has no result to read and
    // stays unconnected.
    if (!source->inputs.empty() && source->inputs.front() != 0) {
      if (source->needsReduction) {
        if (source->reducedInput != nullptr)
          Connect(pin, source->reducedInput->CreateLD2Input(pin, symbols, module, errors));
        // Reduced logic is boolean whatever type was declared, so this must come after the
        // declared type is taken.
        pin->dataType = TYVAR_BOOL;
      } else if (source->source != nullptr && !source->source->text.IsEmpty()) {
        Connect(pin, source->source->CreateLD2Input(pin, symbols, module, errors));
      }
    }
    // The translation applies the pin's negation.
    pin->neg = source->negated;
    box->inputs.AddTail(pin);
  }

  // For a function, counts only the outputs after the result: with pins ENO, OUT, Q1, OUT takes
  // the result variable and Q1 output variable 0. For a function block it counts every output but
  // ENO.
  int j = 0;
  bool resultTaken = false;
  bool lineTaken = false;
  for (const auto& source : outputPins) {
    auto* pin = new CPlcLD2Pin();
    pin->parent = box;
    if (source->text == L"ENO") {
      pin->dataType = TYVAR_BOOL;
      pin->id = L"ENO";
    } else if (byPLCopenNames) {
      pin->id = source->text;
    } else if (op != nullptr) {
      pin->dataType = op->GetOutType();
    } else if (function != nullptr) {
      // The first output is the result, the later ones the VAR_OUTPUT variables in order.
      if (!resultTaken) {
        Take(pin, &function->GetResultVar());
        resultTaken = true;
      } else {
        Take(pin, VarAt(function->GetOutputVars(), j++));
      }
    } else {
      if (j < block->GetOutputVars().GetCount()) Take(pin, VarAt(block->GetOutputVars(), j));
      ++j;
    }
    if (source->lineOutput) {
      // Only the first open output continues the rung.
      if (!lineTaken) {
        // ENO competes for the line like any other output, so if it is open and comes first, a
        // later open output stays an ordinary pin. The type set from the declaration is replaced
        // by BOOL.
        pin->outputLine = true;
        pin->dataType = TYVAR_BOOL;
        lineTaken = true;
      }
    } else if (source->expression) {
      Connect(pin, source->expression->CreateLD2Input(pin, symbols, module, errors));
    }
    if (source->negated) pin->neg = true;
    box->outputs.AddTail(pin);
  }
  return box;
}
