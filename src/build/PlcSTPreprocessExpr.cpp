// The ST translator's expressions: an assignment's postfix element list
// becomes chains of IL instructions, with temporaries where a value is
// needed after other operations, calls with their default arguments, and
// computed-index targets.

#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PLCNumericValue.h"
#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

namespace {

using Op = CPlcSTExprElement::STOpType;

// Whether the accumulator must go into a temporary before the two-operand
// operator op continues.
bool OperatorNeedsTemporary(Op op) {
  switch (op) {
    case Op::stOpLt:
    case Op::stOpGt:
    case Op::stOpLe:
    case Op::stOpGe:
    case Op::stOpNe:
    case Op::stOpSub:
    case Op::stOpDiv:
    case Op::stOpMod:
    case Op::stOpPow: return true;
    default: return false;
  }
}

bool IsUnaryOperator(const CPlcSTExprElement& e) { return e.elemType == stElemOperator && e.GetArity() == 1; }

CString FillPiece(const CString& piece, const CString& value) {
  CString out(piece);
  const int at = out.Find(L"%s");
  if (at < 0) return out;
  out.Delete(at, 2);
  out.Insert(at, value.GetString());
  return out;
}

// One to nine decimal digits without a leading zero (or the one digit 0):
// their value.
bool ReadShortDecimal(const wchar_t* text, int& value) {
  if (text == nullptr || *text < L'0' || *text > L'9' || (text[0] == L'0' && text[1] != 0)) return false;
  int v = 0;
  int n = 0;
  for (; text[n] != 0; ++n) {
    if (n == 9 || text[n] < L'0' || text[n] > L'9') return false;
    v = v * 10 + (text[n] - L'0');
  }
  value = v;
  return true;
}

}  // namespace

bool CPlcSTPreprocess::IsaConst(const wchar_t* text, CSourceRef* position, bool& isConst, int& value) {
  isConst = false;
  value = 0;
  // Names and short decimal numbers, most operands, are told here; the
  // literal reader says the same of them.
  if (text != nullptr && CPPlcConst::IsPlainWord(text)) return true;
  if (ReadShortDecimal(text, value)) {
    isConst = true;
    return true;
  }
  CPLCNumericValue number;
  CString literal;
  TYVAR type = TYVAR_UNDEF;
  int length = 0;
  bool undetermined = false;
  const int status = CPPlcConst::GetConst(text ? text : L"", number, literal, type, length, undetermined);
  if (status == 1) {
    isConst = true;
    if (number.IsReal()) {
      const double d = static_cast<double>(number);
      // A real beyond the int range is cut at its bounds (a plain cast would be undefined).
      if (std::isnan(d))
        value = 0;
      else if (d >= 2147483647.0)
        value = std::numeric_limits<int>::max();
      else if (d <= -2147483648.0)
        value = std::numeric_limits<int>::min();
      else
        value = static_cast<int>(d);
    } else {
      value = static_cast<int>(static_cast<std::uint32_t>(static_cast<__int64>(number) & 0xFFFFFFFF));
    }
    return true;
  }
  if (status == CPPlcConst::CONST_NO_LITERAL) return true;
  CSourceRef where = position ? *position : CSourceRef();
  where.m_pObject = pUnit;
  AddError(status, &where, text, L'C');
  return false;
}

bool CPlcSTPreprocess::GenerateVoidExpression(CPlcSTAssignment* assign) {
  const CPlcSTExprElement* last = CPlcSTExprElement::FromObject(assign->exprElements.GetTail());
  if (!last) return true;
  if (last->elemType == stElemProgram || last->elemType == stElemVoidFunction) return true;
  CSourceRef where = assign->sourceRef;
  where.m_nLine = plc::LinePlus1(where.m_nLine);
  if (last->elemType == stElemFunction)
    AddWarning(ST_WARN_RESULT_UNUSED, &where, last->text.GetString(), L'S');
  else
    AddError(ST_ERR_NOT_A_CALL, &where, nullptr, L'S');
  return true;
}

CPlcObject* CPlcSTPreprocess::ResolveCallee(const CString& name) const {
  if (!pSymbols) return nullptr;
  int error = 0;
  CPlcObject* found = pSymbols->ResolveObjectPath(name.GetString(), nullptr, nullptr, &error);
  return found ? pSymbols->GetBaseObject(found, &error) : nullptr;
}

// Takes the next scratch of the translator for one GenerateAssignment, emptied.
class CPlcSTPreprocess::CAssignmentScratchUse {
 public:
  explicit CAssignmentScratchUse(CPlcSTPreprocess& owner) : m_owner(owner) {
    std::vector<std::unique_ptr<AssignmentScratch>>& all = owner.m_assignmentScratch;
    if (owner.m_nAssignmentScratchInUse == all.size()) all.push_back(std::make_unique<AssignmentScratch>());
    m_scratch = all[owner.m_nAssignmentScratchInUse++].get();
    m_scratch->work.Reset();
    m_scratch->stack.clear();
    m_scratch->elements.clear();
  }
  CAssignmentScratchUse(const CAssignmentScratchUse&) = delete;
  CAssignmentScratchUse& operator=(const CAssignmentScratchUse&) = delete;
  ~CAssignmentScratchUse() { --m_owner.m_nAssignmentScratchInUse; }

  AssignmentScratch& Get() const { return *m_scratch; }

 private:
  CPlcSTPreprocess& m_owner;
  AssignmentScratch* m_scratch;
};

bool CPlcSTPreprocess::GenerateAssignment(CPlcSTAssignment* assign, bool bUseMove, bool bComment) {
  if (!assign || !pUnit) {
    ProgramError("PlcSTPreprocess", __LINE__, L"assignment without a unit");
    return false;
  }
  pUnit->GetTempVariableBank().IncreaseAssignNumber();
  if (assign->bVoidExpression) GenerateVoidExpression(assign);

  const CAssignmentScratchUse scratch(*this);
  CSTAssign& work = scratch.Get().work;
  work.AddChain();
  std::vector<CPlcSTExprElement*>& stack = scratch.Get().stack;  // the top is the back
  stack.reserve(8);
  CPlcSTObjList tempElements(false);
  CSourceRef current;

  if (bComment && !AppendSourceComment(assign->sourceRef.m_nStart, assign->sourceRef.m_nEnd)) return false;

  // The destination.
  CString destination = assign->paramName.Get();
  if (assign->targetElements.GetCount() == 1) {
    CPlcSTExprElement* target = CPlcSTExprElement::FromObject(assign->targetElements.GetHead());
    if (!target || target->elemType != stElemOperand) {
      ProgramError("PlcSTPreprocess", __LINE__, L"assignment target is no operand");
      return false;
    }
    destination += target->text;
    assign->paramName = CPlcIdent(destination);
    assign->targetElements.Remove(target);
  } else if (assign->targetElements.GetCount() > 1) {
    if (!GenerateComputedTarget(assign, destination)) return false;
  }

  std::vector<CPlcSTExprElement*>& elements = scratch.Get().elements;
  elements.reserve(static_cast<std::size_t>(assign->exprElements.GetCount()));
  for (CPlcSTObject* object : assign->exprElements) {
    CPlcSTExprElement* e = CPlcSTExprElement::FromObject(object);
    if (!e) {
      ProgramError("PlcSTPreprocess", __LINE__, L"expression list holds a statement");
      return false;
    }
    elements.push_back(e);
  }
  const int n = static_cast<int>(elements.size());
  if (n > 0 && elements.front()->elemType == stElemOperator) return false;

  const auto pop = [&stack]() -> CPlcSTExprElement* {
    if (stack.empty()) return nullptr;
    CPlcSTExprElement* top = stack.back();
    stack.pop_back();
    return top;
  };
  const auto makeTemporary = [&]() {
    const CString name = MakeTempVariableName();
    auto* temp = new CPlcSTExprElement();
    temp->elemType = stElemOperand;
    temp->text = name;
    tempElements.AddTail(temp);
    stack.push_back(temp);
    pUnit->GetTempVariableBank().RegisterTempVariableName(name);
    work.current->SetDestination(name.GetString(), true);
    work.AddChain();
  };

  for (int i = 0; i < n; ++i) {
    CPlcSTExprElement* e = elements[static_cast<std::size_t>(i)];
    current = e->sourceRef;
    CSTAssignChain* chain = work.current;
    bool lookahead = false;
    switch (e->elemType) {
      case stElemOperand:
        if (i == n - 1) {
          chain->Add(assign->bInterfaceAssign ? kSTOpInterfaceMove : Op::stOpLd, e->text.GetString());
          lookahead = true;
        } else {
          bool isConst = false;
          int value = 0;
          if (!IsaConst(e->text.GetString(), &current, isConst, value)) return false;
          stack.push_back(e);
        }
        break;
      case stElemOperator: {
        const int arity = e->GetArity();
        if (arity == 2) {
          if (chain->IsEmpty()) {
            CPlcSTExprElement* b = pop();
            CPlcSTExprElement* a = pop();
            if (!a || !b) return false;
            chain->Add(Op::stOpLd, a->text.GetString());
            chain->Add(e->opType, b->text.GetString());
          } else {
            CPlcSTExprElement* x = pop();
            if (!x) return false;
            chain->Add(e->opType, x->text.GetString());
          }
          lookahead = true;
        } else if (arity == 1) {
          switch (e->opType) {
            case Op::stOpNeg:
              lookahead = true;
              if (!chain->IsEmpty()) {
                chain->Add(Op::stOpMul, L"-1");
              } else {
                CPlcSTExprElement* x = pop();
                if (!x) return false;
                bool isConst = false;
                int value = 0;
                CSourceRef own = x->sourceRef;
                if (!IsaConst(x->text.GetString(), &own, isConst, value)) return false;
                if (!isConst) {
                  chain->Add(Op::stOpLd, x->text.GetString());
                  chain->Add(Op::stOpMul, L"-1");
                } else if (n == 2) {
                  chain->Add(Op::stOpLd, (CString(L"-") + x->text).GetString());
                } else {
                  x->text = CString(L"-") + x->text;
                  stack.push_back(x);
                  lookahead = false;
                }
              }
              break;
            case Op::stOpNot:
              if (chain->IsEmpty()) {
                CPlcSTExprElement* x = pop();
                if (!x) return false;
                chain->Add(Op::stOpLd, x->text.GetString());
              }
              chain->Add(Op::stOpNot, L"");
              lookahead = true;
              break;
            case Op::stOpAdr:
            case Op::stOpRef: {
              if (!chain->IsEmpty() || stack.empty()) return false;
              CPlcSTExprElement* x = pop();
              chain->Add(e->opType, x->text.GetString());
              lookahead = true;
              break;
            }
            default:
              ProgramError("PlcSTPreprocess", __LINE__, L"unknown one-operand operator");
              return false;
          }
        } else {
          ProgramError("PlcSTPreprocess", __LINE__, L"operator without an arity");
          return false;
        }
        break;
      }
      case stElemFunction:
      case stElemVoidFunction:
        if (!GenerateCall(assign, *e, work, stack)) return false;
        lookahead = true;
        break;
      case stElemProgram: {
        CPlcObject* callee = ResolveCallee(e->text);
        if (!callee || !callee->IsProgram()) {
          ProgramError("PlcSTPreprocess", __LINE__, L"program call of no program");
          return false;
        }
        chain->AddFCall(e->text.GetString(), L"");
        lookahead = true;
        break;
      }
      case stElemArrayBase: {
        if (static_cast<int>(stack.size()) < e->nCount || e->nCount < 0) {
          ProgramError("PlcSTPreprocess", __LINE__, L"array access with too few indexes");
          return false;
        }
        std::vector<CPlcSTExprElement*> indexes(static_cast<std::size_t>(e->nCount));
        for (int k = e->nCount - 1; k >= 0; --k) indexes[static_cast<std::size_t>(k)] = pop();
        for (CPlcSTExprElement* x : indexes) {
          if (!x->bUseTemp) continue;
          work.current->Add(Op::stOpLd, x->text.GetString());
          const CString name = MakeTempVariableName();
          work.current->SetDestination(name.GetString(), true);
          x->text = name;
          work.AddChain();
        }
        CTokString pieces(e->text.GetString(), L"|");
        if (pieces.NumToks() != e->nCount) {
          ProgramError("PlcSTPreprocess", __LINE__, L"array pattern does not match its indexes");
          return false;
        }
        CString text;
        for (int k = 0; k < e->nCount; ++k)
          text += FillPiece(pieces[k], indexes[static_cast<std::size_t>(k)]->text);
        e->text = text;
        e->elemType = stElemOperand;
        if (i == n - 1) {
          work.current->Add(Op::stOpLd, e->text.GetString());
          lookahead = true;
        } else {
          stack.push_back(e);
        }
        break;
      }
      case stElemNone: return false;
      default:
        ProgramError("PlcSTPreprocess", __LINE__, L"unknown expression element");
        return false;
    }
    if (!lookahead) continue;
    if (i == n - 1) {
      work.current->SetDestination(destination.GetString(), false);
      break;
    }
    const CPlcSTExprElement* next = elements[static_cast<std::size_t>(i) + 1];
    bool temporary = false;
    switch (next->elemType) {
      case stElemOperand:
        if (i < n - 2) {
          const CPlcSTExprElement* after = elements[static_cast<std::size_t>(i) + 2];
          temporary = after->elemType == stElemOperand || after->elemType == stElemFunction ||
                      after->elemType == stElemArrayBase || IsUnaryOperator(*after);
        }
        break;
      case stElemOperator: temporary = next->GetArity() == 2 && OperatorNeedsTemporary(next->opType); break;
      case stElemFunction: temporary = next->nCount > 1 || i + 1 != n - 1; break;
      case stElemVoidFunction: {
        CSourceRef where = assign->sourceRef;
        where.m_nLine = plc::LinePlus1(where.m_nLine);
        AddError(ST_ERR_VOID_IN_EXPRESSION, &where, next->text.GetString(), L'S');
        return false;
      }
      case stElemArrayBase: temporary = true; break;
      default: break;
    }
    if (temporary) makeTemporary();
  }

  if (!SimplifyChains(work)) return false;

  // Most assignments need no temporary: their list is made only for those that do.
  std::optional<CPlcObjList> temporaries;
  for (const CSTAssignChain& chain : work.chains)
    if (chain.IsTempDestination()) {
      temporaries.emplace(false, L"List of temporary intermediate variables");
      break;
    }
  CreateTempVarList(work, temporaries ? &*temporaries : nullptr, assign->sourceRef);

  const plc::NextSTLine next1 =
      assign->nextSTLines.empty() ? plc::NextSTLine(plc::NextSTLine::UNDEFINED_NEXT_LINE) : assign->nextSTLines.front();
  const plc::NextSTLine next2(plc::NextSTLine::UNDEFINED_NEXT_LINE);
  int line = assign->sourceRef.m_nLine;
  if (assign->sourceRef.m_nLine == 0 && assign->sourceRef.m_nStart == 0 && assign->sourceRef.m_nEnd == 0) {
    const CPlcSTExprElement* first = elements.empty() ? nullptr : elements.front();
    if (first && (first->sourceRef.m_nLine != 0 || first->sourceRef.m_nStart != 0 || first->sourceRef.m_nEnd != 0))
      line = first->sourceRef.m_nLine;
    else
      line = current.m_nLine;
  }
  if (!CreateInstrChain(work, chainCode, line, next1, next2, bUseMove)) return false;
  if (!AddToILCode(chainCode)) return false;
  if (!temporaries) return true;
  std::vector<CPlcObject*> made(temporaries->begin(), temporaries->end());
  temporaries->RemoveAllElements();
  CPlcObjList& unitTemps = pUnit->AccessTempVarsList();
  for (CPlcObject* object : made)
    if (!unitTemps.AddTail(object)) delete object;
  return true;
}

bool CPlcSTPreprocess::GenerateCall(CPlcSTAssignment* assign, const CPlcSTExprElement& e, CSTAssign& work,
                                    std::vector<CPlcSTExprElement*>& stack) {
  CSTAssignChain* chain = work.current;
  const int k = e.nCount - (chain->IsEmpty() ? 0 : 1);
  if (k < 0 || static_cast<int>(stack.size()) < k) {
    ProgramError("PlcSTPreprocess", __LINE__, L"call with too few arguments on the stack");
    return false;
  }
  std::vector<CPlcSTExprElement*> args(static_cast<std::size_t>(k));
  for (int j = k - 1; j >= 0; --j) {
    args[static_cast<std::size_t>(j)] = stack.back();
    stack.pop_back();
  }
  std::size_t firstParam = 0;
  if (chain->IsEmpty() && k > 0) {
    chain->Add(CPlcSTExprElement::stOpLdp0, args.front()->text.GetString());
    firstParam = 1;
  }
  CString params;
  for (std::size_t j = firstParam; j < args.size(); ++j) {
    if (!params.IsEmpty()) params += L", ";
    params += args[j]->text;
  }
  CPlcObject* callee = ResolveCallee(e.text);
  if (!callee || (!callee->IsFunction() && !callee->IsMethod() && !callee->IsMethodPrototype())) {
    ProgramError("PlcSTPreprocess", __LINE__, L"call of no function");
    return false;
  }
  const auto* function = static_cast<const CPlcFunction*>(callee);
  std::vector<CPlcObject*> parameters(function->GetInputVars().begin(), function->GetInputVars().end());
  parameters.insert(parameters.end(), function->GetOutputVars().begin(), function->GetOutputVars().end());
  const int given = e.nCount - function->GetInOutVars().GetCount();
  if (given >= 0 && given < static_cast<int>(parameters.size())) {
    CSourceRef where = assign->sourceRef;
    where.m_nLine = plc::LinePlus1(where.m_nLine);
    if (pErrors) pErrors->AddWarning(ST_WARN_MISSING_ARGUMENTS, L'S', &where, e.text.GetString());
    for (std::size_t j = static_cast<std::size_t>(given); j < parameters.size(); ++j) {
      if (!parameters[j] || !parameters[j]->IsVar()) {
        ProgramError("PlcSTPreprocess", __LINE__, L"callee parameter is no variable");
        return false;
      }
      const CString value = static_cast<const CPlcVar*>(parameters[j])->GetFunctionParamInitValue();
      if (value.IsEmpty()) return false;
      if (!params.IsEmpty()) params += L", ";
      params += value;
    }
  }
  chain->AddFCall(e.text.GetString(), params.GetString());
  return true;
}

bool CPlcSTPreprocess::GenerateComputedTarget(CPlcSTAssignment* assign, CString& destination) {
  CPlcSTAssignment indexes;
  indexes.paramName = CPlcIdent(DUMMY_VAR);
  indexes.sourceRef = assign->sourceRef;
  assign->targetElements.TransferTo(indexes.exprElements);
  CPlcSTExprElement* last = CPlcSTExprElement::FromObject(indexes.exprElements.GetTail());
  const int bracket = last ? last->text.Find(L'[') : -1;
  if (bracket < 0) {
    ProgramError("PlcSTPreprocess", __LINE__, L"computed target without an index");
    return false;
  }
  destination += last->text.Left(bracket);
  last->text = DUMMY_VAR_ASSIGN + last->text.Mid(bracket);
  if (!GenerateAssignment(&indexes, false, false)) return false;

  const std::size_t marker = ilBuffer.find(DUMMY_VAR_ASSIGN.str());
  if (marker == std::wstring::npos) {
    ProgramError("PlcSTPreprocess", __LINE__, L"computed target lost its marker");
    return false;
  }
  const std::size_t lineEnd = marker == 0 ? std::wstring::npos : ilBuffer.rfind(L'\n', marker - 1);
  if (lineEnd == std::wstring::npos) {
    ProgramError("PlcSTPreprocess", __LINE__, L"computed target without its line");
    return false;
  }
  CString removed(ilBuffer.substr(marker));
  ilBuffer.erase(lineEnd + 1);
  removed.Replace(DUMMY_VAR_ASSIGN.GetString(), destination.GetString());
  destination = removed;
  assign->paramName = CPlcIdent(destination);
  return true;
}
