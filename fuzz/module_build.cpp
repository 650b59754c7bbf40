// Module text read and the whole build behind it: declarations, pragmas,
// macros, conditional code and every body translator, as plcc build --all
// runs them on a module file (with the bundled standard library).

#include "build/PlcModulePreprocessor.h"
#include "build/PlcOperator.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CString text;
  if (!fuzz::DecodeInput(data, size, text)) return 0;
  fuzz::AsPlccMain([&] {
    fuzz::PlccSession session;
    std::unique_ptr<CPlcModule> standard = LoadStandardLibrary();
    if (!session.reader.PreProcessPlcString(text.GetString(), fuzz::kInputName)) return;
    if (standard) MergeStandardLibrary(session.module, *standard);
    CPlcModulePreprocessorEnv env;
    CPlcModulePreprocessorListFiles files;
    CPlcModulePreprocessor driver(&session.module, &session.errors, &CPlcOperator::GetOperators(), env, files);
    if (!driver.Execute(true)) return;
    int compiled = 0;
    driver.CompileUnreachedUnits(compiled);
  });
  return 0;
}
