#pragma once
// Handlers of the unit headers of module text: PROGRAM (CPPlcProgram),
// FUNCTION_BLOCK (CPPlcFunctionBlock) and FUNCTION (CPPlcFunction).
//
//   PROGRAM name {pragma}* {var block}* [pragma] body END_PROGRAM
//   FUNCTION_BLOCK name {pragma}* {var block}* [pragma] body END_FUNCTION_BLOCK
//   FUNCTION name [: type [ "[" length "]" ]] {pragma}* {var block}* [pragma] body END_FUNCTION
//
// Each handler creates the unit, names it, checks that the name is new in the
// module, lets its embedded variable handler read the variable blocks into
// the unit's lists, applies the unit's pragmas, records where the declaration
// part ends (the last token the header consumed) and where the closing keyword
// stands, and adds the unit to the module. The body is skipped by the grammar
// and cut out of the text afterwards by the module text reader (CPPlcModule)
// from the two recorded positions.

#include <memory>
#include <unordered_map>

#include "parse/PPlcPragma.h"
#include "parse/PPlcVars.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/SourceRef.h"

class CPlcModule;
class CPlcObjList;
class CPlcProgram;
class CPlcFunctionBlock;
class CPlcFunction;

// Grammar of the unit headers (children of the module text grammar).
extern PRS_ELEM prgDec[];
extern PRS_ELEM prgVarDeclsRep[];
extern PRS_ELEM prgVarDeclsList[];
extern PRS_ELEM fnzBlkDec[];
extern PRS_ELEM fnzVarDeclsRep[];
extern PRS_ELEM fnzVarDecls[];
extern PRS_ELEM fnzDec[];
extern PRS_ELEM fnzResult[];
extern PRS_ELEM fcnDeclsRep[];
extern PRS_ELEM fcnDecls[];

// Element ids of the unit headers.
enum : int {
  POU_ELEM_NAME = 1,
  POU_ELEM_RESULT_TYPE = 2,
  POU_ELEM_RESULT_LENGTH = 13,
};

// Message codes.
enum : int {
  POU_ERR_DUPLICATE_FUNCTION = 4864,
  POU_ERR_RESULT_UNDEF = 4865,
  POU_ERR_RESULT_LENGTH = 4866,
  POU_ERR_DUPLICATE_PROGRAM = 5120,
  POU_ERR_DUPLICATE_FUNCTION_BLOCK = 5376,
  POU_ERR_LOCAL_CLASH = 4102,
};

// Where the header of a unit read from module text ended: the body is the
// text after the declaration end up to the start of the body end (the
// closing keyword).
struct CPlcUnitTextRange {
  CSourceRef declarationEnd;
  CSourceRef bodyEnd;
};
// The ranges of the units added by one module text parse, by unit.
using CPlcUnitTextRanges = std::unordered_map<const CPlcProgram*, CPlcUnitTextRange>;

// What the three header handlers share: the module, the embedded variable
// and pragma handlers, and the unit being built (owned until it is added).
class CPPlcPouHeader : public CStateParser {
 public:
  CPPlcPouHeader(const CPPlcPouHeader&) = delete;
  CPPlcPouHeader& operator=(const CPPlcPouHeader&) = delete;
  ~CPPlcPouHeader() override;

  void SetModule(CPlcModule* module) { m_pModule = module; }
  CPlcModule* GetModule() const { return m_pModule; }
  // Receives the text range of every unit added to the module (may be null).
  void SetTextRanges(CPlcUnitTextRanges* ranges) { m_pRanges = ranges; }

  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

  // The unit being declared (null between declarations).
  CPlcProgram* GetUnit() const { return Unit(); }
  const CPlcUnitTextRange& GetPendingRange() const { return m_range; }

 protected:
  // A block table of this unit kind: the unit list and class for the
  // variable handler; a qualified block (VAR CONSTANT / VAR RETAIN) chooses
  // its list when the qualifier is read.
  struct BlockTarget {
    CPlcObjList* list = nullptr;
    CLASSVAR cls = CLASSVAR_LOCAL;
    bool qualified = false;
  };

  CPPlcPouHeader(const wchar_t* rootTable, const wchar_t* closingKeyword, int duplicateCode);

  virtual CPlcProgram* CreateUnit() const = 0;
  virtual CPlcObjList& ModuleList(CPlcModule& module) const = 0;
  // False when the table is not a variable block of this unit kind.
  virtual bool GetBlockTarget(const wchar_t* table, BlockTarget& target) = 0;
  // Element ids other than the name.
  virtual bool OtherElement(const wchar_t* text, int id) = 0;
  // The lists a local variable must not share a name with (none: empty).
  virtual void ParameterLists(const CPlcObjList* lists[3]) const = 0;
  virtual void OnNamed() {}

  void SetCode(int code, bool lock) const;
  CSourceRef CurrentPosition() const;
  CSourceRef LastConsumedPosition() const;

  // The unit being declared, made when the declaration first needs it: the
  // module grammar tries the unit kinds in turn, and most attempts fail at
  // their first keyword, before any unit is needed.
  CPlcProgram* Unit() const;
  // Whether a declaration is under way (its unit made or still to be made).
  bool HasUnit() const { return m_bUnitPending || m_pUnit != nullptr; }
  void DropUnit();

  CPlcModule* m_pModule = nullptr;
  CPPlcVarDecls m_vars;
  CPPlcPragma m_pragma;
  mutable std::unique_ptr<CPlcProgram> m_pUnit;
  mutable bool m_bUnitPending = false;

 private:
  bool IsRoot(const wchar_t* table) const;
  bool CheckLocalNames();

  const wchar_t* m_rootTable;
  const wchar_t* m_closingKeyword;
  int m_nDuplicateCode;
  CPlcUnitTextRanges* m_pRanges = nullptr;
  CPlcUnitTextRange m_range;
};

class CPPlcProgram : public CPPlcPouHeader {
 public:
  CPPlcProgram();
  ~CPPlcProgram() override;

 protected:
  CPlcProgram* CreateUnit() const override;
  CPlcObjList& ModuleList(CPlcModule& module) const override;
  bool GetBlockTarget(const wchar_t* table, BlockTarget& target) override;
  bool OtherElement(const wchar_t* text, int id) override;
  void ParameterLists(const CPlcObjList* lists[3]) const override;
};

class CPPlcFunctionBlock : public CPPlcPouHeader {
 public:
  CPPlcFunctionBlock();
  ~CPPlcFunctionBlock() override;

 protected:
  CPlcProgram* CreateUnit() const override;
  CPlcObjList& ModuleList(CPlcModule& module) const override;
  bool GetBlockTarget(const wchar_t* table, BlockTarget& target) override;
  bool OtherElement(const wchar_t* text, int id) override;
  void ParameterLists(const CPlcObjList* lists[3]) const override;

 private:
  CPlcFunctionBlock* Block() const;
};

class CPPlcFunction : public CPPlcPouHeader {
 public:
  CPPlcFunction();
  ~CPPlcFunction() override;

  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;

 protected:
  CPlcProgram* CreateUnit() const override;
  CPlcObjList& ModuleList(CPlcModule& module) const override;
  bool GetBlockTarget(const wchar_t* table, BlockTarget& target) override;
  bool OtherElement(const wchar_t* text, int id) override;
  void ParameterLists(const CPlcObjList* lists[3]) const override;
  void OnNamed() override;

 private:
  CPlcFunction* Function() const;

  // A result type or length that was refused: the declaration fails at its
  // end with that message, so that the refused result does not become part
  // of the body. Code 0: none.
  int m_nResultError = 0;
  CSourceRef m_resultErrorPosition;
  CString m_strResultErrorToken;
};
