// The ST translator's temporaries: their names, and the variables declared
// for the temporaries of one assignment with their types or the operands
// their types are inferred from.

#include "build/PlcNativeFunctionTyping.h"
#include "build/PlcSTPreprocess.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "platform/Support.h"
#include "types/PlcVar.h"

namespace {

using Op = CPlcSTExprElement::STOpType;

// A blank operand adds nothing, so callers may pass a piece just as it was cut from a parameter
// list.
void AddOperandDependency(CPlcVar& var, const CString& operand) {
  CString text = operand;
  text.Trim();
  if (!text.IsEmpty()) var.AddDependency(CPlcIdent(text));
}

// Types var from the chain's instructions, last to first.
void TypeFromChain(CPlcVar& var, const CSTAssignChain& chain) {
  // The last instruction leaves the chain's value, so it counts first; an earlier one is read just
  // when the later ones have not settled the result.
  for (int i = chain.GetSize() - 1; i >= 0; --i) {
    const CSTAssignInstr& instr = chain.instructions[static_cast<std::size_t>(i)];
    if (instr.bFCall) {
      st::CNativeFunctionTyping native;
      if (!st::FindNativeFunction(instr.op.GetString(), native)) {
        // A function of the project: its result type decides.
        var.AddDependency(CPlcIdent(instr.op));
        return;
      }
      if (native.HasDeterminedReturnType()) {
        var.GetType() = native.retType;
        var.bInferType = false;
        return;
      }
      if (native.retSizeSumOfPars) var.AddDependency(CPlcIdent(L"+"));
      // The parameter text holds the arguments after the one in the
      // accumulator: piece 1 is the call's second argument.
      const std::wstring& params = instr.operand.str();
      int number = 1;
      std::size_t from = 0;
      // For the operand "b,c" piece 1 is b and piece 2 is c; from then becomes 4, past the size of
      // 3, and the loop ends. An empty operand has no pieces.
      while (from <= params.size() && !params.empty()) {
        std::size_t comma = params.find(L',', from);
        if (comma == std::wstring::npos) comma = params.size();
        if (native.IsRelevantParForReturnTypeDetermination(number))
          AddOperandDependency(var, CString(params.substr(from, comma - from)));
        ++number;
        from = comma + 1;
      }
      // Parameter 0 is the value in the accumulator. If the result type depends on it, the
      // instructions before the call must be read too.
      if (!native.IsRelevantParForReturnTypeDetermination(0)) return;
      continue;
    }
    switch (instr.opType) {
      case Op::stOpNone:
      case Op::stOpNot: break;
      case Op::stOpLt:
      case Op::stOpGt:
      case Op::stOpLe:
      case Op::stOpGe:
      case Op::stOpEq:
      case Op::stOpNe:
        var.GetType().SetType(TYVAR_BOOL, TYVAR_NONE, 0);
        var.GetDims().Clear();
        var.bInferType = false;
        return;
      case Op::stOpMul:
        AddOperandDependency(var, instr.operand);
        var.MarkTypePromotion();
        break;
      case Op::stOpAdr:
      case Op::stOpRef:
        // Inference stays on: the kind is known here, and the operand is added as a dependency for
        // the rest.
        var.GetType().SetType(instr.opType == Op::stOpAdr ? TYVAR_POINTER : TYVAR_REFERENCE, TYVAR_NONE, 0);
        var.GetDims().Clear();
        AddOperandDependency(var, instr.operand);
        return;
      default: AddOperandDependency(var, instr.operand); break;
    }
  }
}

}  // namespace

// Chains that end neither in a temporary nor in the expression variable are passed over. The
// result is true on every path, also when the list took nothing.
bool CPlcSTPreprocess::CreateTempVarList(CSTAssign& work, CPlcObjList* list, const CSourceRef& position) {
  for (const CSTAssignChain& chain : work.chains) {
    CPlcVar* var = nullptr;
    if (chain.IsTempDestination()) {
      var = new CPlcVar();
      var->SetName(CPlcIdent(chain.GetDestination()));
    } else if (pExpressionVar && !chain.GetDestination().IsEmpty() &&
               CPlcIdent(chain.GetDestination()) == pExpressionVar->GetName()) {
      var = pExpressionVar;
    } else {
      continue;
    }
    // The expression variable exists before the call, so whatever type and dimensions it carries
    // are wiped before inference starts.
    var->bInferType = true;
    var->GetDims().Clear();
    var->GetType().SetType(TYVAR_UNDEF, TYVAR_NONE, 0);
    var->SetOwner(pUnit);
    var->MarkTemp();
    CSourceRef where = position;
    where.m_nLine = plc::LinePlus1(where.m_nLine);
    var->SetSourceRef(where);
    TypeFromChain(*var, chain);
    if (var == pExpressionVar) continue;
    // The list takes over a new temporary; without a list, or when the list refuses it, the
    // variable is deleted here.
    if (!list || !list->AddTail(var)) delete var;
  }
  return true;
}
