#pragma once
// The instructions of one translated assignment, as chains: runs of IL
// instructions that each end with a store into one destination. The ST
// translator simplifies them (a temporary's producer moves to where its
// value is used) and writes them as IL lines.

#include <utility>
#include <vector>

#include "build/PlcSTExprElement.h"
#include "platform/CString.h"

// Operator code of the interface move (IMOVE); no expression element has it.
constexpr CPlcSTExprElement::STOpType kSTOpInterfaceMove = static_cast<CPlcSTExprElement::STOpType>(23);

// One IL instruction.
struct CSTAssignInstr {
  // The operator word (for a call the called name); the mnemonic is filled
  // in when the text is written.
  CString op;
  // The operand (for a call the arguments joined by ", "); may be empty.
  CString operand;
  // Deferred form "op("; on an instruction with code 0 the closing ")".
  bool bParen = false;
  // Call of a function, method or program.
  bool bFCall = false;
  CPlcSTExprElement::STOpType opType = CPlcSTExprElement::stOpNone;
};

class CSTAssignChain {
 public:
  CSTAssignChain() = default;
  CSTAssignChain(const CSTAssignChain&) = default;
  CSTAssignChain& operator=(const CSTAssignChain&) = default;
  CSTAssignChain(CSTAssignChain&&) noexcept = default;
  CSTAssignChain& operator=(CSTAssignChain&&) noexcept = default;
  ~CSTAssignChain() = default;

  void Add(CPlcSTExprElement::STOpType op, const wchar_t* operand);
  void AddFCall(const wchar_t* name, const wchar_t* parameters);
  // The instruction at index; at or past the end a shared empty instruction.
  CSTAssignInstr& GetAssignElement(int index);
  // Inserts before index (at the end when index is the size).
  bool InsertAssignElement(int index, const CSTAssignInstr& instr);
  bool RemoveAssignElement(int index);

  bool IsTempDestination() const { return isTempDestination; }
  bool IsEmpty() const { return instructions.empty(); }
  int GetSize() const { return static_cast<int>(instructions.size()); }
  void SetDestination(const wchar_t* text, bool isTemp) {
    destination = text;
    isTempDestination = isTemp;
  }
  const CString& GetDestination() const { return destination; }

  std::vector<CSTAssignInstr> instructions;
  CString destination;  // empty: nothing is stored
  bool isTempDestination = false;
};

// The chains of one assignment, in the order of creation. One object may
// serve one assignment after another (Reset): the chains it empties keep
// their room for the chains of the next.
class CSTAssign {
 public:
  CSTAssign() = default;
  CSTAssign(const CSTAssign& other) : chains(other.chains) {
    current = chains.empty() ? nullptr : &chains.back();
  }
  CSTAssign& operator=(const CSTAssign& other) {
    if (this == &other) return *this;
    chains = other.chains;
    current = chains.empty() ? nullptr : &chains.back();
    return *this;
  }

  // Appends an empty chain and makes it current.
  CSTAssignChain& AddChain() {
    if (m_spare.empty()) {
      chains.emplace_back();
    } else {
      chains.push_back(std::move(m_spare.back()));
      m_spare.pop_back();
    }
    current = &chains.back();
    return *current;
  }

  // No chains, as when made; the chains' room is kept for AddChain.
  void Reset() {
    for (CSTAssignChain& chain : chains) {
      chain.instructions.clear();
      chain.destination.Empty();
      chain.isTempDestination = false;
      m_spare.push_back(std::move(chain));
    }
    chains.clear();
    current = nullptr;
  }

  std::vector<CSTAssignChain> chains;
  CSTAssignChain* current = nullptr;

 private:
  // Emptied chains, kept for their room.
  std::vector<CSTAssignChain> m_spare;
};
