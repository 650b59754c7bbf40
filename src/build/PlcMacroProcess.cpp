/*
 * Replaces macro calls and conditional blocks in a unit's source by plain text, and later maps the
 * tokens of that text back to the unit's own lines. CodePreprocessor scans the text, rebuilds it
 * with every found element expanded, and repeats until a scan finds nothing, because an expansion
 * can bring in further calls. Expansions leave "$$" markers carrying original line numbers. Once
 * the result is tokenized, AdjustPreprocessorReferences reads these markers, corrects the lines
 * and removes the markers.
 */
#include "build/PlcMacroProcess.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>
#include <vector>

#include "build/PlcIfDefParser.h"
#include "build/PlcMacro.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "platform/ParserStoredTexts.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {
constexpr const char* kSource = "PlcMacroProcess";

// The decimal number at the start of text (0 when there is none).
int LeadingNumber(const wchar_t* text) {
  long long value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    // Digits stop counting once the value has reached 1000000000, so it stays below ten billion
    // and cannot overflow before it is clamped. Eleven nines give 9999999999 here and 2147483647
    // as the result.
    if (value < 1000000000LL) value = value * 10 + (*text - L'0');
  }
  return static_cast<int>(value > 2147483647LL ? 2147483647LL : value);
}

bool StartsWith(std::wstring_view text, const wchar_t* prefix, std::size_t length) {
  // The length must be that of the whole prefix, because the cut text is compared with all of it.
  // A text shorter than the prefix simply does not match.
  return text.substr(0, length) == std::wstring_view(prefix);
}

// A comment as long as text[first..last]: "(*", minus signs, "*)". The line
// breaks of the text stay inside the comment, so the lines after it keep their
// numbers (a header or end mark holds at least seven other characters).
void AppendComment(std::wstring& out, const std::wstring& text, int first, int last) {
  std::wstring breaks;
  for (int i = first; i <= last; ++i) {
    const wchar_t c = text[static_cast<std::size_t>(i)];
    if (c == L'\n' || c == L'\r') breaks += c;
  }
  const int length = last - first + 1;
  // Four characters go to the delimiters and the line breaks are counted separately. Twelve
  // characters without a break give eight dashes; with two break characters they give six, and the
  // total is twelve again.
  const int dashes = length - 4 - static_cast<int>(breaks.size());
  out += L"(*";
  if (dashes > 0) out.append(static_cast<std::size_t>(dashes), L'-');
  out += breaks;
  out += L"*)";
}

}  // namespace

CPlcMacroProcess::CPlcMacroProcess() = default;
CPlcMacroProcess::~CPlcMacroProcess() = default;

// Returns the number of elements expanded over all passes, or -1 on failure, when the text is left
// empty. With a result of 0 the text is the unit's source unchanged.
int CPlcMacroProcess::CodePreprocessor(CPlcProgram* unit, CString* text, CPlcModuleSymbols* symbols,
                                       bool bPreprocessAlways) {
  if (text == nullptr || unit == nullptr) {
    ProgramError(kSource, __LINE__, L"macro expansion without a unit or a text");
    if (text) text->Empty();
    return -1;
  }
  m_pUnit = unit;
  m_pText = text;
  m_pSymbols = symbols;
  m_bPreprocessAlways = bPreprocessAlways;
  m_bTextTooLong = false;
  m_scanner.GetMsgParser().Reset();
  m_scanner.ClearElements();

  *text = unit->GetSourceCode();
  const std::size_t ownLength = static_cast<std::size_t>(text->GetLength());
  const std::size_t minLimit = s_nMinTextLimit;
  // The comparison divides instead of multiplying, so it cannot overflow. Were the growth factor
  // 10 and the minimum 1000, a text of 200 characters would get a limit of 2000 and one of 50
  // characters a limit of 1000. The next step never puts the limit below the unit's own length.
  m_nTextLimit = ownLength > minLimit / kMaxTextGrowth ? ownLength * kMaxTextGrowth : minLimit;
  // Offsets into the text are ints.
  m_nTextLimit = std::max(ownLength, std::min(m_nTextLimit, static_cast<std::size_t>(INT_MAX / 2)));
  const TYSOURCE language = unit->GetSrcType();
  if (language == TYSOURCE_EMBEDDED) return 0;
  if (language != TYSOURCE_IL && language != TYSOURCE_ST) {
    ProgramError(kSource, __LINE__, L"macro expansion of a unit that is neither IL nor ST");
    return 0;
  }

  // The macros of the unit's language.
  CPlcObjList candidates(true, false, nullptr);
  if (symbols != nullptr) {
    CPlcObjList macros(true, false, nullptr);
    symbols->GetObjectClassList(macros, PLCOBJ_MACRO);
    for (CPlcObject* object : macros) {
      CPlcMacro* macro = CPlcObject::GetAsMacro(object);
      if (macro == nullptr) {
        ProgramError(kSource, __LINE__, L"an entry of the macro list is not a macro");
        return 0;
      }
      if (macro->GetSourceType() == language) candidates.AddTail(macro);
    }
  }
  // Without macros a scan is still needed when conditional blocks are to be resolved.
  if (candidates.IsEmpty() && !bPreprocessAlways) return 0;

  int total = 0;
  int passes = 0;
  // Counts on through all passes and is raised before use, so the first expansion with local
  // variables gets 0 and no number occurs twice in the unit.
  int instance = -1;
  for (;;) {
    if (!m_scanner.Scan(*text, language, &candidates, unit)) {
      m_scanner.ClearElements();
      text->Empty();
      return -1;
    }
    const auto& elements = m_scanner.GetElements();
    if (elements.empty()) return total;
    // Checked after the scan, so a text that is finished after exactly the permitted number of
    // passes still succeeds.
    if (passes >= kMaxPasses) {
      // A further pass would be needed: the macros call each other without end.
      FailTooManyPasses();
      return -1;
    }

    // The offsets of the elements refer to the text as it was scanned. That text is kept unchanged
    // here while the output grows beside it.
    const CString source = *text;
    CString output;
    // First character of the source not yet dealt with. Elements have to come in ascending order
    // without overlap; both expansion methods refuse one that starts before this position.
    int position = 0;
    for (const auto& element : elements) {
      const bool ok = element->isMacroCall ? ExpandMacroCall(*element, source, output, position, instance)
                                           : ExpandIfDef(*element, source, output, position);
      if (!ok) {
        // Both branches clear the elements this loop is running over, so the method has to return
        // at once.
        if (m_bTextTooLong) {
          FailTooManyPasses();
        } else {
          m_scanner.ClearElements();
          text->Empty();
        }
        return -1;
      }
    }
    if (position < source.GetLength()) {
      if (static_cast<std::size_t>(output.GetLength()) + static_cast<std::size_t>(source.GetLength() - position) >
          m_nTextLimit) {
        FailTooManyPasses();
        return -1;
      }
      output.Append(source.GetString() + position, source.GetLength() - position);
    }
    *text = std::move(output);
    ++passes;
    // Counted before the elements are cleared; their offsets mean nothing in the new text.
    total += static_cast<int>(elements.size());
    m_scanner.ClearElements();
  }
}

// Also ends an expansion that outgrew the text limit, so endless growth is reported with the same
// message whether passes or characters run out first.
void CPlcMacroProcess::FailTooManyPasses() {
  m_scanner.ClearElements();
  m_scanner.GetMsgParser().SetSourceRef(CSourceRef());  // no position: the scans left theirs
  m_scanner.GetMsgParser().SetCode(MACRO_ERR_TOO_MANY_PASSES, true);
  m_pText->Empty();
}

bool CPlcMacroProcess::ExpandMacroCall(const MacroCodeElement& element, const CString& text, CString& output,
                                       int& position, int& instance) {
  CPlcMacro* macro = element.macro;
  if (macro == nullptr || static_cast<int>(element.parameters.size()) != macro->GetParameters().GetCount()) {
    ProgramError(kSource, __LINE__, L"macro call whose parameters do not fit its macro");
    return false;
  }

  // Local variables: named with the instance number of this expansion. Their
  // copies are made once the expansion is known to fit the text limit.
  CString suffix;
  const CPlcObjList& locals = macro->GetLocalVars();
  std::vector<CString> localNames;
  if (!locals.IsEmpty()) {
    ++instance;
    // A local variable "tmp" becomes "tmp$2" in the expansion with instance 2, so two calls of one
    // macro do not share their variables.
    suffix.Format(L"$%d", instance);
    for (const CPlcObject* local : locals) {
      CString name = local->GetName().Get();
      name += suffix;
      localNames.push_back(name);
    }
  }

  // The body with the actual parameters and the renamed locals put in.
  const std::wstring& source = macro->GetSourceText().str();
  const int sourceLength = static_cast<int>(source.size());
  std::wstring body;
  const auto& refs = macro->GetRefPositions();
  if (refs.empty()) {
    body = source;
  } else {
    // Next character of the macro's text to copy. For "a+b;" with a replaced by "x1" and b by "y",
    // the loop appends "x1" and moves to 1, appends "+" and "y" and moves to 3; the rest ";" gives
    // "x1+y;".
    int p = 0;
    for (const auto& ref : refs) {
      const CString* replacement = nullptr;
      CString parameter;
      if (ref->isParameter) {
        if (ref->index < 0 || ref->index >= static_cast<int>(element.parameters.size())) {
          ProgramError(kSource, __LINE__, L"macro reference to a parameter that does not exist");
          return false;
        }
        parameter = element.parameters[static_cast<std::size_t>(ref->index)];
        parameter.Trim();
        replacement = &parameter;
      } else {
        if (ref->index < 0 || ref->index >= static_cast<int>(localNames.size())) {
          ProgramError(kSource, __LINE__, L"macro reference to a local variable that does not exist");
          return false;
        }
        replacement = &localNames[static_cast<std::size_t>(ref->index)];
      }
      // References must be in text order, must not overlap and must lie inside the text, as the
      // copying only moves forward. The last offset is inclusive.
      if (p >= sourceLength || ref->firstOffset < p || ref->lastOffset < ref->firstOffset ||
          ref->lastOffset >= sourceLength) {
        ProgramError(kSource, __LINE__, L"macro reference outside the macro's text");
        return false;
      }
      body.append(source, static_cast<std::size_t>(p), static_cast<std::size_t>(ref->firstOffset - p));
      // A parameter referenced many times multiplies its text: stop before
      // the body alone outgrows the limit.
      if (body.size() + replacement->str().size() > m_nTextLimit) {
        m_bTextTooLong = true;
        return false;
      }
      body += replacement->str();
      p = ref->lastOffset + 1;
    }
    if (p < sourceLength) body.append(source, static_cast<std::size_t>(p), std::wstring::npos);
  }

  // The "#defvar" declarations at the head are no code.
  const int declEnd = macro->GetDeclarationEnd();
  // A negative value means the body parser has not run; 0 means there are no declarations to
  // remove.
  if (declEnd < 0) {
    ProgramError(kSource, __LINE__, L"macro expanded before its body was parsed");
    return false;
  }
  if (declEnd > 0) {
    if (static_cast<std::size_t>(declEnd) >= body.size()) {
      ProgramError(kSource, __LINE__, L"macro declarations end past its body");
      return false;
    }
    // Cut only after the references are replaced, because their offsets count from the start of
    // the full text. The declaration end does so too, so it fits the new body only while no
    // reference lies inside the declarations. The character at that offset goes as well.
    body.erase(0, static_cast<std::size_t>(declEnd) + 1);
  }

  if (element.callStart < 0 || element.callStart > element.callEnd || element.callStart < position ||
      element.callEnd >= text.GetLength()) {
    ProgramError(kSource, __LINE__, L"macro call with offsets outside the text");
    return false;
  }

  std::size_t tabs = 0;
  while (tabs < body.size() && body[tabs] == L'\t') ++tabs;
  body.erase(0, tabs);

  CString initMarker;
  CString endMarker;
  initMarker.Format(L" $$INITMACRO$%d ", element.startLine);
  endMarker.Format(L" $$ENDMACRO$%d ", element.endLine);
  const std::size_t grown = static_cast<std::size_t>(output.GetLength()) +
                            static_cast<std::size_t>(element.callStart - position) +
                            static_cast<std::size_t>(initMarker.GetLength()) + body.size() +
                            static_cast<std::size_t>(endMarker.GetLength());
  if (grown > m_nTextLimit) {
    m_bTextTooLong = true;
    return false;
  }

  for (const CPlcObject* local : locals) {
    CPlcObject* copy = local->CreateCopy();
    if (copy == nullptr) {
      ProgramError(kSource, __LINE__, L"local variable of a macro without a copy");
      return false;
    }
    // Named before it gets its owner, so the unit's declaration text stays.
    CString name = local->GetName().Get();
    name += suffix;
    copy->SetName(name.GetString());
    if (CPlcVar* var = copy->GetAsVar()) var->SetTmp(true);
    copy->SetOwner(m_pUnit);
    // A copy that the list does not take has no other holder and is deleted here.
    if (!m_pUnit->AccessTempVarsList().AddTail(copy)) delete copy;
  }

  // Output and position change only after all checks have passed, so a refused call leaves both as
  // they were.
  output.Append(text.GetString() + position, element.callStart - position);
  output += initMarker;
  output.str() += body;
  output += endMarker;
  position = element.callEnd + 1;
  return true;
}

bool CPlcMacroProcess::ExpandIfDef(const MacroCodeElement& element, const CString& text, CString& output,
                                   int& position) {
  if (!m_bPreprocessAlways) {
    m_scanner.GetMsgParser().SetSourceRef(CSourceRef());  // no position: the scan left its own
    m_scanner.GetMsgParser().SetCode(MACRO_ERR_IFDEF_NOT_ALLOWED, true);
    m_pText->Empty();
    return false;
  }
  // Header and end mark each need at least four characters, the room taken by the comment
  // delimiters that may replace them, and the end mark must lie behind the header.
  if (element.ifdefStart < position || element.ifdefHeaderEnd < element.ifdefStart + 3 ||
      element.endifStart <= element.ifdefHeaderEnd || element.endifEnd < element.endifStart + 3 ||
      element.endifEnd >= text.GetLength()) {
    ProgramError(kSource, __LINE__, L"conditional block with offsets outside the text");
    return false;
  }
  if (m_pSymbols == nullptr) {
    ProgramError(kSource, __LINE__, L"conditional block without symbol tables");
    return false;
  }

  CPlcIfDefParser parser;
  bool value = false;
  const IfDefRetCode rc = parser.Eval(element.condition.GetString(), *m_pSymbols, value);
  if (rc != IFDEF_OK) {
    // The message points to the line where the block begins and names the unit, as the condition
    // text alone does not tell where it stands.
    CSourceRef where;
    where.m_nLine = element.ifdefLine;
    where.m_pObject = m_pUnit;
    where.SetSourceName(m_pUnit->GetSourceRef().GetSourceName().GetString());
    const int code = rc == IFDEF_RECURSIVE ? MACRO_ERR_IFDEF_RECURSIVE : MACRO_ERR_IFDEF_CONDITION;
    m_scanner.GetMsgParser().SetMessage(code, where, element.condition.GetString(), false);
    m_pText->Empty();
    return false;
  }

  const std::wstring& source = text.str();
  std::wstring& out = output.str();
  out.append(source, static_cast<std::size_t>(position), static_cast<std::size_t>(element.ifdefStart - position));
  if (value) {
    // The header and the end mark become comments of their own length: the
    // code between keeps its offsets and lines.
    AppendComment(out, source, element.ifdefStart, element.ifdefHeaderEnd);
    // Copied as it stands; calls inside the kept code are left to the scan of the next pass.
    out.append(source, static_cast<std::size_t>(element.ifdefHeaderEnd + 1),
               static_cast<std::size_t>(element.endifStart - element.ifdefHeaderEnd - 1));
    AppendComment(out, source, element.endifStart, element.endifEnd);
  } else {
    // The whole block goes. The marker stands apart from the text around it,
    // so an identifier before or after the block stays what it was.
    output.AppendFormat(L" $$IFD$%d ", element.endifEndLine);
  }
  position = element.endifEnd + 1;
  return true;
}

// Expects the tokens of an expanded text. Tokens from a macro body get the line of the call, and
// tokens behind an expansion or a removed block get back the line they had in the unit.
void CPlcMacroProcess::AdjustPreprocessorReferences(CParser* tokenizer) {
  if (tokenizer == nullptr || (tokenizer->GetOptions() & 3) != 3) return;
  static constexpr wchar_t kInit[] = L"$$INITMACRO$";
  static constexpr wchar_t kEnd[] = L"$$ENDMACRO$";
  static constexpr wchar_t kIfd[] = L"$$IFD$";
  // These lengths must match the strings above: they serve both for the comparison and for finding
  // the number behind the marker.
  constexpr std::size_t kInitLen = 12;
  constexpr std::size_t kEndLen = 11;
  constexpr std::size_t kIfdLen = 6;

  // Every token before the first marker keeps its line: most texts have no
  // marker at all (a generated temporary begins with "$$" too, but is none),
  // which their distinct texts tell without a look at every token.
  auto isMarker = [](std::wstring_view token) {
    return token.size() >= kIfdLen && token[0] == L'$' && token[1] == L'$' &&
           (StartsWith(token, kInit, kInitLen) || StartsWith(token, kEnd, kEndLen) ||
            StartsWith(token, kIfd, kIfdLen));
  };
  if (!AnyStoredTokenText(*tokenizer, isMarker)) return;
  const int count = tokenizer->GetTokenCount();
  int first = 0;
  while (first < count && !isMarker(tokenizer->GetToken(first).view())) ++first;
  if (first == count) return;
  // Nesting level of macro markers. Only the outermost pair sets lines, because everything inside
  // it stands for one call in the unit.
  int depth = 0;
  int macroLine = -1;
  int offset = 0;
  std::vector<bool> marker(static_cast<std::size_t>(count), false);
  bool anyMarker = false;
  for (int i = first; i < count; ++i) {
    const CParserToken token = tokenizer->GetToken(i);
    const int line = tokenizer->GetLine(i);
    if (StartsWith(token.view(), kInit, kInitLen)) {
      ++depth;
      if (depth == 1) macroLine = LeadingNumber(token.GetString() + kInitLen);
    } else if (StartsWith(token.view(), kEnd, kEndLen)) {
      --depth;
      if (depth == 0) {
        macroLine = -1;
        offset = line - LeadingNumber(token.GetString() + kEndLen);
      }
    } else if (StartsWith(token.view(), kIfd, kIfdLen)) {
      if (depth == 0) offset = line - LeadingNumber(token.GetString() + kIfdLen);
    } else {
      tokenizer->ModifyLine(i, depth > 0 ? macroLine : line - offset);
      continue;
    }
    marker[static_cast<std::size_t>(i)] = true;
    anyMarker = true;
  }
  if (!anyMarker) return;

  // The markers go, the other tokens keep their order: done in one sweep.
  marker.flip();
  // After the flip a true entry means that the token stays. Removing the markers only now keeps
  // the token indexes valid during the loop above.
  tokenizer->CompactTokens(marker);
}
