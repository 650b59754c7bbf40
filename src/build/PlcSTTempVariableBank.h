#pragma once
// The ST compiler's record of the temporaries of one unit: every temporary
// registered while the unit's assignments are translated, with the number of
// the assignment that made it and its type, and the name each temporary was
// finally given when temporaries of the same type from earlier assignments
// are shared. One bank per unit, held by the unit.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/CString.h"
#include "types/PlcType.h"

namespace st {

class CPlcSTTempVariableBank {
 public:
  CPlcSTTempVariableBank() = default;
  CPlcSTTempVariableBank(const CPlcSTTempVariableBank&) = default;
  CPlcSTTempVariableBank(CPlcSTTempVariableBank&&) = default;
  CPlcSTTempVariableBank& operator=(const CPlcSTTempVariableBank&) = default;
  CPlcSTTempVariableBank& operator=(CPlcSTTempVariableBank&&) = default;
  ~CPlcSTTempVariableBank() = default;

  // Called at the start of every translated assignment.
  void IncreaseAssignNumber() { ++m_assignNumber; }
  std::uint32_t GetAssignNumber() const { return m_assignNumber; }

  // Records a temporary under the current assignment number with the type
  // UNDEF; a name already registered keeps its record.
  void RegisterTempVariableName(const CString& name);
  // Sets the type of a registered temporary; an unknown name is ignored.
  void RegisterTempVariableType(const CString& name, const CPlcType& type);
  // The name the temporary is finally stored under: the name of a temporary
  // of the same type from an earlier assignment that no temporary of this
  // assignment uses yet, else its own name. The choice is remembered.
  const CString& ComputeRecyclableTempVariableName(const CString& name);
  // True when the temporary was given another temporary's name, so that its
  // own variable is no longer needed.
  bool IsDisposable(const CString& name) const;

  // Forgets every temporary; the assignment number goes on counting.
  void Clear();

  bool IsRegistered(const CString& name) const { return m_registered.find(name) != m_registered.end(); }

 private:
  // What the sharing compares of a temporary's type: its codes and its name
  // (a unit keeps a record for each of its temporaries, so not the whole type).
  struct TypeKey {
    TYVAR type = TYVAR_UNDEF;
    TYVAR addressed = TYVAR_NONE;
    CPlcIdent name;
  };
  static TypeKey KeyOf(const CPlcType& type) { return TypeKey{type.GetType(), type.GetAddressedType(), type.GetName()}; }
  // The key of the type UNDEF that a temporary has until its type is set.
  static const TypeKey& UndefKey();
  // The temporary's name is its key in m_registered.
  struct TempRecord {
    std::uint32_t assignNumber = 0;
    TypeKey type = UndefKey();
    std::set<std::uint32_t> usedInAssignments;
  };

  static bool SameType(const TypeKey& a, const TypeKey& b);

  // Keyed by the name as written (compared with case).
  std::map<CString, TempRecord> m_registered;
  // Registration order: candidates for sharing are searched in this order.
  std::vector<CString> m_order;
  std::map<CString, CString> m_recycled;
  std::uint32_t m_assignNumber = 0;
};

}  // namespace st
