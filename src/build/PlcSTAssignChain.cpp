#include "build/PlcSTAssignChain.h"

#include <utility>

void CSTAssignChain::Add(CPlcSTExprElement::STOpType op, const wchar_t* operand) {
  CSTAssignInstr instr;
  instr.operand = operand;
  instr.opType = op;
  instructions.push_back(std::move(instr));
}

void CSTAssignChain::AddFCall(const wchar_t* name, const wchar_t* parameters) {
  CSTAssignInstr instr;
  instr.op = name;
  instr.operand = parameters;
  instr.bFCall = true;
  instructions.push_back(std::move(instr));
}

CSTAssignInstr& CSTAssignChain::GetAssignElement(int index) {
  if (index >= 0 && index < GetSize()) return instructions[static_cast<std::size_t>(index)];
  // Callers may write into it; it is emptied again on every use.
  static CSTAssignInstr empty;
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
