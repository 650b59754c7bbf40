#include "cli/ImportCommand.h"

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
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
#include "platform/TextDecoder.h"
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
// far in that form. The text is wide or UTF-8; it holds no NUL.
template <typename Char>
std::basic_string_view<Char> RootLocalName(std::basic_string_view<Char> text) {
  using View = std::basic_string_view<Char>;
  constexpr std::size_t npos = View::npos;
  const auto blank = [](Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto starts = [&](std::size_t at, const char* with) {
    for (std::size_t k = 0; with[k] != 0; ++k)
      if (at + k >= text.size() || text[at + k] != static_cast<Char>(with[k])) return false;
    return true;
  };
  const auto find = [&](std::size_t from, const char* what) {
    for (std::size_t at = from; at < text.size(); ++at)
      if (starts(at, what)) return at;
    return npos;
  };
  std::size_t p = 0;
  while (true) {
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size() || text[p] != '<') return {};
    std::size_t end = npos;
    if (p + 1 < text.size() && text[p + 1] == '?') {
      end = find(p, "?>");
    } else if (starts(p, "<!--")) {
      end = find(p + 4, "-->");
      if (end != npos) end += 1;
    } else if (starts(p, "<!DOCTYPE")) {
      // A document type with an internal subset holds markup of its own.
      const std::size_t subset = text.find(static_cast<Char>('['), p);
      const std::size_t close = text.find(static_cast<Char>('>'), p);
      if (subset != npos && close != npos && subset < close) return {};
      end = close;
      if (end != npos) --end;
    } else {
      const std::size_t name = ++p;
      while (p < text.size() && !blank(text[p]) && text[p] != '>' && text[p] != '/') ++p;
      const View qualified = text.substr(name, p - name);
      const std::size_t colon = qualified.find(static_cast<Char>(':'));
      return colon == npos ? qualified : qualified.substr(colon + 1);
    }
    if (end == npos) return {};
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
  if (RootLocalName(std::wstring_view(p)) == L"project") return true;
  CXMLDocument document;
  if (!document.loadXML(p)) return !document.GetParseError().IsEmpty() && IsXMLString(p);
  return document.getDocumentElement().getBaseName() == L"project";
}

const wchar_t kTC6_0200[] = L"http://www.plcopen.org/xml/tc6_0200";
const wchar_t kTC6_0201[] = L"http://www.plcopen.org/xml/tc6_0201";

// Whether the bytes, read as UTF-8, are text that the module loader takes
// as a PLCopen document as it is: no NUL and no carriage return without a
// line feed after it (the decoding would change or refuse those), markup
// at both ends, and a root named "project".
bool IsPlainPLCopenText(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
    if (cr + 1 >= text.size() || text[cr + 1] != '\n') return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t first = 0;
  // One more mark may follow the one the decoding takes off: the XML loader passes it over.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") first = 3;
  while (first < text.size() && blank(text[first])) ++first;
  if (first + 1 >= text.size() || text[first] != '<') return false;
  const char next = text[first + 1];
  if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_' || next == ':' || next == '?' ||
        next == '!'))
    return false;
  std::size_t last = text.size();
  while (last > first && blank(text[last - 1])) --last;
  if (last - first < 3 || text[last - 1] != '>') return false;
  return RootLocalName(text.substr(first)) == "project";
}

// A PLCopen file whose bytes are UTF-8 goes to the XML parser as they are,
// without being decoded to wide text and encoded again. Null when the file
// is not of that plain form, does not parse, or has a root in another
// namespace: it is then read the usual way, which says what is wrong.
std::unique_ptr<CPlcModule> ImportPlainPLCopen(const CString& widePath, CPPlcModule& handler, CPlcErrors& errors,
                                               bool& imported) {
  imported = false;
  std::string bytes;
  {
    // The file the decoding way would open, by the same name.
    const std::string path = TStringToUtf8(widePath);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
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
    if (in.bad()) return nullptr;
  }
  std::size_t mark = 0;
  if (!DecodesAsCleanUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &mark)) return nullptr;
  const std::string_view text = std::string_view(bytes).substr(mark);
  if (!IsPlainPLCopenText(text)) return nullptr;
  CXMLDocument document;
  if (!document.loadUtf8(text.data(), text.size())) return nullptr;
  CXMLElement root = document.getDocumentElement();
  if (root.empty() || root.getBaseName() != L"project") return nullptr;
  const CString uri = root.getNamespaceURI();
  if (uri != kTC6_0200 && uri != kTC6_0201) return nullptr;
  bytes.clear();
  bytes.shrink_to_fit();
  CString property;
  property.Format(L"xmlns:plcopen='%s'", uri.GetString());
  document.setProperty(L"SelectionNamespaces", property.GetString());
  // The module is named with the file's path, as the loader names it.
  auto module = std::make_unique<CPlcModule>(widePath.GetString(), PLCMODULE_STANDARD);
  imported = true;
  if (!module->CreateFromPLCopenXML(root, &errors, handler.GetPlcModuleSymbols())) return nullptr;
  return module;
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
  bool imported = false;
  std::unique_ptr<CPlcModule> module = ImportPlainPLCopen(widePath, handler, errors, imported);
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
