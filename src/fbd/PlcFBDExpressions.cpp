// The FBD side of CPlcUtils::ContainsExpressions: reading the body and
// testing its networks for expression boxes.

#include <memory>

#include "build/PlcUtils.h"
#include "core/PlcProgram.h"
#include "fbd/PlcFBDCode.h"
#include "fbd/PlcFBDNetwork.h"

namespace utils {

bool CPlcUtils::FBDBodyContainsExpressions(const CPlcProgram* unit) {
  CString message;
  const std::unique_ptr<CPlcFBDCode> code(
      CPlcFBDCode::Deserialize(unit->GetSourceCode().GetString(), &message, L"ErrParsFBD.txt", NET_FBD));
  if (!code) return false;
  for (const CPlcFBDNetwork* network : code->networks)
    if (NetworkContainsFBDexpressions(network)) return true;
  return false;
}

bool CPlcUtils::NetworkContainsFBDexpressions(const CPlcFBDNetwork* network) {
  return network && !network->expressions.IsEmpty();
}

}  // namespace utils
