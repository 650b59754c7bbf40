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
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/XMLDocument.h"

int RunSave(const std::string& path, const std::string& out, bool library) {
  const CString widePath(Utf8ToWide(path.data(), path.size()));
  // The standard library is not read: only the file's own objects are saved.
  CPlcModule module(widePath.GetString(), PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);

  const bool loaded = ReadModuleFile(widePath, module, resource, sink, errors);
  for (const PLCERRREC& record : errors) PrintLine(CString(record.GetText()));
  if (!loaded || errors.NumErrors() != 0) {
    std::fflush(stdout);
    return 1;
  }

  // Writing converts graphical bodies held as network text into their XML
  // form; a body that does not convert would be stored as text that no
  // reader takes back as a graphical body, so nothing is written then.
  CXMLDocument document;
  CPlcProjectXMLWriter writer;
  writer.Write(module, &resource, library, document);
  const std::vector<CString> unconverted = CPlcProjectXMLWriter::FindUnconvertedGraphicalBodies(module);
  if (!unconverted.empty()) {
    for (const CString& name : unconverted) {
      CString text;
      text.Format(L"%s: the graphical body does not convert from network text and cannot be stored as XML",
                  name.GetString());
      PrintLine(text);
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

  const std::string bytes = CPlcProjectXMLWriter::ToUtf8(document);
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    if (file != nullptr) std::fclose(file);
    std::fprintf(stdout, "%s: cannot be written\n", out.c_str());
    std::fflush(stdout);
    return 1;
  }
  std::fclose(file);
  std::fflush(stdout);
  return 0;
}
