#pragma once
// CPlcSTPreprocess: translates the ST body of one unit into IL text. It
// parses the body into a statement tree, links the tree, writes the unit
// header and generates the IL statement by statement through a work buffer
// that is flushed into the caller's text once per top-level statement. The
// graphical translators use the same object for single expressions
// (PreProcessExpression).
//
// Generated IL is line-oriented; the header is "{SRC:" and the unit's path,
// followed by a placeholder comment for the wait switch. Messages go to the
// error collection with letter S and name one-based lines.
//
// One translator serves one unit: its label, temporary and CASE-temporary
// numbers are never reset between calls.

#include <cstdint>
#include <list>
#include <string>

#include "build/NextSTLine.h"
#include "build/PlcSTAssignChain.h"
#include "build/PlcSTExprElement.h"
#include "build/PlcSTObject.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"

class CPlcErrors;
class CPlcModuleSymbols;
class CPlcObjList;
class CPlcProgram;
class CPlcVar;

// Two character offsets into the ST source text.
struct CharRange {
  std::int32_t begin = 0;
  std::int32_t end = 0;
};

class CPlcSTPreprocess {
 public:
  // Names the translator generates.
  static const CString TEMP_VAR;             // "$$TMP"
  static const CString TEMP_VAR_FORMAT;      // "$$TMP%d"
  static const CString TEMP_VARIABLE_REGEX;  // "\$\$TMP[0-9]+"
  static const CString LABEL_STR_FORMAT;     // "$label%d"
  static const CString DUMMY_VAR;            // "$$dummyvar": no store is written for it
  static const CString DUMMY_VAR_ASSIGN;     // "$$dummyassign"
  static const CString CASE_TMP_FORMAT;      // "$$casetmp%d"

  // The IL work buffer's limit in characters.
  static constexpr int IL_BUFFER_LIMIT = 0x400000;

  // errors may be null (no messages then).
  CPlcSTPreprocess(CPlcErrors* errors, bool bVarInOutByRef, bool bSTExtensions);
  CPlcSTPreprocess(const CPlcSTPreprocess&) = delete;
  CPlcSTPreprocess& operator=(const CPlcSTPreprocess&) = delete;
  virtual ~CPlcSTPreprocess();

  // Translates the unit's ST source into *ilText (emptied first).
  bool PreProcess(CPlcProgram* unit, CString* ilText, CPlcModuleSymbols* symbols, bool bExpressionMode);
  // Translates one expression into IL that stores its value in var; the
  // text must make exactly one statement "var := expression;". With a
  // pragma text, every pragma of the IL (outside string literals) becomes
  // that text.
  bool PreProcessExpression(CPlcVar* var, CString expression, CString* ilText, CPlcProgram* unit,
                            CPlcModuleSymbols* symbols, const wchar_t* pragmaText);

  // The next temporary name: "$$TMP0", "$$TMP1", ...
  CString MakeTempVariableName();

  // Elapsed ticks of the last PreProcess (GetHighResTick units).
  std::uint64_t generateTicks = 0;
  std::uint64_t parseTicks = 0;
  std::uint64_t temporariesTicks = 0;
  std::uint64_t statementsTicks = 0;

 protected:
  bool GenerateILCode(CPlcSTObjList* statements);
  bool GenerateStatementsCode(CPlcSTObjList* statements, CString exitLabel);

  // Appends to the work buffer; false (message S1309, nothing appended)
  // when the buffer's text would reach IL_BUFFER_LIMIT characters.
  bool AddToILCode(const CString& text);
  void ResetILCode();
  // Appends the buffer's text to the output text and empties the buffer.
  void FlushILCode();
  int GetILLength() const { return static_cast<int>(ilBuffer.size()); }

  void IncrementIndentation() { indent += L"\t"; }
  bool DecrementIndentation();
  const CString& GetIndentation() const { return indent; }

  // Codes outside 1280 to 1330 become S1312 one line lower (position changes).
  void AddError(int code, CSourceRef* position, const wchar_t* text, wchar_t letter);
  void AddWarning(int code, CSourceRef* position, const wchar_t* text, wchar_t letter);

  // The source offsets covered by the operands of an expression.
  CharRange GetExprBounds(const CPlcSTObjList* expression) const;
  CString GetSTCode(const CPlcSTObject& statement) const;
  // The unit's source between two offsets, made safe for an IL comment.
  CString GetCommentText(int begin, int end) const;

  // Every pragma ("{" to the next "}") outside string literals becomes
  // pragmaText; an unclosed "{" takes the rest of the text.
  static CString ReplacePragmas(const CString& text, const wchar_t* pragmaText);

  // Declares a variable for every chain of work that stores into a
  // temporary, typed from the chain's instructions or given the operands its
  // type is inferred from, and appends it to list; a chain into the
  // expression variable types that variable instead. Always true.
  bool CreateTempVarList(CSTAssign& work, CPlcObjList* list, const CSourceRef& position);

  // Assignment chains.
  bool SimplifyChains(CSTAssign& work);
  static bool IsDeferrableInstruction(const CSTAssignInstr& instr);
  bool CreateInstrChain(CSTAssign& work, CString& code, int line, plc::NextSTLine next1, plc::NextSTLine next2,
                        bool bUseMove);

  CString* pILText = nullptr;
  const CString* pSourceText = nullptr;
  CString indent = L"\t";
  int lastTempNumber = -1;
  int lastCaseTmpNumber = -1;
  int lastLabelNumber = -1;
  int waitCount = 0;
  bool bInWaitBody = false;
  std::list<int> waitPhaseStack;
  int currentWaitPhase = 0;
  bool bExpressionMode = false;
  bool bVarInOutByRef;
  std::wstring ilBuffer;
  CPlcProgram* pUnit = nullptr;
  CPlcModuleSymbols* pSymbols = nullptr;
  CPlcErrors* pErrors;
  CPlcVar* pExpressionVar = nullptr;
  CSourceRef* pMessagePosition = nullptr;
  bool bSTExtensions;

 protected:
  // Sets the parent, the holding list and the last-statement flag of every
  // statement, descending into the statement lists of compound statements.
  void LinkStatements(CPlcSTObjList& list, const CPlcSTObject* parent);

 private:
  // In expression mode the tree must be the one assignment "var := expression".
  bool IsSingleExpressionAssignment(const CPlcSTObjList& statements) const;
  void DeclareCaseTemporaries();

  CSourceRef m_expressionPosition;
};
