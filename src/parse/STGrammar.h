#pragma once
// The ST grammar: the tables of the language accepted in unit bodies, in
// three groups (statements, expressions, operands and literals), reached
// from the root table stCodeRoot (zero or more statements). The rule names
// of the PRS_TABLE rows are the names the handlers compare, spelled exactly
// as the tables' own names.
//
// Keyword rows compare without regard to case while s_bSTKeywordsNoCase is
// set; the WAITING statement exists only while s_isExtendedST is set. Both
// are process-wide and set by the ST parser's construction (only when they
// change), so two ST parses run at the same time only with the same values.

#include <cstddef>
#include <cstdint>

#include "platform/CodeParser.h"

// The ST extensions (the WAITING statement); false when the library is loaded.
extern bool s_isExtendedST;
// Keyword rows compare without regard to case (identifiers are not case-sensitive).
extern bool s_bSTKeywordsNoCase;

// Root: stStatList, repeated.
extern PRS_ELEM stCodeRoot[];

extern PRS_ELEM stStatList[];
extern PRS_ELEM stIf[];
extern PRS_ELEM stMainIf[];
extern PRS_ELEM stElsIf[];
extern PRS_ELEM stElse[];
extern PRS_ELEM stCase[];
extern PRS_ELEM stCaseElement[];
extern PRS_ELEM stCaseSelect[];
extern PRS_ELEM stCaseIntval[];
extern PRS_ELEM stCaseVal[];
extern PRS_ELEM stCaseValCastNeg[];
extern PRS_ELEM stCaseValNegVal[];
extern PRS_ELEM stCaseValOther[];
extern PRS_ELEM stFor[];
extern PRS_ELEM stForLimit[];
extern PRS_ELEM stByStep[];
extern PRS_ELEM stWhile[];
extern PRS_ELEM stWait[];
extern PRS_ELEM stRepeat[];
extern PRS_ELEM stExit[];
extern PRS_ELEM stSubProg[];
extern PRS_ELEM stFbInvoke[];
extern PRS_ELEM stFbParams[];
extern PRS_ELEM stFbIOAssign[];
extern PRS_ELEM stAssignment[];
extern PRS_ELEM stSimpleAssign[];
extern PRS_ELEM stInterfaceAssign[];
extern PRS_ELEM stOutAssign[];
extern PRS_ELEM stVoidExpr[];
extern PRS_ELEM stILBlock[];
extern PRS_ELEM stExpression[];
extern PRS_ELEM stExpOr[];
extern PRS_ELEM stOperOr[];
extern PRS_ELEM stExpXor[];
extern PRS_ELEM stOperXor[];
extern PRS_ELEM stExpAnd[];
extern PRS_ELEM stOperAnd[];
extern PRS_ELEM stExpEqual[];
extern PRS_ELEM stOperEqual[];
extern PRS_ELEM stExpCompar[];
extern PRS_ELEM stOperCompar[];
extern PRS_ELEM stExpAddSub[];
extern PRS_ELEM stOperAddSub[];
extern PRS_ELEM stExpMulDiv[];
extern PRS_ELEM stOperMulDivMod[];
extern PRS_ELEM stOperMulDiv[];
extern PRS_ELEM stOperMod[];
extern PRS_ELEM stExpPower[];
extern PRS_ELEM stOperPower[];
extern PRS_ELEM stExpUnary[];
extern PRS_ELEM stOperUnary[];
extern PRS_ELEM stExpPrimary[];
extern PRS_ELEM stExprParen[];
extern PRS_ELEM stOAdr[];
extern PRS_ELEM stORef[];
extern PRS_ELEM stOSizeof[];
extern PRS_ELEM stFuncOperator[];
extern PRS_ELEM stFuncOperatorParenOpen[];
extern PRS_ELEM stFuncOperatorComma[];
extern PRS_ELEM stFuncOperatorParenClose[];
extern PRS_ELEM stFuncCallNom[];
extern PRS_ELEM stFuncCall[];
extern PRS_ELEM stParAssign[];
extern PRS_ELEM stInstance[];
extern PRS_ELEM stVariable[];
extern PRS_ELEM stArrBase[];
extern PRS_ELEM stArrBaseRef[];
extern PRS_ELEM stArrNext[];
extern PRS_ELEM stArrNextDef[];
extern PRS_ELEM stExpConst[];
extern PRS_ELEM stExpConstNoSign[];
extern PRS_ELEM stExpConstSign[];
extern PRS_ELEM stSignedInteger[];
extern PRS_ELEM stSign[];
extern PRS_ELEM stSignedCast[];
extern PRS_ELEM stDate[];
extern PRS_ELEM stDateTime[];
extern PRS_ELEM stTimeOfDay[];

// The tables by rule name, for handlers that dispatch on it.
enum class STTable : int {
  Unknown = 0,
  StatList,
  If,
  MainIf,
  ElsIf,
  Else,
  Case,
  CaseElement,
  CaseSelect,
  CaseIntval,
  CaseVal,
  CaseValCastNeg,
  CaseValNegVal,
  CaseValOther,
  For,
  ForLimit,
  ByStep,
  While,
  Wait,
  Repeat,
  Exit,
  SubProg,
  FbInvoke,
  FbParams,
  FbIOAssign,
  Assignment,
  SimpleAssign,
  InterfaceAssign,
  OutAssign,
  VoidExpr,
  ILBlock,
  Expression,
  ExpOr,
  OperOr,
  ExpXor,
  OperXor,
  ExpAnd,
  OperAnd,
  ExpEqual,
  OperEqual,
  ExpCompar,
  OperCompar,
  ExpAddSub,
  OperAddSub,
  ExpMulDiv,
  OperMulDivMod,
  OperMulDiv,
  OperMod,
  ExpPower,
  OperPower,
  ExpUnary,
  OperUnary,
  ExpPrimary,
  ExprParen,
  OAdr,
  ORef,
  OSizeof,
  FuncOperator,
  FuncOperatorParenOpen,
  FuncOperatorComma,
  FuncOperatorParenClose,
  FuncCallNom,
  FuncCall,
  ParAssign,
  Instance,
  Variable,
  ArrBase,
  ArrBaseRef,
  ArrNext,
  ArrNextDef,
  ExpConst,
  ExpConstNoSign,
  ExpConstSign,
  SignedInteger,
  Sign,
  SignedCast,
  Date,
  DateTime,
  TimeOfDay,
};

// The rule names of the tables' rows, one slot of fixed size each in the
// order of STTable (slot 0: no table of this grammar), so that a rule name
// the engine passes tells its table by its address alone.
inline constexpr std::size_t kSTTableCount = static_cast<std::size_t>(STTable::TimeOfDay) + 1;
inline constexpr std::size_t kSTRuleNameChars = 32;
inline constexpr wchar_t kSTRuleNames[kSTTableCount][kSTRuleNameChars] = {
    L"",  // Unknown
    L"stStatList",
    L"stIf",
    L"stMainIf",
    L"stElsIf",
    L"stElse",
    L"stCase",
    L"stCaseElement",
    L"stCaseSelect",
    L"stCaseIntval",
    L"stCaseVal",
    L"stCaseValCastNeg",
    L"stCaseValNegVal",
    L"stCaseValOther",
    L"stFor",
    L"stForLimit",
    L"stByStep",
    L"stWhile",
    L"stWait",
    L"stRepeat",
    L"stExit",
    L"stSubProg",
    L"stFbInvoke",
    L"stFbParams",
    L"stFbIOAssign",
    L"stAssignment",
    L"stSimpleAssign",
    L"stInterfaceAssign",
    L"stOutAssign",
    L"stVoidExpr",
    L"stILBlock",
    L"stExpression",
    L"stExpOr",
    L"stOperOr",
    L"stExpXor",
    L"stOperXor",
    L"stExpAnd",
    L"stOperAnd",
    L"stExpEqual",
    L"stOperEqual",
    L"stExpCompar",
    L"stOperCompar",
    L"stExpAddSub",
    L"stOperAddSub",
    L"stExpMulDiv",
    L"stOperMulDivMod",
    L"stOperMulDiv",
    L"stOperMod",
    L"stExpPower",
    L"stOperPower",
    L"stExpUnary",
    L"stOperUnary",
    L"stExpPrimary",
    L"stExprParen",
    L"stOAdr",
    L"stORef",
    L"stOSizeof",
    L"stFuncOperator",
    L"stFuncOperatorParenOpen",
    L"stFuncOperatorComma",
    L"stFuncOperatorParenClose",
    L"stFuncCallNom",
    L"stFuncCall",
    L"stParAssign",
    L"stInstance",
    L"stVariable",
    L"stArrBase",
    L"stArrBaseRef",
    L"stArrNext",
    L"stArrNextDef",
    L"stExpConst",
    L"stExpConstNoSign",
    L"stExpConstSign",
    L"stSignedInteger",
    L"stSign",
    L"stSignedCast",
    L"stDate",
    L"stDateTime",
    L"stTimeOfDay",
};
constexpr const wchar_t* STRuleName(STTable table) { return kSTRuleNames[static_cast<std::size_t>(table)]; }

// The table of a rule name (Unknown for null and names of other grammars).
// The names of the rows are told by their address; any other text is
// looked up by its characters (out of line).
STTable STTableByText(const wchar_t* name);
inline STTable STTableOf(const wchar_t* name) {
  const std::uintptr_t offset =
      reinterpret_cast<std::uintptr_t>(name) - reinterpret_cast<std::uintptr_t>(&kSTRuleNames[0][0]);
  constexpr std::uintptr_t kSlotBytes = sizeof(kSTRuleNames[0]);
  if (offset < sizeof(kSTRuleNames) && offset % kSlotBytes == 0) return static_cast<STTable>(offset / kSlotBytes);
  return STTableByText(name);
}

// Element slots of the ST grammar.
enum : int {
  ST_ELEM_CASE_LABEL = 1,  // CASE label value: any token
  ST_ELEM_MULDIV = 3,  // "*" or "/"
  ST_ELEM_ADDSUB = 4,  // "+" or "-"
  ST_ELEM_COMPARE = 5,  // ">", "<", "<=" or ">="
  ST_ELEM_EQUAL = 6,  // "=" or "<>"
  ST_ELEM_ARRAY_NAME = 7,  // name of an indexed variable (no "%")
  ST_ELEM_OPERAND = 10,  // a whole operand: name, path, literal
  ST_ELEM_MEMBER_INDEXED = 11,  // member part before a further index (".m")
  ST_ELEM_MEMBER_PATH = 12,  // trailing member path (".m" or "^.m")
  ST_ELEM_REAL_MANTISSA = 13,  // real mantissa ending in "E", optionally typed
  ST_ELEM_REAL_PREFIX_SIGN = 14,  // sign after a typed prefix, adjacent
  ST_ELEM_REAL_EXP_SIGN = 15,  // exponent sign, adjacent
  ST_ELEM_REAL_EXPONENT = 16,  // exponent digits, adjacent
  ST_ELEM_SIGNED_INTEGER = 17,  // decimal integer after a sign
  ST_ELEM_CARET = 18,  // a caret alone
  ST_ELEM_CAST_PREFIX = 19,  // typed-constant prefix of a signed cast
  ST_ELEM_CAST_VALUE = 20,  // value of a signed cast
  ST_ELEM_CAST_SIGN = 21,  // sign of a signed cast
  ST_ELEM_DATE_PREFIX = 22,  // date prefix with the year ("D#2020")
  ST_ELEM_DATE_MONTH = 23,  // month of a date
  ST_ELEM_DATE_DAY = 24,  // day of a date
  ST_ELEM_DT_PREFIX = 25,  // date-and-time prefix with the year
  ST_ELEM_DT_MONTH = 26,  // month of a date and time
  ST_ELEM_DT_DAY = 27,  // day of a date and time
  ST_ELEM_DT_HOUR = 28,  // hour of a date and time
  ST_ELEM_MINUTES = 29,  // minutes
  ST_ELEM_SECONDS = 30,  // seconds
  ST_ELEM_TOD_PREFIX = 31,  // time-of-day prefix with the hour
  ST_ELEM_FUNC_OPERATOR = 32,  // operator name of an operator call (ADD, ..., NE)
  ST_ELEM_REAL_PREFIX = 33,  // typed-constant prefix of a signed real
  ST_ELEM_CASE_PREFIX = 34,  // typed-literal prefix of a CASE label (exact case)
  ST_ELEM_ERROR = 100,  // error slot: the token that begins no statement; never accepted
};
