#include "parse/PPlcResource.h"

#include <cstdint>

#include "core/PLCNumericValue.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/PlcTask.h"
#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "types/PlcType.h"

// ---------------------------------------------------------------------------
// Grammar

// PROGRAM program WITH task ;
PRS_ELEM taskDec[] = {
    PrsToken(L"PROGRAM"),
    PrsElement(RES_ELEM_PROGRAM),
    PrsToken(L"WITH", PRS_ELLOG_COMMIT),
    PrsElement(RES_ELEM_TASK),
    PrsToken(L";"),
    PrsEnd(),
};

// RESOURCE target ON processor {task}* END_RESOURCE
PRS_ELEM resDec[] = {
    PrsToken(L"RESOURCE", PRS_ELLOG_COMMIT),
    PrsElement(RES_ELEM_TARGET),
    PrsToken(L"ON", PRS_ELLOG_COMMIT),
    PrsElement(RES_ELEM_PROCESSOR),
    PrsTable(L"taskDef", taskDef, PRS_ELLOG_GROUP_END),
    PrsToken(L"END_RESOURCE"),
    PrsEnd(),
};

// TASK name ( INTERVAL := literal , PRIORITY := number ) ; {pragma}*
PRS_ELEM taskDef[] = {
    PrsToken(L"TASK", PRS_ELLOG_COMMIT),
    PrsElement(RES_ELEM_TASK_NAME),
    PrsToken(L"(", PRS_ELLOG_COMMIT),
    PrsToken(L"INTERVAL", PRS_ELLOG_COMMIT),
    PrsToken(L":=", PRS_ELLOG_COMMIT),
    PrsElement(RES_ELEM_INTERVAL),
    PrsToken(L",", PRS_ELLOG_COMMIT),
    PrsToken(L"PRIORITY", PRS_ELLOG_COMMIT),
    PrsToken(L":=", PRS_ELLOG_COMMIT),
    PrsElement(RES_ELEM_PRIORITY),
    PrsToken(L")", PRS_ELLOG_COMMIT),
    PrsToken(L";", PRS_ELLOG_COMMIT),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

namespace {

// Compares the text of the table name, not its address. A null name matches no table.
bool Is(const wchar_t* table, const wchar_t* name) { return table != nullptr && CString(table) == name; }

// A decimal task number: digits only, within the 16 bits of a task ID.
bool ReadPriority(const wchar_t* text, unsigned short& id) {
  // Null and empty text are refused, and on every refusal id keeps the value it had.
  if (!text || !*text) return false;
  std::uint32_t value = 0;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p < L'0' || *p > L'9') return false;
    value = value * 10 + static_cast<std::uint32_t>(*p - L'0');
    // Testing after each digit keeps the next multiplication far inside 32 bits: at most 65535 *
    // 10 + 9 = 655359. "65535" passes, while "65536" is refused at its last digit.
    if (value > 0xFFFFu) return false;
  }
  id = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPPlcResource

CPPlcResource::CPPlcResource() = default;
CPPlcResource::~CPPlcResource() = default;

// Returns false so that an element callback can refuse and report in one statement. Without an
// engine or a sink only the message is lost; the refusal still stands.
bool CPPlcResource::Fail(int code) const {
  if (CCodeParser* engine = GetCodeParser()) {
    if (CMsgParser* sink = engine->GetMsgParser()) {
      // A final message names the token it stopped at.
      sink->SetToken(engine->GetCurrentToken().GetString());
      sink->SetCode(code, true);
    }
  }
  return false;
}

CStateParser* CPPlcResource::GetStateParser(const wchar_t* table) {
  if (Is(table, L"pragmas")) {
    m_pragma.Init();
    // The filter must be set after Init, because Init puts it back to 0, which accepts every key.
    m_pragma.SetFilter(PRAGMA_FILTER_TASK);
    return &m_pragma;
  }
  return this;
}

// Only the task table creates a task, so entering the resource table leaves the pending one alone.
// Assigning the new task also frees one left over from an earlier attempt.
void CPPlcResource::InitState(const wchar_t* table) {
  if (!Is(table, L"taskDef")) return;
  m_pTask = std::make_unique<CPlcTask>(true);
  m_pTask->SetReadOnly(true);
  m_pTask->SetTaskType(TASK_CYCLIC);
}

// Task elements that find no pending task break out of the switch to the shared program error
// below. Target and processor names are accepted even without a resource; they are then just not
// stored.
bool CPPlcResource::StateElem(const wchar_t* text, int id) {
  switch (id) {
    case RES_ELEM_TARGET:
      if (m_pResource) m_pResource->SetTargetName(text);
      return true;
    case RES_ELEM_PROCESSOR:
      if (m_pResource) m_pResource->SetProcessorName(text);
      return true;
    case RES_ELEM_TASK_NAME:
      if (!m_pTask) break;
      m_pTask->SetName(text);
      if (CCodeParser* engine = GetCodeParser()) {
        // This position is what TabEnd later uses to place a duplicate message at the task's name.
        // The raw object pointer in it stays valid after the hand-over, because the list receives
        // this same object.
        CSourceRef position = engine->GetCurrentPosition();
        position.m_pObject = m_pTask.get();
        m_pTask->SetSourceRef(position);
      }
      return true;
    case RES_ELEM_INTERVAL: {
      if (!m_pTask) break;
      CPLCNumericValue value;
      CString literal;
      TYVAR type = TYVAR_UNDEF;
      const int status = CPPlcConst::GetConst(text, value, literal, type);
      if (status != CPPlcConst::CONST_OK) return Fail(status);
      const __int64 number = static_cast<__int64>(value);
      // TIME counts milliseconds and LTIME nanoseconds; the period is in microseconds.
      if (type == TYVAR_TIME) {
        // 20 ms gives 20 * 1000 = 20000 microseconds.
        m_pTask->SetDefaultPeriod(static_cast<unsigned>(number * 1000));
      } else if (type == TYVAR_LTIME) {
        // The division drops the remainder: 1500000 ns gives 1500 microseconds, and 999 ns gives
        // 0.
        m_pTask->SetDefaultPeriod(static_cast<unsigned>(number / 1000));
      }
      return true;
    }
    case RES_ELEM_PRIORITY: {
      if (!m_pTask) break;
      unsigned short taskId = 0;
      if (!ReadPriority(text, taskId)) return Fail(RES_ERR_PRIORITY);
      // The priority number doubles as the task's ID, which is why TabEnd finds equal priorities
      // by comparing IDs.
      m_pTask->SetID(taskId);
      return true;
    }
    default:
      return false;
  }
  ProgramError("PPlcModule", __LINE__, L"task element without a task");
  return false;
}

// Every refusal here leaves the pending task with the handler, where TabFailure or the next
// InitState frees it.
bool CPPlcResource::TabEnd(const wchar_t* table) {
  if (!Is(table, L"taskDef")) return true;
  if (!m_pTask || !m_pResource) {
    ProgramError("PPlcModule", __LINE__, L"task declaration without a task or a resource");
    return false;
  }
  // The first listed task that collides decides the code, and within one task the name is tested
  // before the ID. With A/1 and B/2 listed in that order, a new B/1 collides with A first and
  // gives 6144; a new A/1 gives 6145.
  for (const CPlcObject* object : m_pResource->GetTasksList()) {
    const CPlcTask* other = object ? object->GetAsTask() : nullptr;
    if (!other) continue;
    // A second task of one name could not be read back from a written
    // module; a second one of one priority neither.
    const int code = other->GetName() == m_pTask->GetName() ? RES_ERR_DUPLICATE_NAME
                     : other->GetID() == m_pTask->GetID()   ? RES_ERR_DUPLICATE_ID
                                                            : 0;
    if (code != 0) {
      // The message stands at the name of the second task.
      CSourceRef position = m_pTask->GetSourceRef();
      // The refused task will be freed, so the message must not carry a pointer to it.
      position.m_pObject = nullptr;
      CCodeParser* engine = GetCodeParser();
      if (CMsgParser* sink = engine ? engine->GetMsgParser() : nullptr)
        sink->SetMessage(code, position, m_pTask->GetName().Get().GetString(), true);
      return false;
    }
  }
  // Ownership is given up only after the list has taken the task. If the list refuses it, the
  // unique_ptr still holds it and nothing leaks.
  if (!m_pResource->GetTasksList().AddTail(m_pTask.get())) return false;
  m_pTask.release();
  return true;
}

void CPPlcResource::TabFailure(const wchar_t* table) {
  if (Is(table, L"taskDef")) m_pTask.reset();
}

void CPPlcResource::TabReturn(const wchar_t* table, bool ok) {
  if (!ok || !Is(table, L"pragmas")) return;
  if (!m_pTask) {
    ProgramError("PPlcModule", __LINE__, L"task pragma without a task");
    return;
  }
  m_pragma.ApplyPragmaContent(*m_pTask);
}

// ---------------------------------------------------------------------------
// CPPlcTask

CPPlcTask::~CPPlcTask() = default;

// Both names are emptied so that nothing from the previous assignment carries over into this one.
void CPPlcTask::InitState(const wchar_t* table) {
  if (!Is(table, L"taskDec")) return;
  m_strProgram.Empty();
  m_strTask.Empty();
}

bool CPPlcTask::StateElem(const wchar_t* text, int id) {
  switch (id) {
    case RES_ELEM_PROGRAM: m_strProgram = text; return true;
    case RES_ELEM_TASK: m_strTask = text; return true;
    default: return false;
  }
}

// Without a module the text still counts as matched: the error is reported and the assignment is
// dropped, but parsing goes on.
bool CPPlcTask::TabEnd(const wchar_t* table) {
  if (!Is(table, L"taskDec")) return true;
  if (!m_pModule) {
    ProgramError("PPlcModule", __LINE__, L"task assignment without a module");
    return true;
  }
  // Null when the task already lists the program: the assignment is kept once.
  m_pModule->AddProgramToTask(m_strProgram.GetString(), m_strTask.GetString());
  return true;
}

void CPPlcTask::TabFailure(const wchar_t* table) {
  if (!Is(table, L"taskDec")) return;
  m_strProgram.Empty();
  m_strTask.Empty();
}
