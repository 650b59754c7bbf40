#pragma once
// What the ST parse handlers reach of the root of an ST parse: the module
// symbols through which names resolve, the error collection that receives
// the warnings of calls, and the source text. The root stores itself in the
// engine's second handler slot; every handler finds it there.

#include <set>
#include <string>
#include <tuple>

#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/SourceRef.h"

class CPlcModuleSymbols;
class CPlcErrors;

class CPPlcSTRoot : public CStateParser {
 public:
  CPPlcSTRoot() = default;
  CPPlcSTRoot(const CPPlcSTRoot&) = delete;
  CPPlcSTRoot& operator=(const CPPlcSTRoot&) = delete;
  ~CPPlcSTRoot() override;

  // Null when the parse has none.
  virtual CPlcModuleSymbols* GetModuleSymbols() const = 0;
  virtual CPlcErrors* GetErrors() const = 0;
  virtual CString GetSourceCode() const = 0;

  // Adds a warning of module letter S with the name as first parameter to
  // the error collection, once per code, position and name: backtracking
  // may parse one call several times.
  void AddCallWarning(int code, const CSourceRef& position, const CString& name);
  // Forgets the warnings recorded so far (a new parse).
  void ResetCallWarnings() { m_warned.clear(); }

  // The root of the engine's parse (its second handler slot), or null.
  static CPPlcSTRoot* FromEngine(const CCodeParser* engine);

 private:
  std::set<std::tuple<int, int, int, std::wstring>> m_warned;
};
