#pragma once
// CPPlcVarDecls: the handler of the VAR blocks of module text (VAR_GLOBAL,
// VAR_INPUT, VAR_OUTPUT, VAR_IN_OUT, VAR_EXTERNAL, VAR, VAR CONSTANT, VAR
// RETAIN, and the members of STRUCT types). For each declaration line it
// creates one variable per name, gives them type, array bounds, string
// length, location, attribute, class and initial value, applies the pragmas
// written after the line, and moves them into the list its owner chose.
//
// It also turns location texts into CLocVar values: SetActLocation for the
// AT locations of declarations and of imported variables, GetAddressVar for
// the direct addresses that IL operands use.
//
// Module text is cut by the IL tokenizer, which splits time-of-day and
// date-and-time literals at their colons ("TOD#10", ":", "20", ":", "30").
// The initial-value rows therefore take up to two further ":" parts after a
// literal with such a prefix (element id 14), so that the value is kept whole.

#include <map>

#include "core/PlcObjList.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/SourceRef.h"
#include "parse/PPlcPragma.h"
#include "types/LocVar.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

class CPlcObject;

// Grammar of variable declarations (children of the module and unit grammars).
extern PRS_ELEM glbVarDecls[];
extern PRS_ELEM recGlbVarDecls[];
extern PRS_ELEM locVarInitDecl[];
extern PRS_ELEM varList[];
extern PRS_ELEM varLocat[];
extern PRS_ELEM fcnInpVarDecls[];
extern PRS_ELEM fcnVarDecls[];
extern PRS_ELEM fcnConstDecls[];
extern PRS_ELEM recFcnVarDecls[];
extern PRS_ELEM fcnVarInitDecl[];
extern PRS_ELEM varReference[];
extern PRS_ELEM strVarDecl[];
extern PRS_ELEM inpVarDecls[];
extern PRS_ELEM outVarDecls[];
extern PRS_ELEM inoutVarDecls[];
extern PRS_ELEM extVarDecls[];
extern PRS_ELEM fcnBlkVarDecls[];
extern PRS_ELEM fcnBlkConstDecls[];
extern PRS_ELEM recFcnBlkVarDecls[];
extern PRS_ELEM fcnBlkVarInitDecl[];
extern PRS_ELEM prgVarDecls[];
extern PRS_ELEM prgConstVarDecls[];
extern PRS_ELEM recPrgVarDecls[];
extern PRS_ELEM arrayInitDecl[];
extern PRS_ELEM arrayDimsDecl[];
extern PRS_ELEM arrayType[];
extern PRS_ELEM var1InitDecl[];
extern PRS_ELEM strInitDecl[];
extern PRS_ELEM strSize[];
extern PRS_ELEM initVar[];
extern PRS_ELEM initArr[];
extern PRS_ELEM initList[];
extern PRS_ELEM initListElem[];
extern PRS_ELEM initRep[];
extern PRS_ELEM initStru[];
extern PRS_ELEM stringInit[];

// Element ids of the declaration grammar.
enum : int {
  VARS_ELEM_NAME = 1,
  VARS_ELEM_TYPE = 2,
  VARS_ELEM_LOCATION = 3,
  VARS_ELEM_INIT = 4,
  VARS_ELEM_QUALIFIER = 5,
  VARS_ELEM_LOWER = 6,
  VARS_ELEM_UPPER = 7,
  VARS_ELEM_LIST_ELEMENT = 8,
  VARS_ELEM_ARRAY_TYPE = 9,
  VARS_ELEM_REPEAT_COUNT = 10,
  VARS_ELEM_REPEAT_VALUE = 11,
  VARS_ELEM_STRING_TYPE = 12,
  VARS_ELEM_STRING_LENGTH = 13,
  VARS_ELEM_TIME_PART = 14,  // a ":" part of a time-of-day or date-and-time literal
};

// Message codes.
enum : int {
  VARS_ERR_UNDEF_TYPE = 4097,
  VARS_ERR_LOCATION_CLASS = 4099,
  VARS_ERR_LOCATION_SIZE = 4100,
  VARS_ERR_LOCATION_NUMBERS = 4101,
  VARS_ERR_DUPLICATE = 4102,
  VARS_ERR_ARRAY_BOUND = 4104,
  VARS_ERR_STRING_LENGTH = 4106,
  VARS_ERR_STRING_REPEAT = 4107,
  VARS_ERR_INIT_FILE = 4110,
};

class CPPlcVarDecls : public CStateParser {
 public:
  using AliasMap = std::map<CString, DataBlockAliasTranslationData>;

  CPPlcVarDecls();
  // Copies every field; the pending variables of a copy are a reference view.
  CPPlcVarDecls(const CPPlcVarDecls& other) = default;
  CPPlcVarDecls& operator=(const CPPlcVarDecls& other) = default;
  ~CPPlcVarDecls() override;

  // Target list and class of the next block; clears CONSTANT, RETAIN and
  // the dimension count.
  void SetVarList(CPlcObjList* list, CLASSVAR cls);
  CPlcObjList* GetVarList() const { return m_pTarget; }
  // Owner of the new variables.
  void SetParent(CPlcObject* parent) { m_pParent = parent; }
  CPlcObject* GetParent() const { return m_pParent; }

  // Parses a location into the location field. blockOnly: exactly one number
  // (the block) after the size letter. Messages go to the engine's sink only
  // while the handler is attached to an engine.
  bool SetActLocation(const wchar_t* text, bool blockOnly);
  const CLocVar& GetActLocation() const { return m_location; }
  // A new direct variable (owned by the caller) named after the address, or
  // null when the address is malformed, its alias cannot be translated or
  // its size gives no type.
  CPlcVar* GetAddressVar(const wchar_t* text, bool blockOnly, const AliasMap* aliases);

  // Position of the last "END_VAR" read, and whether one was read since the
  // last table began.
  const CSourceRef& GetBlockEnd() const { return m_blockEnd; }
  bool HasBlockEnd() const { return m_bBlockEnd; }
  const CString& GetGroupName() const { return m_strGroupName; }
  const CPlcObjList& GetPendingVars() const { return m_pending; }
  CPPlcPragma& GetPragmaParser() { return m_pragma; }

  // Callbacks of the grammar engine.
  CStateParser* GetStateParser(const wchar_t* table) override;
  void InitState(const wchar_t* table) override;
  bool TabEnd(const wchar_t* table) override;
  void TabFailure(const wchar_t* table) override;
  using CStateParser::TokenCompareNotify;
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG flag) override;
  void TabReturn(const wchar_t* table, bool ok) override;
  bool StateElem(const wchar_t* text, int id) override;

 private:
  bool NewVariable(const wchar_t* text);
  bool SetVarType(const wchar_t* text);
  bool SetInitValue(const wchar_t* text);
  bool SetBound(const wchar_t* text, bool lower);
  bool SetStringType(const wchar_t* text);
  bool SetStringLength(const wchar_t* text);
  bool AddTimePart(const wchar_t* text);
  void NoteValue(const wchar_t* text, bool scalar);
  bool EndDeclarationLine(bool global);
  void SetCode(int code, bool lock) const;
  void SetMessage(int code, const CSourceRef& position, const wchar_t* token) const;
  void SetLocationCode(int code, const CString& location) const;
  CSourceRef CurrentPosition() const;
  static int InitElementBits(const CPlcVar& var);

  CSourceRef m_blockEnd;
  bool m_bBlockEnd = false;
  CPlcObjList m_pending;
  CPlcObjList* m_pTarget = nullptr;
  CPlcType m_type;
  CLocVar m_location;
  CPlcObject* m_pParent = nullptr;
  CPPlcPragma m_pragma;
  CString m_strGroupName;
  bool m_bConstant = false;
  bool m_bRetain = false;
  int m_nDims = 0;
  CLASSVAR m_class = CLASSVAR_LOCAL;
  bool inStructuredValue = false;
  CSourceRef m_open;
  CSourceRef m_close;
  CSourceRef m_listStart;
  // The last ":=" read outside a parenthesised value: an initial-value list
  // begins after it. The current token when the list's table opens may be
  // the list's first element already (a string array's value is first tried
  // as a single value).
  CSourceRef m_assign;
  CString m_strPendingInit;
  // A time-of-day or date-and-time literal being read in parts: -1 none,
  // else the ":" parts taken so far; scalar when it is a variable's value.
  int m_nTimeParts = -1;
  bool m_bTimeScalar = false;
  CString m_strTimeValue;
  // An INIT pragma of the current line could not be loaded: the line fails.
  bool m_bInitFailed = false;
};
