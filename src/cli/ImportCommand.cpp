#include "cli/ImportCommand.h"

#include <cstdio>
#include <memory>

#include "cli/CommandSupport.h"
#include "cli/Messages.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/ExternalSourceCode.h"
#include "exchange/PlcProjectXMLWriter.h"
#include "exchange/PlcSource.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"

namespace {

bool WriteFile(const std::string& out, const std::string& bytes) {
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    if (file != nullptr) std::fclose(file);
    std::fprintf(stdout, "%s: cannot be written\n", out.c_str());
    return false;
  }
  return std::fclose(file) == 0;
}

// Whether the text is an XML document whose root is named "project" (in
// any namespace): a PLCopen file, whatever the file is called.
// An XML document that does not parse counts as one as well: an export
// never begins with markup, and the loader then says why it does not read.
bool IsPLCopenRoot(const CString& text) {
  const wchar_t* p = text.GetString();
  if (*p == 0xFEFF) ++p;
  while (*p == L' ' || *p == L'\t' || *p == L'\n' || *p == L'\r') ++p;
  if (*p != L'<') return false;
  CXMLDocument document;
  if (!document.loadXML(p)) return !document.GetParseError().IsEmpty() && IsXMLString(p);
  return document.getDocumentElement().getBaseName() == L"project";
}

// Appends one writer's text on a line of its own: two declarations must
// never run into one word ("END_TYPETYPE").
void AppendPiece(CString& text, const CString& piece) {
  if (piece.IsEmpty()) return;
  if (!text.IsEmpty() && text[text.GetLength() - 1] != L'\n') text += L"\n";
  text += piece;
}

}  // namespace

CString WriteModuleText(CPlcModule& module) {
  CString text;
  CPlcSource writer(true);
  writer.SetWriteHeadOnDef(true);
  writer.SetWriteComment(true);
  writer.SetSaveEnumBaseType(true);
  writer.SaveTypedefs(&module.AccessTypeDefsList(), false);
  AppendPiece(text, writer.GetSourceText());
  writer.SaveSubranges(&module.AccessSubrangesList());
  AppendPiece(text, writer.GetSourceText());
  writer.SaveEnums(&module.AccessEnumsList());
  AppendPiece(text, writer.GetSourceText());
  writer.SaveStructs(&module.AccessStructsList(), false);
  AppendPiece(text, writer.GetSourceText());
  const struct {
    PlcSourceVarType section;
    ATTVAR filter;
  } globals[] = {{SRCVAR_GLOBAL, ATTVAR_NONE}, {SRCVAR_GLOBAL_CONST, ATTVAR_CONSTANT},
                 {SRCVAR_GLOBAL_RETAIN, ATTVAR_RETAIN}};
  for (const auto& g : globals) {
    writer.SaveVars(g.section, &module.AccessGlobalVarsList(), g.filter, false, true, true, false);
    AppendPiece(text, writer.GetSourceText());
  }
  for (CPlcObject* object : module.AccessFunctionsList()) {
    if (!object || !object->IsFunction()) continue;
    writer.SaveFunction(static_cast<CPlcFunction*>(object), true, true, false);
    AppendPiece(text, writer.GetSourceText());
  }
  for (CPlcObject* object : module.AccessFunctionBlocksList()) {
    if (!object || !object->IsFunctionBlock()) continue;
    writer.SaveFunctionBlock(static_cast<CPlcFunctionBlock*>(object), true, true, false, false);
    AppendPiece(text, writer.GetSourceText());
  }
  for (CPlcObject* object : module.AccessProgramsList()) {
    if (!object || !object->IsProgram()) continue;
    writer.SaveProgram(static_cast<CPlcProgram*>(object), true, true, false);
    AppendPiece(text, writer.GetSourceText());
  }
  return text;
}

int RunImport(const std::string& path, const std::string& out, bool xml) {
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
  for (const PLCERRREC& record : errors) PrintLine(CString(record.GetText()));
  if (!module) {
    if (read) std::fprintf(stdout, "%s: nothing was imported\n", path.c_str());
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
    bytes = CStringToStdString(WriteModuleText(*module));
    // Module text has no form for interfaces.
    for (const CPlcObject* object : module->GetInterfacesList()) {
      if (object == nullptr) continue;
      CString line;
      line.Format(L"%s: interfaces are written with --xml only; left out", object->GetName().GetString());
      PrintLine(line);
      ++leftOut;
    }
  }
  const bool written = WriteFile(out, bytes);
  std::fflush(stdout);
  if (!written) return 1;
  // A block that loaded with errors may lack objects too.
  return leftOut == 0 && errors.NumErrors() == 0 ? 0 : 1;
}
