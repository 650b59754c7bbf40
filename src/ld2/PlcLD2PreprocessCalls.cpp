// The LD2 translator: boxes.

#include "ld2/PlcLD2Preprocess.h"
#include "platform/ProgramError.h"

namespace {

const char* const kErrorSource = "PlcLD2Preprocess";

}  // namespace

bool CPlcLD2Preprocess::GenerateBlockCall(CPlcLD2Block*) {
  ProgramError(kErrorSource, __LINE__, L"LD2 boxes are not translated");
  return false;
}

bool CPlcLD2Preprocess::GenerateFunctionCall(CPlcLD2ExeObject*) {
  ProgramError(kErrorSource, __LINE__, L"LD2 boxes are not translated");
  return false;
}
