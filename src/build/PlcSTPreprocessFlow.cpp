// The ST translator's control flow: for every statement the one-based
// source lines that control can reach after it, which the line-and-next
// pragmas of the IL carry.

#include "build/PlcSTPreprocess.h"

#include <iterator>
#include <utility>
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"

namespace {

constexpr int kNoLine = plc::NextSTLine::UNDEFINED_NEXT_LINE;

int LineOfHead(const CPlcSTObjList& list) {
  const CPlcSTObject* head = list.GetHead();
  return head ? plc::LinePlus1(head->sourceRef.m_nLine) : kNoLine;
}

const CPlcSTObjList* BodyOf(const CPlcSTObject* statement) {
  switch (statement->GetObjectType()) {
    case stObjFor: return &static_cast<const CPlcSTFor*>(statement)->statements;
    case stObjWhile: return &static_cast<const CPlcSTWhile*>(statement)->statements;
    case stObjWait: return &static_cast<const CPlcSTWait*>(statement)->statements;
    case stObjRepeat: return &static_cast<const CPlcSTRepeat*>(statement)->statements;
    default: return nullptr;
  }
}

bool IsLoop(const CPlcSTObject* statement) {
  const STObjType kind = statement->GetObjectType();
  return kind == stObjFor || kind == stObjWhile || kind == stObjRepeat;
}

}  // namespace

void CPlcSTPreprocess::ComputeControlFlowGraph(const CPlcSTObjList& statements) {
  ComputeControlFlowGraphForStatements(statements);
}

void CPlcSTPreprocess::ComputeControlFlowGraphForStatements(const CPlcSTObjList& statements) {
  for (CPlcSTObject* statement : statements) {
    ComputeControlFlowGraphForChildren(statement);
    plc::NextSTLines lines = ComputeNextLines(statement);
    if (statement->nextSTLines.empty())
      statement->nextSTLines = std::move(lines);
    else
      for (const plc::NextSTLine& line : lines) statement->AddNextSTLine(line);
  }
}

void CPlcSTPreprocess::ComputeControlFlowGraphForChildren(const CPlcSTObject* statement) {
  switch (statement->GetObjectType()) {
    case stObjIf:
      for (const CPlcSTObject* branch : static_cast<const CPlcSTIf*>(statement)->ifElements)
        ComputeControlFlowGraphForStatements(static_cast<const CPlcSTIfElem*>(branch)->statements);
      break;
    case stObjCase:
      for (const CPlcSTObject* element : static_cast<const CPlcSTCase*>(statement)->caseElements)
        ComputeControlFlowGraphForStatements(static_cast<const CPlcSTCaseElement*>(element)->statements);
      break;
    default:
      if (const CPlcSTObjList* body = BodyOf(statement)) ComputeControlFlowGraphForStatements(*body);
      break;
  }
}

const CPlcSTObject* CPlcSTPreprocess::FindNextStatement(const CPlcSTObject* statement) const {
  const CPlcSTObject* s = statement;
  while (s) {
    if (!s->GetIsLastStatement()) return s->GetNextInList();
    const CPlcSTObject* parent = s->GetParent();
    if (!parent) return pUnit && pUnit->IsProgram() ? m_firstTopLevel : nullptr;
    switch (parent->GetObjectType()) {
      case stObjFor: return static_cast<const CPlcSTFor*>(parent)->limit.GetHead();
      case stObjWhile: return static_cast<const CPlcSTWhile*>(parent)->condition.GetHead();
      case stObjWait: return static_cast<const CPlcSTWait*>(parent)->condition.GetHead();
      case stObjRepeat: return static_cast<const CPlcSTRepeat*>(parent)->condition.GetHead();
      default: s = parent; break;
    }
  }
  return nullptr;
}

int CPlcSTPreprocess::GetStatementFirstLine(const CPlcSTObject* node) const {
  // Empty CASEs pass on to what follows them; a body of nothing but empty
  // CASEs in a program would lead back to itself.
  return FirstLineOf(node, static_cast<int>(m_nLinkedSuccessors) + 2);
}

int CPlcSTPreprocess::FirstLineOf(const CPlcSTObject* node, int depth) const {
  if (!node) return kNoLine;
  switch (node->GetObjectType()) {
    case stObjAssign:
    case stObjExprElement:
    case stObjExit:
    case stObjReturn: return plc::LinePlus1(node->sourceRef.m_nLine);
    case stObjBlockCall: {
      const CPlcSTObject* instance = static_cast<const CPlcSTBlockCall*>(node)->instanceElements.GetHead();
      return (instance ? instance->sourceRef.m_nLine : node->sourceRef.m_nLine) + 1;
    }
    case stObjIf: {
      const auto* first = static_cast<const CPlcSTIfElem*>(static_cast<const CPlcSTIf*>(node)->ifElements.GetHead());
      return first ? LineOfHead(first->condition) : kNoLine;
    }
    case stObjCase: {
      // The case element's line is one-based already.
      const CPlcSTObject* first = static_cast<const CPlcSTCase*>(node)->caseElements.GetHead();
      if (first) return first->sourceRef.m_nLine;
      if (depth <= 0) return kNoLine;
      return FirstLineOf(FindNextStatement(node), depth - 1);
    }
    case stObjFor: return LineOfHead(static_cast<const CPlcSTFor*>(node)->limit);
    case stObjWhile: return LineOfHead(static_cast<const CPlcSTWhile*>(node)->condition);
    case stObjWait: return LineOfHead(static_cast<const CPlcSTWait*>(node)->condition);
    case stObjRepeat: return LineOfHead(static_cast<const CPlcSTRepeat*>(node)->statements);
    default: return kNoLine;
  }
}

int CPlcSTPreprocess::GetNextStatementLine(const CPlcSTObject* statement) const {
  const CPlcSTObject* next = FindNextStatement(statement);
  return next ? GetStatementFirstLine(next) : kNoLine;
}

plc::NextSTLines CPlcSTPreprocess::ComputeNextLines(const CPlcSTObject* statement) const {
  plc::NextSTLines lines;
  switch (statement->GetObjectType()) {
    case stObjAssign:
    case stObjBlockCall: lines.push_back(GetNextStatementLine(statement)); break;
    case stObjIf: lines = ComputeIfStatementNextLines(static_cast<const CPlcSTIf*>(statement)); break;
    case stObjCase:
      if (!static_cast<const CPlcSTCase*>(statement)->caseElements.IsEmpty())
        lines = ComputeCaseNextLines(static_cast<const CPlcSTCase*>(statement));
      break;
    case stObjFor:
    case stObjWhile:
    case stObjWait:
    case stObjRepeat: {
      const int next = GetNextStatementLine(statement);
      const CPlcSTObjList* body = BodyOf(statement);
      lines.push_back(body && !body->IsEmpty() ? GetStatementFirstLine(body->GetHead()) : next);
      lines.push_back(next);
      break;
    }
    case stObjExit: {
      // Control goes on after the loop the EXIT leaves.
      const CPlcSTObject* loop = statement->GetParent();
      while (loop && !IsLoop(loop)) loop = loop->GetParent();
      lines.push_back(GetNextStatementLine(loop ? loop : statement));
      break;
    }
    case stObjReturn:
    case stObjILBlock: {
      const CPlcSTObject* top = statement;
      while (top->GetParent()) top = top->GetParent();
      lines.push_back(GetNextStatementLine(top));
      break;
    }
    default: break;
  }
  return lines;
}

plc::NextSTLines CPlcSTPreprocess::ComputeIfStatementNextLines(const CPlcSTIf* ifStatement) const {
  plc::NextSTLines lines;
  const int next = GetNextStatementLine(ifStatement);
  const int n = ifStatement->ifElements.GetCount();
  const bool hasElse = ifStatement->bHasElse != 0;
  lines.reserve(static_cast<std::size_t>(2 * n));
  auto it = ifStatement->ifElements.begin();
  for (int i = 0; i < n; ++i, ++it) {
    const auto* branch = static_cast<const CPlcSTIfElem*>(*it);
    lines.push_back(branch->statements.IsEmpty() ? next : GetStatementFirstLine(branch->statements.GetHead()));
    if (i <= n - 2 && !(i == n - 2 && hasElse))
      lines.push_back(LineOfHead(static_cast<const CPlcSTIfElem*>(*std::next(it))->condition));
  }
  if (!hasElse) lines.push_back(next);
  return lines;
}

std::vector<std::pair<plc::NextSTLine, plc::NextSTLine>> CPlcSTPreprocess::ComputeIfNextLines(
    const CPlcSTIf* ifStatement) const {
  std::vector<std::pair<plc::NextSTLine, plc::NextSTLine>> pairs;
  const int k = ifStatement->ifElements.GetCount() - (ifStatement->bHasElse ? 1 : 0);
  const plc::NextSTLines& v = ifStatement->GetNextSTLines();
  if (static_cast<int>(v.size()) != 2 * k) {
    ProgramError("PlcSTPreprocess", __LINE__, L"IF next lines do not match its branches");
    return pairs;
  }
  if (v.size() <= 1) {
    ProgramError("PlcSTPreprocess", __LINE__, L"IF without conditional branch lines");
    return pairs;
  }
  for (int i = 0; i < k; ++i)
    pairs.emplace_back(v[static_cast<std::size_t>(2 * i)], v[static_cast<std::size_t>(2 * i + 1)]);
  return pairs;
}

plc::NextSTLines CPlcSTPreprocess::ComputeCaseNextLines(const CPlcSTCase* caseStatement) const {
  plc::NextSTLines lines;
  std::vector<const CPlcSTCaseElement*> elements;
  for (const CPlcSTObject* e : caseStatement->caseElements) elements.push_back(static_cast<const CPlcSTCaseElement*>(e));
  const int n = static_cast<int>(elements.size());
  if (n == 0) return lines;
  const CPlcSTObject* following = FindNextStatement(caseStatement);
  const int after = following ? GetStatementFirstLine(following) : kNoLine;
  const bool lastIsElse = elements.back()->ranges.empty();
  const auto bodyLine = [&](const CPlcSTCaseElement* e) {
    return e->statements.IsEmpty() ? after : GetStatementFirstLine(e->statements.GetHead());
  };
  for (int i = 0; i < n; ++i) {
    const CPlcSTCaseElement* e = elements[static_cast<std::size_t>(i)];
    if (e->ranges.empty()) continue;  // the ELSE part
    const CPlcSTCaseElement* nextElement = i + 1 < n ? elements[static_cast<std::size_t>(i) + 1] : nullptr;
    int noMatch = after;
    if (nextElement && !nextElement->ranges.empty())
      noMatch = plc::LinePlus1(nextElement->ranges.front().sourceRef.m_nLine);
    else if (nextElement && lastIsElse && i == n - 2)
      noMatch = bodyLine(nextElement);
    lines.push_back(noMatch);
    lines.push_back(bodyLine(e));
  }
  return lines;
}
