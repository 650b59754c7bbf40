#pragma once
// Handlers of the task parts of module text:
//   RESOURCE target ON processor
//     TASK name (INTERVAL := literal, PRIORITY := number); {pragma}*
//     ...
//   END_RESOURCE
// (CPPlcResource: tables resDec and taskDef; the tasks go into the target
// resource) and the program-to-task assignment
//   PROGRAM program WITH task;
// (CPPlcTask: table taskDec; the assignment goes into the module, which
// creates the task when it has none of that name).

#include <memory>

#include "parse/PPlcPragma.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

class CPlcModule;
class CPlcResource;
class CPlcTask;

extern PRS_ELEM taskDec[];
extern PRS_ELEM resDec[];
extern PRS_ELEM taskDef[];

// Element ids of the three tables.
enum : int {
  RES_ELEM_TARGET = 1,
  RES_ELEM_PROCESSOR = 2,
  RES_ELEM_TASK_NAME = 3,
  RES_ELEM_INTERVAL = 4,
  RES_ELEM_PRIORITY = 5,
  RES_ELEM_PROGRAM = 6,
  RES_ELEM_TASK = 7,
};

// Message codes of the resource handler (the INTERVAL literal reports the
// literal reader's own status).
enum : int {
  RES_ERR_PRIORITY = 4612,
  RES_ERR_DUPLICATE_ID = 6144,
  RES_ERR_DUPLICATE_NAME = 6145,
};

class CPPlcResource : public CStateParser {
 public:
  CPPlcResource();
  CPPlcResource(const CPPlcResource&) = delete;
  CPPlcResource& operator=(const CPPlcResource&) = delete;
  ~CPPlcResource() override;

  // The resource that receives the tasks and the target and processor names.
  void SetResource(CPlcResource* resource) { m_pResource = resource; }
  CPlcResource* GetResource() const { return m_pResource; }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

  // The task being declared (owned by the handler until it is appended).
  const CPlcTask* GetPendingTask() const { return m_pTask.get(); }

 private:
  // Locks the code in the engine's message sink; always false.
  bool Fail(int code) const;

  CPlcResource* m_pResource = nullptr;
  std::unique_ptr<CPlcTask> m_pTask;
  CPPlcPragma m_pragma;
};

class CPPlcTask : public CStateParser {
 public:
  CPPlcTask() = default;
  CPPlcTask(const CPPlcTask&) = delete;
  CPPlcTask& operator=(const CPPlcTask&) = delete;
  ~CPPlcTask() override;

  void SetModule(CPlcModule* module) { m_pModule = module; }
  CPlcModule* GetModule() const { return m_pModule; }

  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  bool StateElem(const wchar_t* text, int id) override;

  const CString& GetProgramName() const { return m_strProgram; }
  const CString& GetTaskName() const { return m_strTask; }

 private:
  CPlcModule* m_pModule = nullptr;
  CString m_strProgram;
  CString m_strTask;
};
