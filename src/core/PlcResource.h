#pragma once
// The target a project runs on, as far as the compiler needs it: target and
// processor names, the tasks of the resource, the system events the target
// signals and the dynamic task types it supports with their limits. Also the
// record of a module's application data-block table.

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "core/CompareDiff.h"
#include "core/PlcObjList.h"
#include "core/PlcTask.h"
#include "platform/CString.h"

class CPlcResource {
 public:
  // One kind of dynamic task the target may enable, with its limits.
  struct DynamicTaskType {
    const wchar_t* name;  // a static text
    enuTaskType type;
    bool enabled;
    CPlcTaskConstraints constraints;
  };

  CPlcResource();
  // The copy's task list is a reference view over the source's tasks.
  CPlcResource(const CPlcResource& other);
  CPlcResource& operator=(const CPlcResource& other);
  CPlcResource(CPlcResource&& other) noexcept;
  CPlcResource& operator=(CPlcResource&& other) noexcept;
  ~CPlcResource();

  void SetTargetName(const wchar_t* name) { m_targetName = name; }
  const CString& GetTargetName() const { return m_targetName; }
  void SetProcessorName(const wchar_t* name) { m_processorName = name; }
  const CString& GetProcessorName() const { return m_processorName; }

  // The names are spelled so: callers know them by these names.
  void SetHideTaks(bool hide) { m_bHideTasks = hide; }
  bool GetHideTaks() const { return m_bHideTasks; }

  CPlcObjList& GetTasksList() { return m_tasks; }
  const CPlcObjList& GetTasksList() const { return m_tasks; }

  // Records name -> number; an existing name takes the new number.
  void AddSystemEvent(const wchar_t* name, int number);
  const std::map<CString, int>& GetSystemEvents() const { return m_systemEvents; }

  // The record of that exact name gets the flag; enabling with constraints
  // replaces its limits, anything else keeps them.
  void SetDynamicTaskTypeEnabled(const CString& name, bool enabled, const CPlcTaskConstraints* constraints);
  bool IsDynamicTaskTypeEnabled(const CString& name) const;
  // The limits of the first record of that task type, enabled or not; null when none has it.
  const CPlcTaskConstraints* GetDynamicTaskTypeConstraints(enuTaskType type) const;
  const std::vector<DynamicTaskType>& GetDynamicTaskTypes() const { return m_dynamicTaskTypes; }

  // Compares the target and processor names; one DIFF_RESOURCE item when they differ.
  int CompareResource(const CPlcResource& other, enuCompareType type, std::list<CCompareDiffItem>& items) const;

 private:
  CString m_targetName;
  CString m_processorName;
  CPlcObjList m_tasks;
  bool m_bHideTasks = false;
  // Ordered by exact text comparison (CString's operator<: no case folding, no locale).
  std::map<CString, int> m_systemEvents;
  std::vector<DynamicTaskType> m_dynamicTaskTypes;
};

// One record of a module's application data-block table; the words' meaning is the host's.
class CPlcApplicationDB {
 public:
  static constexpr int WORDS = 5;
  CPlcApplicationDB() = default;
  CPlcApplicationDB(const CPlcApplicationDB&) = default;
  CPlcApplicationDB(CPlcApplicationDB&&) noexcept = default;
  CPlcApplicationDB& operator=(const CPlcApplicationDB&) = default;
  CPlcApplicationDB& operator=(CPlcApplicationDB&&) noexcept = default;

  std::int32_t GetWord(int index) const { return index >= 0 && index < WORDS ? m_words[index] : 0; }
  void SetWord(int index, std::int32_t value) {
    if (index >= 0 && index < WORDS) m_words[index] = value;
  }
  bool operator==(const CPlcApplicationDB& other) const;

 private:
  std::int32_t m_words[WORDS] = {-1, 0, 0, 0, 0};
};
