/*
 * Builds the map in one pass: the unit is copied, its macros are expanded into a text, the text is
 * parsed and the statement tree is walked. The walk recurses through nested statement lists and
 * hands their expressions on, whose operands are placed by means of a table of line starts and
 * stored under their line. The expanded text, that table, the context unit and the instance prefix
 * are shared state that must be set before the walk begins. A failure leaves an empty map.
 */
#include "build/PlcSTSourceMap.h"

#include <algorithm>
#include <memory>

#include "build/PlcMacroProcess.h"
#include "build/PlcSTExprElement.h"
#include "core/PlcErrors.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObject.h"
#include "core/PlcProgram.h"
#include "parse/PPlcConst.h"
#include "parse/PPlcSTCode.h"
#include "parse/PlcReferenceParser.h"
#include "parse/STGrammar.h"
#include "platform/ProgramError.h"

namespace {

constexpr const char* kSource = "PlcSTSourceMap";

bool IsUnitKind(const CPlcObject* object) {
  return object != nullptr &&
         (object->IsProgram() || object->IsFunctionBlock() || object->IsFunction() || object->IsMethod());
}

// Puts back the process-wide switches of the ST grammar and the scope of the
// module symbols when the map's parse is over: the map's own settings must
// not leak into the next parse, and the scope must not keep pointing at the
// unit copy, which dies with the parse.
class CParseStateGuard {
 public:
  // Must be built before the scope or the switches are changed, because it records the values it
  // finds.
  explicit CParseStateGuard(CPlcModuleSymbols* symbols)
      : m_pSymbols(symbols),
        m_pScope(symbols->GetCurrentObject()),
        m_bExtended(s_isExtendedST),
        m_bKeywordsNoCase(s_bSTKeywordsNoCase) {}
  CParseStateGuard(const CParseStateGuard&) = delete;
  CParseStateGuard& operator=(const CParseStateGuard&) = delete;
  ~CParseStateGuard() {
    if (s_isExtendedST != m_bExtended) s_isExtendedST = m_bExtended;
    if (s_bSTKeywordsNoCase != m_bKeywordsNoCase) s_bSTKeywordsNoCase = m_bKeywordsNoCase;
    m_pSymbols->SetPlcObjectContext(m_pScope);
  }

 private:
  CPlcModuleSymbols* m_pSymbols;
  CPlcObject* m_pScope;
  bool m_bExtended;
  bool m_bKeywordsNoCase;
};

}  // namespace

void CPlcSTSourceMap::Clear() {
  m_lineMap.clear();
  m_sourceText.Empty();
  m_lineStarts.clear();
}

bool CPlcSTSourceMap::ProcessSource(const CPlcProgram* unit, CPlcModuleSymbols* symbols, bool bPreprocessAlways,
                                    CString instancePath) {
  Clear();
  m_pContextUnit = unit;
  m_instancePrefix = instancePath;
  // "Main.Inst" becomes "Main.Inst."; an empty path stays empty, so that no name starts with a
  // dot.
  if (!m_instancePrefix.IsEmpty()) m_instancePrefix += L".";
  if (unit == nullptr || symbols == nullptr) {
    ProgramError(kSource, __LINE__, L"source map without a unit or module symbols");
    return false;
  }
  // The actions and transitions of a chart see the chart's variables.
  if (unit->IsProgram()) {
    const CPlcObject* owner = unit->GetOwner();
    if (IsUnitKind(owner) && static_cast<const CPlcProgram*>(owner)->GetSrcType() == TYSOURCE_SFC)
      m_pContextUnit = static_cast<const CPlcProgram*>(owner);
  }

  // Macro expansion may add to the unit: it works on a copy.
  std::unique_ptr<CPlcObject> copyObject(unit->CreateCopy());
  // The copy lives until the function returns, longer than the parser and the statements that are
  // built against it.
  CPlcProgram* copy = dynamic_cast<CPlcProgram*>(copyObject.get());
  if (copy == nullptr) {
    ProgramError(kSource, __LINE__, L"the copy of a unit is no unit");
    return false;
  }
  {
    CPlcMacroProcess macros;
    if (macros.CodePreprocessor(copy, &m_sourceText, symbols, bPreprocessAlways) < 0) {
      Clear();
      return false;
    }
  }

  // The entry 0 keeps the table from being empty, so an offset from 0 on has a line; two line
  // feeds give three entries.
  m_lineStarts.push_back(0);
  for (int i = 0; i < m_sourceText.GetLength(); ++i)
    if (m_sourceText[i] == L'\n') m_lineStarts.push_back(i + 1);

  bool parsed = false;
  {
    // Declared first in the block and so destroyed last, after the parser and the statement list.
    CParseStateGuard guard(symbols);
    symbols->SetPlcObjectContext(copy);
    CPlcErrors errors;
    CPlcSTObjList statements;
    CPPlcSTCode parser(true, true);
    parser.SetErrors(&errors);
    parser.SetStatementList(&statements);
    parsed = parser.ParseCode(m_sourceText.GetString(), copy, symbols);
    // The statement list dies with this block, so it is walked here; the map keeps its own names
    // and positions and no pointers into the tree.
    if (parsed) AddStatementsToMap(statements);
  }
  if (!parsed) Clear();
  return parsed;
}

const CPlcSTSourceMap::VarList* CPlcSTSourceMap::GetVarListFromSourceLine(unsigned long line) const {
  const auto found = m_lineMap.find(line);
  return found == m_lineMap.end() ? nullptr : &found->second;
}

// Statement lists nest, so compound statements call back into this method, as deep as the source
// is nested. Null entries are skipped.
void CPlcSTSourceMap::AddStatementsToMap(const CPlcSTObjList& statements) {
  for (const CPlcSTObject* statement : statements) {
    if (statement == nullptr) continue;
    switch (statement->GetObjectType()) {
      case stObjAssign: {
        const auto* assign = static_cast<const CPlcSTAssignment*>(statement);
        AddExpressionToMap(assign->targetElements);
        AddExpressionToMap(assign->exprElements);
        break;
      }
      case stObjBlockCall: {
        const auto* call = static_cast<const CPlcSTBlockCall*>(statement);
        for (const CPlcSTObject* object : call->paramAssignments) {
          if (object == nullptr || object->GetObjectType() != stObjAssign) continue;
          const auto* param = static_cast<const CPlcSTAssignment*>(object);
          // In inst(IN := x, Q => y) this records x and y, the caller's operands; the other side
          // is the name of the block's parameter.
          AddExpressionToMap(param->bOutputAssign ? param->targetElements : param->exprElements);
        }
        break;
      }
      case stObjIf: {
        const auto* node = static_cast<const CPlcSTIf*>(statement);
        for (const CPlcSTObject* object : node->ifElements) {
          if (object == nullptr || object->GetObjectType() != stObjIfElem) continue;
          const auto* branch = static_cast<const CPlcSTIfElem*>(object);
          AddExpressionToMap(branch->condition);
          AddStatementsToMap(branch->statements);
        }
        break;
      }
      case stObjCase: {
        const auto* node = static_cast<const CPlcSTCase*>(statement);
        AddExpressionToMap(node->selector);
        // Case elements keep the kind of the base; the case values are no operands.
        for (const CPlcSTObject* object : node->caseElements)
          if (const auto* branch = dynamic_cast<const CPlcSTCaseElement*>(object))
            AddStatementsToMap(branch->statements);
        break;
      }
      case stObjFor: {
        const auto* node = static_cast<const CPlcSTFor*>(statement);
        AddExpressionToMap(node->initAssignment.targetElements);
        AddExpressionToMap(node->initAssignment.exprElements);
        AddExpressionToMap(node->limit);
        AddExpressionToMap(node->increment);
        AddStatementsToMap(node->statements);
        break;
      }
      case stObjWhile: {
        const auto* node = static_cast<const CPlcSTWhile*>(statement);
        AddExpressionToMap(node->condition);
        AddStatementsToMap(node->statements);
        break;
      }
      case stObjRepeat: {
        const auto* node = static_cast<const CPlcSTRepeat*>(statement);
        AddExpressionToMap(node->condition);
        AddStatementsToMap(node->statements);
        break;
      }
      case stObjWait: {
        const auto* node = static_cast<const CPlcSTWait*>(statement);
        AddExpressionToMap(node->condition);
        AddStatementsToMap(node->statements);
        break;
      }
      default:  // EXIT, RETURN and IL blocks name no operands
        break;
    }
  }
}

// upper_bound finds the first line that starts after offset, and the line before that one holds
// it. With starts 0, 10 and 25, offset 10 gives index 1 and offset 9 gives index 0.
int CPlcSTSourceMap::LineIndexOf(int offset) const {
  const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
  return after == m_lineStarts.begin() ? 0 : static_cast<int>(after - m_lineStarts.begin()) - 1;
}

void CPlcSTSourceMap::AddExpressionToMap(const CPlcSTObjList& expression) {
  for (const CPlcSTObject* object : expression) {
    const CPlcSTExprElement* element = CPlcSTExprElement::FromObject(object);
    if (element == nullptr || element->elemType != stElemOperand) continue;
    const CSourceRef& position = element->sourceRef;
    // A negative line marks an operand without a position; cast to unsigned it would become a huge
    // key.
    if (position.m_nLine < 0) continue;
    const unsigned long line = static_cast<unsigned long>(position.m_nLine);
    // A literal names no variable, neither itself nor through brackets inside it.
    if (CPPlcConst::GetConstType(element->text.GetString()) != TYVAR_UNDEF) continue;

    // The end may equal the text length, since it is exclusive. The check keeps Mid and the line
    // lookup within the text.
    const bool inText =
        position.m_nStart >= 0 && position.m_nStart <= position.m_nEnd && position.m_nEnd <= m_sourceText.GetLength();
    if (!inText) {
      // No text to place it in: the offsets stay as the parser gave them.
      AddVarToMap(element->text, line, CharRange{position.m_nStart, position.m_nEnd});
      continue;
    }

    // Offsets count from the start of the expanded text; an array access
    // written over several lines puts its indexes on the lines after its own.
    const int firstLine = LineIndexOf(position.m_nStart);
    auto place = [&](int begin, int end, const CString& text) {
      const int index = LineIndexOf(begin);
      const int lineStart = m_lineStarts[static_cast<std::size_t>(index)];
      AddVarToMap(text, line + static_cast<unsigned long>(index - firstLine),
                  CharRange{begin - lineStart, end - lineStart});
    };
    int begin = position.m_nStart;
    // A bracket at position 0 has no array name before it and is not taken as an access.
    if (element->text.Find(L'[') > 0) {
      std::vector<Token> tokens;
      const CString source = m_sourceText.Mid(position.m_nStart, position.m_nEnd - position.m_nStart);
      const bool placed = TokenizeSourceExpression(source, position.m_nStart, tokens);
      for (const Token& token : tokens) place(token.begin, token.end, token.text);
      // The access itself then stands on its closing bracket.
      if (placed && position.m_nEnd > position.m_nStart) begin = position.m_nEnd - 1;
    }
    // For a[i, j] at offsets 10 to 17 the indexes are stored first and the access at 16 to 17, so
    // its range does not overlap theirs. If a bracket group could not be placed, the access keeps
    // its whole range.
    place(begin, position.m_nEnd, element->text);
  }
}

void CPlcSTSourceMap::AddVarToMap(const CString& text, unsigned long line, const CharRange& range) {
  // Index pieces arrive here unchecked: of a[3, i] the 3 is dropped and i is kept.
  if (CPPlcConst::GetConstType(text.GetString()) != TYVAR_UNDEF) return;
  const CPlcVarInstanceParser reference(text.GetString(), m_pContextUnit);
  m_lineMap[line].emplace_back(line, range, reference.GetInstancedVarDef(m_instancePrefix.GetString()));
}

// Works on one bracket group per round. For a[i, j] with offset 10 the trimmed group starts at 2,
// so i gets 12 to 13 and j gets 15 to 16.
bool CPlcSTSourceMap::TokenizeSourceExpression(const CString& text, int offset, std::vector<Token>& tokens) {
  auto isSeparator = [](wchar_t ch) { return ch == L',' || ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n'; };
  CString rest = text;
  for (;;) {
    const int open = rest.Find(L'[');
    const int close = rest.Find(L']');
    if (open < 0 || close < 0 || open > close) break;
    CString inner = rest.Mid(open + 1, close - open - 1);
    inner.Trim();
    const int at = inner.IsEmpty() ? open + 1 : rest.Find(inner.GetString(), open + 1);
    if (at < 1) return false;
    const int length = inner.GetLength();
    int piece = 0;
    while (piece < length) {
      if (isSeparator(inner[piece])) {
        ++piece;
        continue;
      }
      int stop = piece;
      while (stop < length && !isSeparator(inner[stop])) ++stop;
      const int begin = offset + at + piece;
      tokens.push_back(Token{inner.Mid(piece, stop - piece), begin, begin + (stop - piece)});
      piece = stop;
    }
    // rest loses the group just read, so offset grows by the same amount and stays the position of
    // rest's first character.
    offset += close + 1;
    rest = rest.Mid(close + 1);
  }
  return true;
}
