// The SFC side of CPlcUtils::ContainsExpressions: reading the chart and
// testing its networks for expression pins.

#include <memory>

#include "build/PlcUtils.h"
#include "core/PlcProgram.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"

namespace utils {

bool CPlcUtils::SFCBodyContainsExpressions(const CPlcProgram* unit) {
  CString message;
  // The reader only names the unit as the owner of the bodies it makes.
  const std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(
      unit->GetSourceCode().GetString(), const_cast<CPlcProgram*>(unit), nullptr, nullptr, &message));
  if (!result || !result->GetSFCCode()) return false;
  for (const CPlcSFCObject* network : result->GetSFCCode()->GetNetworks())
    if (network && network->GetType() == SFC_NETWORK &&
        NetworkContainsSFCexpressions(static_cast<const CPlcSFCNetwork*>(network)))
      return true;
  return false;
}

bool CPlcUtils::NetworkContainsSFCexpressions(const CPlcSFCNetwork* network) {
  if (!network) return false;
  for (const CPlcSFCObjList* blocks : {&network->GetSteps(), &network->GetTransitions(), &network->GetJumps()})
    for (const CPlcSFCObject* object : *blocks) {
      if (!object) continue;
      const auto* block = static_cast<const CPlcSFCBlock*>(object);
      if (PinsContainSFCexpressions(block->GetInputPins()) || PinsContainSFCexpressions(block->GetOutputPins()))
        return true;
    }
  return false;
}

bool CPlcUtils::PinsContainSFCexpressions(const CPlcSFCObjList& pins) {
  for (const CPlcSFCObject* pin : pins)
    if (pin && pin->GetType() == SFC_PIN && static_cast<const CPlcSFCPin*>(pin)->IsExpression()) return true;
  return false;
}

}  // namespace utils
