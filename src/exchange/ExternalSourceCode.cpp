#include "exchange/ExternalSourceCode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/OutWindow.h"
#include "parse/PPlcModule.h"
#include "platform/ProgramError.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"

namespace {

const char* const kSource = "ExternalSourceCode";

// String table texts of the import messages.
constexpr UINT IDS_CS_STRAY_SECTION = 3269;
constexpr UINT IDS_CS_UNCLOSED_BLOCK = 3270;
constexpr UINT IDS_CS_UNKNOWN_LANGUAGE = 3271;
constexpr UINT IDS_CS_BODY_DROPPED = 3272;
constexpr UINT IDS_CS_BLOCK_NOT_LOADED = 3273;

// Numbered warnings of what a converted block loses.
constexpr wchar_t kLetterExchange = L'X';
constexpr int kWarnSectionConstant = 8;          // + 0 input, 1 output, 2 in-out, 3 external
constexpr int kWarnSectionConstantRetain = 13;   // the same, RETAIN dropped as well
constexpr int kWarnNotCarried = 42;

// Tokens that stand by themselves, longest first where one begins another.
const wchar_t* const kSeparators[] = {L"@END_DECLARATION", L"@KEY@:", L"(*", L"*)", L"..", L":=", L"//", L")", L"(",
                                      L"[", L"]", L"{", L"}", L";", L",", L"^", L"@"};

struct BlockKind {
  const wchar_t* first;
  const wchar_t* last;
};
const BlockKind kBlocks[] = {{L"VAR_GLOBAL", L"END_VAR"},
                             {L"PROGRAM", L"END_PROGRAM"},
                             {L"FUNCTION_BLOCK", L"END_FUNCTION_BLOCK"},
                             {L"FUNCTION", L"END_FUNCTION"},
                             {L"TYPE", L"END_TYPE"}};

const wchar_t* const kFixedCase[] = {L"PROGRAM",    L"END_PROGRAM", L"FUNCTION_BLOCK", L"END_FUNCTION_BLOCK",
                                     L"FUNCTION",   L"END_FUNCTION", L"VAR",           L"END_VAR",
                                     L"VAR_GLOBAL", L"VAR_INPUT",    L"VAR_OUTPUT",    L"VAR_IN_OUT",
                                     L"VAR_EXTERNAL", L"TYPE",       L"END_TYPE",      L"STRUCT",
                                     L"END_STRUCT"};

const wchar_t* const kStatementEnds[] = {L"END_IF", L"END_FOR", L"END_WHILE", L"END_CASE", L"END_REPEAT"};

bool IsWhite(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

CString Upper(const CString& text) {
  CString upper(text);
  upper.MakeUpper();
  return upper;
}

// The keyword a token stands for: the one-word spellings of the function
// block keywords read as the two-word ones.
CString CanonicalKeyword(const CString& token) {
  CString upper = Upper(token);
  if (upper == L"FUNCTIONBLOCK") return CString(L"FUNCTION_BLOCK");
  if (upper == L"END_FUNCTIONBLOCK") return CString(L"END_FUNCTION_BLOCK");
  return upper;
}

bool StartsWith(const CString& text, const wchar_t* prefix) {
  const int n = static_cast<int>(std::wcslen(prefix));
  return text.GetLength() >= n && text.Left(n) == prefix;
}

bool EndsWithNoCase(const CString& text, const wchar_t* suffix) {
  const int n = static_cast<int>(std::wcslen(suffix));
  return text.GetLength() >= n && Upper(text.Right(n)) == suffix;
}

// A type token of a declaration ("STRING", or "x:STRING" when the colon is
// written without blanks).
bool IsStringTypeToken(const CString& token) {
  const CString upper = Upper(token);
  return upper == L"STRING" || upper == L"WSTRING" || EndsWithNoCase(token, L":STRING") ||
         EndsWithNoCase(token, L":WSTRING");
}

const wchar_t* LanguageName(int language) {
  switch (language) {
    case TYSOURCE_IL: return L"IL";
    case TYSOURCE_FBD: return L"FBD";
    case TYSOURCE_LD: return L"LD";
    case TYSOURCE_ST: return L"ST";
    case TYSOURCE_SFC: return L"SFC";
    default: return nullptr;
  }
}

const wchar_t* UnitKeyword(int unitKind) {
  switch (unitKind) {
    case PLCOBJ_PROGRAM: return L"PROGRAM";
    case PLCOBJ_FB: return L"FUNCTION_BLOCK";
    case PLCOBJ_FUNCTION: return L"FUNCTION";
    default: return nullptr;
  }
}

// The names of the declaration whose tokens run from first to before end:
// what stands before its ":" ("a, b" for "a, b : INT").
CString DeclaredNames(const CParser& tokens, int first, int end) {
  CString text;
  int depth = 0;
  for (int i = first < 0 ? end : first; i < end; ++i) {
    const CString& t = tokens.GetToken(i);
    if (t == L"(*") ++depth;
    if (depth == 0) text += t;
    if (t == L"*)" && depth > 0) --depth;
  }
  const int colon = text.Find(L':');
  if (colon >= 0) text = text.Left(colon);
  text.Replace(L",", L", ");
  text.Trim();
  return text;
}

CString FormatText(UINT id, const wchar_t* a, int line, const wchar_t* b = nullptr, const wchar_t* c = nullptr) {
  CString text;
  text.Format(LoadTranslatedString(id).GetString(), a, line, b ? b : L"", c ? c : L"");
  return text;
}

}  // namespace

// ---- construction -----------------------------------------------------------

CExternalSourceCode::CExternalSourceCode(COutWindow* sink)
    : m_pSink(sink ? sink : new COutWindow()), m_bSinkBorrowed(sink != nullptr) {}

CExternalSourceCode::CExternalSourceCode(const CExternalSourceCode& other)
    : m_blocks(other.m_blocks),
      m_blockInfo(other.m_blockInfo),
      m_pSink(other.m_pSink),
      m_bSinkBorrowed(true),
      m_pErrors(other.m_pErrors),
      m_strName(other.m_strName),
      m_nLeftOut(other.m_nLeftOut) {
  for (const Substitution& s : other.m_substitutions) {
    Substitution copy;
    copy.first = s.first;
    copy.last = s.last;
    if (s.text) copy.text = std::make_unique<CString>(*s.text);
    m_substitutions.push_back(std::move(copy));
  }
}

CExternalSourceCode::~CExternalSourceCode() {
  if (!m_bSinkBorrowed) delete m_pSink;
}

// ---- messages ---------------------------------------------------------------

void CExternalSourceCode::Report(const CString& text, int line) {
  if (m_pErrors == nullptr) return;
  CSourceRef ref;
  ref.SetSourceName(m_strName.GetString());
  ref.m_nLine = line;
  // The import goes on past it: a warning, not an error.
  if (PLCERRREC* record = m_pErrors->AddGenericMsg(text.GetString(), &ref)) record->type = MSG_WARNING;
}

void CExternalSourceCode::Warn(int code, const BlockInfo& info, int line, const CString& p1, const CString& p2,
                               bool leftOut) {
  PendingWarning warning;
  warning.code = code;
  warning.leftOut = leftOut;
  warning.line = info.line + line;
  warning.p1 = p1;
  warning.p2 = p2;
  m_pendingWarnings.push_back(std::move(warning));
}

void CExternalSourceCode::FlushWarnings() {
  for (const PendingWarning& warning : m_pendingWarnings)
    if (warning.leftOut) ++m_nLeftOut;
  if (m_pErrors != nullptr) {
    for (const PendingWarning& warning : m_pendingWarnings) {
      CSourceRef ref;
      ref.SetSourceName(m_strName.GetString());
      ref.m_nLine = warning.line;
      m_pErrors->AddWarning(warning.code, kLetterExchange, &ref, warning.p1.GetString(),
                            warning.p2.IsEmpty() ? nullptr : warning.p2.GetString());
    }
  }
  m_pendingWarnings.clear();
}

void CExternalSourceCode::ReportNotImported(const BlockInfo& info) {
  CString message = FormatText(IDS_CS_BLOCK_NOT_LOADED, m_strName.GetString(), info.line, info.keyword.GetString(),
                               info.unitName.GetString());
  if (info.unitName.IsEmpty()) message.Replace(L"  is not", L" is not");
  Report(message, info.line);
}

// ---- tokenizer --------------------------------------------------------------

bool CExternalSourceCode::Tokenize(const CString& text, CParser& tokens, bool skipComments) {
  tokens.ClearTokens();
  tokens.m_aPos.clear();
  const wchar_t* s = text.GetString();
  const int n = text.GetLength();
  int line = 0;
  int lineStart = 0;
  int depth = 0;
  int i = 0;
  auto push = [&](int start, int end, int startLine, int startCol) {
    tokens.AppendToken(s + start, end - start);
    CParserTokenPos pos;
    pos.line = startLine;
    pos.col = startCol;
    pos.start = start;
    pos.end = end;
    tokens.m_aPos.push_back(pos);
  };
  auto matchSeparator = [&](int at) -> int {
    switch (s[at]) {
      case L'@': case L'(': case L'*': case L'.': case L':': case L'/': case L')': case L'[': case L']':
      case L'{': case L'}': case L';': case L',': case L'^':
        break;
      default:
        return 0;
    }
    for (const wchar_t* sep : kSeparators) {
      const int len = static_cast<int>(std::wcslen(sep));
      if (at + len <= n && std::wcsncmp(s + at, sep, static_cast<std::size_t>(len)) == 0) return len;
    }
    return 0;
  };
  while (i < n) {
    const wchar_t c = s[i];
    if (c == L'\n') {
      ++i;
      ++line;
      lineStart = i;
      continue;
    }
    if (IsWhite(c)) {
      ++i;
      continue;
    }
    const int sep = matchSeparator(i);
    if (sep > 0) {
      const bool open = sep == 2 && s[i] == L'(' && s[i + 1] == L'*';
      const bool close = sep == 2 && s[i] == L'*' && s[i + 1] == L')';
      if (open) {
        ++depth;
      } else if (close && depth > 0) {
        --depth;
        if (skipComments) {
          i += sep;
          continue;
        }
      }
      if (!skipComments || (!open && depth == 0)) push(i, i + sep, line, i - lineStart);
      i += sep;
      continue;
    }
    // A word; outside comments a quote starts a string that runs to the same
    // quote, "$" escaping the next character.
    const int start = i;
    const int startLine = line;
    const int startCol = i - lineStart;
    while (i < n && !IsWhite(s[i]) && matchSeparator(i) == 0) {
      if (depth == 0 && (s[i] == L'\'' || s[i] == L'"')) {
        const wchar_t quote = s[i++];
        bool closed = false;
        while (i < n) {
          if (s[i] == L'$' && i + 1 < n) {
            if (s[i + 1] == L'\n') {
              ++line;
              lineStart = i + 2;
            }
            i += 2;
            continue;
          }
          if (s[i] == L'\n') {
            ++line;
            lineStart = i + 1;
          }
          if (s[i++] == quote) {
            closed = true;
            break;
          }
        }
        if (!closed) {
          push(start, n, startLine, startCol);
          return false;
        }
        continue;
      }
      ++i;
    }
    if (!skipComments || depth == 0) push(start, i, startLine, startCol);
  }
  return !(skipComments && depth > 0);
}

// ---- entries ----------------------------------------------------------------

namespace {

// The units and types of the blocks imported so far, by kind, with the code
// the loader of a written module refuses a second one of a name with.
struct SeenNames {
  CPlcObjList programs{true, L"CExternalSourceCode::programs"};
  CPlcObjList functions{true, L"CExternalSourceCode::functions"};
  CPlcObjList functionBlocks{true, L"CExternalSourceCode::functionBlocks"};
  CPlcObjList structs{true, L"CExternalSourceCode::structs"};
  CPlcObjList enums{true, L"CExternalSourceCode::enums"};
  CPlcObjList subranges{true, L"CExternalSourceCode::subranges"};
  CPlcObjList typedefs{true, L"CExternalSourceCode::typedefs"};
};

// Drops from module every unit or type whose name an earlier block gave one
// of its kind already, each with the loader's message at the block's line;
// the others are recorded. Returns the number dropped.
int DropDuplicates(CPlcModule& module, SeenNames& seen, CPlcErrors* errors, const CSourceRef& position) {
  struct Kind {
    CPlcObjList& list;
    CPlcObjList& seen;
    int code;
  };
  Kind kinds[] = {{module.AccessProgramsList(), seen.programs, 5120},
                  {module.AccessFunctionsList(), seen.functions, 4864},
                  {module.AccessFunctionBlocksList(), seen.functionBlocks, 5376},
                  {module.AccessStructsList(), seen.structs, 4112},
                  {module.AccessEnumsList(), seen.enums, 4112},
                  {module.AccessSubrangesList(), seen.subranges, 4112},
                  {module.AccessTypeDefsList(), seen.typedefs, 4112}};
  int dropped = 0;
  for (Kind& kind : kinds) {
    std::vector<CPlcObject*> duplicates;
    for (CPlcObject* object : kind.list) {
      if (object == nullptr) continue;
      if (kind.seen.FindByName(object->GetName()) != nullptr) duplicates.push_back(object);
      else kind.seen.AddTail(object);
    }
    for (CPlcObject* object : duplicates) {
      if (errors) errors->AddError(kind.code, L'C', &position, object->GetName().Get().GetString());
      kind.list.Remove(object, true);
      ++dropped;
    }
  }
  return dropped;
}

}  // namespace

CPlcModule* CExternalSourceCode::Import(const wchar_t* text, const wchar_t* name, CPPlcModule* handler) {
  if (!handler) return nullptr;
  m_pErrors = handler->GetErrors();
  m_strName = name ? name : L"";
  m_nLeftOut = 0;
  std::vector<CString> converted;
  if (!PreProcess(CString(text ? text : L""), converted)) return nullptr;

  CPlcModule* const previousTarget = handler->GetModule();
  CPlcErrors* const callerErrors = handler->GetErrors();
  // Each block's messages are collected apart and moved to the export's lines.
  std::unique_ptr<CPlcErrors> scratchErrors;
  if (callerErrors) {
    scratchErrors = std::make_unique<CPlcErrors>(*callerErrors);
    scratchErrors->Reset();
  }
  std::vector<std::unique_ptr<CPlcModule>> kept;
  SeenNames seen;
  for (std::size_t b = 0; b < converted.size(); ++b) {
    const BlockInfo& info = m_blockInfo[b];
    auto module = std::make_unique<CPlcModule>(L"", PLCMODULE_STANDARD);
    handler->SetModule(module.get());
    if (scratchErrors) {
      scratchErrors->Reset();
      handler->SetErrors(scratchErrors.get());
    }
    bool loaded = false;
    if (handler->GetMsgParser()) {
      switch (handler->PreProcessModuleXMLFile(converted[b].GetString(), m_strName.GetString())) {
        case CPPlcModule::PREPROC_DONE: loaded = true; break;
        case CPPlcModule::PREPROC_NOT_XML:
          loaded = handler->PreProcessPlcString(converted[b].GetString(), m_strName.GetString());
          break;
        default: break;
      }
    }
    handler->SetErrors(callerErrors);
    if (scratchErrors && callerErrors) {
      for (int r = 0; r < scratchErrors->size(); ++r) {
        PLCERRREC* record = scratchErrors->FindIndex(r);
        if (!record || record->srcRef.IsCodeRef()) continue;
        if (record->srcRef.m_nLine > 0) record->srcRef.m_nLine += info.line - 1;
        if (record->srcRef.m_nSrcLine > 0) record->srcRef.m_nSrcLine += info.line - 1;
        if (record->srcRef.GetSourceName().IsEmpty()) record->srcRef.SetSourceName(m_strName.GetString());
      }
      callerErrors->AddErrors(scratchErrors.get());
    }
    if (loaded) {
      CSourceRef position;
      position.m_nLine = info.line;
      position.SetSourceName(m_strName.GetString());
      m_nLeftOut += DropDuplicates(*module, seen, callerErrors, position);
      kept.push_back(std::move(module));
    } else {
      ++m_nLeftOut;
      ReportNotImported(info);
    }
  }
  handler->SetModule(previousTarget);
  if (kept.empty()) return nullptr;

  auto result = std::make_unique<CPlcModule>(m_strName.GetString(), PLCMODULE_IMPORTED);
  for (auto& module : kept) result->Merge(*module, true);
  kept.clear();
  CleanModule(*result);
  return result.release();
}

CString CExternalSourceCode::ProcessCodesysCode(const CString& code) {
  if (!m_blocks.empty()) {
    ProgramError(kSource, __LINE__, L"the importer already holds a block");
    return code;
  }
  m_blocks.push_back(code);
  m_blockInfo.push_back(BlockInfo());
  if (!CodeSysConvert(0, CSPHASE_BODY)) return code;
  return m_blocks[0];
}

// ---- cutting ----------------------------------------------------------------

bool CExternalSourceCode::PreProcess(const CString& text, std::vector<CString>& output) {
  output.clear();
  if (!IdentifyPLCBlocks(text)) return false;
  std::vector<BlockInfo> infos;
  for (int b = 0; b < static_cast<int>(m_blocks.size()); ++b) {
    m_bConversionReported = false;
    if (CodeSysConvert(b, CSPHASE_BLOCK)) {
      output.push_back(m_blocks[static_cast<std::size_t>(b)]);
      infos.push_back(m_blockInfo[static_cast<std::size_t>(b)]);
    } else {
      ++m_nLeftOut;
      // A block that cannot be converted (an unclosed string) is named too.
      const BlockInfo& info = m_blockInfo[static_cast<std::size_t>(b)];
      if (!m_bConversionReported) ReportNotImported(info);
    }
  }
  m_blockInfo = std::move(infos);
  return true;
}

bool CExternalSourceCode::IdentifyPLCBlocks(const CString& text) {
  m_blocks.clear();
  m_blockInfo.clear();
  // A string or comment that never closes ends the tokens there: the block
  // it lies in lacks its closing keyword and is reported as such.
  CParser tokens;
  Tokenize(text, tokens, true);
  const int count = tokens.GetTokenCount();
  int i = 0;
  bool strayReported = false;
  while (i < count) {
    const CString keyword = CanonicalKeyword(tokens.GetToken(i));
    const BlockKind* kind = nullptr;
    for (const BlockKind& k : kBlocks)
      if (keyword == k.first) kind = &k;
    if (!kind) {
      // Text outside the blocks: one warning per stray run.
      if (!strayReported) {
        Report(FormatText(IDS_CS_STRAY_SECTION, m_strName.GetString(), tokens.GetLine(i) + 1,
                          tokens.GetToken(i).GetString()),
               tokens.GetLine(i) + 1);
        strayReported = true;
      }
      ++i;
      continue;
    }
    strayReported = false;
    int j = i + 1;
    while (j < count && CanonicalKeyword(tokens.GetToken(j)) != kind->last) ++j;
    if (j >= count) {
      ++m_nLeftOut;
      Report(FormatText(IDS_CS_UNCLOSED_BLOCK, m_strName.GetString(), tokens.GetLine(i) + 1, kind->first,
                        kind->last),
             tokens.GetLine(i) + 1);
      break;
    }
    const int start = tokens.GetStart(i);
    m_blocks.push_back(text.Mid(start, tokens.GetEnd(j) - start));
    BlockInfo info;
    info.line = tokens.GetLine(i) + 1;
    info.keyword = kind->first;
    if (keyword != L"VAR_GLOBAL" && keyword != L"TYPE" && i + 1 < count) {
      CString unitName = tokens.GetToken(i + 1);
      const int colon = unitName.Find(L':');
      if (colon >= 0) unitName = unitName.Left(colon);
      info.unitName = unitName;
    }
    m_blockInfo.push_back(info);
    i = j + 1;
  }
  return true;
}

// ---- conversion -------------------------------------------------------------

CString CExternalSourceCode::NormalizeStatementKeywords(const CString& text, const CParser& tokens) {
  std::wstring out;
  out.reserve(static_cast<std::size_t>(text.GetLength()) + 64);
  const wchar_t* s = text.GetString();
  int copied = 0;
  int depth = 0;
  const int count = tokens.GetTokenCount();
  for (int i = 0; i < count; ++i) {
    const CString& token = tokens.GetToken(i);
    if (token == L"(*") {
      ++depth;
      continue;
    }
    if (token == L"*)") {
      if (depth > 0) --depth;
      continue;
    }
    if (depth > 0) continue;
    const CString upper = Upper(token);
    const int start = tokens.GetStart(i);
    const int end = tokens.GetEnd(i);
    if (upper == L"VAR_TEMP" || upper == L"FUNCTIONBLOCK" || upper == L"END_FUNCTIONBLOCK") {
      out.append(s + copied, static_cast<std::size_t>(start - copied));
      out += upper == L"VAR_TEMP" ? L"VAR" : (upper == L"FUNCTIONBLOCK" ? L"FUNCTION_BLOCK" : L"END_FUNCTION_BLOCK");
      copied = end;
      continue;
    }
    bool statementEnd = false;
    for (const wchar_t* word : kStatementEnds)
      if (upper == word) statementEnd = true;
    if (statementEnd && (i + 1 >= count || tokens.GetToken(i + 1) != L";")) {
      out.append(s + copied, static_cast<std::size_t>(end - copied));
      out += L"; ";
      copied = end;
    }
  }
  out.append(s + copied, static_cast<std::size_t>(text.GetLength() - copied));
  return CString(out.c_str(), static_cast<int>(out.size()));
}

bool CExternalSourceCode::CodeSysConvert(int blockIndex, CSParserPhase phase) {
  if (blockIndex < 0 || blockIndex >= static_cast<int>(m_blocks.size())) return false;
  CString& block = m_blocks[static_cast<std::size_t>(blockIndex)];
  BlockInfo& info = m_blockInfo[static_cast<std::size_t>(blockIndex)];
  ResetSubsitutions();
  m_pendingWarnings.clear();

  // Steps 1 and 2: statement terminators and VAR_TEMP, on whole tokens.
  CParser parser;
  if (!Tokenize(block, parser, false)) return false;
  CString text = NormalizeStatementKeywords(block, parser);
  if (!Tokenize(text, parser, false)) return false;

  const int count = parser.GetTokenCount();
  auto token = [&](int index) -> CString {
    return index >= 0 && index < count ? parser.GetToken(index) : CString();
  };
  const bool endsWithSemicolon = count > 0 && parser.GetToken(count - 1) == L";";

  int depth = 0;
  int commentStart = -1;
  CSParserPhase state = phase;
  CSParserPhase returnState = CSPHASE_BLOCK;
  int unitKind = 0;
  int unitKeyword = -1;
  int language = TYSOURCE_UNSET;
  int bodyStart = -1;
  int unitEnd = -1;
  int sectionStart = -1;
  int typeDeclStart = -1;
  int declCount = 0;
  int trailingStart = -1;
  int initStart = -1;
  int declStart = -1;         // first token of the current declaration
  bool sectionConstant = false;  // a VAR CONSTANT section: its values are the constants
  int headerStart = -1;
  int headerEnd = -1;
  bool headerPending = false;
  bool sectionSeen = false;
  int lastSectionEnd = -1;
  bool keptBrace = false;
  bool removeMark = false;
  bool pendingParen = false;

  for (int i = 0; i < count; ++i) {
    CString t = parser.GetToken(i);
    const CString prev = token(i - 1);

    if (t == L"(*") {
      if (depth == 0)
        commentStart = i;
      else
        AddToSubsitutions(nullptr, i, -1);
      ++depth;
    } else if (t == L"*)" && depth > 0) {
      if (depth > 1) {
        AddToSubsitutions(nullptr, i, -1);
      } else if (removeMark) {
        AddToSubsitutions(nullptr, commentStart, i);
        removeMark = false;
      }
      --depth;
    }
    const bool inComment = depth > 0;
    if (!inComment) FixTokenCase(t, i);

    switch (state) {
      case CSPHASE_BLOCK: {
        returnState = CSPHASE_BLOCK;
        if (t == L"VAR_GLOBAL") {
          state = CSPHASE_GLOBALS;
          sectionStart = i;
          declCount = 0;
          trailingStart = -1;
        } else if (t == L"PROGRAM" || t == L"FUNCTION" || t == L"FUNCTION_BLOCK") {
          unitKind = t == L"PROGRAM" ? PLCOBJ_PROGRAM : (t == L"FUNCTION" ? PLCOBJ_FUNCTION : PLCOBJ_FB);
          unitKeyword = i;
          bodyStart = -1;
          language = TYSOURCE_UNSET;
          state = CSPHASE_BODY;
        } else if (t == L"TYPE") {
          state = CSPHASE_TYPE;
          typeDeclStart = -1;
        } else {
          AddToSubsitutions(nullptr, i, -1);
        }
        break;
      }
      case CSPHASE_DECLARATIONS:
      case CSPHASE_GLOBALS:
      case CSPHASE_STRUCT: {
        const bool inStruct = state == CSPHASE_STRUCT;
        if (!inComment && !inStruct && t == L"END_VAR") {
          state = returnState;
          if (declCount == 0) AddToSubsitutions(nullptr, sectionStart, i);
          lastSectionEnd = i;
          break;
        }
        if (!inComment && inStruct && t == L"END_STRUCT") {
          state = returnState;
          // An empty structure goes with its type's name and its ";": a name
          // without type would not load.
          if (declCount == 0) {
            const int first = typeDeclStart >= 0 ? typeDeclStart : sectionStart;
            AddToSubsitutions(nullptr, first, token(i + 1) == L";" ? i + 1 : i);
          }
          break;
        }
        if (!inComment && IsStringTypeToken(t) && token(i + 1) == L"(" && token(i + 3) == L")") {
          ReplaceToken(CString(L"["), i + 1);
          ReplaceToken(CString(L"]"), i + 3);
        }
        if (!inComment && Upper(t) == L"POINTER" && Upper(token(i + 1)) == L"TO") {
          if (Upper(token(i + 2)) == L"ARRAY" && token(i + 3) == L"[" && token(i + 7) == L"]" &&
              Upper(token(i + 8)) == L"OF" && !token(i + 9).IsEmpty()) {
            AddToSubsitutions((L"@" + token(i + 9)).GetString(), i, i + 9);
          } else if (!token(i + 2).IsEmpty()) {
            AddToSubsitutions((L"@" + token(i + 2)).GetString(), i, i + 2);
          }
        }
        if (!inComment && !inStruct && declStart < 0 && t != L";" && t != L"*)") declStart = i;
        if (!inComment && t == L";") {
          declStart = -1;
          if (!inStruct && initStart >= 0) {
            if (i - 1 > initStart)
              AddToSubsitutions(nullptr, initStart, i - 1);
            else
              AddToSubsitutions(nullptr, initStart, -1);
            initStart = -1;
          }
          ++declCount;
        } else if (!inComment && !inStruct && t == L":=" && unitKind == PLCOBJ_FUNCTION && !sectionConstant &&
                   initStart < 0) {
          // Module text gives the inputs and locals of functions no initial
          // value: it is dropped, and each one is named.
          initStart = i;
          Warn(kWarnNotCarried, info, parser.GetLine(i), info.unitName,
               L"initial value of " + DeclaredNames(parser, declStart, i));
        }
        if (t == L"(*" && depth == 1 && prev == L";") {
          trailingStart = i;
        } else if (t == L"*)" && depth == 0 && trailingStart >= 0) {
          AddToSubsitutions(L"{DE:\"", trailingStart, -1);
          AddToSubsitutions(L"\"}", i, -1);
          trailingStart = -1;
        } else if (trailingStart >= 0 && t.Find(L'"') >= 0) {
          CString quoted(t);
          quoted.Replace(L'"', L'\'');
          ReplaceToken(quoted, i);
        }
        if (t == L"{") {
          if (!inStruct && state == CSPHASE_GLOBALS && StartsWith(token(i + 1), L"G:"))
            keptBrace = true;
          else
            ReplaceToken(CString(L"(*"), i);
        } else if (t == L"}") {
          if (keptBrace && !inStruct)
            keptBrace = false;
          else
            ReplaceToken(CString(L"*)"), i);
        }
        if (!inComment && (unitKind == PLCOBJ_FB || unitKind == PLCOBJ_FUNCTION) && Upper(t) == L"AT" &&
            StartsWith(token(i + 1), L"%")) {
          AddToSubsitutions(nullptr, i, i + 1);
        }
        break;
      }
      case CSPHASE_TYPE: {
        if (!inComment) {
          if (t == L";")
            typeDeclStart = -1;
          else if (typeDeclStart < 0 && t != L"END_TYPE" && t != L"STRUCT" && t != L"*)")
            typeDeclStart = i;
        }
        if (!inComment && t == L"END_TYPE") {
          state = returnState;
        } else if (!inComment && t == L"STRUCT") {
          returnState = CSPHASE_TYPE;
          state = CSPHASE_STRUCT;
          sectionStart = i;
          declCount = 0;
          trailingStart = -1;
        } else if (t == L"{") {
          ReplaceToken(CString(L"(*"), i);
        } else if (t == L"}") {
          ReplaceToken(CString(L"*)"), i);
        }
        break;
      }
      case CSPHASE_BODY: {
        if (!inComment && (t == L"END_PROGRAM" || t == L"END_FUNCTION" || t == L"END_FUNCTION_BLOCK")) {
          unitEnd = i;
          state = returnState;
          break;
        }
        // The header comment: only between the unit's name and its first section.
        if (!sectionSeen) {
          if (t == L"(*" && !headerPending) {
            headerPending = true;
            headerStart = i;
            headerEnd = -1;
          }
          if (t == L"*)" && headerPending) headerEnd = i;
          if (headerPending && inComment && t.Find(L'"') >= 0) {
            CString quoted(t);
            quoted.Replace(L'"', L'\'');
            ReplaceToken(quoted, i);
          }
        }
        if (!inComment && (t == L"VAR" || t == L"VAR_INPUT" || t == L"VAR_OUTPUT" || t == L"VAR_IN_OUT" ||
                           t == L"VAR_EXTERNAL")) {
          if (headerPending && headerEnd >= 0 && !sectionSeen) {
            AddToSubsitutions(L"{DE:\"", headerStart, -1);
            AddToSubsitutions(L"\"}", headerEnd, -1);
          }
          headerPending = false;
          sectionSeen = true;
          if (unitKind == PLCOBJ_PROGRAM && t != L"VAR") ReplaceToken(CString(L"VAR"), i);
          if (unitKind == PLCOBJ_FUNCTION && t == L"VAR_OUTPUT") ReplaceToken(CString(L"VAR"), i);
          // Module text takes CONSTANT on local sections only: an input, output,
          // in-out or external section loses it with a warning (an external's
          // global keeps its own); RETAIN right after the keyword is dropped
          // from every unit section.
          const int parameter =
              t == L"VAR_INPUT" ? 0
                                : (t == L"VAR_OUTPUT" ? 1 : (t == L"VAR_IN_OUT" ? 2 : (t == L"VAR_EXTERNAL" ? 3 : -1)));
          int q = i + 1;
          bool constantDropped = false;
          bool retainDropped = false;
          if (parameter >= 0 && Upper(token(q)) == L"CONSTANT") {
            AddToSubsitutions(nullptr, q++, -1);
            constantDropped = true;
          }
          if (Upper(token(q)) == L"RETAIN") {
            AddToSubsitutions(nullptr, q++, -1);
            retainDropped = true;
          }
          if (parameter >= 0 && !constantDropped && retainDropped && Upper(token(q)) == L"CONSTANT") {
            AddToSubsitutions(nullptr, q, -1);
            constantDropped = true;
          }
          if (constantDropped)
            Warn((retainDropped ? kWarnSectionConstantRetain : kWarnSectionConstant) + parameter, info,
                 parser.GetLine(i), t + L" of " + info.unitName, CString());
          sectionConstant = parameter < 0 && Upper(token(i + 1)) == L"CONSTANT";
          returnState = CSPHASE_BODY;
          state = CSPHASE_DECLARATIONS;
          sectionStart = i;
          declCount = 0;
          initStart = -1;
          declStart = -1;
          trailingStart = -1;
          break;
        }
        // Module text has no form for inheritance: "EXTENDS B" and
        // "IMPLEMENTS I, J" after a block's name are cut from its header and
        // named, rather than read as the start of its body.
        if (!inComment && !sectionSeen && unitKind == PLCOBJ_FB &&
            (Upper(t) == L"EXTENDS" || Upper(t) == L"IMPLEMENTS")) {
          int last = i;
          CString clause = Upper(t);
          if (!token(i + 1).IsEmpty()) {
            last = i + 1;
            clause += L" " + token(last);
            while (token(last + 1) == L"," && !token(last + 2).IsEmpty()) {
              last += 2;
              clause += L", " + token(last);
            }
          }
          AddToSubsitutions(nullptr, i, last > i ? last : -1);
          Warn(kWarnNotCarried, info, parser.GetLine(i), info.unitName, clause, true);
          i = last;
          break;
        }
        // The result type of a function is rewritten like a declaration's type.
        if (!inComment && !sectionSeen && unitKind == PLCOBJ_FUNCTION) {
          if (IsStringTypeToken(t) && token(i + 1) == L"(" && token(i + 3) == L")") {
            ReplaceToken(CString(L"["), i + 1);
            ReplaceToken(CString(L"]"), i + 3);
          }
          if (Upper(t) == L"POINTER" && Upper(token(i + 1)) == L"TO" && !token(i + 2).IsEmpty())
            AddToSubsitutions((L"@" + token(i + 2)).GetString(), i, i + 2);
        }
        if (t == L"{") {
          ReplaceToken(CString(L"(*"), i);
        } else if (t == L"}") {
          ReplaceToken(CString(L"*)"), i);
        }
        if ((t == L"@KEY@:" && inComment) || t == L"@END_DECLARATION") {
          if (bodyStart < 0) bodyStart = inComment ? commentStart : i;
          if (inComment) removeMark = true;
          break;
        }
        if (!inComment) {
          if (t == L"^" && (Upper(prev) == L"THIS" || Upper(prev) == L"SUPER")) {
            // THIS and SUPER are read without a dereference: THIS.M(), SUPER.M().
            AddToSubsitutions(nullptr, i, -1);
          } else if (t == L"^" && !prev.IsEmpty()) {
            AddToSubsitutions((L"@" + prev).GetString(), i - 1, i);
          } else if (t.Find(L"REF=") >= 0 && !prev.IsEmpty()) {
            if (t == L"REF=") {
              ReplaceToken(CString(L":= REF("), i);
              pendingParen = true;
            } else {
              ReplaceToken(CString(L":= REF(") + t.Mid(4) + L")", i);
            }
          }
        }
        if (pendingParen && ((!endsWithSemicolon && i == count - 1) || (endsWithSemicolon && i == count - 2))) {
          pendingParen = false;
          if (t != L"//" && t != L"(*" && t != L";") ReplaceToken(t + L")", i);
        }
        if (language == TYSOURCE_UNSET) {
          if (inComment && t == L"IEC_LANGUAGE:") {
            const CString next = Upper(token(i + 1));
            if (next == L"IL") language = TYSOURCE_IL;
            else if (next == L"ST") language = TYSOURCE_ST;
            else if (next == L"LD") language = TYSOURCE_LD;
            else if (next == L"FBD") language = TYSOURCE_FBD;
            else if (next == L"SFC") language = TYSOURCE_SFC;
          } else if (!inComment) {
            if (t == L";") language = TYSOURCE_ST;
            else if (t == L"_LD_BODY") language = TYSOURCE_LD;
            else if (t == L"_FBD_BODY") language = TYSOURCE_FBD;
            else if (t == L"INITIAL_STEP") language = TYSOURCE_SFC;
          }
        }
        break;
      }
      default:
        ProgramError(kSource, __LINE__, L"unknown scanner state");
        return false;
    }
  }

  if (unitKind != 0 && unitKeyword >= 0) {
    const CString unitName = info.unitName;
    const int unitLine = info.line;
    if (language == TYSOURCE_UNSET && unitEnd >= 0) {
      // A body of comments only is an empty ST body; code without any sign of
      // its language (an IL body without language comment) cannot be read.
      const int from = lastSectionEnd >= 0 ? lastSectionEnd + 1 : -1;
      bool code = false;
      int d = 0;
      for (int i = unitKeyword + 1; i < unitEnd; ++i) {
        const CString& t = parser.GetToken(i);
        if (t == L"(*") {
          ++d;
          continue;
        }
        if (t == L"*)") {
          if (d > 0) --d;
          continue;
        }
        if (d > 0) continue;
        if (from >= 0 ? i < from : parser.GetLine(i) == parser.GetLine(unitKeyword)) continue;
        if (t == L"{" || t == L"}") continue;
        code = true;
        break;
      }
      if (code) {
        m_bConversionReported = true;
        Report(FormatText(IDS_CS_UNKNOWN_LANGUAGE, m_strName.GetString(), unitLine, UnitKeyword(unitKind),
                          unitName.GetString()),
               unitLine);
        ResetSubsitutions();
        return false;
      }
      language = TYSOURCE_ST;
    }
    // Graphical and chart bodies are not carried over.
    if (language != TYSOURCE_IL && language != TYSOURCE_ST && language != TYSOURCE_UNSET && unitEnd >= 0) {
      if (bodyStart < 0 && lastSectionEnd >= 0) bodyStart = lastSectionEnd + 1;
      if (bodyStart >= 0 && bodyStart < unitEnd) {
        AddToSubsitutions(nullptr, bodyStart, unitEnd - 1 > bodyStart ? unitEnd - 1 : -1);
        Report(FormatText(IDS_CS_BODY_DROPPED, m_strName.GetString(), unitLine + parser.GetLine(bodyStart),
                          LanguageName(language), unitName.GetString()),
               unitLine + parser.GetLine(bodyStart));
      }
    }
  }

  if (!ExecuteSubstitutions(parser, text)) return false;
  if (!InsertLanguageQualifier(unitKind, static_cast<TYSOURCE>(language), text)) return false;
  block = text;
  FlushWarnings();
  return true;
}

// ---- substitutions ----------------------------------------------------------

void CExternalSourceCode::AddToSubsitutions(const wchar_t* text, int first, int last) {
  if (last == -1) last = first;
  else if (last <= first) {
    ProgramError(kSource, __LINE__, L"substitution range ends before it begins");
    return;
  }
  Substitution s;
  s.first = first;
  s.last = last;
  if (text) s.text = std::make_unique<CString>(text);
  m_substitutions.push_back(std::move(s));
}

void CExternalSourceCode::ReplaceToken(const CString& text, int index) {
  for (auto it = m_substitutions.rbegin(); it != m_substitutions.rend(); ++it) {
    if (it->first == index && it->last == index) {
      if (it->text) *it->text = text;
      return;
    }
  }
  AddToSubsitutions(text.GetString(), index, -1);
}

void CExternalSourceCode::ResetSubsitutions() { m_substitutions.clear(); }

bool CExternalSourceCode::ExecuteSubstitutions(CParser& parser, CString& text) {
  // Merge overlapping ranges: the earlier text wins, a deletion wins over a
  // text. Sorted by first token, one sweep merges every chain of overlaps.
  std::vector<std::size_t> order(m_substitutions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return m_substitutions[a].first < m_substitutions[b].first;
  });
  struct Merged {
    int first;
    int last;
    std::size_t recorded;  // index of the earliest recorded member
    bool deletes;
    const CString* text;
  };
  std::vector<Merged> merged;
  for (std::size_t k : order) {
    const Substitution& s = m_substitutions[k];
    if (!merged.empty() && s.first <= merged.back().last) {
      Merged& m = merged.back();
      m.last = std::max(m.last, s.last);
      if (!s.text) m.deletes = true;
      if (k < m.recorded) {
        m.recorded = k;
        if (s.text) m.text = s.text.get();
      } else if (!m.text && s.text) {
        m.text = s.text.get();
      }
      continue;
    }
    merged.push_back({s.first, s.last, k, !s.text, s.text.get()});
  }

  const int count = parser.GetTokenCount();
  std::wstring out;
  out.reserve(static_cast<std::size_t>(text.GetLength()));
  const wchar_t* s = text.GetString();
  const int length = text.GetLength();
  int copied = 0;
  // Applied from the front in one pass: the same result as from the back, in
  // linear time.
  for (const Merged& m : merged) {
    if (m.first < 0 || m.last >= count || m.first >= count) {
      ProgramError(kSource, __LINE__, L"substitution outside the tokens");
      ResetSubsitutions();
      return false;
    }
    const int start = parser.GetStart(m.first);
    int end = parser.GetEnd(m.last);
    if (m.last == count - 1) end = std::min(end + 1, length);
    if (start < copied) continue;
    out.append(s + copied, static_cast<std::size_t>(start - copied));
    if (!m.deletes && m.text) out.append(m.text->GetString(), static_cast<std::size_t>(m.text->GetLength()));
    // Removed text keeps its line feeds, so that lines stay those of the export.
    for (int c = start; c < end; ++c)
      if (s[c] == L'\n') out += L'\n';
    copied = end;
  }
  out.append(s + copied, static_cast<std::size_t>(length - copied));
  text = CString(out.c_str(), static_cast<int>(out.size()));
  ResetSubsitutions();
  return true;
}

void CExternalSourceCode::FixTokenCase(CString& token, int tokenIndex) {
  const CString upper = Upper(token);
  if (upper == token) return;
  for (const wchar_t* word : kFixedCase) {
    if (upper == word) {
      ReplaceToken(upper, tokenIndex);
      token = upper;
      return;
    }
  }
}

// ---- the language pragma ----------------------------------------------------

bool CExternalSourceCode::InsertLanguageQualifier(int unitKind, TYSOURCE language, CString& text) {
  if (unitKind == 0) return true;
  const wchar_t* name = LanguageName(language);
  if (!name) return false;
  const wchar_t* keyword = UnitKeyword(unitKind);
  if (!keyword) {
    ProgramError(kSource, __LINE__, L"unknown unit kind");
    return false;
  }
  // Blanks instead of line feeds around the pragma keep the lines of the export.
  CString pragma;
  pragma.Format(L" { CODE:%s } ", name);
  CParser tokens;
  Tokenize(text, tokens, true);
  const int count = tokens.GetTokenCount();
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (tokens.GetToken(i) == keyword) {
      at = i;
      break;
    }
  }
  if (at < 0) return false;
  int place = at + 2;
  if (unitKind == PLCOBJ_FUNCTION) {
    // After the whole header: the name and the result type on the keyword's
    // line, up to a section keyword or a pragma.
    const int line = tokens.GetLine(at);
    CString header;
    place = at + 1;
    while (place < count && tokens.GetLine(place) == line) {
      const CString t = Upper(tokens.GetToken(place));
      if (place > at + 1 && (StartsWith(t, L"VAR") || t == L"{" || t == L"END_FUNCTION")) break;
      header += tokens.GetToken(place);
      ++place;
    }
    // A function without result type returns BOOL.
    const int colon = header.Find(L':');
    if (colon < 0 || colon == header.GetLength() - 1) pragma = L" : BOOL" + pragma;
  }
  if (place >= count) return false;
  const int offset = tokens.GetStart(place);
  text.Insert(offset, pragma.GetString());
  return true;
}

// ---- clean-up ---------------------------------------------------------------

bool CExternalSourceCode::CleanVariables(CPlcObjList& list) {
  for (CPlcObject* object : list) {
    if (!object) continue;
    CString description = object->GetDescription();
    if (description.IsEmpty()) continue;
    description.Replace(L'\t', L' ');
    description.Trim();
    object->SetDescription(description);
  }
  return true;
}

bool CExternalSourceCode::CleanProgram(CPlcProgram& unit) {
  CleanVariables(unit.AccessVarList());
  CleanVariables(unit.AccessConstList());
  return true;
}

bool CExternalSourceCode::CleanFunctionBlock(CPlcFunctionBlock& unit) {
  CleanVariables(unit.AccessInputVars());
  CleanVariables(unit.AccessOutputVars());
  CleanVariables(unit.AccessInOutVars());
  CleanVariables(unit.AccessExternalVars());
  CleanVariables(unit.AccessVarList());
  CleanVariables(unit.AccessConstList());
  return true;
}

bool CExternalSourceCode::CleanFunction(CPlcFunction& unit) {
  CleanVariables(unit.AccessInputVars());
  CleanVariables(unit.AccessOutputVars());
  CleanVariables(unit.AccessInOutVars());
  CleanVariables(unit.AccessExternalVars());
  CleanVariables(unit.AccessVarList());
  CleanVariables(unit.AccessConstList());
  return true;
}

bool CExternalSourceCode::CleanModule(CPlcModule& module) {
  for (CPlcObject* object : module.AccessProgramsList())
    if (object) CleanProgram(*static_cast<CPlcProgram*>(object));
  for (CPlcObject* object : module.AccessFunctionBlocksList())
    if (object && object->IsFunctionBlock()) CleanFunctionBlock(*static_cast<CPlcFunctionBlock*>(object));
  for (CPlcObject* object : module.AccessFunctionsList())
    if (object && object->IsFunction()) CleanFunction(*static_cast<CPlcFunction*>(object));
  for (CPlcObject* object : module.AccessStructsList())
    if (object) CleanVariables(static_cast<CPlcStruct*>(object)->AccessElemementsList());
  CleanVariables(module.AccessGlobalVarsList());
  return true;
}
