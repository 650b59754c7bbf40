#include "parse/PPlcSTAssign.h"

#include <cwchar>

namespace {
bool Is(const wchar_t* table, const wchar_t* name) { return table != nullptr && std::wcscmp(table, name) == 0; }

bool IsAssignTable(const wchar_t* table) {
  return Is(table, L"stSimpleAssign") || Is(table, L"stInterfaceAssign") || Is(table, L"stOutAssign");
}
}  // namespace

CPPlcSTAssign::CPPlcSTAssign(CStateParser* parent) { m_pParent = parent; }

CPPlcSTAssign::~CPPlcSTAssign() = default;

void CPPlcSTAssign::Reset() {
  m_expression.SetTarget(nullptr);
  m_expression.Reset();
  m_pCurrent.reset();
  m_pFinished.reset();
}

CStateParser* CPPlcSTAssign::GetStateParser(const wchar_t* table) {
  if (Is(table, L"stVariable") || Is(table, L"stExpression")) {
    if (!m_pCurrent) {
      m_expression.SetTarget(nullptr);
      return &m_expression;
    }
    m_expression.SetEmptyTarget(Is(table, L"stVariable") ? &m_pCurrent->targetElements : &m_pCurrent->exprElements);
    return &m_expression;
  }
  return this;
}

void CPPlcSTAssign::InitState(const wchar_t* table) {
  if (!IsAssignTable(table)) return;
  m_pCurrent = std::make_unique<CPlcSTAssignment>();
  if (CCodeParser* engine = GetCodeParser()) m_pCurrent->sourceRef = engine->GetTableStartPosition();
  m_pCurrent->bOutputAssign = Is(table, L"stOutAssign");
  m_pCurrent->bInterfaceAssign = Is(table, L"stInterfaceAssign");
}

bool CPPlcSTAssign::TabEnd(const wchar_t* table) {
  if (!IsAssignTable(table) || !m_pCurrent) return true;
  if (CCodeParser* engine = GetCodeParser()) m_pCurrent->sourceRef.m_nEnd = engine->GetLastConsumedPosition().m_nEnd;
  if (m_pCurrent->bInterfaceAssign && m_pCurrent->exprElements.GetCount() != 1) {
    if (CCodeParser* engine = GetCodeParser()) {
      if (CMsgParser* sink = engine->GetMsgParser()) {
        sink->SetToken(L"?=");
        sink->SetCode(ST_ERR_INTERFACE_ASSIGN, true);
      }
    }
    return false;
  }
  m_pFinished = std::move(m_pCurrent);
  return true;
}

void CPPlcSTAssign::TabFailure(const wchar_t* table) {
  if (!IsAssignTable(table)) return;
  if (Is(table, L"stSimpleAssign") && !m_pParent) {
    if (CCodeParser* engine = GetCodeParser())
      if (CMsgParser* sink = engine->GetMsgParser()) sink->SetCode(ST_ERR_ASSIGNMENT, false);
  }
  m_pCurrent.reset();
}

void CPPlcSTAssign::TabReturn(const wchar_t* table, bool) {
  if (Is(table, L"stVariable") || Is(table, L"stExpression")) m_expression.SetTarget(nullptr);
}
