#pragma once
// CPPlcSTAssign: reads one assignment into a CPlcSTAssignment: a variable,
// ":=" and an expression ("stSimpleAssign"), the interface assignment with
// "?=" ("stInterfaceAssign"), or an expression, "=>" and a variable
// ("stOutAssign", the output parameters of calls). The variable side goes
// to targetElements, the value side to exprElements. The owner takes the
// finished assignment after the table has ended.

#include <memory>

#include "build/PlcSTObject.h"
#include "parse/PPlcSTExpression.h"
#include "platform/CodeParser.h"

class CPPlcSTAssign : public CStateParser {
 public:
  // parent: the statement-list handler for assignment statements, else null.
  explicit CPPlcSTAssign(CStateParser* parent = nullptr);
  CPPlcSTAssign(const CPPlcSTAssign&) = delete;
  CPPlcSTAssign& operator=(const CPPlcSTAssign&) = delete;
  ~CPPlcSTAssign() override;

  // The finished assignment, handed over to the caller (null when none).
  CPlcSTAssignment* TakeFinished() { return m_pFinished.release(); }
  const CPlcSTAssignment* GetFinished() const { return m_pFinished.get(); }
  CPPlcSTExpression& AccessExpression() { return m_expression; }
  // Drops what is being built and the stacked state of the expression handler.
  void Reset();

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  void TabReturn(const wchar_t* table, bool ok) override;

 private:
  std::unique_ptr<CPlcSTAssignment> m_pCurrent;
  std::unique_ptr<CPlcSTAssignment> m_pFinished;
  CPPlcSTExpression m_expression;
};
