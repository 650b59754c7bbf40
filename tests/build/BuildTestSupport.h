#pragma once
// A module read from IEC text and built with the build driver, with helpers
// to look at the build set and the messages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build/PlcModulePreprocessor.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

struct BuiltModule {
  CPlcModule module{L"TEST", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  CPlcModulePreprocessorEnv env;
  CPlcModulePreprocessorListFiles files;
  std::unique_ptr<CPlcModulePreprocessor> driver;

  // Reads the module text; a failure is reported with the reader's messages.
  bool Load(const wchar_t* text) {
    CPPlcModule reader;
    reader.SetModule(&module);
    reader.SetResource(&resource);
    reader.SetMsgParser(&sink);
    reader.SetErrors(&errors);
    return reader.PreProcessModule(text, L"test.st");
  }

  bool Build(bool optimize = false) {
    driver = std::make_unique<CPlcModulePreprocessor>(&module, &errors, &CPlcOperator::GetOperators(), env, files);
    return driver->Execute(optimize);
  }

  static std::vector<std::wstring> Names(const CPlcObjList& list) {
    std::vector<std::wstring> names;
    for (const CPlcObject* object : list) names.push_back(object->GetName().Get().GetString());
    return names;
  }
  std::vector<std::wstring> BuildOrder() const { return Names(module.GetBuildSet().GetBuildOrder()); }
  std::vector<std::wstring> AllocationOrder() const { return Names(module.GetBuildSet().GetAllocationOrder()); }

  // "X4097 A" per error record: letter, code and first parameter.
  std::vector<std::wstring> Errors() const {
    std::vector<std::wstring> keys;
    for (const PLCERRREC& record : errors) {
      if (record.type != MSG_ERROR) continue;
      CString key;
      key.Format(L"%c%04d %s", record.letter, record.code, record.param1 ? record.param1->GetString() : L"");
      keys.push_back(key.GetString());
    }
    return keys;
  }
  // Every message text, one per line, for failure output.
  std::string Messages() const {
    std::string out;
    for (const PLCERRREC& record : errors) out += CStringToStdString(CString(record.GetText())) + "\n";
    return out;
  }

  CPlcProgram* Unit(const wchar_t* name) const {
    CPlcObject* found =
        module.Find(CPlcIdent(name), PLCOBJ_PROGRAM | PLCOBJ_FB | PLCOBJ_FUNCTION);
    return found != nullptr ? found->GetAsPOU() : nullptr;
  }
};

inline std::wstring W(const CString& text) { return std::wstring(text.GetString()); }
