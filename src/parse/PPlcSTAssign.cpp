/*
 * Builds one assignment object out of the grammar engine's table callbacks. InitState opens it,
 * GetStateParser gives the single expression handler the list of the side about to be read,
 * TabReturn takes that list away again, and TabEnd moves the result to where TakeFinished collects
 * it. A failed assignment table drops the object.
 */
#include "parse/PPlcSTAssign.h"

#include "parse/STGrammar.h"

namespace {
bool IsAssignTable(STTable t) {
  return t == STTable::SimpleAssign || t == STTable::InterfaceAssign || t == STTable::OutAssign;
}
}  // namespace

CPPlcSTAssign::CPPlcSTAssign(CStateParser* parent) { m_pParent = parent; }

CPPlcSTAssign::~CPPlcSTAssign() = default;

void CPPlcSTAssign::Reset() {
  // The expression handler may still point into a list of m_pCurrent, so it lets go before that
  // object is deleted.
  m_expression.SetTarget(nullptr);
  m_expression.Reset();
  m_pCurrent.reset();
  m_pFinished.reset();
}

CStateParser* CPPlcSTAssign::GetStateParser(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Variable) || (t == STTable::Expression)) {
    if (!m_pCurrent) {
      m_expression.SetTarget(nullptr);
      return &m_expression;
    }
    m_expression.SetEmptyTarget((t == STTable::Variable) ? &m_pCurrent->targetElements : &m_pCurrent->exprElements);
    return &m_expression;
  }
  return this;
}

void CPPlcSTAssign::InitState(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!IsAssignTable(t)) return;
  m_pCurrent = std::make_unique<CPlcSTAssignment>();
  if (CCodeParser* engine = GetCodeParser()) m_pCurrent->sourceRef = engine->GetTableStartPosition();
  m_pCurrent->bOutputAssign = (t == STTable::OutAssign);
  m_pCurrent->bInterfaceAssign = (t == STTable::InterfaceAssign);
}

bool CPPlcSTAssign::TabEnd(const wchar_t* table) {
  const STTable t = STTableOf(table);
  if (!IsAssignTable(t) || !m_pCurrent) return true;
  if (CCodeParser* engine = GetCodeParser()) m_pCurrent->sourceRef.m_nEnd = engine->GetLastConsumedPosition().m_nEnd;
  // An interface assignment needs exactly one element on the value side: "a ?= b" passes, while "a
  // ?= b + c" leaves b, c and + in the list, three elements, and is refused.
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
  const STTable t = STTableOf(table);
  if (!IsAssignTable(t)) return;
  if ((t == STTable::SimpleAssign) && !m_pParent) {
    if (CCodeParser* engine = GetCodeParser())
      if (CMsgParser* sink = engine->GetMsgParser()) sink->SetCode(ST_ERR_ASSIGNMENT, false);
  }
  m_pCurrent.reset();
}

void CPPlcSTAssign::TabReturn(const wchar_t* table, bool) {
  const STTable t = STTableOf(table);
  if ((t == STTable::Variable) || (t == STTable::Expression)) m_expression.SetTarget(nullptr);
}
