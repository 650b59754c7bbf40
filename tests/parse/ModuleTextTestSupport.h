#pragma once
// A module text reader over a fresh standard module and a target resource,
// with helpers to look at what a parse left behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

struct ModuleTextReader {
  CPlcModule module{L"TEST", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule parser;

  ModuleTextReader() {
    parser.SetModule(&module);
    parser.SetResource(&resource);
    parser.SetMsgParser(&sink);
    parser.SetErrors(&errors);
  }

  bool Read(const wchar_t* text, const wchar_t* name = L"test.st") { return parser.PreProcessModule(text, name); }

  // The codes of the error records, in order.
  std::vector<int> ErrorCodes() const {
    std::vector<int> codes;
    for (const PLCERRREC& record : errors)
      if (record.type == MSG_ERROR) codes.push_back(record.code);
    return codes;
  }
  const PLCERRREC* FirstError() const {
    for (const PLCERRREC& record : errors)
      if (record.type == MSG_ERROR) return &record;
    return nullptr;
  }
};

inline std::wstring W(const CString& text) { return std::wstring(text.GetString()); }
