/*
 * Holds the data of a resource: target and processor names, its tasks, its system events and a
 * table of dynamic task types that can be switched on one by one. The table starts with four
 * disabled entries; enabling and the queries all search it from the front, by name or by task
 * type. Copying a resource gives a view of the other's tasks, while the remaining members are
 * copied as values. The compare reports differing names as one item, and the last operator
 * compares application DB values word by word.
 */
#include "core/PlcResource.h"

#include <utility>

#include "core/RKPlcCmpApp.h"

namespace {

// Every type starts disabled with default constraints, so a resource offers none of them until
// SetDynamicTaskTypeEnabled is called.
std::vector<CPlcResource::DynamicTaskType> DefaultDynamicTaskTypes() {
  return {
      {L"Cyclic", TASK_CYCLIC, false, CPlcTaskConstraints()},
      {L"Freerun", TASK_BACKGROUND, false, CPlcTaskConstraints()},
      {L"System event", TASK_SYSEVENT, false, CPlcTaskConstraints()},
      {L"Event", TASK_EVENT, false, CPlcTaskConstraints()},
  };
}

}  // namespace

CPlcResource::CPlcResource() : m_tasks(false, false, nullptr), m_dynamicTaskTypes(DefaultDynamicTaskTypes()) {}

// The copied task list refers to the other resource's tasks, so the copy must not be used after
// that resource has gone.
CPlcResource::CPlcResource(const CPlcResource& other)
    : m_targetName(other.m_targetName),
      m_processorName(other.m_processorName),
      m_tasks(other.m_tasks),
      m_bHideTasks(other.m_bHideTasks),
      m_systemEvents(other.m_systemEvents),
      m_dynamicTaskTypes(other.m_dynamicTaskTypes) {}

CPlcResource& CPlcResource::operator=(const CPlcResource& other) {
  // Without this check, assigning a resource to itself would destroy its own tasks before viewing
  // them.
  if (this == &other) return *this;
  m_targetName = other.m_targetName;
  m_processorName = other.m_processorName;
  // Destroys the tasks this resource owned, then views the other's.
  m_tasks = other.m_tasks;
  m_bHideTasks = other.m_bHideTasks;
  m_systemEvents = other.m_systemEvents;
  m_dynamicTaskTypes = other.m_dynamicTaskTypes;
  return *this;
}

// Being noexcept lets standard containers move resources when they grow instead of copying them,
// which would leave mere views of the tasks.
CPlcResource::CPlcResource(CPlcResource&& other) noexcept
    : m_targetName(std::move(other.m_targetName)),
      m_processorName(std::move(other.m_processorName)),
      m_tasks(std::move(other.m_tasks)),
      m_bHideTasks(other.m_bHideTasks),
      m_systemEvents(std::move(other.m_systemEvents)),
      m_dynamicTaskTypes(std::move(other.m_dynamicTaskTypes)) {}

CPlcResource& CPlcResource::operator=(CPlcResource&& other) noexcept {
  if (this == &other) return *this;
  m_targetName = std::move(other.m_targetName);
  m_processorName = std::move(other.m_processorName);
  m_tasks = std::move(other.m_tasks);
  m_bHideTasks = other.m_bHideTasks;
  m_systemEvents = std::move(other.m_systemEvents);
  m_dynamicTaskTypes = std::move(other.m_dynamicTaskTypes);
  return *this;
}

CPlcResource::~CPlcResource() = default;

// Adding a name again replaces its number: "Start" with 1 and then with 2 leaves 2.
void CPlcResource::AddSystemEvent(const wchar_t* name, int number) { m_systemEvents[CString(name)] = number; }

// The name must match exactly, including case: "Cyclic" is found, "cyclic" is not. An unknown name
// changes nothing and is not reported.
void CPlcResource::SetDynamicTaskTypeEnabled(const CString& name, bool enabled, const CPlcTaskConstraints* constraints) {
  for (DynamicTaskType& record : m_dynamicTaskTypes) {
    if (name.Compare(record.name) != 0) continue;
    record.enabled = enabled;
    // Constraints are taken over only while enabling. Disabling a type, or enabling it with null,
    // keeps the ones stored before.
    if (enabled && constraints != nullptr) record.constraints = *constraints;
    return;
  }
}

bool CPlcResource::IsDynamicTaskTypeEnabled(const CString& name) const {
  for (const DynamicTaskType& record : m_dynamicTaskTypes)
    if (name.Compare(record.name) == 0) return record.enabled;
  return false;
}

// The constraints are returned even for a disabled type; null means the table has no such type.
// The pointer leads into the table, so assigning to this resource can invalidate it.
const CPlcTaskConstraints* CPlcResource::GetDynamicTaskTypeConstraints(enuTaskType type) const {
  for (const DynamicTaskType& record : m_dynamicTaskTypes)
    if (record.type == type) return &record.constraints;
  return nullptr;
}

// Returns 0 to 2, one for each differing name. Tasks, system events and dynamic task types do not
// take part.
int CPlcResource::CompareResource(const CPlcResource& other, enuCompareType /*type*/,
                                  std::list<CCompareDiffItem>& items) const {
  std::list<CCompareDiffField> fields;
  if (m_targetName.Compare(other.m_targetName) != 0)
    fields.emplace_back(CCompareValue(m_targetName), CCompareValue(other.m_targetName), LoadTranslatedString(1043));
  if (m_processorName.Compare(other.m_processorName) != 0)
    fields.emplace_back(CCompareValue(m_processorName), CCompareValue(other.m_processorName),
                        LoadTranslatedString(1080));
  const int count = static_cast<int>(fields.size());
  if (count > 0) {
    std::list<CCompareDiffItem> noSubItems;
    // Both differences share a single item, which keeps the addresses of the two resources, so
    // they must outlive any use of those addresses.
    items.emplace_back(static_cast<const void*>(this), static_cast<const void*>(&other), DIFF_RESOURCE, fields,
                       noSubItems);
  }
  return count;
}

bool CPlcApplicationDB::operator==(const CPlcApplicationDB& other) const {
  for (int i = 0; i < WORDS; ++i)
    if (m_words[i] != other.m_words[i]) return false;
  return true;
}
