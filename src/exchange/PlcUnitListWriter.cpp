/*
 * Registers a callback with the unit compiler that turns one unit into IEC text in the caller's
 * buffer, choosing the writer method by the kind of unit.
 */
#include "exchange/PlcUnitListWriter.h"

#include <utility>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcProgram.h"
#include "exchange/PlcSource.h"
#include "parse/PPlcModule.h"

namespace {

void WriteUnit(CPlcProgram& unit, CString& text) {
  CPlcSource writer(true);
  // The writer works in the caller's text, keeping its room.
  writer.GetSourceText().str().swap(text.str());
  if (CPlcFunctionBlock* block = unit.GetAsFunctionBlock()) {
    writer.SaveFunctionBlock(block, true, false, true, true);
  } else if (unit.IsFunction() || unit.IsMethod()) {
    // Methods take this path too, so the cast relies on a method also being a CPlcFunction.
    writer.SaveFunction(static_cast<CPlcFunction*>(&unit), true, false, true);
  } else {
    writer.SaveProgram(&unit, true, false, true);
  }
  // Without this second swap, the caller would be left with the writer's initial string and lose
  // the new text.
  text.str().swap(writer.GetSourceText().str());
}

}  // namespace

void InstallUnitListWriter() { CPPlcModule::SetUnitListWriter(&WriteUnit); }
