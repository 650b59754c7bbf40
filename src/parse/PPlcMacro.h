#pragma once
// The two handlers of macros.
//
// CPPlcMacro reads a MACRO declaration of module text (table mcrDec, a child
// table of the module grammar):
//   MACRO name {pragma}* PAR_MACRO {param ";" [pragma]}* END_PAR pragma ... END_MACRO
// It creates the CPlcMacro, names it, reads its parameters and their
// descriptions, applies the header pragmas, takes the macro's language from
// the pragma after END_PAR and records where the body begins and ends. The
// body itself is skipped; the module text reader cuts it out afterwards.
//
// CPPlcMacroCode, embedded in every macro, parses a macro body once: the
// "#defvar" name ":" type ";" declarations at its head become the macro's
// local variables, and every token of the code that names a parameter or a
// local variable is recorded as a reference position for the expansion.

#include <memory>

#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

class CPlcMacro;
class CPlcModule;
class CPlcObjList;
class CPlcVar;

// Grammar of a MACRO declaration (children of the module text grammar).
extern PRS_ELEM mcrDec[];
extern PRS_ELEM mcrParDecls[];
extern PRS_ELEM recMcrParDecls[];

// Grammar of a macro body: root rows and their two tables.
extern PRS_ELEM mcrCodeRoot[];
extern PRS_ELEM mVarsDecl[];
extern PRS_ELEM mCodeEl[];

// Element ids of the macro grammars.
enum : int {
  MCR_ELEM_CODE = 1,        // any code token of a body
  MCR_ELEM_VAR_NAME = 2,    // "#defvar" name
  MCR_ELEM_VAR_TYPE = 3,    // "#defvar" type name
  MCR_ELEM_MACRO_NAME = 8,  // MACRO name
  MCR_ELEM_PARAM_NAME = 9,  // parameter name
};

// Message codes of the declaration handler.
enum : int {
  MCR_ERR_DUPLICATE_MACRO = 5889,
  MCR_ERR_DUPLICATE_PARAM = 5890,
};

class CPPlcMacro : public CStateParser {
 public:
  CPPlcMacro();
  CPPlcMacro(const CPPlcMacro&) = delete;
  CPPlcMacro& operator=(const CPPlcMacro&) = delete;
  ~CPPlcMacro() override;

  // The module being filled and its macro list, where a completed macro is
  // appended and where duplicate names are looked up. Set by the module
  // text handler before the parse.
  void SetModule(CPlcModule* module, CPlcObjList* macroList) {
    m_pModule = module;
    m_pMacroList = macroList;
  }
  CPlcModule* GetModule() const { return m_pModule; }
  CPlcObjList* GetMacroList() const { return m_pMacroList; }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

  // The reader of the declaration's "{" KEY ":" VALUE "}" pragmas (CODE, DE
  // and HIDDEN). Kept behind this name so that the general pragma handler
  // can take its place.
  class PragmaReader;

 private:
  CSourceRef CurrentPosition() const;
  void SetCode(int code, bool lock) const;

  CPlcModule* m_pModule = nullptr;
  CPlcObjList* m_pMacroList = nullptr;
  CPlcMacro* m_pMacro = nullptr;  // owned until appended to the macro list
  std::unique_ptr<PragmaReader> m_pPragma;
  CPlcVar* m_pParameter = nullptr;  // owned until appended to the macro
  bool m_bInHeader = false;
  bool m_bAfterParameters = false;
};

class CPPlcMacroCode : public CStateParser {
 public:
  CPPlcMacroCode();
  CPPlcMacroCode(const CPPlcMacroCode&) = delete;
  CPPlcMacroCode& operator=(const CPPlcMacroCode&) = delete;
  ~CPPlcMacroCode() override;

  // The macro whose body is parsed; null is refused.
  void SetMacro(CPlcMacro* macro);
  CPlcMacro* GetMacro() const { return m_pMacro; }

  // Parses the macro's source text: its local variables and reference
  // positions are replaced by those of this parse, and the declaration end is
  // set. True when the body was accepted; false for a macro without a
  // language (IL or ST), with an internal-error report naming the macro.
  bool ParseCode();

  bool TabEnd(const wchar_t* table) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  void AddReference(const wchar_t* token, int first, int end);

  CCodeParser m_engine;
  CParser m_stTokenizer;
  CParser m_ilTokenizer;
  CPlcMacro* m_pMacro = nullptr;  // not owned
  CPlcVar* m_pScratch = nullptr;  // the local variable being declared, during a parse
};
