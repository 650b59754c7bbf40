#include "exchange/PlcUnitListWriter.h"

#include <utility>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcProgram.h"
#include "exchange/PlcSource.h"
#include "parse/PPlcModule.h"

namespace {

CString WriteUnit(CPlcProgram& unit) {
  CPlcSource writer(true);
  if (CPlcFunctionBlock* block = unit.GetAsFunctionBlock()) {
    writer.SaveFunctionBlock(block, true, false, true, true);
  } else if (unit.IsFunction() || unit.IsMethod()) {
    writer.SaveFunction(static_cast<CPlcFunction*>(&unit), true, false, true);
  } else {
    writer.SaveProgram(&unit, true, false, true);
  }
  return std::move(writer.GetSourceText());
}

}  // namespace

void InstallUnitListWriter() { CPPlcModule::SetUnitListWriter(&WriteUnit); }
