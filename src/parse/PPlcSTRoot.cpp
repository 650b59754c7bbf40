#include "parse/PPlcSTRoot.h"

#include "core/PlcErrors.h"

CPPlcSTRoot::~CPPlcSTRoot() = default;

void CPPlcSTRoot::AddCallWarning(int code, const CSourceRef& position, const CString& name) {
  CPlcErrors* errors = GetErrors();
  if (!errors) return;
  if (!m_warned.emplace(code, position.m_nLine, position.m_nStart, name.str()).second) return;
  errors->AddWarning(code, L'S', &position, name.GetString());
}

CPPlcSTRoot* CPPlcSTRoot::FromEngine(const CCodeParser* engine) {
  return engine ? dynamic_cast<CPPlcSTRoot*>(engine->GetSecondStateParser()) : nullptr;
}
