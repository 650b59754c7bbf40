// Compiling units: every body becomes IL text with source pragmas, which
// replaces the unit's source and is parsed into the unit's code.

#include <cstring>
#include <memory>
#include <utility>
#include <span>
#include <vector>

#include "build/PlcMacro.h"
#include "build/PlcMacroProcess.h"
#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"

#include <string_view>
#include "parse/PlcFBDTranslation.h"
#include "parse/PlcSFCTranslation.h"
#include "platform/ProgramError.h"
#include "platform/StdioFile.h"
#include "platform/Support.h"

namespace {

constexpr const char* kSource = "PPlcModule";

// Messages of the compile that name a unit whose body cannot be turned into IL.
constexpr int kErrNoLanguage = 16398;
constexpr int kErrNoTranslator = 16399;

const PLCERR_TAB kCompileMessages[] = {
    {L'C', kErrNoLanguage, L"the unit has no language (CODE pragma missing)"},
    {L'C', kErrNoTranslator, L"%s units cannot be compiled: this build has no %s translator"},
};

CPPlcModule::UnitListWriter& ListWriter() {
  static CPPlcModule::UnitListWriter writer = nullptr;
  return writer;
}

// Replaces the body; an encoded body is overwritten before it is released.
void ReplaceSource(CPlcProgram& unit, const CString& text) {
  unit.FreeSourceCode();
  unit.SetSourceCode(text);
}

// Replaces the body with a working text that is not needed afterwards: its
// buffer is taken over. An encoded body is copied, so that the caller can
// overwrite its working copy before that is released.
void TakeSource(CPlcProgram& unit, CString&& text) {
  if (unit.IsEncoded()) {
    ReplaceSource(unit, text);
    return;
  }
  unit.FreeSourceCode();
  unit.SetSourceCode(std::move(text));
  text.Empty();
}

// Overwrites a working copy of an encoded body before it is released.
void WipeText(CString& text, bool encoded) {
  std::wstring& chars = text.str();
  if (encoded && !chars.empty()) {
    chars.resize(chars.capacity());
    std::memset(static_cast<void*>(chars.data()), 0xEE, chars.size() * sizeof(wchar_t));
  }
  chars.clear();
}

// Adds the elapsed ticks since start into counter.
class CTickScope {
 public:
  explicit CTickScope(std::uint64_t& counter) : m_counter(counter), m_start(GetHighResTick()) {}
  CTickScope(const CTickScope&) = delete;
  CTickScope& operator=(const CTickScope&) = delete;
  ~CTickScope() { m_counter += GetHighResTick() - m_start; }

 private:
  std::uint64_t& m_counter;
  std::uint64_t m_start;
};

}  // namespace

void CPPlcModule::SetUnitListWriter(UnitListWriter writer) { ListWriter() = writer; }

CPPlcModule::UnitListWriter CPPlcModule::GetUnitListWriter() { return ListWriter(); }

void CPPlcModule::AddPouSourceType(const CPlcProgram& unit) {
  m_pouSourceTypes[unit.GetName().Get()] = unit.GetSrcType();
}

void CPPlcModule::InstallCompileMessages() {
  if (m_pErrors != nullptr)
    m_pErrors->SetErrTab(kCompileMessages, static_cast<int>(sizeof(kCompileMessages) / sizeof(kCompileMessages[0])));
}

bool CPPlcModule::ParseCode(CPlcObjList* units, CPlcModuleSymbols* symbols) {
  if (m_pModule == nullptr || m_pMsg == nullptr) return false;
  if (units == nullptr) {
    ProgramError(kSource, 1101, L"no unit list to compile");
    return false;
  }
  // The list may not change while its units are compiled: work on a copy.
  const std::vector<CPlcObject*> list(units->begin(), units->end());
  return CompileUnits(list, symbols);
}

bool CPPlcModule::ParseUnit(CPlcProgram* unit, CPlcModuleSymbols* symbols) {
  if (m_pModule == nullptr || m_pMsg == nullptr) return false;
  CPlcObject* const one[] = {unit};
  return CompileUnits(one, symbols);
}

bool CPPlcModule::CompileUnits(std::span<CPlcObject* const> units, CPlcModuleSymbols* symbols) {
  InstallCompileMessages();
  std::unique_ptr<CPlcModuleSymbols> ownSymbols;
  if (symbols == nullptr) {
    ownSymbols = std::make_unique<CPlcModuleSymbols>(m_pModule, bStrictExternals, false);
    symbols = ownSymbols.get();
  }
  for (CPlcObject* object : units) {
    CPlcProgram* unit = CPlcObject::GetAsPOU(object);
    if (unit == nullptr) {
      ProgramError(kSource, 1102, L"an object to compile is no program organisation unit");
      return false;
    }
    if (!CompileUnit(unit, symbols)) return false;
    // The build keeps every unit's code to its end: compact, until a reader needs the objects.
    unit->AccessCode().Compact();
    if (CPlcFunctionBlock* block = unit->GetAsFunctionBlock()) {
      std::vector<CPlcObject*> methods(block->GetMethods().begin(), block->GetMethods().end());
      for (CPlcObject* method : methods) {
        CPlcProgram* methodUnit = CPlcObject::GetAsPOU(method);
        if (methodUnit == nullptr) {
          ProgramError(kSource, 1103, L"a method of a function block is no program organisation unit");
          return false;
        }
        if (!CompileUnit(methodUnit, symbols)) return false;
        methodUnit->AccessCode().Compact();
      }
    }
  }
  return true;
}

bool CPPlcModule::CompileUnit(CPlcProgram* unit, CPlcModuleSymbols* symbols) {
  if (m_asyncState.BreakOccourred()) return false;
  if (const CPlcFunction* function = unit->GetAsFunction(); function != nullptr && function->GetCodeGenInternal())
    return true;
  const TYSOURCE language = unit->GetSrcType();
  if (language == TYSOURCE_EMBEDDED || language == TYSOURCE_BINARY || language == TYSOURCE_ABSTRACT) return true;
  if (bSkipCompiledPrograms && unit->IsProgram() && unit->IsCompiled()) return true;

  symbols->SetPlcObjectContext(unit);
  AddPouSourceType(*unit);

  switch (language) {
    case TYSOURCE_IL:
      if (!TranslateIL(unit, symbols)) return false;
      break;
    case TYSOURCE_LD2:
      if (!TranslateLD2(unit, symbols)) return false;
      break;
    case TYSOURCE_ST:
      if (!TranslateST(unit, symbols)) return false;
      break;
    case TYSOURCE_FBD:
    case TYSOURCE_LD:
      if (!TranslateFBD(unit, symbols, language == TYSOURCE_LD)) return false;
      break;
    case TYSOURCE_SFC:
      if (!TranslateSFC(unit, symbols)) return false;
      break;
    case TYSOURCE_UNSET:
      // A unit without language is named rather than passed over.
      ReportNoTranslator(*unit);
      return false;
    default:
      ProgramError(kSource, 1104, L"unit language out of range");
      return false;
  }
  return ParseIL(unit);
}

void CPPlcModule::ReportMacroWithoutLanguage(const CPlcMacro& macro, bool error) {
  if (m_pErrors == nullptr) return;
  if (macro.GetSourceType() == TYSOURCE_IL || macro.GetSourceType() == TYSOURCE_ST) return;
  InstallCompileMessages();
  const CSourceRef position = CPlcErrors::MessagePosition(macro);
  if (error)
    m_pErrors->AddError(kErrNoLanguage, L'C', &position, macro.GetName().GetString());
  else
    m_pErrors->AddWarning(kErrNoLanguage, L'C', &position, macro.GetName().GetString());
}

void CPPlcModule::ReportNoLanguage(CPlcErrors& errors, const CPlcProgram& unit) {
  errors.SetErrTab(kCompileMessages, static_cast<int>(sizeof(kCompileMessages) / sizeof(kCompileMessages[0])));
  const CString name = unit.GetFullObjPath();
  const CSourceRef position = CPlcErrors::MessagePosition(unit);
  errors.AddError(kErrNoLanguage, L'C', &position, name.GetString());
}

void CPPlcModule::ReportNoTranslator(const CPlcProgram& unit) {
  if (m_pErrors == nullptr) return;
  if (unit.GetSrcType() == TYSOURCE_UNSET) {
    ReportNoLanguage(*m_pErrors, unit);
    return;
  }
  const CString name = unit.GetFullObjPath();
  const CSourceRef position = CPlcErrors::MessagePosition(unit);
  const CString language = unit.GetSourceTypeString(false);
  m_pErrors->AddError(kErrNoTranslator, L'C', &position, name.GetString(), language.GetString(),
                      language.GetString());
}

bool CPPlcModule::TranslateIL(CPlcProgram* unit, CPlcModuleSymbols* symbols) {
  CTickScope timing(m_compileTicks[COMPILE_TICKS_IL]);
  // A failed translation leaves the unit's source as it was.
  CString original = unit->GetSourceCode();
  CString text;
  text.Format(L"{SRC:%s}\n", unit->GetFullObjPath().GetString());
  text += original;
  ReplaceSource(*unit, text);

  CPlcMacroProcess macros;
  const int expansions = macros.CodePreprocessor(unit, &text, symbols, bPreprocessAlways);
  if (expansions < 0) {
    if (m_pErrors != nullptr) {
      const CSourceRef position = macros.GetErrorRef();
      m_pErrors->AddError(macros.GetErrorCode(), L'C', &position, macros.GetErrorString().GetString());
    }
    ReplaceSource(*unit, original);
    WipeText(original, unit->IsEncoded());
    WipeText(text, unit->IsEncoded());
    return false;
  }
  if (m_pMACROLst != nullptr && expansions > 0) WriteMacroBlock(*unit, text);
  if (text.IsEmpty() || text[text.GetLength() - 1] != L'\n') text += L"\n";
  ReplaceSource(*unit, text);
  WipeText(original, unit->IsEncoded());
  WipeText(text, unit->IsEncoded());

  m_ilTokenizer.Parse(unit->GetSourceCode().GetString());
  CPlcMacroProcess::AdjustPreprocessorReferences(&m_ilTokenizer);
  return true;
}

bool CPPlcModule::TranslateST(CPlcProgram* unit, CPlcModuleSymbols* symbols) {
  CTickScope timing(m_compileTicks[COMPILE_TICKS_ST]);
  // A failed translation leaves the unit's source as it was.
  CString original = unit->GetSourceCode();
  CString text;
  CPlcMacroProcess macros;
  const int expansions = macros.CodePreprocessor(unit, &text, symbols, bPreprocessAlways);
  if (expansions < 0) {
    if (m_pErrors != nullptr) {
      const CSourceRef position = macros.GetErrorRef();
      m_pErrors->AddError(macros.GetErrorCode(), L'C', &position, macros.GetErrorString().GetString());
    }
    ReplaceSource(*unit, original);
    WipeText(original, unit->IsEncoded());
    WipeText(text, unit->IsEncoded());
    return false;
  }
  // The MACRO block of an ST unit is written even without expansions.
  if (m_pMACROLst != nullptr) WriteMacroBlock(*unit, text);
  TakeSource(*unit, std::move(text));

  CString il;
  CPlcSTPreprocess translator(m_pErrors, bVarInOutByRef, bSTExtensions);
  if (!m_pSTParsers) m_pSTParsers = std::make_unique<CPlcSTParserCache>();
  translator.SetParserCache(m_pSTParsers.get());
  translator.SetCallListener(m_pCallListener);
  const bool translated = translator.PreProcess(unit, &il, symbols, false);
  m_compileTicks[COMPILE_TICKS_ST_PARSE] += translator.parseTicks;
  m_compileTicks[COMPILE_TICKS_ST_GENERATE] += translator.generateTicks;
  m_compileTicks[COMPILE_TICKS_ST_STATEMENTS] += translator.statementsTicks;
  m_compileTicks[COMPILE_TICKS_ST_TEMPORARIES] += translator.temporariesTicks;
  if (!translated) {
    ReplaceSource(*unit, original);
  } else {
    TakeSource(*unit, std::move(il));
    if (m_pSTLst != nullptr) WriteLstFile(unit, m_pSTLst);
  }
  WipeText(original, unit->IsEncoded());
  WipeText(text, unit->IsEncoded());
  WipeText(il, unit->IsEncoded());
  if (!translated) return false;

  m_ilTokenizer.Parse(unit->GetSourceCode().GetString());
  CPlcMacroProcess::AdjustPreprocessorReferences(&m_ilTokenizer);
  return true;
}

bool CPPlcModule::TranslateFBD(CPlcProgram* unit, CPlcModuleSymbols* symbols, bool ld) {
  CTickScope timing(m_compileTicks[ld ? COMPILE_TICKS_LD : COMPILE_TICKS_FBD]);
  CString text;
  // A failed translation leaves the unit's source as it was.
  if (!TranslateFBDUnit(unit, symbols, m_pErrors, bVarInOutByRef, ld, text)) {
    WipeText(text, unit->IsEncoded());
    return false;
  }
  ReplaceSource(*unit, text);
  WipeText(text, unit->IsEncoded());
  unit->SetSourceType(TYSOURCE_IL);
  // An encoded unit stays out of the list file: its IL would stand there in clear.
  if (m_pFBDLst != nullptr && !unit->IsEncoded()) WriteLstFile(unit, m_pFBDLst);
  m_ilTokenizer.Parse(unit->GetSourceCode().GetString());
  return true;
}

bool CPPlcModule::TranslateSFC(CPlcProgram* unit, CPlcModuleSymbols* symbols) {
  CTickScope timing(m_compileTicks[COMPILE_TICKS_SFC]);
  // The RESET and HOLD variables of a function block's chart may be its
  // inputs; any other chart looks them up among the global variables.
  CPlcObjList* resetHoldVars = nullptr;
  if (CPlcFunctionBlock* block = unit->GetAsFunctionBlock())
    resetHoldVars = &block->AccessInputVars();
  else if (m_pModule != nullptr)
    resetHoldVars = &m_pModule->AccessGlobalVarsList();
  CString il;
  CString listing;
  // A failed translation leaves the unit's source as it was.
  if (!TranslateSFCUnit(unit, symbols, m_pErrors, bVarInOutByRef, bPreprocessAlways, bSFCResetHold, resetHoldVars, il,
                        listing)) {
    WipeText(il, unit->IsEncoded());
    WipeText(listing, unit->IsEncoded());
    return false;
  }
  ReplaceSource(*unit, il);
  WipeText(il, unit->IsEncoded());
  unit->SetSourceType(TYSOURCE_IL);
  for (CPlcObject* variable : unit->AccessVarList()) variable->SetOwner(unit);
  // An encoded unit's IL and expanded bodies never go into a list file in clear.
  if (!unit->IsEncoded()) {
    if (m_pSFCLst != nullptr) WriteLstFile(unit, m_pSFCLst);
    if (m_pMACROLst != nullptr && !listing.IsEmpty()) m_pMACROLst->WriteString(listing.GetString());
  }
  WipeText(listing, unit->IsEncoded());
  m_ilTokenizer.Parse(unit->GetSourceCode().GetString());
  return true;
}

namespace {

// The body line the line pragma of a generated IL line (counted from 1)
// names ("{L:n}" or "{LNXT:n|...}", written after the instruction), or 0
// without one.
int SourceLineOfILLine(const CString& il, int line) {
  if (line <= 0) return 0;
  const wchar_t* p = il.GetString();
  for (int n = 1; n < line && *p != 0; ++p)
    if (*p == L'\n') ++n;
  const wchar_t* end = p;
  while (*end != 0 && *end != L'\n') ++end;
  const std::wstring_view text(p, static_cast<std::size_t>(end - p));
  for (const std::wstring_view mark : {std::wstring_view(L"{LNXT:"), std::wstring_view(L"{L:")}) {
    const std::size_t at = text.find(mark);
    if (at == std::wstring_view::npos) continue;
    int value = 0;
    for (std::size_t i = at + mark.size(); i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
      value = value * 10 + (text[i] - L'0');
      if (value > 1000000000) return 0;
    }
    return value;
  }
  return 0;
}

}  // namespace

bool CPPlcModule::ParseIL(CPlcProgram* unit) {
  CTickScope timing(m_compileTicks[COMPILE_TICKS_IL_PARSE]);
  if (!unit->GetCode().IsEmpty()) {
    ProgramError(kSource, 1105, L"a unit that already has code is compiled again");
    return false;
  }
  // The IL line handler answers for the root rows and for every IL table.
  CParser* savedParser = m_engine.GetParser();
  const PRS_ELEM* savedTable = m_engine.GetRootTable();
  CStateParser* savedHandler = m_engine.GetStateParser();
  CMsgParser* savedSink = m_engine.GetMsgParser();
  m_engine.SetStateParser(&m_ilCode);
  m_engine.SetMsgParser(m_pMsg);
  m_engine.SetRootTable(ilCodeRoot);
  m_engine.GetAsyncState().Connect(m_asyncState);

  m_ilCode.SetUnit(unit);
  m_ilCode.SetDirectVarList(&unit->AccessDirectVarList());
  m_ilCode.SetStdOperators(m_pStdOpList);
  m_ilCode.SetProgramList(m_pProgramsList);
  m_ilCode.SetAliasMap(&m_pModule->GetDatablockAliases());
  m_pMsg->Reset();
  const bool parsed = m_engine.ParseTokenArray(&m_ilTokenizer, unit);
  m_ilCode.SetUnit(nullptr);
  m_ilCode.SetDirectVarList(nullptr);

  m_engine.SetParser(savedParser);
  m_engine.SetRootTable(savedTable);
  m_engine.SetStateParser(savedHandler);
  m_engine.SetMsgParser(savedSink);

  if (!parsed) {
    if (m_pErrors != nullptr) {
      // The line is the generated IL's; for a body translated into IL the
      // line pragmas read so far tell its own line, kept beside it.
      CSourceRef position = m_pMsg->GetSourceRef();
      if (unit->GetSrcType() == TYSOURCE_ST && position.m_nSrcLine == 0) {
        // The message's line counts from 0 in the generated text.
        const int line = SourceLineOfILLine(unit->GetSourceCode(), position.m_nLine + 1);
        position.m_nSrcLine = line > 0 ? line : m_ilCode.GetPragmaParser().GetCodeLine();
      }
      m_pErrors->AddError(m_pMsg->GetCode(), L'C', &position, m_pMsg->GetToken().GetString());
    }
    return false;
  }
  unit->SetCompiled(true);
  if (unit->GetSrcType() == TYSOURCE_ST) AdjustInstrSourceLines(&unit->AccessCode().GetInstrList());
  // The IL text is only read from now on, and kept for every unit.
  unit->CompactSourceCode();
  return true;
}

void CPPlcModule::AdjustInstrSourceLines(CPlcObjList* instructions) {
  if (instructions == nullptr) return;
  int next = 1;
  for (CPlcObject* instruction : *instructions) {
    CSourceRef& position = instruction->AccessSourceRef();
    if (position.m_nSrcLine != 0) {
      next = position.m_nSrcLine + 1;
    } else {
      position.m_nSrcLine = next;
    }
  }
}

void CPPlcModule::WriteMacroBlock(const CPlcProgram& unit, const CString& text) {
  CString kind;
  unit.TypeName(kind);
  CString head;
  head.Format(L"\n%s\t%s\n\n", kind.GetString(), unit.GetName().Get().GetString());
  CString tail;
  tail.Format(L"\n\nEND_%s\n\n", kind.GetString());
  m_pMACROLst->WriteString(head.GetString());
  m_pMACROLst->WriteString(text.GetString());
  m_pMACROLst->WriteString(tail.GetString());
}

void CPPlcModule::WriteLstFile(CPlcProgram* unit, CStdioFile* file) {
  if (unit == nullptr || file == nullptr) return;
  if (UnitListWriter writer = ListWriter()) {
    // One text per thread holds each unit's listing in turn.
    static thread_local CString text;
    writer(*unit, text);
    file->WriteString(text.GetString());
    text.Empty();
    return;
  }
  CString kind;
  unit->TypeName(kind);
  CString text;
  text.Format(L"%s %s\n%s\nEND_%s\n\n", kind.GetString(), unit->GetName().Get().GetString(),
              unit->GetSourceCode().GetString(), kind.GetString());
  file->WriteString(text.GetString());
}

CPPlcModule::CILTokenizer::CILTokenizer() : CParser(nullptr, 0, L'\'', L'\\') {
  CParser::CreateILtokenizer(this);
  SetOptions(TOK_OPT_LINES | TOK_OPT_OFFSETS);
}
