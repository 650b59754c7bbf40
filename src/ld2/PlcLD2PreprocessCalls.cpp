// The LD2 translator: boxes. Function-block and program calls, expression
// objects, and functions, methods and operators with their operands.

#include <memory>
#include <vector>

#include "build/PlcSTPreprocess.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "ld2/PlcLD2Preprocess.h"
#include "types/PlcVar.h"

namespace {

// A variable, a constant or an expression.
bool IsPlainOperand(const CPlcLD2Object* obj) {
  // A null object counts as no operand, so callers can pass an unconnected pin's object without
  // testing it first.
  return obj != nullptr && (obj->objType == FBD_VARIABLE || obj->objType == FBD_CONST || obj->objType == FBD_EXPRESSION);
}

// For functions, methods and operators a Normal contact is a plain operand too.
bool IsCallOperand(const CPlcLD2Object* obj) {
  // Block inputs use the narrower test above, so a Normal contact there is translated as logic.
  // Here it can be named directly in a call or written as an output target. Contacts of other
  // types still go through GenerateInput.
  return IsPlainOperand(obj) ||
         (obj != nullptr && obj->objType == FBD_CONTACT &&
          static_cast<const CPlcLD2Contact*>(obj)->type == LD2_CONTACT_NORMAL);
}

// Yields null both for a null entry and for an object that is no pin, so one null test at the
// caller covers both cases.
CPlcLD2Pin* AsPin(CPlcLD2Object* obj) { return obj != nullptr && obj->objType == FBD_PIN ? static_cast<CPlcLD2Pin*>(obj) : nullptr; }

bool IsOneOf(const CString& name, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* n : names)
    if (name == n) return true;
  return false;
}

const CPlcFunction* AsFunction(const CPlcObject* obj) {
  if (obj == nullptr) return nullptr;
  const enuPLCObjType type = obj->GetObjectType();
  // A program gives null here, so code that calls this must handle programs separately.
  // GenerateFunctionCall relies on that: with null, a program gets no output operands and is not
  // treated as void.
  if (type != PLCOBJ_FUNCTION && type != PLCOBJ_METHOD && type != PLCOBJ_METHODPROTOTYPE) return nullptr;
  return dynamic_cast<const CPlcFunction*>(obj);
}

}  // namespace

// ---------------------------------------------------------------------------
// Function blocks and programs

bool CPlcLD2Preprocess::GenerateBlockCall(CPlcLD2Object* obj) {
  // Emits code in a fixed order: input assignments, the call, output copies, the skip label, then
  // the load of the rung value. Inputs are handled in pin order, and the rung's branch value goes
  // to the first unconnected EN or BOOL input that may take it.
  auto* block = static_cast<CPlcLD2Block*>(obj);
  const CString ref = Ref(block);
  // The lookup uses the block's type name. The type found decides between CAL and PCAL below and
  // supplies the in-out list for the by-reference check.
  CPlcObject* found = symbols != nullptr ? symbols->GlobalSearch(block->name.GetString(), true) : nullptr;
  if (found == nullptr || (found->GetObjectType() != PLCOBJ_FB && found->GetObjectType() != PLCOBJ_PROGRAM)) {
    ReportError(block, LD2_ERR_BLOCK_UNIT);
    return false;
  }
  const bool program = found->GetObjectType() == PLCOBJ_PROGRAM;
  // A program is called by its own name, while a function block's pins and call go through its
  // instance. Each generated "target.pin" depends on this choice.
  const CString target = program ? block->name : block->instance;
  CString enable;
  CString skip;
  // Becomes true once the rung has entered the block, through an unconnected EN, an unconnected
  // BOOL input or a pin fed by logic. Later unconnected BOOL inputs are then left without any
  // assignment.
  bool rungTaken = false;
  std::vector<CPlcIdent> plainInputs;
  CString line;

  for (CPlcLD2Object* entry : block->inputs) {
    CPlcLD2Pin* pin = AsPin(entry);
    if (pin == nullptr || pin->direction != 2) return Fail(__LINE__, L"LD2 block input that is no input pin");
    const CString base = pin->GetName();
    CPlcLD2Object* x = pin->connected;
    if (x == nullptr) {
      if (base == L"EN") {
        rungTaken = true;
        // With no branch value waiting, the unconnected EN hangs directly on the rung's start and
        // is constantly TRUE. No jump is needed, so skip stays empty and no label is written
        // later.
        if (branchValue.IsEmpty()) {
          enable = L"TRUE";
        } else {
          // The name of the branch variable is kept in enable because ENO reloads it after the
          // call. branchValue is emptied so that no following input consumes the same branch
          // again.
          enable = branchValue;
          branchValue.Empty();
          line.Format(L"\tLD\t\t%s %s\n", enable.GetString(), ref.GetString());
          networkText += line;
          skip = NewLabel();
          line.Format(L"\tJMPCN\t%s %s\n", skip.GetString(), ref.GetString());
          networkText += line;
        }
      } else if (pin->dataType == TYVAR_BOOL && !rungTaken) {
        // An unconnected BOOL input carries the rung into a block without EN. It gets TRUE at the
        // start of the rung, otherwise the waiting branch value, which is used up here.
        if (branchValue.IsEmpty()) {
          line.Format(L"\tLD\t\tTRUE %s\n", ref.GetString());
        } else {
          line.Format(L"\tLD\t\t%s %s\n", branchValue.GetString(), ref.GetString());
          branchValue.Empty();
        }
        networkText += line;
        line.Format(L"\tST%s\t\t%s.%s %s\n", pin->neg ? L"N" : L"", target.GetString(), base.GetString(),
                    ref.GetString());
        networkText += line;
        rungTaken = true;
      }
    } else if (IsPlainOperand(x)) {
      // The expression's code has to stand before the MOVE or LD that reads its result variable.
      // For a variable or constant this call does nothing and returns true.
      if (!GenerateExpression(pin)) return false;
      CString operand;
      if (!GetOperandName(x, operand)) return false;
      if (!pin->neg) {
        // A plain input is copied directly, for example MOVE a,inst.IN. A negated one needs the
        // accumulator instead: LD a followed by STN inst.IN.
        line.Format(L"\tMOVE\t\t%s,%s.%s %s\n", operand.GetString(), target.GetString(), base.GetString(),
                    ref.GetString());
      } else {
        line.Format(L"\tLD\t\t%s %s\n\tSTN\t\t%s.%s %s\n", operand.GetString(), Ref(x).GetString(),
                    target.GetString(), base.GetString(), ref.GetString());
      }
      networkText += line;
      // Remembered for the by-reference check before CAL: an in-out counts as fed there when its
      // name is in this list, not when logic wrote to it.
      plainInputs.emplace_back(base);
    } else {
      // Read before GenerateInput, because that call may use up the branch value and the EN case
      // below must know whether one was waiting.
      const bool noBranch = branchValue.IsEmpty();
      if (!GenerateInput(x, true)) return false;
      if (base == L"EN") {
        if (!enable.IsEmpty()) return Fail(__LINE__, L"LD2 block with EN fed twice");
        // A lone Normal contact on EN, with no branch in front, already has a name that can be
        // loaded again for ENO. Contact bRun gives enable = bRun and no temporary. Any other logic
        // exists only in the accumulator, so it is stored in a new temporary.
        if (x->objType == FBD_CONTACT && static_cast<CPlcLD2Contact*>(x)->type == LD2_CONTACT_NORMAL && noBranch) {
          if (!GetOperandName(x, enable)) return false;
        } else {
          enable = NewTmpVar();
          line.Format(L"\tST\t\t%s %s\n", enable.GetString(), ref.GetString());
          networkText += line;
        }
        // The jump tests the value that GenerateInput left in the accumulator. When it is FALSE,
        // control passes over the remaining inputs, the call and the output copies.
        skip = NewLabel();
        line.Format(L"\tJMPCN\t%s %s\n", skip.GetString(), ref.GetString());
        networkText += line;
      } else {
        line.Format(L"\tST%s\t\t%s.%s %s\n", pin->neg ? L"N" : L"", target.GetString(), base.GetString(),
                    ref.GetString());
        networkText += line;
      }
      rungTaken = true;
    }
  }

  if (program) {
    line.Format(L"\tPCAL\t\t%s %s\n", target.GetString(), ref.GetString());
  } else {
    // With in-outs passed by reference, each in-out of the block type must be wired to a variable,
    // constant or expression. One that is unconnected or fed by logic is reported and no CAL is
    // written.
    if (varInOutByRef) {
      for (const CPlcObject* inOut : static_cast<const CPlcFunctionBlock*>(found)->GetInOutVars()) {
        if (inOut == nullptr || inOut->GetObjectType() != PLCOBJ_VAR)
          return Fail(__LINE__, L"LD2 block with an in-out entry that is no variable");
        bool fed = false;
        for (const CPlcIdent& name : plainInputs)
          if (name == inOut->GetName()) fed = true;
        if (!fed) {
          ReportError(block, LD2_ERR_INOUT_BY_REF);
          return false;
        }
      }
    }
    line.Format(L"\tCAL\t\t%s %s\n", target.GetString(), ref.GetString());
  }
  networkText += line;

  CPlcLD2Pin* lineOut = nullptr;
  for (CPlcLD2Object* entry : block->outputs) {
    CPlcLD2Pin* pin = AsPin(entry);
    if (pin == nullptr || pin->direction != 1) return Fail(__LINE__, L"LD2 block output that is no output pin");
    if (pin->outputLine) {
      // The pin that continues the rung is only noted here. Its load must come after the skip
      // label, as the last instruction, so that the accumulator holds the rung value when the
      // method returns.
      lineOut = pin;
      continue;
    }
    CPlcLD2Object* x = pin->connected;
    if (x == nullptr) continue;
    if (!IsCallOperand(x)) return Fail(__LINE__, L"LD2 block output wired to no operand");
    CString operand;
    if (!GetOperandName(x, operand)) return false;
    const CString base = pin->GetName();
    if (!pin->neg)
      line.Format(L"\tMOVE\t\t%s.%s,%s %s\n", target.GetString(), base.GetString(), operand.GetString(),
                  ref.GetString());
    else
      line.Format(L"\tLDN\t\t%s.%s %s\n\tST\t\t%s %s\n", target.GetString(), base.GetString(), ref.GetString(),
                  operand.GetString(), Ref(x).GetString());
    networkText += line;
  }
  // The label stands behind the output copies, so a FALSE EN leaves the output targets unchanged.
  // It stands before the rung load, so both paths run that load.
  if (!skip.IsEmpty()) {
    line.Format(L"%s:\n", skip.GetString());
    networkText += line;
  }
  if (lineOut == nullptr) return Fail(__LINE__, L"LD2 block without the rung line");
  // ENO is taken from the saved enable value and not read from the block: after EN from bRun the
  // rung continues with LD bRun. Any other line pin is read from the target itself, negated if the
  // pin asks for it.
  if (lineOut->GetName() == L"ENO") {
    if (enable.IsEmpty()) return Fail(__LINE__, L"LD2 block with ENO but no enable value");
    line.Format(L"\tLD\t\t%s %s\n", enable.GetString(), ref.GetString());
  } else {
    line.Format(L"\tLD%s\t\t%s.%s %s\n", lineOut->neg ? L"N" : L"", target.GetString(),
                lineOut->GetName().GetString(), ref.GetString());
  }
  networkText += line;
  return true;
}

bool CPlcLD2Preprocess::GenerateExpression(CPlcLD2Pin* pin) {
  // Pins without an expression succeed with no code, so callers may run this over each input
  // without checking what is connected.
  if (pin == nullptr || pin->connected == nullptr || pin->connected->objType != FBD_EXPRESSION) return true;
  const auto* expression = static_cast<const CPlcLD2Expression*>(pin->connected);
  const CString& text = expression->name;
  if (text.Find(L"(*") >= 0 || text.Find(L"*)") >= 0) {
    ReportError(pin, LD2_ERR_EXPRESSION_COMMENT);
    return false;
  }
  if (text.Find(L":=") >= 0) {
    ReportError(pin, LD2_ERR_EXPRESSION_ASSIGN);
    return false;
  }
  // The result of the expression goes to a generated variable of the unit, under the name
  // GetResultName gives. That variable stands for the expression as an operand.
  auto var = std::make_unique<CPlcVar>();
  var->SetName(expression->GetResultName().GetString());
  var->SetOwner(unit);
  CString codeRef;
  // Network and object id are joined with "$", so network 3 and object 7 give "3$7". This ties the
  // generated variable to the place of the expression in the diagram.
  codeRef.Format(L"%s$%s", currentNetwork != nullptr ? currentNetwork->id.GetString() : L"",
                 expression->id.GetString());
  var->AccessSourceRef().SetCodeRef(codeRef.GetString());
  var->AccessSourceRef().SetPathName(unit->GetFullObjPath().GetString());
  CPlcSTPreprocess compiler(errors, false, false);
  CString il;
  if (!compiler.PreProcessExpression(var.get(), text, &il, unit, symbols, Ref(expression).GetString())) return false;
  // Ownership passes to the unit's list only if AddTail accepts the variable. When it is refused,
  // the unique_ptr still owns it and deletes it on return.
  if (unit->AccessGeneratedVarsList().AddTail(var.get())) var.release();
  networkText += il;
  return true;
}

// ---------------------------------------------------------------------------
// Functions, methods and operators

CPlcLD2Pin* CPlcLD2Preprocess::FindOutPin(const CPlcLD2Pin* pin, const LD2ObjectList& outputs) {
  if (pin == nullptr || !pin->inOut || pin->id.GetLength() < 3) return nullptr;
  // The last three characters of the input side's id are replaced by "$out", so "A$in" looks for
  // "A$out". The comparison ignores case.
  const CString sought = pin->id.Left(pin->id.GetLength() - 3) + L"$out";
  for (CPlcLD2Object* obj : outputs) {
    CPlcLD2Pin* out = AsPin(obj);
    if (out != nullptr && out->inOut && out->id.CompareNoCase(sought) == 0) return out;
  }
  return nullptr;
}

bool CPlcLD2Preprocess::IsENPin(const CPlcLD2Pin* pin) { return pin != nullptr && pin->GetName() == L"EN"; }

CPlcLD2Pin* CPlcLD2Preprocess::FindFirstOutputParamPin(const LD2ObjectList& outputs, const CPlcLD2ExeObject* box) {
  // Tells whether the place of the function result has been passed. With a line pin ENO on a
  // non-void box, the next pin is the result and is stepped over: ENO, R, Q1 gives Q1. A void box
  // has no result, so ENO itself sets the flag and ENO, Q1 also gives Q1.
  bool seen = false;
  for (CPlcLD2Object* obj : outputs) {
    CPlcLD2Pin* pin = AsPin(obj);
    if (pin == nullptr) continue;
    if (pin->outputLine) {
      if (pin->GetName() != L"ENO" || (box != nullptr && box->isVoid)) seen = true;
    } else if (!seen) {
      seen = true;
    } else if (!pin->inOut) {
      return pin;
    }
  }
  return nullptr;
}

bool CPlcLD2Preprocess::GenerateCallInputs(CPlcLD2Pin* pin, CString& operand, bool store, int mode,
                                           CPlcObject* calledUnit) {
  // The pin is handled in one of three ways: unconnected, it uses a default; wired to logic, the
  // logic is generated; otherwise its operand is named. With store set, computed values move to a
  // temporary; without it they stay in the accumulator for the instruction that follows.
  CPlcLD2Object* x = pin->connected;
  CString xRef;
  if (x == nullptr) {
    // The parameter's default stands in for an unconnected pin.
    if (calledUnit == nullptr) {
      ReportError(pin->parent, LD2_ERR_NO_DEFAULT_OPERATOR);
      return false;
    }
    const CPlcObject* param = nullptr;
    if (calledUnit->GetObjectType() == PLCOBJ_PROGRAM) {
      if (pin->direction != 0 && pin->direction != 2) return Fail(__LINE__, L"LD2 program pin of no direction");
      param = static_cast<CPlcProgram*>(calledUnit)->GetVarList().FindByName(pin->id.GetString());
      if (param == nullptr || param->GetObjectType() != PLCOBJ_VAR)
        return Fail(1833, L"LD2 program pin names no variable");
    } else {
      const CPlcFunction* function = AsFunction(calledUnit);
      if (function == nullptr) return Fail(__LINE__, L"LD2 call of no function");
      if (pin->direction == 0 || pin->direction == 2)
        param = function->GetInputVars().FindByName(pin->id.GetString());
      else if (pin->direction == 1)
        param = function->GetOutputVars().FindByName(pin->id.GetString());
      else
        return Fail(__LINE__, L"LD2 pin of no direction");
      // The input side of an in-out has an id such as "A$in", which matches no plain parameter
      // name. Dropping the last three characters gives "A", which is then sought among the in-out
      // variables.
      if (param == nullptr && pin->inOut && pin->id.GetLength() >= 3)
        param = function->GetInOutVars().FindByName(pin->id.Left(pin->id.GetLength() - 3).GetString());
      if (param == nullptr || param->GetObjectType() != PLCOBJ_VAR) return Fail(1958, L"LD2 pin names no parameter");
    }
    operand = static_cast<const CPlcVar*>(param)->GetFunctionParamInitValue();
    // An empty initial value means the parameter has no default, and the message goes to the box
    // and not to the pin.
    if (operand.IsEmpty()) {
      ReportError(pin->parent, LD2_ERR_NO_DEFAULT);
      return false;
    }
    xRef = Ref(pin);
  } else if (!IsCallOperand(x) || (pin->dataType == TYVAR_BOOL && !branchValue.IsEmpty())) {
    if (!GenerateInput(x, true)) return false;
    if (store) {
      operand = NewTmpVar();
      CString line;
      line.Format(L"\tST%s\t\t%s\n", pin->neg ? L"N" : L"", operand.GetString());
      networkText += line;
    } else if (pin->neg) {
      // The first operand stays in the accumulator: negate it there.
      networkText += L"\tNOT\n";
    }
    // Without store, operand stays empty and the mode is not looked at. For a MOVE this leaves
    // moveSource null, which tells GenerateFunctionCall that the value is in the accumulator.
    return true;
  } else {
    if (!GetOperandName(x, operand)) return false;
    xRef = Ref(x);
  }

  CString line;
  if (pin->neg) {
    line.Format(L"\tLDN\t\t%s %s\n", operand.GetString(), xRef.GetString());
    networkText += line;
    if (store) {
      operand = NewTmpVar();
      line.Format(L"\tST\t\t%s %s\n", operand.GetString(), Ref(pin).GetString());
      networkText += line;
    }
    return true;
  }
  switch (mode) {
    case 1:
    case 2:
      line.Format(mode == 2 ? L"\tLDP0\t\t%s %s\n" : L"\tLD\t\t%s %s\n", operand.GetString(), xRef.GetString());
      networkText += line;
      return true;
    case 30:
      return true;
    case 0:
      if (moveSource != nullptr) return Fail(__LINE__, L"LD2 MOVE with a second source");
      // Nothing is loaded yet. GenerateFunctionCall later writes source and destination together
      // in a single MOVE. The source has a connected object, since an unconnected MOVE pin has
      // already been reported above.
      moveSource = pin;
      return true;
    default:
      return Fail(__LINE__, L"LD2 operand of an unknown mode");
  }
}

bool CPlcLD2Preprocess::GenerateMove(const LD2ObjectList& inputs, const LD2ObjectList& outputs) {
  for (CPlcLD2Object* obj : inputs) {
    CPlcLD2Pin* in = AsPin(obj);
    if (in == nullptr || !in->inOut) continue;
    CPlcLD2Pin* out = FindOutPin(in, outputs);
    if (out == nullptr) return Fail(__LINE__, L"LD2 in-out pin without its output side");
    // An unconnected input side is an error even if the output side is unconnected too. An
    // unconnected output side alone just means there is nothing to copy.
    if (in->connected == nullptr) {
      ReportError(in, LD2_ERR_INOUT_INPUT);
      return false;
    }
    if (out->connected == nullptr) continue;
    if (in->connected->objType != FBD_VARIABLE) {
      ReportError(in, LD2_ERR_INOUT_VARIABLE);
      return false;
    }
    if (out->connected->objType != FBD_VARIABLE) {
      ReportError(out, LD2_ERR_INOUT_VARIABLE);
      return false;
    }
    CString line;
    line.Format(L"\tMOVE\t\t%s, %s %s\n", static_cast<CPlcLD2Variable*>(in->connected)->name.GetString(),
                static_cast<CPlcLD2Variable*>(out->connected)->name.GetString(), Ref(in->connected).GetString());
    networkText += line;
  }
  return true;
}

bool CPlcLD2Preprocess::GenerateFunctionCall(CPlcLD2Object* obj) {
  // The order of the generated code is: EN test, expressions, operands from the second on, the
  // first operand, the operation, the result, in-out copies, the skip label, and the value for
  // ENO. The first operand comes late because it must be in the accumulator when the operation
  // starts.
  auto* box = static_cast<CPlcLD2ExeObject*>(obj);
  const CString ref = Ref(box);
  const CString callName =
      box->objType == FBD_METHOD ? static_cast<CPlcLD2Method*>(box)->GetFullMethodName() : box->name;
  const bool isADR = callName == L"ADR";
  const bool isREF = callName == L"REF";
  const bool isSIZEOF = callName == L"SIZEOF";
  const bool isMOVE = callName == L"MOVE";
  const bool special = isADR || isREF || isSIZEOF || isMOVE;
  bool negMove = false;
  if (isMOVE) {
    if (box->inputs.GetCount() != 2 || box->outputs.GetCount() != 2)
      return Fail(__LINE__, L"LD2 MOVE without two inputs and two outputs");
    const CPlcLD2Pin* source = AsPin(box->inputs.GetAt(1));
    // A negated source cannot be copied by a single MOVE, so it is loaded negated and stored with
    // ST afterwards.
    negMove = source != nullptr && source->neg;
  }

  CPlcObject* calledUnit = nullptr;
  // Operators and ADR, REF, SIZEOF and MOVE are built in and not looked up, so calledUnit stays
  // null for them. That later selects LD instead of LDP0 and rules out parameter defaults.
  if (box->objType != FBD_OPERATOR && !special) {
    CPlcObject* resolved =
        symbols != nullptr ? symbols->ResolveObjectPath(callName.GetString(), nullptr, nullptr, nullptr) : nullptr;
    if (resolved != nullptr) resolved = symbols->GetBaseObject(resolved, nullptr);
    const enuPLCObjType type = resolved != nullptr ? resolved->GetObjectType() : static_cast<enuPLCObjType>(0);
    if (type != PLCOBJ_FUNCTION && type != PLCOBJ_METHOD && type != PLCOBJ_METHODPROTOTYPE &&
        type != PLCOBJ_PROGRAM) {
      ReportError(box, LD2_ERR_CALLED_UNIT);
      return false;
    }
    calledUnit = resolved;
  }

  CPlcLD2Pin* firstInput = AsPin(box->inputs.GetHead());
  if (firstInput == nullptr) return Fail(__LINE__, L"LD2 box without input pins");
  // Index of the input that takes the rung: the first BOOL input that is no in-out. With EN in
  // front it is set to 0, which lies before the data inputs, so none of them receives the branch
  // value.
  int lineInput = -1;
  {
    int index = 0;
    for (CPlcLD2Object* entry : box->inputs) {
      const CPlcLD2Pin* pin = AsPin(entry);
      if (pin != nullptr && !pin->inOut && pin->dataType == TYVAR_BOOL) {
        lineInput = index;
        break;
      }
      ++index;
    }
  }
  if (lineInput < 0) return Fail(__LINE__, L"LD2 box without a BOOL input");

  CString line;
  CString enable;
  CString skip;
  int start = 0;
  if (IsENPin(firstInput)) {
    if (firstInput->connected != nullptr) {
      if (!GenerateCallInputs(firstInput, enable, true, 1, nullptr)) return false;
      skip = NewLabel();
      line.Format(L"\tJMPCN\t%s %s\n", skip.GetString(), ref.GetString());
      networkText += line;
    } else if (!branchValue.IsEmpty()) {
      enable = branchValue;
      branchValue.Empty();
      line.Format(L"\tLD\t\t%s %s\n", enable.GetString(), ref.GetString());
      networkText += line;
      skip = NewLabel();
      line.Format(L"\tJMPCN\t%s %s\n", skip.GetString(), ref.GetString());
      networkText += line;
    } else {
      // EN at the start of the rung is constantly TRUE: no jump and no label are written, but ENO
      // still has a value to load.
      enable = L"TRUE";
    }
    start = 1;
    lineInput = 0;
  }

  const bool extensible = IsOneOf(callName, {L"AND", L"OR", L"XOR", L"MUL", L"ADD"});
  const bool comparison = IsOneOf(callName, {L"GT", L"GE", L"EQ", L"LE", L"LT"});
  // A comparison needs two data inputs: the editor keeps them, a damaged body may not.
  if (comparison && box->inputs.GetCount() - start < 2) {
    ReportError(box, LD2_ERR_NO_DEFAULT_OPERATOR);
    return false;
  }

  {
    // All expressions are computed before any operand is loaded, so their code cannot overwrite a
    // first operand waiting in the accumulator.
    int index = 0;
    for (CPlcLD2Object* entry : box->inputs) {
      if (index++ < start) continue;
      if (!GenerateExpression(AsPin(entry))) return false;
    }
  }
  // The branch value is set aside and put back just before the pin at lineInput is handled.
  // Otherwise an earlier BOOL operand would take it, since operands are not generated in pin
  // order.
  const CString keptBranch = branchValue;
  branchValue.Empty();

  std::vector<CString> operands;
  std::vector<CString> refs;
  {
    int index = 0;
    for (CPlcLD2Object* entry : box->inputs) {
      const int i = index++;
      // The first data input is left for later. The others are generated now, and logic among them
      // ends in temporaries, so nothing disturbs the accumulator once the first operand is in it.
      if (i < start + 1) continue;
      CPlcLD2Pin* pin = AsPin(entry);
      if (pin == nullptr || pin->direction != 2) return Fail(__LINE__, L"LD2 box input that is no input pin");
      if (i == lineInput) branchValue = keptBranch;
      CString operand;
      if (!GenerateCallInputs(pin, operand, true, 30, calledUnit)) return false;
      operands.push_back(operand);
      refs.push_back(pin->connected != nullptr ? Ref(pin->connected) : CString());
    }
  }

  CString first;
  const CPlcLD2Pin* firstOperandOutput = nullptr;
  if (CPlcLD2Pin* pin = AsPin(box->inputs.GetAt(start)); box->inputs.GetCount() > start) {
    if (start == lineInput) branchValue = keptBranch;
    if (pin == nullptr || pin->direction != 2) return Fail(__LINE__, L"LD2 box input that is no input pin");
    // A plain MOVE source is recorded and not loaded. ADR, REF and SIZEOF need the operand's name,
    // not its value. Calls of a unit load the first operand with LDP0, operators with LD.
    const int mode = isMOVE ? (negMove ? 1 : 0) : (isADR || isSIZEOF || isREF) ? 30 : calledUnit != nullptr ? 2 : 1;
    if (!GenerateCallInputs(pin, first, false, mode, calledUnit)) return false;
  } else if (!box->outputs.IsEmpty()) {
    // Without a data input, the first output parameter takes the place of the first operand. It is
    // remembered so that the argument list below does not pass it a second time.
    CPlcLD2Pin* pin = FindFirstOutputParamPin(box->outputs, calledUnit != nullptr ? box : nullptr);
    if (pin != nullptr) {
      if (pin->direction != 1) return Fail(__LINE__, L"LD2 first output parameter that is no output pin");
      firstOperandOutput = pin;
      const int mode = (isADR || isSIZEOF || isREF) ? 30 : calledUnit != nullptr ? 2 : 1;
      if (!GenerateCallInputs(pin, first, false, mode, calledUnit)) return false;
    }
  }

  const bool twoByTwo = box->inputs.GetCount() == 2 && box->outputs.GetCount() == 2;
  if (extensible) {
    // The accumulator already holds the first operand, and each further one is applied to it: ADD
    // with a, b and c becomes LD a, ADD b, ADD c.
    for (std::size_t k = 0; k < operands.size(); ++k) {
      line.Format(L"\t%s\t\t%s %s\n", callName.GetString(), operands[k].GetString(), refs[k].GetString());
      networkText += line;
    }
  } else if (comparison) {
    // Neighbours are compared in pairs and joined by nested AND. GT with a, b, c leaves operands b
    // and c: GT b, AND( b, GT c, and one closing parenthesis, so a > b and b > c. The check on the
    // input count above ensures that n is at least 1.
    const std::size_t n = operands.size();
    for (std::size_t k = 0; k + 1 < n; ++k) {
      line.Format(L"\t%s\t\t%s %s\n\tAND(\t%s %s\n", callName.GetString(), operands[k].GetString(),
                  refs[k].GetString(), operands[k].GetString(), refs[k].GetString());
      networkText += line;
    }
    line.Format(L"\t%s\t\t%s %s\n", callName.GetString(), operands[n - 1].GetString(), refs[n - 1].GetString());
    networkText += line;
    for (std::size_t k = 0; k + 1 < n; ++k) networkText += L"\t)\n";
  } else if (isMOVE) {
    // The move itself is written with its destination.
  } else if (isADR || isREF || isSIZEOF) {
    if (!twoByTwo) return Fail(__LINE__, L"LD2 ADR, REF or SIZEOF without two inputs and two outputs");
    if (isSIZEOF)
      line.Format(L"\tLD\t\tSIZE#%s %s\n", first.GetString(), ref.GetString());
    else
      line.Format(L"\t%s\t\t%s %s\n", isADR ? L"ADR" : L"REF", first.GetString(), ref.GetString());
    networkText += line;
  } else {
    // The list starts with the second operand, because the first is already in the accumulator.
    CString call;
    call.Format(L"\t%s\t", callName.GetString());
    bool any = false;
    for (const CString& operand : operands) {
      call += any ? L", " : L"";
      call += operand;
      any = true;
    }
    const CPlcFunction* function = calledUnit != nullptr && calledUnit->GetObjectType() != PLCOBJ_PROGRAM
                                       ? AsFunction(calledUnit)
                                       : nullptr;
    if (function != nullptr && !function->GetOutputVars().IsEmpty()) {
      for (CPlcLD2Object* entry : box->outputs) {
        CPlcLD2Pin* pin = AsPin(entry);
        if (pin == nullptr || pin->direction != 1) return Fail(__LINE__, L"LD2 box output that is no output pin");
        // Pins whose id names no output variable of the function are passed over, and so is the
        // output already loaded as first operand.
        if (pin == firstOperandOutput || function->GetOutputVars().FindByName(pin->id.GetString()) == nullptr)
          continue;
        // An unconnected output still fills its position with NULL, so the outputs after it keep
        // their place in the list.
        CString operand = L"NULL";
        if (pin->connected != nullptr && !GetOperandName(pin->connected, operand)) return false;
        call += any ? L", " : L"";
        call += operand;
        any = true;
      }
    }
    line.Format(L" %s\n", ref.GetString());
    call += line;
    networkText += call;
  }

  CPlcLD2Pin* firstOutput = AsPin(box->outputs.GetHead());
  if (firstOutput == nullptr) return Fail(__LINE__, L"LD2 box without output pins");
  const CPlcFunction* function = AsFunction(calledUnit);
  const bool isVoid = function != nullptr && function->IsVoid();
  bool anyInOut = false;
  for (CPlcLD2Object* entry : box->inputs)
    if (const CPlcLD2Pin* pin = AsPin(entry); pin != nullptr && pin->inOut) anyInOut = true;

  if (firstOutput->GetName() == L"ENO") {
    if (firstOutput->outputLine && !isVoid && box->outputs.GetCount() >= 2) {
      CPlcLD2Pin* result = nullptr;
      int index = 0;
      for (CPlcLD2Object* entry : box->outputs) {
        CPlcLD2Pin* pin = AsPin(entry);
        if (index++ >= 1 && pin != nullptr && pin->connected != nullptr && !pin->inOut) {
          result = pin;
          break;
        }
      }
      if (result != nullptr) {
        CPlcLD2Object* x = result->connected;
        if (!IsCallOperand(x)) {
          ReportError(result, LD2_ERR_RESULT_TARGET);
          return false;
        }
        CString target;
        if (!GetOperandName(x, target)) return false;
        // A recorded source means that nothing was loaded, so source and destination go into one
        // MOVE. A negated or computed source is in the accumulator and takes the ST branch.
        if (isMOVE && !negMove && moveSource != nullptr) {
          CString source;
          if (!GetOperandName(moveSource->connected, source)) return false;
          line.Format(L"\tMOVE\t\t%s,%s %s\n", source.GetString(), target.GetString(), ref.GetString());
          moveSource = nullptr;
        } else {
          // The result, or a MOVE's source computed by a logic tree, is in the accumulator.
          line.Format(L"\tST%s\t\t%s %s\n", result->neg ? L"N" : L"", target.GetString(), Ref(x).GetString());
        }
        networkText += line;
      }
    }
    // The in-out copies come before the label, so a FALSE EN skips them together with the call and
    // the store of the result.
    if (!GenerateMove(box->inputs, box->outputs)) return false;
    if (!skip.IsEmpty()) {
      line.Format(L"%s:\n", skip.GetString());
      networkText += line;
    }
    // Both the normal path and the jump arrive here, and the accumulator may hold a result or an
    // operand. Loading enable gives the rung the value of EN in either case.
    if (firstOutput->outputLine) {
      if (enable.IsEmpty()) return Fail(__LINE__, L"LD2 box with ENO but no EN");
      line.Format(L"\tLD\t\t%s %s\n", enable.GetString(), ref.GetString());
      networkText += line;
    }
  } else if (anyInOut) {
    // Without ENO the result itself continues the rung. It is kept in a temporary during the
    // in-out copies and loaded again after them.
    const CString t = NewTmpVar();
    line.Format(L"\tST\t\t%s %s\n", t.GetString(), ref.GetString());
    networkText += line;
    if (!GenerateMove(box->inputs, box->outputs)) return false;
    line.Format(L"\tLD\t\t%s %s\n", t.GetString(), ref.GetString());
    networkText += line;
  }
  // A source may be recorded but not written, for instance when the MOVE has no connected target.
  // It must be cleared, because the next MOVE fails if one is still set.
  moveSource = nullptr;
  return true;
}
