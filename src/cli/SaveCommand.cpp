#include "cli/SaveCommand.h"

#include <cstdio>

#include "cli/CommandSupport.h"
#include "cli/Messages.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/LibGeneratorUtils.h"
#include "exchange/PlcProjectXMLWriter.h"
#include "exchange/UnitBodyCheck.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/XMLDocument.h"

int RunSave(const std::string& path, const std::string& out, bool library) {
  if (const int refused = CheckOutputPath("save", path, out)) return refused;
  const CString widePath(Utf8ToWide(path.data(), path.size()));
  // The standard library is not read: only the file's own objects are saved.
  CPlcModule module(widePath.GetString(), PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);

  const bool loaded = ReadModuleFile(widePath, module, resource, sink, errors);
  PrintMessages(errors, path, &module);
  // Objects an import left out (named above) do not keep the rest from
  // being written; the exit code still says that something is missing.
  if (!loaded || !OnlyObjectsLeftOut(errors)) {
    std::fflush(stdout);
    return 1;
  }
  const int result = errors.NumErrors() == 0 ? 0 : 1;

  // A body the document cannot hold is named before anything is written.
  CPlcErrors unstorable;
  InstallPlccMessages(unstorable);
  if (!ReportUnstorableBodies(module, unstorable)) {
    PrintMessages(unstorable, path, &module);
    std::fflush(stdout);
    return 1;
  }

  // Writing converts graphical bodies held as network text into their XML
  // form; a body that does not convert would be stored as text that no
  // reader takes back as a graphical body, so nothing is written then.
  SetActivity("writing " + out);
  CXMLDocument document;
  CPlcProjectXMLWriter writer;
  writer.Write(module, &resource, library, document);
  const std::vector<CString> unconverted = CPlcProjectXMLWriter::FindUnconvertedGraphicalBodies(module);
  if (!unconverted.empty()) {
    for (const CString& name : unconverted) {
      PrintFileMessage(path, "error",
                       "the graphical body does not convert from network text and cannot be stored as XML [" +
                           CStringToStdString(name) + "]");
    }
    std::fflush(stdout);
    return 1;
  }
  if (library) {
    // A library leaves without the generator's marks and passwords and
    // without workspace folders that show nothing. The folders are pruned
    // first: that step reads the hidden marks the clean-up takes off.
    CXMLElement root = document.getDocumentElement();
    CXMLElement workspace = root.selectSingleNode(L"libWorkspace");
    CLibGeneratorUtils::RemoveEmptyFoldersRecursive(workspace, true);
    CLibGeneratorUtils::CleanXML(root);
  }

  const bool written = WriteOutputFile(out, CPlcProjectXMLWriter::ToUtf8(document));
  std::fflush(stdout);
  return written ? result : 1;
}
