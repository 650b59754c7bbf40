/*
 * Records call warnings so that each is added once, passes calls of plain block names among the
 * top-level statements to the call listener, and finds the root again from the engine. Until
 * BeginCalls has named the unit and its list, StatementAdded does nothing.
 */
#include "parse/PPlcSTRoot.h"

#include "build/PlcSTExprElement.h"
#include "build/PlcSTObject.h"
#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"

CPPlcSTRoot::~CPPlcSTRoot() = default;

void CPPlcSTRoot::AddCallWarning(int code, const CSourceRef& position, const CString& name) {
  CPlcErrors* errors = GetErrors();
  if (!errors) return;
  // The insertion doubles as the test: when a call is parsed again its key is already in the set,
  // and nothing is added.
  if (!m_warned.emplace(code, position.m_nLine, position.m_nStart, name.str()).second) return;
  errors->AddWarning(code, L'S', &position, name.GetString());
}

void CPPlcSTRoot::StatementAdded(const CPlcSTObjList& list, CPlcSTObject& statement) {
  // Lists are compared by address, so a call inside an IF branch is not told here.
  if (m_pCallListener == nullptr || m_bCallsEnded || m_pCallUnit == nullptr || &list != m_pTopLevel) return;
  if (statement.GetObjectType() != stObjBlockCall) return;
  // As the translation tells it: an instance of one operand, a plain name.
  auto& call = static_cast<CPlcSTBlockCall&>(statement);
  if (call.instanceElements.GetCount() != 1 || !call.instanceName.IsEmpty()) return;
  const CPlcSTExprElement* element = CPlcSTExprElement::FromObject(call.instanceElements.GetHead());
  if (element == nullptr || element->elemType != stElemOperand || !CPlcCallListener::IsPlainName(element->text)) return;
  m_pCallListener->UnitCalled(*m_pCallUnit, element->text, false);
  call.toldToListener = true;  // the translation does not tell it again
}

CPPlcSTRoot* CPPlcSTRoot::FromEngine(const CCodeParser* engine) {
  return engine ? dynamic_cast<CPPlcSTRoot*>(engine->GetSecondStateParser()) : nullptr;
}
