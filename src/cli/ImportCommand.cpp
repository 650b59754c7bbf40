#include "cli/ImportCommand.h"

#include <cstdio>
#include <cwchar>
#include <memory>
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

namespace {

// Whether the text is an XML document whose root is named "project" (in
// any namespace): a PLCopen file, whatever the file is called.
// An XML document that does not parse counts as one as well: an export
// never begins with markup, and the loader then says why it does not read.
bool IsBlankChar(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// The local name of the document element, read off the text without
// parsing it: the prolog's declaration, processing instructions, comments
// and document type are passed over. Empty when the text does not get that
// far in that form.
std::wstring_view RootLocalName(const wchar_t* p) {
  while (true) {
    while (IsBlankChar(*p)) ++p;
    if (*p != L'<') return {};
    const wchar_t* end = nullptr;
    if (p[1] == L'?') {
      end = std::wcsstr(p, L"?>");
    } else if (std::wcsncmp(p, L"<!--", 4) == 0) {
      end = std::wcsstr(p + 4, L"-->");
      if (end != nullptr) end += 1;
    } else if (std::wcsncmp(p, L"<!DOCTYPE", 9) == 0) {
      // A document type with an internal subset holds markup of its own.
      if (std::wcschr(p, L'[') != nullptr && std::wcschr(p, L'[') < std::wcschr(p, L'>')) return {};
      end = std::wcschr(p, L'>');
      if (end != nullptr) --end;
    } else {
      const wchar_t* name = ++p;
      while (*p != 0 && !IsBlankChar(*p) && *p != L'>' && *p != L'/') ++p;
      std::wstring_view qualified(name, static_cast<std::size_t>(p - name));
      const std::size_t colon = qualified.find(L':');
      return colon == std::wstring_view::npos ? qualified : qualified.substr(colon + 1);
    }
    if (end == nullptr) return {};
    p = end + 2;
  }
}

bool IsPLCopenRoot(const CString& text) {
  const wchar_t* p = text.GetString();
  if (*p == 0xFEFF) ++p;
  while (IsBlankChar(*p)) ++p;
  if (*p != L'<') return false;
  // The loader parses the document and checks its namespace: a root named
  // "project" needs no parse of its own here.
  if (RootLocalName(p) == L"project") return true;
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
  const bool read = handler.PreProcessLoadFile(widePath.GetString(), text);
  std::unique_ptr<CPlcModule> module;
  int leftOut = 0;
  if (read && IsPLCopenRoot(text)) {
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
