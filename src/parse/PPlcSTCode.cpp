/*
 * Runs one ST parse from source text to statement tree. The constructor prepares tokenizer,
 * engine, grammar and keywords. ParseCode then clears what the last parse left, splits the text
 * into tokens, connects the statement handler to the caller's list and lets the engine walk the
 * tokens, calling the handlers back as tables are tried. After the walk the links to the list and
 * the unit are cut, so the parser can be kept for another parse.
 */
#include "parse/PPlcSTCode.h"

#include <cwchar>
#include <memory>

#include "build/PlcMacroProcess.h"
#include "core/PlcIdent.h"
#include "core/PlcObject.h"
#include "core/PlcProgram.h"
#include "parse/STGrammar.h"
#include "platform/ProgramError.h"

namespace {

// The keyword look-ups of both keyword lists, made once for the process
// (each for the case setting of the first parser made; another setting
// makes each engine build its own look-up from the same words).
const CCodeParser::KeywordFilter* STKeywords(bool extended) {
  static const std::shared_ptr<const CCodeParser::KeywordFilter> kKeywords[2] = {
      CCodeParser::CompileKeywords(CPlcObject::GetKeywords(TYKEYWD_ST), CPlcIdent::GetCaseSensitivity()),
      CCodeParser::CompileKeywords(CPlcObject::GetKeywords(TYKEYWD_ST_EXT), CPlcIdent::GetCaseSensitivity())};
  return kKeywords[extended ? 1 : 0].get();
}

}  // namespace

CPPlcSTCode::CPPlcSTCode(bool extended, bool opt)
    : m_bExtended(extended),
      m_statsList(extended, &m_bErrorToken),
      m_engine(nullptr, nullptr, nullptr),
      m_tokenizer(nullptr, 0, L'\'', L'\\') {
  CParser::CreateSTtokenizer(&m_tokenizer, true, true);
  m_tokenizer.SetOptions(opt ? 7 : 3);
  if (s_bSTKeywordsNoCase == CPlcIdent::GetCaseSensitivity()) s_bSTKeywordsNoCase = !CPlcIdent::GetCaseSensitivity();
  m_engine.SetParser(&m_tokenizer);
  m_engine.SetRootTable(stCodeRoot);
  // The grammar's tables compiled once for every ST parser of the process.
  static const std::shared_ptr<const CCodeParser::CompiledGrammar> kGrammar = CCodeParser::CompileGrammar(stCodeRoot);
  m_engine.SetCompiledGrammar(kGrammar.get());
  m_bErrorToken = false;
  ApplySwitches();
}

void CPPlcSTCode::ApplySwitches() {
  if (s_isExtendedST != m_bExtended) s_isExtendedST = m_bExtended;  // threads of one build only read it
  // The flag holds the opposite of the case sensitivity setting, so equal values mean it is out of
  // date.
  if (s_bSTKeywordsNoCase == CPlcIdent::GetCaseSensitivity()) s_bSTKeywordsNoCase = !CPlcIdent::GetCaseSensitivity();
  m_engine.SetCaseSensitive(CPlcIdent::GetCaseSensitivity());
  m_engine.SetCompiledKeywords(STKeywords(m_bExtended));
}

CPPlcSTCode::~CPPlcSTCode() = default;

CStateParser* CPPlcSTCode::GetStateParser(const wchar_t* table) {
  if (table == nullptr) return this;
  if (std::wcscmp(table, L"stStatList") == 0) return &m_statsList;
  return nullptr;
}

void CPPlcSTCode::TabReturn(const wchar_t*, bool) {}

bool CPPlcSTCode::ReportUnclosedComment(CPlcProgram* pou) {
  // The tokens before the comment are kept; the comment opens after the last one.
  const int count = m_tokenizer.GetTokenCount();
  const int from = count > 0 ? m_tokenizer.GetEnd(count - 1) : 0;
  const int at = m_strSource.Find(L"(*", from);
  if (at < 0) return false;
  int line = count > 0 ? m_tokenizer.GetLine(count - 1) : 0;
  for (int i = from; i < at; ++i)
    if (m_strSource[i] == L'\n') ++line;
  CSourceRef position;
  position.m_nLine = line;
  position.m_nStart = at;
  position.m_nEnd = at + 2;
  position.m_pObject = pou;
  m_msg.SetMessage(ST_ERR_UNEXPECTED_TOKEN, position, L"(*", true);
  return true;
}

bool CPPlcSTCode::ParseCode(const wchar_t* text, CPlcProgram* pou, CPlcModuleSymbols* syms) {
  if (!syms) {
    ProgramError("PPlcSTCode", __LINE__, L"ST parse without module symbols");
    return false;
  }
  m_pSymbols = syms;
  m_engine.SetStateParser(this);
  m_engine.SetSecondStateParser(this);
  m_strSource = text ? text : L"";
  m_msg.Reset();
  m_bErrorToken = false;
  ResetCallWarnings();
  m_statsList.Reset();

  const bool complete = m_tokenizer.Parse(m_strSource.GetString());
  CPlcMacroProcess::AdjustPreprocessorReferences(&m_tokenizer);
  // An incomplete token run ends the parse here only when an opening "(*" follows the last token.
  // The return comes before the target list is set, so the caller's list stays as it was.
  if (!complete && ReportUnclosedComment(pou)) return false;

  m_statsList.SetTarget(m_pStatements);
  BeginCalls(pou, m_pStatements);
  // Without a call listener the statement handler gets no call root.
  m_statsList.SetCallRoot(GetCallListener() != nullptr ? this : nullptr);
  m_engine.SetStateParser(this);
  m_engine.SetMsgParser(&m_msg);
  const bool ok = m_engine.ParseTokenArray(&m_tokenizer, pou);
  m_statsList.SetTarget(nullptr);
  m_statsList.SetCallRoot(nullptr);
  BeginCalls(nullptr, nullptr);
  return ok;
}
