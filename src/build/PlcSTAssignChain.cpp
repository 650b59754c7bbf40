#include "build/PlcSTAssignChain.h"

#include <utility>

namespace {

// A chain mostly holds a few instructions: room for them from the first one on.
CSTAssignInstr& AppendInstr(std::vector<CSTAssignInstr>& instructions) {
  if (instructions.empty()) instructions.reserve(4);
  return instructions.emplace_back();
}

}  // namespace

void CSTAssignChain::Add(CPlcSTExprElement::STOpType op, const wchar_t* operand) {
  CSTAssignInstr& instr = AppendInstr(instructions);
  instr.operand = operand;
  instr.opType = op;
}

void CSTAssignChain::AddFCall(const wchar_t* name, const wchar_t* parameters) {
  CSTAssignInstr& instr = AppendInstr(instructions);
  instr.op = name;
  instr.operand = parameters;
  instr.bFCall = true;
}

CSTAssignInstr& CSTAssignChain::GetAssignElement(int index) {
  if (index >= 0 && index < GetSize()) return instructions[static_cast<std::size_t>(index)];
  // Callers may write into it; it is emptied again on every use (one per
  // thread, as units are compiled on several).
  static thread_local CSTAssignInstr empty;
  empty = CSTAssignInstr();
  return empty;
}

bool CSTAssignChain::InsertAssignElement(int index, const CSTAssignInstr& instr) {
  if (index < 0 || index > GetSize()) return false;
  instructions.insert(instructions.begin() + index, instr);
  return true;
}

bool CSTAssignChain::RemoveAssignElement(int index) {
  if (index < 0 || index >= GetSize()) return false;
  instructions.erase(instructions.begin() + index);
  return true;
}
