#include "parse/PPlcModule.h"

#include <cwchar>

#include <algorithm>
#include <vector>

#include "build/PlcMacro.h"
#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcModule.h"
#include "core/PlcObject.h"
#include "core/PlcProgram.h"
#include "parse/ModuleTextScan.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/TextDecoder.h"
#include "types/PlcStruct.h"

// ---------------------------------------------------------------------------
// Grammar

// One declaration of any kind; the root rows repeat it.
PRS_ELEM tabDecls[] = {
    PrsTable(L"taskDec", taskDec, PRS_ELLOG_ALT),
    PrsTable(L"glbVarDecls", glbVarDecls, PRS_ELLOG_ALT),
    PrsTable(L"fnzDec", fnzDec, PRS_ELLOG_ALT),
    PrsTable(L"fnzBlkDec", fnzBlkDec, PRS_ELLOG_ALT),
    PrsTable(L"prgDec", prgDec, PRS_ELLOG_ALT),
    PrsTable(L"mcrDec", mcrDec, PRS_ELLOG_ALT),
    PrsTable(L"resDec", resDec, PRS_ELLOG_ALT),
    PrsGuardToken(L"TYPE", PRS_ELLOG_ALT),
    PrsTable(L"typeDec", typeDec, PRS_ELLOG_ALT),
    PrsTable(L"typeDec", typeDec, PRS_ELLOG_ALT),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM tabDeclsRoot[] = {
    PrsTable(L"tabDecls", tabDecls, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

namespace {

const wchar_t* const kSeparatorWords[] = {L"\n", nullptr};

// Trailing tabs, carriage returns and line feeds of a macro body.
void TrimBodyEnd(CString& text) {
  int n = text.GetLength();
  while (n > 0 && (text[n - 1] == L'\t' || text[n - 1] == L'\r' || text[n - 1] == L'\n')) --n;
  if (n < text.GetLength()) text.Truncate(n);
}

// The lists of the module whose new entries one parse checks by name.
struct DeclaredCounts {
  int globals = 0;
  int structs = 0;
  int enums = 0;
  int subranges = 0;
  int typedefs = 0;
};

DeclaredCounts CountDeclared(const CPlcModule& module) {
  return {module.GetGlobalVarsList().GetCount(), module.GetStructsList().GetCount(), module.GetEnumsList().GetCount(),
          module.GetSubrangesList().GetCount(), module.GetTypeDefsList().GetCount()};
}

// Every unit, type and variable the parse added whose name no build can
// use (a keyword, an elementary type name): C4113 naming each, in text
// order. False when there was one.
bool ReportUnusableNames(const CPlcModule& module, const CPlcUnitTextRanges& units, const DeclaredCounts& before,
                         CPlcErrors* errors) {
  std::vector<const CPlcObject*> refused;
  const auto check = [&refused](const CPlcObject* object) {
    if (object != nullptr && !CPlcIdent::CheckName(object->GetName().Get())) refused.push_back(object);
  };
  const auto checkNew = [&check](const CPlcObjList& list, int from, bool members) {
    int index = 0;
    for (const CPlcObject* object : list) {
      if (index++ < from) continue;
      check(object);
      if (!members) continue;
      if (const auto* structure = dynamic_cast<const CPlcStruct*>(object))
        for (const CPlcObject* member : structure->GetElementsList()) check(member);
    }
  };
  checkNew(module.GetGlobalVarsList(), before.globals, false);
  checkNew(module.GetStructsList(), before.structs, true);
  checkNew(module.GetEnumsList(), before.enums, false);
  checkNew(module.GetSubrangesList(), before.subranges, false);
  checkNew(module.GetTypeDefsList(), before.typedefs, false);
  for (const CPlcObjList* list : {&module.GetFunctionsList(), &module.GetFunctionBlocksList(), &module.GetProgramsList()}) {
    for (const CPlcObject* object : *list) {
      const CPlcProgram* unit = object != nullptr ? object->GetAsPOU() : nullptr;
      if (unit == nullptr || units.find(unit) == units.end()) continue;
      check(unit);
      for (const CPlcObject* var : unit->GetVarList()) check(var);
      for (const CPlcObject* var : unit->GetConstList()) check(var);
    }
  }
  if (refused.empty()) return true;
  std::stable_sort(refused.begin(), refused.end(), [](const CPlcObject* a, const CPlcObject* b) {
    return a->GetSourceRef().m_nStart < b->GetSourceRef().m_nStart;
  });
  if (errors != nullptr) {
    for (const CPlcObject* object : refused) {
      CSourceRef position = CPlcErrors::MessagePosition(*object);
      position.m_pObject = nullptr;
      errors->AddError(MODULE_ERR_NAME, L'C', &position, object->GetName().GetString());
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CPPlcModule::CPPlcModule() : m_tokenizer(nullptr, 0, L'\'', L'\\') {
  CParser::CreateILtokenizer(m_tokenizer);
  m_engine.SetParser(&m_tokenizer);
  m_engine.SetRootTable(tabDeclsRoot);
  m_engine.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_DECL));
  m_engine.SetSeparatorWords(kSeparatorWords);
  m_program.SetTextRanges(&m_unitRanges);
  m_function.SetTextRanges(&m_unitRanges);
  m_functionBlock.SetTextRanges(&m_unitRanges);
}

CPPlcModule::~CPPlcModule() = default;

// ---------------------------------------------------------------------------
// Entry points

void CPPlcModule::ReportFileError(const wchar_t* path) const {
  if (m_pErrors) m_pErrors->AddError(MODULE_ERR_FILE, L'C', nullptr, path ? path : L"");
}

bool CPPlcModule::CheckNoNul(const CString& text, const wchar_t* path) const {
  const wchar_t* chars = text.GetString();
  const int length = text.GetLength();
  if (std::wmemchr(chars, L'\0', static_cast<std::size_t>(length)) == nullptr) return true;
  int line = 1;
  for (int i = 0; i < length; ++i) {
    if (chars[i] == L'\n') ++line;
    if (chars[i] != L'\0') continue;
    if (m_pErrors) {
      CSourceRef position;
      position.m_nLine = line;
      position.SetSourceName(path ? path : L"");
      m_pErrors->AddError(MODULE_ERR_SYNTAX, L'C', &position, L"");
    }
    return false;
  }
  return true;
}

bool CPPlcModule::CheckDecoding(const TextDecodeNote& note, const wchar_t* path, bool warnFallback) const {
  if (note.kind == TextDecodeNote::kClean) return true;
  const bool invalid = note.kind == TextDecodeNote::kInvalidBytes;
  if (!invalid && !warnFallback) return true;
  if (m_pErrors) {
    CSourceRef position;
    position.m_nLine = note.line;
    position.SetSourceName(path ? path : L"");
    const CString encoding(Utf8ToWide(note.encoding.data(), note.encoding.size()));
    if (invalid)
      m_pErrors->AddError(MODULE_ERR_ENCODING, L'C', &position, path ? path : L"", encoding.GetString());
    else
      m_pErrors->AddWarning(MODULE_WARN_CP1252, L'C', &position, path ? path : L"", encoding.GetString());
  }
  return !invalid;
}

bool CPPlcModule::ReportXMLFailure(const wchar_t* name) const {
  if (m_xmlFailure.IsEmpty()) return false;
  if (m_pErrors) {
    CSourceRef position;
    position.m_nLine = m_xmlFailureLine > 0 ? m_xmlFailureLine : 1;
    position.SetSourceName(name ? name : L"");
    m_pErrors->AddError(MODULE_ERR_XML, L'C', &position, name ? name : L"", m_xmlFailure.GetString());
  }
  return true;
}

bool CPPlcModule::PreProcessPlc(const wchar_t* path) {
  if (!m_pModule || !m_pMsg) return false;
  CString text;
  TextDecodeNote decoding;
  if (!path || !CFileManager::ReadFullFile(path, text, &decoding)) {
    ReportFileError(path);
    return false;
  }
  if (!CheckDecoding(decoding, path, true)) return false;
  moduletext::NormalizeLoneCarriageReturns(text);
  if (!CheckNoNul(text, path)) return false;
  // As PreProcessModule, but the text read is parsed as it is: its line
  // ends are normalized already, and a module text is not copied again.
  m_bReadAsModuleText = false;
  switch (PreProcessModuleXMLFile(text.GetString(), path)) {
    case PREPROC_DONE: return true;
    case PREPROC_NOT_XML:
      if (ReportXMLFailure(path)) return false;
      m_bReadAsModuleText = true;
      return ParsePlcText(text, path);
    default: return false;
  }
}

bool CPPlcModule::PreProcessLoadFile(const wchar_t* path, CString& text) {
  TextDecodeNote decoding;
  if (!path || !CFileManager::ReadFullFile(path, text, &decoding)) {
    ReportFileError(path);
    return false;
  }
  // An export in Windows-1252 is read as such without a word: that is its
  // usual encoding.
  if (!CheckDecoding(decoding, path, false)) return false;
  moduletext::NormalizeLoneCarriageReturns(text);
  return CheckNoNul(text, path);
}

bool CPPlcModule::PreProcessModule(const wchar_t* text, const wchar_t* name) {
  if (!m_pModule || !m_pMsg) return false;
  switch (PreProcessModuleXMLFile(text, name)) {
    case PREPROC_DONE: return true;
    case PREPROC_NOT_XML: return !ReportXMLFailure(name) && PreProcessPlcString(text, name);
    default: return false;
  }
}

bool CPPlcModule::PreProcessPlcString(const wchar_t* text, const wchar_t* name) {
  if (!m_pModule || !m_pMsg) return false;
  // CR, LF and CR LF end a line alike.
  CString source(text ? text : L"");
  moduletext::NormalizeLoneCarriageReturns(source);
  return ParsePlcText(source, name);
}

bool CPPlcModule::ParsePlcText(CString& source, const wchar_t* name) {
  if (!m_pModule || !m_pMsg) return false;
  m_engine.GetAsyncState().Connect(m_asyncState);
  m_engine.SetStateParser(this);
  m_engine.SetMsgParser(m_pMsg);
  m_engine.SetRootTable(tabDeclsRoot);
  m_pMsg->Reset();
  m_unitRanges.clear();
  m_nMacrosBefore = m_pModule->GetMacrosList().GetCount();
  const DeclaredCounts declaredBefore = CountDeclared(*m_pModule);

  // Graphical bodies are cut as plain text, so the grammar reads them blanked
  // out, and the "//" comments of ST units too.
  CString masked;
  const bool hasMasked = moduletext::MaskBodiesForGrammar(source, masked);
  // The tokenizer takes the text it cuts over instead of copying it (a
  // module text is large): the masked copy for good, the text itself until
  // the parse is done.
  const bool lent = !hasMasked && m_engine.GetParser() != nullptr;
  const bool parsed = m_engine.ParseNamedString(hasMasked ? std::move(masked) : std::move(source), name ? name : L"");
  // The tokens of the whole text and its masked copy are done with: their
  // storage goes back before the bodies are cut.
  if (CParser* tokens = m_engine.GetParser()) {
    if (lent) source = tokens->TakeSourceText();
    tokens->Release();
  }
  std::wstring().swap(masked.str());
  if (!parsed) {
    if (m_pErrors) {
      // Token lines count from 0; messages count them from 1.
      CSourceRef position = m_pMsg->GetSourceRef();
      position.m_nLine += 1;
      // A parse that runs to the end of the text (a string or comment that
      // never closes) stops after the last line end: the message names the
      // last line there is.
      const int lines = moduletext::CountLines(source);
      if (position.m_nLine > lines) position.m_nLine = lines > 0 ? lines : 1;
      position.SetSourceName(name ? name : L"");
      // The object a failed declaration was building may be gone by now.
      position.m_pObject = nullptr;
      m_pErrors->AddError(m_pMsg->GetCode(), L'C', &position, m_pMsg->GetToken().GetString());
    }
    m_unitRanges.clear();
    return false;
  }
  if (m_bCheckNames && !ReportUnusableNames(*m_pModule, m_unitRanges, declaredBefore, m_pErrors)) {
    m_unitRanges.clear();
    return false;
  }
  if (!ReadSource(source)) return false;

  // The macros this text declared: their bodies are parsed once, now.
  int index = 0;
  for (CPlcObject* object : m_pModule->GetMacrosList()) {
    if (index++ < m_nMacrosBefore) continue;
    CPlcMacro* macro = object ? object->GetAsMacro() : nullptr;
    if (!macro) continue;
    macro->PosListReset();
    if (!macro->GetBodyParser().ParseCode()) {
      ReportMacroWithoutLanguage(*macro, true);
      return false;
    }
  }
  // Imported and target modules are libraries: they get their minimal workspace document.
  const PlcModuleType type = m_pModule->GetModuleType();
  if (type == PLCMODULE_IMPORTED || type == PLCMODULE_TARGET) m_pModule->CreateMinimalLibraryWKSDOM(false, nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// Bodies

bool CPPlcModule::ReadSource(const CString& text) {
  if (!m_pModule) {
    ProgramError("PPlcModule", __LINE__, L"bodies cut without a module");
    return false;
  }
  const CPlcObjList* lists[] = {&m_pModule->GetFunctionsList(), &m_pModule->GetFunctionBlocksList(),
                                &m_pModule->GetProgramsList()};
  for (const CPlcObjList* list : lists) {
    for (CPlcObject* object : *list) {
      auto* unit = dynamic_cast<CPlcProgram*>(object);
      if (!unit) continue;
      const auto found = m_unitRanges.find(unit);
      if (found == m_unitRanges.end()) continue;  // not declared by this text
      const int start = found->second.declarationEnd.m_nEnd;
      const int end = found->second.bodyEnd.m_nStart;
      if (end < start || start < 0 || end > text.GetLength()) continue;
      CString body = text.Mid(start, end - start);
      moduletext::FoldCarriageReturnLineFeeds(body);
      const CSourceRef& declarationEnd = found->second.declarationEnd;
      unit->SetBodyTextStart(declarationEnd.m_nLine + 1, declarationEnd.m_nEndCol);
      if (unit->IsEncoded()) unit->SetEncodedSourceCode(body);
      else unit->SetSourceCode(body);
    }
  }
  int index = 0;
  for (CPlcObject* object : m_pModule->GetMacrosList()) {
    if (index++ < m_nMacrosBefore) continue;
    CPlcMacro* macro = object ? object->GetAsMacro() : nullptr;
    if (!macro) continue;
    const int start = macro->GetBodyStart().m_nStart + 1;
    const int end = macro->GetBodyEnd().m_nStart;
    if (end < start || start < 0 || end > text.GetLength()) {
      macro->SetSourceText(L"");
      continue;
    }
    CString body = text.Mid(start, end - start);
    moduletext::FoldCarriageReturnLineFeeds(body);
    TrimBodyEnd(body);
    macro->SetSourceText(body);
  }
  m_unitRanges.clear();
  return true;
}

// ---------------------------------------------------------------------------
// Handlers

CStateParser* CPPlcModule::GetStateParser(const wchar_t* table) {
  if (!table) return this;
  const auto name = [table](const wchar_t* rule) { return std::wcscmp(table, rule) == 0; };
  if (name(L"tabDecls")) return this;
  if (!m_pModule) return nullptr;
  if (name(L"glbVarDecls")) {
    m_vars.SetVarList(&m_pModule->AccessGlobalVars(), CLASSVAR_LOCAL);
    m_vars.SetParent(nullptr);
    return &m_vars;
  }
  if (name(L"prgDec")) {
    m_program.SetModule(m_pModule);
    return &m_program;
  }
  if (name(L"fnzDec")) {
    m_function.SetModule(m_pModule);
    return &m_function;
  }
  if (name(L"fnzBlkDec")) {
    m_functionBlock.SetModule(m_pModule);
    return &m_functionBlock;
  }
  if (name(L"mcrDec")) {
    m_macro.SetModule(m_pModule, &m_pModule->AccessMacrosList());
    return &m_macro;
  }
  if (name(L"resDec")) {
    m_resourceParser.SetResource(m_pResource);
    return &m_resourceParser;
  }
  if (name(L"taskDec")) {
    m_taskParser.SetModule(m_pModule);
    return &m_taskParser;
  }
  if (name(L"typeDec")) {
    m_typedef.SetModule(m_pModule);
    return &m_typedef;
  }
  if (name(L"pragmas")) {
    m_pragma.Init(m_pModule);
    m_pragma.SetFilter(PRAGMA_FILTER_MODULE);
    return &m_pragma;
  }
  return nullptr;
}
