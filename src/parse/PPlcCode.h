#pragma once
// CPPlcCode: the IL line parser. Every unit body reaches the build as IL
// text with pragmas; this handler reads it line by line with the grammar
// istrCodePragma and builds the unit's CPlcCode: one CPlcInstr per operator
// line with its operands as CPlcOprRef objects, a CPlcLabel per label, the
// unit's literal constants (each recorded once), the variables of direct
// addresses, and the source positions the line pragmas carry.
//
// The accepted IL, one line each:
//   [label ":"] [operator ["("] [operand {"," operand}]] [pragma]
//   pragma
// An operator word may carry the modifiers N and C and, for calls of methods
// of array elements, indexes and a member (fbs[i].Run). An operand is a
// direct address (%MW10), a time-of-day or date-and-time literal, or a path
// of elements, each with up to three indexes and optionally dereferenced
// (a.b[i,2]^.c).
//
// The IL engine runs with the declaration keyword list ("EN", "ENO", "AT",
// ...), whose words the engine never offers to element rows. Operand path
// elements are therefore read by a row that sees every token (PRS_RAW), of
// which the handler takes one token per path element, so that operands named
// like those words (ST ENO in a function block) still parse.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "parse/PPlcPragma.h"
#include "parse/PPlcVars.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/SourceRef.h"
#include "build/PlcCode.h"

class CPlcProgram;
class CPlcObjList;

// The grammar: root rows (one or more lines) and the tables under them.
extern PRS_ELEM ilCodeRoot[];
extern PRS_ELEM istrCodePragma[];
extern PRS_ELEM istrCode[];
extern PRS_ELEM codeLabel[];
extern PRS_ELEM codeOper[];
extern PRS_ELEM codeOperParts[];
extern PRS_ELEM codeOperIndex[];
extern PRS_ELEM codeOperNextIndexes[];
extern PRS_ELEM codeOpList[];
extern PRS_ELEM codeOperand[];
extern PRS_ELEM dateTimeOperand[];
extern PRS_ELEM dateTimeCast[];
extern PRS_ELEM baseOperand[];
extern PRS_ELEM subElemOper[];
extern PRS_ELEM arrIndex[];

// Element ids of the IL grammar.
enum : int {
  IL_ELEM_LABEL = 1,
  IL_ELEM_PATH = 2,
  IL_ELEM_INDEX = 3,
  IL_ELEM_DIRECT = 4,
  IL_ELEM_OPERATOR = 5,
  IL_ELEM_OPERATOR_MEMBER = 6,
  IL_ELEM_OPERATOR_INDEX = 7,
  IL_ELEM_DT_PREFIX = 8,
  IL_ELEM_TIME_MIDDLE = 9,
  IL_ELEM_TIME_LAST = 10,
  IL_ELEM_TOD_PREFIX = 11,
};

// Message codes.
enum : int {
  IL_ERR_DUPLICATE_LABEL = 4353,
  IL_ERR_CONST_IN_PATH = 4354,
  IL_ERR_TOO_MANY_INDEXES = 4356,
  IL_ERR_INDEX_WITHOUT_OPERAND = 4358,
  IL_ERR_BAD_ELEMENT = 4359,
  IL_ERR_INDEX_NOT_INTEGER = 4360,
};

class CPPlcCode : public CStateParser {
 public:
  CPPlcCode();
  CPPlcCode(const CPPlcCode&) = delete;
  CPPlcCode& operator=(const CPPlcCode&) = delete;
  ~CPPlcCode() override;

  // The unit being compiled, with its code and temporary-constant list (the
  // last instruction of a previous unit is forgotten). Null clears all three.
  void SetUnit(CPlcProgram* unit);
  CPlcProgram* GetUnit() const { return m_pUnit; }
  // Code and temporary-constant list separately (SetUnit sets both).
  void SetCode(CPlcCode* code) { m_pCode = code; }
  CPlcCode* GetCode() const { return m_pCode; }
  void SetTmpConsts(CPlcObjList* list) { m_pTmpConsts = list; }
  // The unit's list of direct-address variables; direct addresses in the
  // code are refused without one.
  void SetDirectVarList(CPlcObjList* list) { m_pDirectVars = list; }
  CPlcObjList* GetDirectVarList() const { return m_pDirectVars; }
  // The standard operators (null: the library's own list) and the module's
  // programs (null: no program calls).
  void SetStdOperators(const CPlcObjList* operators) { m_pStdOperators = operators; }
  void SetProgramList(const CPlcObjList* programs) { m_pPrograms = programs; }
  // The module's data-block aliases, for alias locations of direct addresses.
  void SetAliasMap(const CPPlcVarDecls::AliasMap* aliases) { m_pAliases = aliases; }

  // Position of the next instruction; it starts at 0 and is never reset, so
  // the units compiled by one handler get consecutive positions.
  std::int32_t GetInstructionCounter() const { return m_nInstrCounter; }
  const CString& GetSourceName() const { return m_sourceName.Get(); }
  void SetSourceName(const wchar_t* name) { m_sourceName.Set(name); }
  const CPlcInstr* GetLastInstruction() const { return m_pLastInstr; }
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
  enum class ConstResult { NotConst, Made, Refused };

  // A literal becomes a constant of the unit (once per text) and an operand.
  // The text ends in a 0 right after its view.
  ConstResult MakeConstant(std::wstring_view text, bool integerOnly, CPlcOprRef** operand);
  CPlcOprRef* MakeVarRef(std::wstring_view text) const;
  CPlcOprRef* MakeVarRef(const CPlcIdent& name) const;
  // Names an object as SetName(text) does, with the identifier made for the
  // same word before (see NameCache), so that no temporary identifier is
  // made and freed per name.
  void NameObject(CPlcObject& object, std::wstring_view word) const;
  // The identifier of a word, made once (the reference holds until the next
  // word is looked up).
  const CPlcIdent& Ident(std::wstring_view word) const;
  const CPlcIdent& FirstIdent(std::wstring_view word) const;  // makes the table
  CSourceRef CurrentPosition() const;
  // The same written into a reference that exists already (no temporary).
  void PlaceCurrentPosition(CSourceRef& position) const;
  // The same for the position of an object just made (all its fields as a
  // new position has them), and that of a token noted by NoteToken.
  void PlaceNewCurrentPosition(CSourceRef& position) const;
  void PlaceNewPosition(int token, CSourceRef& position) const;
  void SetCodeMsg(int code, bool lock) const;
  void EnableSeparators(bool on) const;
  void AddOperand(CPlcOprRef* operand);
  bool StatePathElement(std::wstring_view text);
  // StateElem's work on the token's text, and the notes of the label and
  // operator words.
  bool StateText(const wchar_t* text, int id);
  bool StateCopy(const wchar_t* text, int id);
  bool StateToken(std::wstring_view text, int id);
  bool NoteLabel(const wchar_t* text);
  bool NoteOperator(const wchar_t* text);
  // The work of the tables that need any, out of the engine's callbacks.
  CStateParser* StartPragma();
  void PragmaReturned(bool ok);
  void StartLine();
  void StartInstruction();
  bool EndOperand();
  void DiscardOperand();
  bool EndIndex();
  CString& PathText();  // m_strPath, begun with the operand's name
  // The position of a token noted by NoteToken (kNoEngine: noted without an engine).
  static constexpr int kNoEngine = -0x7fffffff;
  // The text the engine offers, as its current token's own text (the
  // token's index noted) or, when it is not that, copied into store.
  std::wstring_view NoteToken(const wchar_t* text, CString& store, int& token) const;
  static std::wstring_view CopyWord(const wchar_t* text, CString& store);
  void PlaceTokenPosition(int token, CSourceRef& position) const;
  bool StateIndex(std::wstring_view text, bool operatorIndex);
  // CheckFirstToken's answer for a path element's table.
  int CheckPathElement(const CCodeParser& engine, int token) const;
  bool StateDirectAddress(std::wstring_view text);
  bool ResolveOperator();
  bool EndInstruction();
  bool EndLabel();
  void ApplyPragma();
  void DiscardInstruction();
  void RollBackLine();

  CPlcObjList* m_pTmpConsts = nullptr;
  CPlcCode* m_pCode = nullptr;
  CPlcProgram* m_pUnit = nullptr;
  CPlcInstr* m_pCurInstr = nullptr;        // owned until the instruction is complete
  CPlcInstr* m_pLastInstr = nullptr;       // in the code's instruction list
  CPlcOprRef* m_pCurOperand = nullptr;     // the operand whose path is being read
  // The name of m_pCurOperand while its path grows (when m_bPathText): the
  // operand is named once, when it is complete.
  CString m_strPath;
  bool m_bPathText = false;
  std::vector<CPlcOprRef*> m_pendingOps;   // operands of the operand being read, owned
  int m_nIndexCount = 0;
  CPlcLabel m_label;
  // The label word, noted until its table ends: the token's own text, which
  // lives as long as the parse, or a copy in m_strLabel.
  std::wstring_view m_labelWord;
  CString m_strLabel;
  int m_nLabelToken = kNoEngine;
  CSharedString m_sourceName;  // shared by the positions of the instructions
  std::int32_t m_nInstrCounter = 0;
  CPPlcPragma m_pragma;
  bool m_bOperatorDefer = false;
  // The operator word as the label word, or composed in m_strOperator.
  std::wstring_view m_operatorWord;
  CString m_strOperator;
  int m_nOperatorToken = kNoEngine;  // the operator word's token
  std::vector<CString> m_operatorIndexes;
  int m_nOperatorIndexCount = 0;
  bool m_bDeref = false;
  CString m_strTimeText;
  bool m_bPathElementTaken = false;
  const CPlcObjList* m_pStdOperators = nullptr;
  const CPlcObjList* m_pPrograms = nullptr;
  CPlcObjList* m_pDirectVars = nullptr;
  const CPPlcVarDecls::AliasMap* m_pAliases = nullptr;
  CPPlcVarDecls m_addresses;  // reads the direct addresses
  // What the code held when the current line began: a line that fails
  // leaves nothing of its own behind.
  int m_nLineInstrs = 0;
  int m_nLineLabels = 0;
  std::int32_t m_nLineCounter = 0;
  CPlcInstr* m_pLineLastInstr = nullptr;
  struct OperatorIndex;
  std::unique_ptr<OperatorIndex> m_pOpIndex;  // the operators by name, made on first use
  struct NameCache;
  mutable std::unique_ptr<NameCache> m_pNames;  // made on first use
  struct LiteralCache;
  std::unique_ptr<LiteralCache> m_pLiterals;  // made on first use

 public:
  // The pragma, operator-index and operand-index tables fail unheard at a
  // first token that is not theirs: such an attempt leaves nothing behind.
  // The label, operand-list, date-and-time and path-element tables are
  // checked at their first token: their attempts that cannot match fail
  // unheard too.
  FirstTokenMiss GetFirstTokenMiss(const wchar_t* table) override;
  int CheckFirstToken(const wchar_t* table, int token) override;
  // The table callbacks with work, by table; the tables that only group rows have none.
  unsigned GetTableWork(const wchar_t* table) override;
};
