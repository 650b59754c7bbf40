// The ST translator's block calls and WAITING statements: a call stores its
// inputs into the instance, calls it (CAL for a function block, PCAL for a
// program) and copies its outputs; a WAITING keeps its phase in the unit's
// control block, and the wait switch at the start of the unit resumes the
// pending one.

#include <set>
#include <vector>

#include "build/PlcSTPreprocess.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcPragma.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// AddError turns codes outside 1280 to 1330 into S1312 and moves them one line, so a code added
// here has to stay in that range to be reported as itself.
constexpr int ST_ERR_PARAMETER_SIDE = 1301;
constexpr int ST_ERR_NOT_AN_INSTANCE = 1310;
constexpr int ST_ERR_NOT_A_PARAMETER = 1322;
constexpr int ST_ERR_MISSING_INOUT_BY_REF = 1323;
constexpr int ST_ERR_NOT_A_PROGRAM_VARIABLE = 1329;

// GenerateWait stores to this operand and GenerateWaitSwitch compares it, so both have to use the
// same text.
const wchar_t* const kPhase = L"$$POUCB$$.phase";

}  // namespace

// Looks only for separator characters and does not check that the rest is a valid identifier:
// Motor1 passes, while Motors[2], Lib.Motor and an empty name fail.
bool CPlcCallListener::IsPlainName(const CString& name) {
  if (name.IsEmpty()) return false;
  for (const wchar_t c : name.str())
    if (c == L'.' || c == L'[' || c == L'^' || c == L'#' || c == L'@' || c == L' ' || c == L'\t') return false;
  return true;
}

// Works in a fixed order: settle the instance name, write the input stores, check the outputs,
// write the call, then write the output copies. A failure returns false and leaves text already
// written in the work buffer. The call's own tree is changed on the way (elements moved out, names
// prefixed with the instance), so a call can be translated only once.
bool CPlcSTPreprocess::GenerateBlockCall(CPlcSTBlockCall* call) {
  CSourceRef where = call->callSiteRef;
  where.m_nLine = plc::LinePlus1(where.m_nLine);

  // The instance.
  CString& instance = call->instanceName;
  // Only a call of a plain name is told to the listener.
  const bool plainName = call->instanceElements.GetCount() == 1 && instance.IsEmpty();
  if (call->instanceElements.GetCount() == 1) {
    CPlcSTExprElement* element = CPlcSTExprElement::FromObject(call->instanceElements.GetHead());
    if (!element || element->elemType != stElemOperand) {
      ProgramError("PlcSTPreprocess", __LINE__, L"block instance is no operand");
      return false;
    }
    instance += element->text;
    call->instanceElements.Remove(element);
  } else if (call->instanceElements.GetCount() > 1) {
    // A computed index needs code of its own before the call. The elements move into a throwaway
    // assignment to $$dummyvar, whose translation writes that code and ends in a line naming the
    // indexed operand, from which the final instance text is recovered.
    CPlcSTAssignment indexes;
    indexes.paramName = CPlcIdent(DUMMY_VAR);
    call->instanceElements.TransferTo(indexes.exprElements);
    CPlcSTExprElement* last = CPlcSTExprElement::FromObject(indexes.exprElements.GetTail());
    const int bracket = last ? last->text.Find(L'[') : -1;
    if (bracket < 0) {
      ProgramError("PlcSTPreprocess", __LINE__, L"computed instance without an index");
      return false;
    }
    // The array name has to be saved before the next line overwrites it with the marker, which
    // makes the operand findable in the generated text.
    instance += last->text.Left(bracket);
    last->text = DUMMY_VAR_ASSIGN + last->text.Mid(bracket);
    if (!GenerateAssignment(&indexes, false, false)) return false;
    const std::size_t marker = ilBuffer.find(DUMMY_VAR_ASSIGN.str());
    const std::size_t lineEnd =
        marker == std::wstring::npos || marker == 0 ? std::wstring::npos : ilBuffer.rfind(L'\n', marker - 1);
    if (lineEnd == std::wstring::npos) {
      ProgramError("PlcSTPreprocess", __LINE__, L"computed instance lost its marker");
      return false;
    }
    std::wstring removed = ilBuffer.substr(marker);
    // Drops everything from the start of the marker's line to the end of the buffer, keeping the
    // index code above it. With $$dummyassign[$$TMP0] in that line and motors as the saved name,
    // the instance becomes motors[$$TMP0].
    ilBuffer.erase(lineEnd + 1);
    const std::size_t close = removed.find(L']');
    if (close != std::wstring::npos) removed.erase(close + 1);
    CString name(removed);
    name.Replace(DUMMY_VAR_ASSIGN.GetString(), instance.GetString());
    instance = name;
  }

  if (!AppendSourceComment(call->callSiteRef.m_nStart, call->callSiteRef.m_nEnd)) return false;
  if (!pUnit || !pSymbols) {
    ProgramError("PlcSTPreprocess", __LINE__, L"block call without unit or symbols");
    return false;
  }
  int error = 0;
  CPlcObject* target = pSymbols->GetTopBaseObject(instance.GetString(), nullptr, &error);
  if (!target || (!target->IsFunctionBlock() && !target->IsProgram())) {
    AddError(ST_ERR_NOT_AN_INSTANCE, &where, instance.GetString(), L'S');
    return false;
  }
  CPlcFunctionBlock* fb = target->IsFunctionBlock() ? static_cast<CPlcFunctionBlock*>(target) : nullptr;

  // Inputs.
  std::vector<CPlcIdent> givenInOuts;
  // Outputs are only collected in this loop, because their copies have to follow the call.
  std::vector<CPlcSTAssignment*> outputs;
  for (CPlcSTObject* object : call->paramAssignments) {
    auto* param = static_cast<CPlcSTAssignment*>(object);
    if (param->bOutputAssign) {
      outputs.push_back(param);
      continue;
    }
    if (param->targetElements.GetCount() > 1) {
      AddError(ST_ERR_PARAMETER_SIDE, &where, instance.GetString(), L'S');
      return false;
    }
    // Parameter names are resolved and checked here for function blocks only; a program's inputs
    // go on to GenerateAssignment unchecked by this loop.
    if (fb) {
      const CPlcSTExprElement* name = CPlcSTExprElement::FromObject(param->targetElements.GetHead());
      if (!name || name->elemType != stElemOperand) {
        ProgramError("PlcSTPreprocess", __LINE__, L"input parameter is no operand");
        return false;
      }
      const CPlcVar* var = CPlcObject::GetAsVar(pSymbols->ResolveFBVariable(CPlcIdent(name->text), fb));
      if (!var || (var->GetClass() != CLASSVAR_INPUT && var->GetClass() != CLASSVAR_INOUT)) {
        AddError(ST_ERR_NOT_A_PARAMETER, &where, name->text.GetString(), L'S');
        return false;
      }
      // Records the declared name rather than the caller's text, for the comparison with the
      // block's in-out list below.
      if (var->GetClass() == CLASSVAR_INOUT) givenInOuts.push_back(var->GetName());
    }
    // The store goes to the instance's member: for instance T1 and parameter PT the target becomes
    // T1.PT.
    param->paramName = CPlcIdent(instance + L"." + param->paramName.Get());
    if (!GenerateAssignment(param, true, false)) return false;
  }

  // With in-outs passed by reference, a call that leaves one out is rejected; otherwise a missing
  // in-out raises no message here.
  if (bVarInOutByRef && fb) {
    for (const CPlcObject* object : fb->GetInOutVars()) {
      const CPlcVar* var = CPlcObject::GetAsVar(object);
      if (!var) {
        ProgramError("PlcSTPreprocess", __LINE__, L"in-out parameter is no variable");
        return false;
      }
      bool given = false;
      for (const CPlcIdent& name : givenInOuts) given = given || name == var->GetName();
      if (!given) {
        AddError(ST_ERR_MISSING_INOUT_BY_REF, &where, var->GetName().Get().GetString(), L'S');
        return false;
      }
    }
  }

  // Outputs are checked before anything of the call is written.
  for (CPlcSTAssignment* param : outputs) {
    // For an output the sides are swapped: the expression side holds the parameter's name and the
    // target side the variable that receives it. Each may have at most one element.
    if (param->targetElements.GetCount() > 1 || param->exprElements.GetCount() > 1) {
      AddError(ST_ERR_PARAMETER_SIDE, &where, instance.GetString(), L'S');
      return false;
    }
    const CPlcSTExprElement* name = CPlcSTExprElement::FromObject(param->exprElements.GetHead());
    if (!name || name->elemType != stElemOperand) {
      ProgramError("PlcSTPreprocess", __LINE__, L"output parameter is no operand");
      return false;
    }
    if (fb) {
      const CPlcVar* var = CPlcObject::GetAsVar(pSymbols->ResolveFBVariable(CPlcIdent(name->text), fb));
      if (!var || (var->GetClass() != CLASSVAR_OUTPUT && var->GetClass() != CLASSVAR_INOUT)) {
        AddError(ST_ERR_NOT_A_PARAMETER, &where, name->text.GetString(), L'S');
        return false;
      }
    } else {
      // A program has its local variables read as outputs, whereas a function block offers its
      // output and in-out parameters.
      const CPlcVar* var = static_cast<CPlcProgram*>(target)->FindVariable(CPlcIdent(name->text));
      if (!var || var->GetClass() != CLASSVAR_LOCAL) {
        AddError(ST_ERR_NOT_A_PROGRAM_VARIABLE, &where, name->text.GetString(), L'S');
        return false;
      }
    }
  }

  // The call.
  const plc::NextSTLines& lines = call->GetNextSTLines();
  // The addition is done unsigned so that the largest line number cannot cause signed overflow. A
  // call does not branch, so the second successor stays undefined.
  const CString pragma = CPPlcPragma::MkPragmaLineNextRef(
      static_cast<int>(static_cast<std::uint32_t>(call->callSiteRef.m_nLine) + 1u),
      lines.empty() ? plc::NextSTLine(plc::NextSTLine::UNDEFINED_NEXT_LINE) : lines.back(),
      plc::NextSTLine(plc::NextSTLine::UNDEFINED_NEXT_LINE));
  if (!AppendFormat(fb ? L"%sCAL\t\t%s\t%s\n" : L"%sPCAL\t\t%s\t%s\n", indent.GetString(), instance.GetString(),
                    pragma.GetString()))
    return false;
  // A single element can still carry a path or index in its text, hence the second name check.
  // Calls the parse has already announced are skipped.
  if (m_pCallListener != nullptr && plainName && !bExpressionMode && !call->toldToListener &&
      CPlcCallListener::IsPlainName(instance))
    m_pCallListener->UnitCalled(*pUnit, instance, fb == nullptr);

  // Outputs.
  for (CPlcSTAssignment* param : outputs) {
    CPlcSTExprElement* name = CPlcSTExprElement::FromObject(param->exprElements.GetHead());
    // Qualifying the name makes the assignment read the instance's member: Q of T1 is copied from
    // T1.Q.
    name->text = instance + L"." + name->text;
    if (!GenerateAssignment(param, true, false)) return false;
  }
  return true;
}

// Stores phase k, then tests the condition at a label the wait switch can jump to. While the
// condition is false the body runs and the unit returns; once true, control jumps to the end
// label, which restores the enclosing phase. The outer exit label is unused because an EXIT in the
// body leaves this WAITING.
bool CPlcSTPreprocess::GenerateWait(CPlcSTWait* wait, const CString&) {
  const int k = ++waitCount;
  CString start;
  CString end;
  // Letters follow "$label" here, so these names cannot collide with the numbered ones from
  // MakeLabel.
  start.Format(L"$labelWaitIni%d", k);
  end.Format(L"$labelWaitEnd%d", k);
  if (!AppendFormat(L"\n%s(* WAITING %s *)\n%sLD\t\t%d\n%sST\t\t%s", indent.GetString(),
                    ConditionText(wait->condition).GetString(), indent.GetString(), k, indent.GetString(), kPhase) ||
      !AppendFormat(L"\n%s:\n", start.GetString()))
    return false;
  // Has to be read before TranslateCondition, which moves the elements out and leaves the list
  // empty.
  const int conditionLine = wait->condition.IsEmpty() ? -1 : wait->condition.GetHead()->sourceRef.m_nLine;
  if (!TranslateCondition(wait->condition, false)) return false;
  CString pragma;
  if (conditionLine >= 0) {
    pragma = LineAndNextPragma(conditionLine + 1, -1, -1);
    if (!AppendFormat(L"\n%sJMPC\t%s\t%s\n\n%s(* DO *)", indent.GetString(), end.GetString(), pragma.GetString(),
                      indent.GetString()))
      return false;
  } else if (!AppendFormat(L"\n%sJMPC\t%s\n\n%s(* DO *)", indent.GetString(), end.GetString(), indent.GetString())) {
    return false;
  }

  IncrementIndentation();
  // With WAITING 2 nested in WAITING 1, the phase is 2 while the inner one is pending, so the next
  // run resumes there without testing the outer condition. Afterwards the phase returns to 1.
  waitPhaseStack.push_back(currentWaitPhase);
  currentWaitPhase = k;
  // A nested WAITING leaves the outer body a WAITING body.
  const bool wasInWaitBody = bInWaitBody;
  bInWaitBody = true;
  const bool ok = GenerateStatementsCode(&wait->statements, end);
  bInWaitBody = wasInWaitBody;
  // Restored before the result is tested, so a failed body does not leave its phase behind.
  currentWaitPhase = waitPhaseStack.back();
  waitPhaseStack.pop_back();
  if (!ok) return false;
  // After its statements the unit returns with the phase still its own.
  if (!AppendFormat(L"\n%sLD\t\t%d\n%sRET\n", indent.GetString(), k, indent.GetString())) return false;
  if (!DecrementIndentation()) return false;
  // currentWaitPhase is the enclosing phase again by now, or 0 outside any WAITING, which matches
  // no entry of the switch.
  return AppendFormat(L"\n%s:\n%s(* END_WAITING *)\n\n%sLD\t\t%d\n%sST\t\t%s", end.GetString(), indent.GetString(),
                      indent.GetString(), currentWaitPhase, indent.GetString(), kPhase);
}

bool CPlcSTPreprocess::GenerateWaitSwitch(CString& text) {
  // waitCount grows as GenerateWait runs, so the switch can be built only after the unit's
  // statements are translated.
  if (waitCount == 0) return false;
  if (pUnit) pUnit->SetWaitSwitch(true);
  text.Empty();
  // Writes one compare and jump for each phase. With two WAITINGs, phase 2 fails the first test
  // and jumps to $labelWaitIni2; phase 0 falls through to the unit's normal start.
  for (int k = 1; k <= waitCount; ++k)
    text.AppendFormat(L"\n%sLD\t\t%s\n%sEQ\t\t%d\n%sJMPC\t\t$labelWaitIni%d", indent.GetString(), kPhase,
                      indent.GetString(), k, indent.GetString(), k);
  return true;
}
