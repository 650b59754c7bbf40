/*
 * Copying, comparing and range-checked access for a scheduler task. Copying comes in two forms:
 * the copy constructor takes over each field, while assignment takes a chosen subset and is also
 * what CreateCopy uses. Both list their fields by hand, so a new member has to be considered in
 * each. Compare adds the task's own differences to those found by the base class, and the indexed
 * accessors answer a bad index with a fallback value.
 */
#include "core/PlcTask.h"

#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"

namespace {

// The last name gets a comma too: programs A and B give "A,B,", and an empty list gives an empty
// text. The result is only shown in a difference; equality is decided on the identifiers.
CString JoinNames(const CStdVector<CPlcIdent>& names) {
  CString text;
  for (const CPlcIdent& name : names) {
    text += name.Get();
    text += L",";
  }
  return text;
}

}  // namespace

// The flag reaches the init-variable list alone; the image-variable list is built as non-reference
// in either case.
CPlcTask::CPlcTask(bool initVarsReference)
    : m_initVars(initVarsReference, L"Task init vars"), m_imageVars(false, L"Task image vars") {
  SetObjectType(PLCOBJ_TASK);
  m_taskVar.GetType().SetType(TYVAR_DWORD, TYVAR_NONE, 0);
  m_taskVar.GetType().SetStrLenField(CStringDim());
}

CPlcTask::CPlcTask(const CPlcTask& other)
    : CPlcObject(other),
      m_bSpare(other.m_bSpare),
      m_prgNames(other.m_prgNames),
      m_taskVar(other.m_taskVar),
      m_bHostFlag1(other.m_bHostFlag1),
      m_bHasImage(other.m_bHasImage),
      m_bHostFlag2(other.m_bHostFlag2),
      m_hostWord(other.m_hostWord),
      m_initVars(other.m_initVars),
      m_imageVars(other.m_imageVars),
      m_bPeriodSettable(other.m_bPeriodSettable),
      m_defaultPeriod(other.m_defaultPeriod),
      m_period(other.m_period),
      m_osPriority(other.m_osPriority),
      m_id(other.m_id),
      m_sysEventId(other.m_sysEventId),
      m_appEventVar(other.m_appEventVar),
      m_eventVarPtrOffset(other.m_eventVarPtrOffset),
      m_tcbDataOffset(other.m_tcbDataOffset),
      m_pouCbDataOffset(other.m_pouCbDataOffset),
      m_bDynamic(other.m_bDynamic),
      m_taskType(other.m_taskType),
      m_constraints(other.m_constraints) {
  SetObjectType(PLCOBJ_TASK);
  // The array has no entry in the initializer list above, so without this loop each word of the
  // copy would keep its unset default, 0x7FFFFFFF.
  for (int i = 0; i < HOST_LIMIT_WORDS; ++i) m_hostLimits[i] = other.m_hostLimits[i];
}

// A setting left out here is also lost in CreateCopy, which relies on this operator.
CPlcTask& CPlcTask::operator=(const CPlcTask& other) {
  if (this == &other) return *this;
  CPlcObject::operator=(other);
  m_id = other.m_id;
  m_bDynamic = other.m_bDynamic;
  m_period = other.m_period;
  m_osPriority = other.m_osPriority;
  m_defaultPeriod = other.m_defaultPeriod;
  m_hostWord = other.m_hostWord;
  m_bHasImage = other.m_bHasImage;
  m_bHostFlag2 = other.m_bHostFlag2;
  m_bSpare = other.m_bSpare;
  m_taskType = other.m_taskType;
  m_constraints = other.m_constraints;
  m_bPeriodSettable = other.m_bPeriodSettable;
  m_sysEventId = other.m_sysEventId;
  m_appEventVar = other.m_appEventVar;
  m_eventVarPtrOffset = other.m_eventVarPtrOffset;
  m_prgNames = other.m_prgNames;
  return *this;
}

CPlcTask::~CPlcTask() = default;

// Goes through assignment, not the copy constructor, so the copy gets no views over this task's
// variable lists. What assignment skips, such as the host limit words and the control block
// offsets, holds the constructor's values. Nothing here keeps the pointer, so the caller has to
// release the copy.
CPlcObject* CPlcTask::CreateCopy() const {
  CPlcTask* copy = new CPlcTask(true);
  *copy = *this;
  return copy;
}

void CPlcTask::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// The result is the base count plus one for each field added here. An object that is not a task
// yields only the base differences. Members not tested below, such as the OS priority or the
// constraints, add nothing.
int CPlcTask::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                      std::list<CCompareDiffItem>& items) const {
  int count = CPlcObject::Compare(other, type, fields, items);
  const CPlcTask* task = dynamic_cast<const CPlcTask*>(&other);
  if (task == nullptr) return count;
  // Appends the field and raises the count together, so the two stay in step.
  auto add = [&](UINT keyId, const CCompareValue& a, const CCompareValue& b) {
    fields.emplace_back(a, b, LoadTranslatedString(keyId));
    ++count;
  };
  // The ID is an unsigned 16-bit number: kept unsigned so that 0xFFFF reads as such.
  if (m_id != task->m_id)
    add(1068, CCompareValue(static_cast<unsigned int>(m_id)), CCompareValue(static_cast<unsigned int>(task->m_id)));
  if (m_taskType != task->m_taskType)
    add(1071, CCompareValue(static_cast<int>(m_taskType)), CCompareValue(static_cast<int>(task->m_taskType)));
  // The stored period: a period of 0 differs from one set to the default.
  if (m_period != task->m_period)
    add(1067, CCompareValue(static_cast<unsigned int>(m_period)), CCompareValue(static_cast<unsigned int>(task->m_period)));
  if (m_bHasImage != task->m_bHasImage) add(1066, CCompareValue(m_bHasImage), CCompareValue(task->m_bHasImage));
  // The sizes are compared first, which keeps the loop from indexing past the other list. Order
  // matters: A,B against B,A is a difference.
  bool sameNames = m_prgNames.size() == task->m_prgNames.size();
  for (std::size_t i = 0; sameNames && i < m_prgNames.size(); ++i) sameNames = m_prgNames[i] == task->m_prgNames[i];
  if (!sameNames) add(1079, CCompareValue(JoinNames(m_prgNames)), CCompareValue(JoinNames(task->m_prgNames)));
  return count;
}

CPlcIdent CPlcTask::GetPrgName(int index) const {
  // Tested as int, before the cast to size_t below would turn a negative index into a huge one.
  if (index < 0 || index >= static_cast<int>(m_prgNames.size())) return CPlcIdent();
  return m_prgNames[static_cast<std::size_t>(index)];
}

// Works one way only: switching dynamic off again leaves the period settable.
void CPlcTask::SetDynamic(bool dynamic) {
  m_bDynamic = dynamic;
  if (dynamic) m_bPeriodSettable = true;
}

void CPlcTask::SetConstraints(const CPlcTaskConstraints* constraints) {
  if (constraints != nullptr)
    m_constraints = *constraints;
  else
    m_constraints = CPlcTaskConstraints();
}

int CPlcTask::GetHostLimit(int index) const {
  if (index < 0 || index >= HOST_LIMIT_WORDS) return 0x7FFFFFFF;
  return m_hostLimits[index];
}

void CPlcTask::SetHostLimit(int index, int value) {
  // An index outside the array is ignored without a report.
  if (index >= 0 && index < HOST_LIMIT_WORDS) m_hostLimits[index] = value;
}
