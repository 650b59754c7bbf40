#include "cli/ImportCommand.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

#include "cli/CommandSupport.h"
#include "cli/Messages.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/ExternalSourceCode.h"
#include "exchange/ModuleTextWriter.h"
#include "exchange/PlcProjectXMLWriter.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "platform/XMLHelpers.h"

namespace {

// Whether the text is an XML document whose root is named "project" (in
// any namespace): a PLCopen file, whatever the file is called.
// An XML document that does not parse counts as one as well: an export
// never begins with markup, and the loader then says why it does not read.
bool IsBlankChar(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }


bool IsPLCopenRoot(const CString& text) {
  const wchar_t* p = text.GetString();
  if (*p == 0xFEFF) ++p;
  while (IsBlankChar(*p)) ++p;
  if (*p != L'<') return false;
  // The loader parses the document and checks its namespace: a root named
  // "project" needs no parse of its own here.
  if (xmlhelpers::RootLocalName(std::wstring_view(p)) == L"project") return true;
  CXMLDocument document;
  if (!document.loadXML(p)) return !document.GetParseError().IsEmpty() && IsXMLString(p);
  return document.getDocumentElement().getBaseName() == L"project";
}

}  // namespace

int RunImport(const std::string& path, const std::string& out, bool xml) {
  if (const int refused = CheckOutputPath("import", path, out)) return refused;
  SetActivity("importing " + path);
  const CString widePath(Utf8ToWide(path.data(), path.size()));
  CPlcModule scratch(widePath.GetString(), PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);

  CPPlcModule handler;
  handler.SetModule(&scratch);
  handler.SetResource(&resource);
  handler.SetMsgParser(&sink);
  handler.SetErrors(&errors);
  // Decoded (byte-order mark, UTF-8, else Windows-1252), line ends made line
  // feeds, and a NUL refused with its line.
  CString text;
  // A PLCopen file of plain UTF-8 goes to the XML parser as its bytes are.
  std::unique_ptr<CPlcModule> module = std::make_unique<CPlcModule>(widePath.GetString(), PLCMODULE_STANDARD);
  handler.SetModule(module.get());
  std::string fileBytes;
  CFileManager::ReadFileBytes(widePath.GetString(), fileBytes);
  const CPPlcModule::preprocess_result direct = handler.PreProcessPLCopenBytes(fileBytes, widePath.GetString());
  fileBytes = std::string();
  handler.SetModule(&scratch);
  const bool imported = direct != CPPlcModule::PREPROC_NOT_XML;
  if (direct != CPPlcModule::PREPROC_DONE) module.reset();
  const bool read = imported || handler.PreProcessLoadFile(widePath.GetString(), text);
  int leftOut = 0;
  if (imported) {
    // Read from its bytes above.
  } else if (read && IsPLCopenRoot(text)) {
    // A PLCopen file goes through the module loader, which checks its
    // namespace; the module is named with the file's path.
    module = std::make_unique<CPlcModule>(widePath.GetString(), PLCMODULE_STANDARD);
    handler.SetModule(module.get());
    const CPPlcModule::preprocess_result result = handler.PreProcessModuleXMLFile(text.GetString(), widePath.GetString());
    if (result == CPPlcModule::PREPROC_NOT_XML) handler.ReportXMLFailure(widePath.GetString());
    if (result != CPPlcModule::PREPROC_DONE) module.reset();
    handler.SetModule(&scratch);
  } else if (read) {
    text.Replace(L"\r\n", L"\n");
    CExternalSourceCode importer(nullptr);
    module.reset(importer.Import(text.GetString(), widePath.GetString(), &handler));
    leftOut = importer.GetLeftOutCount();
  }
  PrintMessages(errors, path, module ? module.get() : &scratch);
  if (!module) {
    if (read) PrintFileMessage(path, "error", "nothing was imported");
    std::fflush(stdout);
    return 1;
  }

  std::string bytes;
  if (xml) {
    CXMLDocument document;
    CPlcProjectXMLWriter writer;
    CPlcResource none;
    writer.Write(*module, &none, false, document);
    bytes = CPlcProjectXMLWriter::ToUtf8(document);
  } else {
    // What module text has no form for is named and left out.
    CPlcErrors writeErrors;
    InstallPlccMessages(writeErrors);
    CModuleTextWriter writer(&writeErrors);
    bytes = CStringToStdString(writer.Write(*module));
    PrintMessages(writeErrors, path, module.get());
    leftOut += writer.GetLeftOutCount();
  }
  const bool written = WriteOutputFile(out, bytes);
  std::fflush(stdout);
  if (!written) return 1;
  // A block that loaded with errors may lack objects too.
  return leftOut == 0 && errors.NumErrors() == 0 ? 0 : 1;
}
