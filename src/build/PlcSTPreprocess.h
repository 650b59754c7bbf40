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
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "build/CharRange.h"
#include "build/NextSTLine.h"
#include "build/PlcSTAssignChain.h"
#include "build/PlcSTExprElement.h"
#include "build/PlcSTObject.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"

class CPlcErrors;
class CPlcModuleSymbols;
class CPlcObject;
class CPlcObjList;
class CPlcProgram;
class CPlcVar;

class CPPlcSTCode;

// The ST parsers that one compiler keeps from one unit's translation to the
// next (one for each setting of the ST extensions): making a parser (its
// tokenizer, engine and handlers) costs as much as parsing a small unit. A
// cache serves one thread; it goes with its owner.
class CPlcSTParserCache {
 public:
  CPlcSTParserCache();
  ~CPlcSTParserCache();
  CPlcSTParserCache(const CPlcSTParserCache&) = delete;
  CPlcSTParserCache& operator=(const CPlcSTParserCache&) = delete;

 private:
  friend class CKeptSTParser;
  struct Slot {
    std::unique_ptr<CPPlcSTCode> parser;
    bool busy = false;  // a translation uses it
  };
  Slot m_slots[2];
};

// Told of each call statement of a unit's ST body that the translator has
// written as a CAL or PCAL of a plain name (no index, no member path), in
// the order of the unit's code. The build uses it to start compiling the
// called blocks before the pass that reaches them. The ST parse tells it
// earlier of the block calls among the top-level statements, up to the
// first program call it meets (CPPlcSTRoot::SetCallListener), and the
// translator does not tell those again.
class CPlcCallListener {
 public:
  virtual ~CPlcCallListener() = default;
  // caller is the unit whose body holds the call; program tells PCAL.
  virtual void UnitCalled(CPlcProgram& caller, const CString& name, bool program) = 0;
  // A name without member path, index, dereference or prefix.
  static bool IsPlainName(const CString& name);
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

  // The parsers to take the parser of each translation from (not owned);
  // without, each translation makes its own.
  void SetParserCache(CPlcSTParserCache* cache) { m_pParserCache = cache; }
  // Told of the calls of the unit's body (not owned; null: nobody). Not
  // told in expression mode, whose code is no unit's body.
  void SetCallListener(CPlcCallListener* listener) { m_pCallListener = listener; }

  // The next temporary name: "$$TMP0", "$$TMP1", ...
  CString MakeTempVariableName();

  // The line pragma "{LNXT:line|next1|next2}" of a generated instruction.
  static CString LineAndNextPragma(int line, int next1, int next2);
  // The same appended to out.
  static void AppendLineAndNextPragma(std::wstring& out, int line, int next1, int next2);

  // Whether text is a valid operand text, and whether and which constant it
  // is (reals truncated, integers by their low 32 bits). An invalid literal
  // is reported as S1312 on the position's line raised by one.
  bool IsaConst(const wchar_t* text, CSourceRef* position, bool& isConst, int& value);

  // Messages the generators raise.
  static constexpr int ST_WARN_RESULT_UNUSED = 1300;       // expression statement calls a function with a result
  static constexpr int ST_ERR_NOT_A_CALL = 1303;           // expression statement that is not a call
  static constexpr int ST_WARN_MISSING_ARGUMENTS = 1316;   // positional call completed with defaults
  static constexpr int ST_ERR_VOID_IN_EXPRESSION = 1330;   // function without result used in an expression
  static constexpr int ST_ERR_NESTED_TOO_DEEP = 1331;      // nesting beyond the parser's depth limit

  // Elapsed ticks of the last PreProcess (GetHighResTick units).
  std::uint64_t generateTicks = 0;
  std::uint64_t parseTicks = 0;
  std::uint64_t temporariesTicks = 0;
  std::uint64_t statementsTicks = 0;

 protected:
  bool GenerateILCode(CPlcSTObjList* statements);
  bool GenerateStatementsCode(CPlcSTObjList* statements, const CString& exitLabel);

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
  // The line "\n", the indentation, "(* ", that text and " *)\n" into the
  // work buffer (the limit of AddToILCode applies).
  bool AppendSourceComment(int begin, int end);

  // Every pragma ("{" to the next "}") outside string literals becomes
  // pragmaText; an unclosed "{" takes the rest of the text.
  static CString ReplacePragmas(const CString& text, const wchar_t* pragmaText);

  // Translates one assignment (or expression statement) into IL lines in
  // the work buffer; bUseMove writes a plain copy as MOVE, bComment repeats
  // the source first. False when the translation failed (text already
  // written stays).
  bool GenerateAssignment(CPlcSTAssignment* assign, bool bUseMove, bool bComment);
  // Checks an expression statement: only calls are statements. Always true.
  bool GenerateVoidExpression(CPlcSTAssignment* assign);

  // Control statements (exitLabel: where an EXIT jumps, empty outside loops).
  bool GenerateIf(CPlcSTIf* ifStatement, const CString& exitLabel);
  bool GenerateWhile(CPlcSTWhile* whileStatement, const CString& exitLabel);
  bool GenerateRepeat(CPlcSTRepeat* repeat, const CString& exitLabel);
  bool GenerateExit(CPlcSTExit* exitStatement, const CString& exitLabel);
  bool GenerateReturn(CPlcSTReturn* returnStatement);
  bool GenerateCase(CPlcSTCase* caseStatement, const CString& exitLabel);
  bool GenerateFor(CPlcSTFor* forStatement, const CString& exitLabel);

  // A block call: inputs into the instance, CAL or PCAL, outputs.
  bool GenerateBlockCall(CPlcSTBlockCall* call);
  // A WAITING statement (phase numbers from 1, kept in $$POUCB$$.phase).
  bool GenerateWait(CPlcSTWait* wait, const CString& exitLabel);
  // The switch that resumes a pending WAITING; false (no switch, and the
  // unit's flag untouched) when the unit has none.
  bool GenerateWaitSwitch(CString& text);

  // The next label: "$label0", "$label1", ...
  CString MakeLabel();
  // Formats into the work buffer (the limit of AddToILCode applies).
  bool AppendFormat(const wchar_t* format, ...);
  // The source text of an expression, made safe for an IL comment.
  CString ConditionText(const CPlcSTObjList& condition) const;
  // Moves the elements into an assignment to "$$dummyvar" and translates it:
  // the value stays in the accumulator.
  bool TranslateCondition(CPlcSTObjList& condition, bool bComment);

  // Control flow: the source lines that follow every statement.
  void ComputeControlFlowGraph(const CPlcSTObjList& statements);
  void ComputeControlFlowGraphForStatements(const CPlcSTObjList& statements);
  void ComputeControlFlowGraphForChildren(const CPlcSTObject* statement);
  std::vector<std::pair<plc::NextSTLine, plc::NextSTLine>> ComputeIfNextLines(const CPlcSTIf* ifStatement) const;
  const CPlcSTObject* FindNextStatement(const CPlcSTObject* statement) const;
  int GetStatementFirstLine(const CPlcSTObject* node) const;
  int GetNextStatementLine(const CPlcSTObject* statement) const;
  plc::NextSTLines ComputeNextLines(const CPlcSTObject* statement) const;
  plc::NextSTLines ComputeIfStatementNextLines(const CPlcSTIf* ifStatement) const;
  plc::NextSTLines ComputeCaseNextLines(const CPlcSTCase* caseStatement) const;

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
  // The IL lines of one assignment and their line pragma, reused from one
  // assignment to the next.
  CString chainCode;
  CString chainPragma;
  CPlcProgram* pUnit = nullptr;
  CPlcModuleSymbols* pSymbols = nullptr;
  CPlcErrors* pErrors;
  CPlcVar* pExpressionVar = nullptr;
  CSourceRef* pMessagePosition = nullptr;
  bool bSTExtensions;

 protected:
  // Sets the parent, the holding list and the last-statement flag of every
  // statement, descending into the statement lists of compound statements;
  // also records each statement's successor in its list.
  void LinkStatements(CPlcSTObjList& list, const CPlcSTObject* parent);

 private:
  // In expression mode the tree must be the one assignment "var := expression".
  bool IsSingleExpressionAssignment(const CPlcSTObjList& statements) const;
  void DeclareCaseTemporaries();
  // The callee a name resolves to through the symbols (its base object).
  CPlcObject* ResolveCallee(const CString& name) const;
  bool GenerateCall(CPlcSTAssignment* assign, const CPlcSTExprElement& call, CSTAssign& work,
                    std::vector<CPlcSTExprElement*>& stack);
  // A target with computed indexes: the indexes are written, and destination
  // becomes the target text with its line tail.
  bool GenerateComputedTarget(CPlcSTAssignment* assign, CString& destination);
  // A value or range of a CASE, for the checks of inverted and overlapping ranges.
  struct CaseRangeRecord {
    bool hasLow = false;
    double low = 0;
    bool hasHigh = false;
    double high = 0;
  };
  void CheckCaseRange(const CPlcSTCaseRange& range, const CPlcSTCaseElement& element,
                      std::vector<CaseRangeRecord>& records);

  // First line of a node, following empty CASEs at most depth times.
  int FirstLineOf(const CPlcSTObject* node, int depth) const;

  // The work of GenerateAssignment, kept from one assignment to the next
  // for its room; an assignment translated while another is (a computed
  // target's indexes) takes the next one.
  struct AssignmentScratch {
    CSTAssign work;
    std::vector<CPlcSTExprElement*> stack;
    std::vector<CPlcSTExprElement*> elements;
  };
  class CAssignmentScratchUse;
  std::vector<std::unique_ptr<AssignmentScratch>> m_assignmentScratch;
  std::size_t m_nAssignmentScratchInUse = 0;

  // How many linked statements have a successor in their list.
  std::size_t m_nLinkedSuccessors = 0;
  // The first top-level statement of the body being translated.
  const CPlcSTObject* m_firstTopLevel = nullptr;

  CSourceRef m_expressionPosition;
  CPlcSTParserCache* m_pParserCache = nullptr;
  CPlcCallListener* m_pCallListener = nullptr;
};
