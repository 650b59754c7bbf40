#include "cli/ImportCommand.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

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

// The bytes of the file, empty when it is a folder or does not read (the
// decoding way that follows then says why).
std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return bytes;
  std::ifstream in(path, std::ios::binary);
  if (!in) return bytes;
  // Room for the whole file and the last block read: no copies while it grows.
  constexpr std::size_t kBlock = 1 << 16;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size < (std::uintmax_t{1} << 31)) bytes.reserve(static_cast<std::size_t>(size) + kBlock);
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kBlock);
    in.read(bytes.data() + used, static_cast<std::streamsize>(kBlock));
    bytes.resize(used + static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) bytes.clear();
  return bytes;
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
  const CPPlcModule::preprocess_result direct =
      handler.PreProcessPLCopenBytes(ReadFileBytes(TStringToUtf8(widePath)), widePath.GetString());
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
