// The assignment chains of the ST translator: simplification of temporaries
// and the IL text of the chains.

#include <cstdint>

#include "build/PlcSTPreprocess.h"
#include "parse/PPlcPragma.h"
#include "platform/ProgramError.h"

namespace {

using Op = CPlcSTExprElement::STOpType;

// Not a call, and one of OR to DIV (MOD, POW and the others are not deferrable).
bool Deferrable(const CSTAssignInstr& instr) {
  return !instr.bFCall && instr.opType >= Op::stOpOr && instr.opType <= Op::stOpDiv;
}

bool IsTempReference(const CString& operand) { return operand.Left(5) == CPlcSTPreprocess::TEMP_VAR; }

// The chain whose destination is the temporary, or -1.
int FindProducer(const CSTAssign& work, const CString& temp) {
  for (std::size_t i = 0; i < work.chains.size(); ++i)
    if (work.chains[i].destination == temp) return static_cast<int>(i);
  return -1;
}

void RemoveChain(CSTAssign& work, int index) {
  work.chains.erase(work.chains.begin() + index);
  work.current = work.chains.empty() ? nullptr : &work.chains.back();
}

enum class Step { Changed, Unchanged, Failed };

// A chain that begins by loading a temporary takes over the temporary's producer.
Step InlineLeadingTemporary(CSTAssign& work) {
  for (std::size_t c = 0; c < work.chains.size(); ++c) {
    CSTAssignChain& chain = work.chains[c];
    if (chain.IsEmpty()) continue;
    const CSTAssignInstr& first = chain.instructions.front();
    if (first.bFCall || (first.opType != Op::stOpLd && first.opType != Op::stOpLdp0) || !IsTempReference(first.operand))
      continue;
    const int producer = FindProducer(work, first.operand);
    if (producer < 0 || producer == static_cast<int>(c)) {
      ProgramError("PlcSTPreprocess", __LINE__, L"temporary without its producer");
      return Step::Failed;
    }
    std::vector<CSTAssignInstr> moved = work.chains[static_cast<std::size_t>(producer)].instructions;
    chain.instructions.erase(chain.instructions.begin());
    chain.instructions.insert(chain.instructions.begin(), moved.begin(), moved.end());
    RemoveChain(work, producer);
    return Step::Changed;
  }
  return Step::Unchanged;
}

// A deferrable operation on a temporary becomes "op(" with the producer's
// instructions and a closing ")".
Step DeferTemporaryOperand(CSTAssign& work) {
  for (std::size_t c = 0; c < work.chains.size(); ++c) {
    CSTAssignChain& chain = work.chains[c];
    for (int i = 1; i < chain.GetSize(); ++i) {
      CSTAssignInstr& use = chain.instructions[static_cast<std::size_t>(i)];
      if (!Deferrable(use) || !IsTempReference(use.operand)) continue;
      const int producer = FindProducer(work, use.operand);
      if (producer < 0 || producer == static_cast<int>(c) ||
          work.chains[static_cast<std::size_t>(producer)].IsEmpty()) {
        ProgramError("PlcSTPreprocess", __LINE__, L"deferred temporary without its producer");
        return Step::Failed;
      }
      std::vector<CSTAssignInstr> moved = work.chains[static_cast<std::size_t>(producer)].instructions;
      if (moved.front().bFCall || moved.front().opType != Op::stOpLd) {
        CSTAssignInstr zero;
        zero.operand = L"0";
        zero.opType = Op::stOpLd;
        moved.insert(moved.begin(), zero);
      }
      use.bParen = true;
      use.operand = moved.front().operand;
      CSTAssignInstr close;
      close.bParen = true;
      moved.erase(moved.begin());
      moved.push_back(close);
      chain.instructions.insert(chain.instructions.begin() + i + 1, moved.begin(), moved.end());
      RemoveChain(work, producer);
      return Step::Changed;
    }
  }
  return Step::Unchanged;
}

}  // namespace

bool CPlcSTPreprocess::IsDeferrableInstruction(const CSTAssignInstr& instr) { return Deferrable(instr); }

bool CPlcSTPreprocess::SimplifyChains(CSTAssign& work) {
  for (auto pass : {InlineLeadingTemporary, DeferTemporaryOperand}) {
    for (;;) {
      const Step step = pass(work);
      if (step == Step::Failed) return false;
      if (step == Step::Unchanged) break;
    }
  }
  return true;
}

bool CPlcSTPreprocess::CreateInstrChain(CSTAssign& work, CString& code, int line, plc::NextSTLine next1,
                                        plc::NextSTLine next2, bool bUseMove) {
  code.Empty();
  CString pragma;
  if (line != -1)
    // The line of a generated start assignment is the largest int: its
    // pragma wraps to the smallest (computed unsigned, without overflow).
    pragma.Format(CPPlcPragma::LINE_AND_NEXT_REF_FORMAT.GetString(),
                  static_cast<int>(static_cast<std::uint32_t>(line) + 1u), static_cast<int>(next1),
                  static_cast<int>(next2));
  const wchar_t* ind = indent.GetString();
  for (CSTAssignChain& chain : work.chains) {
    const bool single = chain.GetSize() == 1 && !chain.destination.IsEmpty();
    bool interfaceMove = false;
    for (const CSTAssignInstr& instr : chain.instructions)
      if (!instr.bFCall && instr.opType == kSTOpInterfaceMove) interfaceMove = true;
    if (interfaceMove) {
      if (!single) {
        ProgramError("PlcSTPreprocess", __LINE__, L"interface move that is not a chain of its own");
        return false;
      }
      code.AppendFormat(L"%sIMOVE\t\t%s,%s\t%s\n", ind, chain.instructions.front().operand.GetString(),
                        chain.destination.GetString(), pragma.GetString());
      continue;
    }
    if (bUseMove && single && !chain.instructions.front().bFCall && chain.instructions.front().opType == Op::stOpLd) {
      code.AppendFormat(L"%sMOVE\t\t%s,%s\t%s\n", ind, chain.instructions.front().operand.GetString(),
                        chain.destination.GetString(), pragma.GetString());
      continue;
    }
    for (CSTAssignInstr& instr : chain.instructions) {
      if (!instr.bFCall) instr.op = CPlcSTExprElement::OpTypeToILString(instr.opType);
      if (instr.bParen) {
        if (instr.opType == Op::stOpNone)
          instr.op = L")";
        else
          instr.op += L"(";
      }
      if (instr.operand.IsEmpty())
        code.AppendFormat(L"%s%s\t%s\n", ind, instr.op.GetString(), pragma.GetString());
      else
        code.AppendFormat(L"%s%s\t\t%s\t%s\n", ind, instr.op.GetString(), instr.operand.GetString(),
                          pragma.GetString());
    }
    if (!chain.destination.IsEmpty() && chain.destination != DUMMY_VAR)
      code.AppendFormat(L"%sST\t\t%s\t%s\n", ind, chain.destination.GetString(), pragma.GetString());
  }
  return true;
}
