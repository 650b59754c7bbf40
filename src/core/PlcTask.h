#pragma once
// One task of the target's scheduler: how it is triggered, its periods and
// priorities, the programs it runs (by name), the limits of a dynamic task
// and the offsets of its control data that the code generator sets.

#include <list>

#include "core/CompareDiff.h"
#include "core/PlcAddr.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "core/StdList.h"
#include "types/PlcVar.h"

enum enuTaskType : int {
  TASK_NONE = 0,        // not set
  TASK_CYCLIC = 1,
  TASK_EVENT = 2,       // triggered by an application event variable
  TASK_SYSEVENT = 3,    // triggered by a system event of the target
  TASK_BACKGROUND = 4,  // free-running
};

// The limits of a dynamic task type; -1 means no limit, no valid periods any period.
struct CPlcTaskConstraints {
  int minPeriod = -1;
  int maxPeriod = -1;
  CStdVector<int> validPeriods;
  int multipleOfTask = -1;
  int greaterThanTask = -1;
  int lessThanTask = -1;
  int minOSPriority = -1;
  int maxOSPriority = -1;
};

class CPlcTask : public CPlcObject {
 public:
  static constexpr unsigned char OSPRIORITY_MIN = 0;
  static constexpr unsigned char OSPRIORITY_MAX = 99;
  static constexpr unsigned short INVALID_TASK_ID = 0xFFFF;

  // initVarsReference: the init-variable list only references its variables.
  explicit CPlcTask(bool initVarsReference);
  // Copies every field; both variable lists become reference views over the
  // source's variables.
  CPlcTask(const CPlcTask& other);
  // Assigns the object part and the scheduling settings; the task variable,
  // the first host flag, the host limit words, the variable lists and the
  // control block offsets stay as they are.
  CPlcTask& operator=(const CPlcTask& other);
  ~CPlcTask() override;

  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcObject::SetName;

  // Program names (the module's task operations change the list).
  const CStdVector<CPlcIdent>& GetProgramNames() const { return m_prgNames; }
  CStdVector<CPlcIdent>& AccessProgramNames() { return m_prgNames; }
  // An empty identifier for an index outside the list.
  CPlcIdent GetPrgName(int index) const;

  // Periods in microseconds; a period of 0 means the default period.
  unsigned GetDefaultPeriod() const { return m_defaultPeriod; }
  void SetDefaultPeriod(unsigned period) { m_defaultPeriod = period; }
  void SetPeriod(unsigned period) { m_period = period; }
  unsigned GetPeriod() const { return m_period == 0 ? m_defaultPeriod : m_period; }
  bool HasDefaultPeriod() const { return m_period == 0 || m_period == m_defaultPeriod; }
  bool GetPeriodSettable() const { return m_bPeriodSettable; }
  void SetPeriodSettable(bool settable) { m_bPeriodSettable = settable; }

  // Priorities and identity.
  unsigned char GetOSPriority() const { return m_osPriority; }
  void SetOSPriority(unsigned char priority) { m_osPriority = priority; }
  unsigned short GetID() const { return m_id; }
  void SetID(unsigned short id) { m_id = id; }
  void InvalidateID() { m_id = INVALID_TASK_ID; }
  unsigned short GetSystemEventID() const { return m_sysEventId; }
  void SetSystemEventID(unsigned short id) { m_sysEventId = id; }

  // Type.
  enuTaskType GetTaskType() const { return m_taskType; }
  void SetTaskType(enuTaskType type) { m_taskType = type; }
  bool IsDynamic() const { return m_bDynamic; }
  // Making a task dynamic also makes its period settable.
  void SetDynamic(bool dynamic);

  void SetApplicationEventVarName(CPlcIdent name) { m_appEventVar = name; }
  CPlcIdent GetApplicationEventVarName() const { return m_appEventVar; }

  // Variables.
  const CPlcObjList& GetInitVars() const { return m_initVars; }
  CPlcObjList& AccessInitVars() { return m_initVars; }
  bool AddToInitVars(CPlcVar* var) { return m_initVars.AddTail(var); }
  const CPlcObjList& GetImageVars() const { return m_imageVars; }
  CPlcObjList& AccessImageVars() { return m_imageVars; }
  const CPlcVar& GetTaskVar() const { return m_taskVar; }
  CPlcVar& AccessTaskVar() { return m_taskVar; }

  // Offsets for the code generator.
  void SetEventVarPtrVarOffset(const CPlcAddrOffset& offset) { m_eventVarPtrOffset = offset; }
  const CPlcAddrOffset& GetEventVarPtrVarOffset() const { return m_eventVarPtrOffset; }
  void SetTCBDataOffset(const CPlcAddrOffset& offset) { m_tcbDataOffset = offset; }
  const CPlcAddrOffset& GetTCBDataOffset() const { return m_tcbDataOffset; }
  void SetPOUCBDataOffset(const CPlcAddrOffset& offset) { m_pouCbDataOffset = offset; }
  const CPlcAddrOffset& GetPOUCBDataOffset() const { return m_pouCbDataOffset; }

  // Constraints of a dynamic task; null sets every limit to -1 and empties
  // the valid periods.
  void SetConstraints(const CPlcTaskConstraints* constraints);
  const CPlcTaskConstraints& GetConstraints() const { return m_constraints; }
  int GetMinPeriod() const { return m_constraints.minPeriod; }
  int GetMaxPeriod() const { return m_constraints.maxPeriod; }
  const CStdVector<int>& GetValidPeriods() const { return m_constraints.validPeriods; }
  int GetMultipleOfTask() const { return m_constraints.multipleOfTask; }
  int GetGreaterThanTask() const { return m_constraints.greaterThanTask; }
  int GetLessThanTask() const { return m_constraints.lessThanTask; }
  int GetMinOSPriority() const { return m_constraints.minOSPriority; }
  int GetMaxOSPriority() const { return m_constraints.maxOSPriority; }

  // Fields the library keeps and copies for the host without reading them.
  bool GetSpareFlag() const { return m_bSpare; }
  void SetSpareFlag(bool on) { m_bSpare = on; }
  bool GetHostFlag1() const { return m_bHostFlag1; }
  void SetHostFlag1(bool on) { m_bHostFlag1 = on; }
  bool GetHasImage() const { return m_bHasImage; }
  void SetHasImage(bool on) { m_bHasImage = on; }
  bool GetHostFlag2() const { return m_bHostFlag2; }
  void SetHostFlag2(bool on) { m_bHostFlag2 = on; }
  int GetHostWord() const { return m_hostWord; }
  void SetHostWord(int value) { m_hostWord = value; }
  static constexpr int HOST_LIMIT_WORDS = 5;
  // The host limit word at index 0..4; 0x7FFFFFFF (unset) outside.
  int GetHostLimit(int index) const;
  void SetHostLimit(int index, int value);

 private:
  bool m_bSpare = false;
  CStdVector<CPlcIdent> m_prgNames;
  CPlcVar m_taskVar;
  bool m_bHostFlag1 = false;
  bool m_bHasImage = true;
  bool m_bHostFlag2 = false;
  int m_hostWord = 0;
  int m_hostLimits[HOST_LIMIT_WORDS] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  CPlcObjList m_initVars;
  CPlcObjList m_imageVars;
  bool m_bPeriodSettable = false;
  unsigned m_defaultPeriod = 0;
  unsigned m_period = 0;
  unsigned char m_osPriority = 0;
  unsigned short m_id = INVALID_TASK_ID;
  unsigned short m_sysEventId = 0;
  CPlcIdent m_appEventVar;
  CPlcAddrOffset m_eventVarPtrOffset;
  CPlcAddrOffset m_tcbDataOffset;
  CPlcAddrOffset m_pouCbDataOffset;
  bool m_bDynamic = false;
  enuTaskType m_taskType = TASK_NONE;
  CPlcTaskConstraints m_constraints;
};
