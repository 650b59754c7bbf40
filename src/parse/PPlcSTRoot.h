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

class CPlcCallListener;
class CPlcErrors;
class CPlcModuleSymbols;
class CPlcProgram;
class CPlcSTObject;
template <class T>
class CPlcSTObjListT;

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

  // Whom the parse tells of the calls of plain block names among the body's
  // top-level statements, each as soon as the parse has added it to the
  // body's own list (null: nobody), so that the build can start compiling
  // the called blocks before the translation writes the calls. The parse
  // adds a top-level statement once and never takes it back; a parse that
  // fails fails the unit. Once the parse has met a call of a program,
  // anywhere in the body, it tells no more: the build's dependency
  // collection may end at such a call, and the translation tells the calls
  // itself, in the order of the unit's code.
  void SetCallListener(CPlcCallListener* listener) { m_pCallListener = listener; }
  CPlcCallListener* GetCallListener() const { return m_pCallListener; }
  // A statement the parse has added to a statement list.
  void StatementAdded(const CPlcSTObjListT<CPlcSTObject>& list, CPlcSTObject& statement);
  // The parse has met a call of a program.
  void ProgramCallParsed() { m_bCallsEnded = true; }

 protected:
  // A new parse of the body of unit into the list of its top-level statements.
  void BeginCalls(CPlcProgram* unit, const CPlcSTObjListT<CPlcSTObject>* topLevel) {
    m_pCallUnit = unit;
    m_pTopLevel = topLevel;
    m_bCallsEnded = false;
  }

 private:
  std::set<std::tuple<int, int, int, std::wstring>> m_warned;
  CPlcCallListener* m_pCallListener = nullptr;
  CPlcProgram* m_pCallUnit = nullptr;
  const CPlcSTObjListT<CPlcSTObject>* m_pTopLevel = nullptr;
  bool m_bCallsEnded = false;
};
