/*
 * Parses the bundled library text into a module through the same reader classes that module text
 * uses, then hands that module over to be merged into the user's; a load counts only when the
 * reader succeeds without adding a message.
 */
#include "cli/StandardLibrary.h"

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/ProgramError.h"

bool ReadStandardLibrary(CPlcModule& module, CPlcErrors& errors) {
  const std::string_view text = GetStandardLibraryText();
  const CString wide(Utf8ToWide(text.data(), text.size()));
  CPlcResource resource;
  CMsgParser sink;
  CPPlcModule reader;
  reader.SetModule(&module);
  reader.SetResource(&resource);
  reader.SetMsgParser(&sink);
  reader.SetErrors(&errors);
  reader.SetNameCheck(false);
  // The caller's list may already hold messages, so success means that its size did not grow, not
  // that it is empty.
  const int before = errors.size();
  const bool loaded = reader.PreProcessPlcString(wide.GetString(), kStandardLibraryName);
  return loaded && errors.size() == before;
}

std::unique_ptr<CPlcModule> LoadStandardLibrary() {
  auto module = std::make_unique<CPlcModule>(kStandardLibraryName, PLCMODULE_STANDARD);
  CPlcErrors errors;
  if (ReadStandardLibrary(*module, errors)) return module;
  ProgramError("StandardLibrary", __LINE__, L"the bundled standard library does not load");
  return nullptr;
}

void MergeStandardLibrary(CPlcModule& module, CPlcModule& library) { module.Merge(library, true); }
