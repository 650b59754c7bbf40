// The assignment chains of the ST translator: simplification of temporaries
// and the IL text of the chains.

#include <cstdint>
#include <cwchar>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "build/PlcSTPreprocess.h"
#include "parse/PPlcPragma.h"
#include "platform/ProgramError.h"

namespace {

using Op = CPlcSTExprElement::STOpType;

// Not a call, and one of OR to DIV (MOD, POW and the others are not deferrable).
bool Deferrable(const CSTAssignInstr& instr) {
  return !instr.bFCall && instr.opType >= Op::stOpOr && instr.opType <= Op::stOpDiv;
}

bool IsTempReference(const CString& operand) {
  const CString& prefix = CPlcSTPreprocess::TEMP_VAR;
  return operand.GetLength() >= prefix.GetLength() &&
         std::wmemcmp(operand.GetString(), prefix.GetString(), static_cast<std::size_t>(prefix.GetLength())) == 0;
}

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
    // The producer's chain is removed below: its instructions are taken, not copied.
    std::vector<CSTAssignInstr> moved = std::move(work.chains[static_cast<std::size_t>(producer)].instructions);
    chain.instructions.erase(chain.instructions.begin());
    chain.instructions.insert(chain.instructions.begin(), std::make_move_iterator(moved.begin()),
                              std::make_move_iterator(moved.end()));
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
      std::vector<CSTAssignInstr> moved = std::move(work.chains[static_cast<std::size_t>(producer)].instructions);
      if (moved.front().bFCall || moved.front().opType != Op::stOpLd) {
        CSTAssignInstr zero;
        zero.operand = L"0";
        zero.opType = Op::stOpLd;
        moved.insert(moved.begin(), std::move(zero));
      }
      use.bParen = true;
      use.operand = moved.front().operand;
      CSTAssignInstr close;
      close.bParen = true;
      moved.erase(moved.begin());
      moved.push_back(std::move(close));
      chain.instructions.insert(chain.instructions.begin() + i + 1, std::make_move_iterator(moved.begin()),
                                std::make_move_iterator(moved.end()));
      RemoveChain(work, producer);
      return Step::Changed;
    }
  }
  return Step::Unchanged;
}

// One instruction line: its parts, a tab, the pragma and the line end.
void AppendLine(CString& code, std::initializer_list<std::wstring_view> parts, const CString& pragma) {
  std::wstring& out = code.str();
  for (const std::wstring_view part : parts) out.append(part);
  out += L'\t';
  out += pragma.str();
  out += L'\n';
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
  code.str().reserve(256);
  CString& pragma = chainPragma;
  pragma.Empty();
  if (line != -1)
    // The line of a generated start assignment is the largest int: its
    // pragma wraps to the smallest (computed unsigned, without overflow).
    AppendLineAndNextPragma(pragma.str(), static_cast<int>(static_cast<std::uint32_t>(line) + 1u),
                            static_cast<int>(next1), static_cast<int>(next2));
  const std::wstring_view ind = indent.str();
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
      AppendLine(code,
                 {ind, L"IMOVE\t\t", chain.instructions.front().operand.str(), L",", chain.destination.str()},
                 pragma);
      continue;
    }
    if (bUseMove && single && !chain.instructions.front().bFCall && chain.instructions.front().opType == Op::stOpLd) {
      AppendLine(code,
                 {ind, L"MOVE\t\t", chain.instructions.front().operand.str(), L",", chain.destination.str()},
                 pragma);
      continue;
    }
    for (const CSTAssignInstr& instr : chain.instructions) {
      // The operator word: a call's name or the mnemonic, "op(" when deferred, ")" closing.
      const wchar_t* op = instr.bFCall ? instr.op.GetString() : CPlcSTExprElement::OpTypeToILString(instr.opType);
      const wchar_t* open = L"";
      if (instr.bParen) {
        if (instr.opType == Op::stOpNone)
          op = L")";
        else
          open = L"(";
      }
      if (instr.operand.IsEmpty())
        AppendLine(code, {ind, op, open}, pragma);
      else
        AppendLine(code, {ind, op, open, L"\t\t", instr.operand.str()}, pragma);
    }
    if (!chain.destination.IsEmpty() && chain.destination != DUMMY_VAR)
      AppendLine(code, {ind, L"ST\t\t", chain.destination.str()}, pragma);
  }
  return true;
}
