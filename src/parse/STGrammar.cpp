#include "parse/STGrammar.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

bool s_isExtendedST = false;
bool s_bSTKeywordsNoCase = true;

PRS_ELEM stCodeRoot[] = {
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// Statements

PRS_ELEM stStatList[] = {
    PrsTable(L"stIf", stIf, PRS_ELLOG_ALT),
    PrsTable(L"stCase", stCase, PRS_ELLOG_ALT),
    PrsTable(L"stFor", stFor, PRS_ELLOG_ALT),
    PrsTable(L"stWhile", stWhile, PRS_ELLOG_ALT),
    PrsGuardFlag(&s_isExtendedST, PRS_ELLOG_ALT),
    PrsTable(L"stWait", stWait, PRS_ELLOG_ALT),
    PrsTable(L"stRepeat", stRepeat, PRS_ELLOG_ALT),
    PrsTable(L"stExit", stExit, PRS_ELLOG_ALT),
    PrsTable(L"stSubProg", stSubProg, PRS_ELLOG_ALT),
    PrsTable(L"stAssignment", stAssignment, PRS_ELLOG_ALT),
    PrsTable(L"stVoidExpr", stVoidExpr, PRS_ELLOG_ALT),
    PrsToken(L";", PRS_ELLOG_ALT),
    PrsTable(L"stILBlock", stILBlock, PRS_ELLOG_ALT),
    PrsElement(ST_ELEM_ERROR, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stIf[] = {
    PrsKeyword(L"IF", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(L"stMainIf", stMainIf),
    PrsTable(L"stElsIf", stElsIf, PRS_ELLOG_GROUP_END),
    PrsTable(L"stElse", stElse, PRS_ELLOG_OPTIONAL),
    PrsKeyword(L"END_IF", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stMainIf[] = {
    PrsTable(L"stExpression", stExpression),
    PrsKeyword(L"THEN", &s_bSTKeywordsNoCase),
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stElsIf[] = {
    PrsKeyword(L"ELSIF", &s_bSTKeywordsNoCase),
    PrsTable(L"stExpression", stExpression),
    PrsKeyword(L"THEN", &s_bSTKeywordsNoCase),
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stElse[] = {
    PrsKeyword(L"ELSE", &s_bSTKeywordsNoCase),
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stCase[] = {
    PrsKeyword(L"CASE", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(L"stExpression", stExpression),
    PrsKeyword(L"OF", &s_bSTKeywordsNoCase),
    PrsTable(L"stCaseElement", stCaseElement, PRS_ELLOG_GROUP_END),
    PrsTable(L"stElse", stElse, PRS_ELLOG_OPTIONAL),
    PrsKeyword(L"END_CASE", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stCaseElement[] = {
    PrsTable(L"stCaseSelect", stCaseSelect),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(L"stCaseSelect", stCaseSelect, PRS_ELLOG_GROUP_END),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stCaseSelect[] = {
    PrsTable(L"stCaseVal", stCaseVal),
    PrsTable(L"stCaseIntval", stCaseIntval, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM stCaseIntval[] = {
    PrsToken(L".."),
    PrsTable(L"stCaseVal", stCaseVal),
    PrsEnd(),
};

PRS_ELEM stCaseVal[] = {
    PrsTable(L"stCaseValCastNeg", stCaseValCastNeg, PRS_ELLOG_ALT),
    PrsTable(L"stCaseValNegVal", stCaseValNegVal, PRS_ELLOG_ALT),
    PrsTable(L"stCaseValOther", stCaseValOther, PRS_ELLOG_ALT),
    PrsEnd(),
};

PRS_ELEM stCaseValCastNeg[] = {
    PrsElement(ST_ELEM_CASE_PREFIX),
    PrsLiteral(L"-"),
    PrsElement(ST_ELEM_CASE_LABEL),
    PrsEnd(),
};

PRS_ELEM stCaseValNegVal[] = {
    PrsLiteral(L"-"),
    PrsElement(ST_ELEM_CASE_LABEL),
    PrsEnd(),
};

PRS_ELEM stCaseValOther[] = {
    PrsElement(ST_ELEM_CASE_LABEL),
    PrsEnd(),
};

PRS_ELEM stFor[] = {
    PrsKeyword(L"FOR", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(L"stSimpleAssign", stSimpleAssign),
    PrsTable(L"stForLimit", stForLimit),
    PrsTable(L"stByStep", stByStep, PRS_ELLOG_OPTIONAL),
    PrsKeyword(L"DO", &s_bSTKeywordsNoCase),
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsKeyword(L"END_FOR", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stForLimit[] = {
    PrsKeyword(L"TO", &s_bSTKeywordsNoCase),
    PrsTable(L"stExpression", stExpression),
    PrsEnd(),
};

PRS_ELEM stByStep[] = {
    PrsKeyword(L"BY", &s_bSTKeywordsNoCase),
    PrsTable(L"stExpression", stExpression),
    PrsEnd(),
};

PRS_ELEM stWhile[] = {
    PrsKeyword(L"WHILE", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(L"stExpression", stExpression),
    PrsKeyword(L"DO", &s_bSTKeywordsNoCase),
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsKeyword(L"END_WHILE", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stWait[] = {
    PrsKeyword(L"WAITING", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(L"stExpression", stExpression),
    PrsKeyword(L"DO", &s_bSTKeywordsNoCase),
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsKeyword(L"END_WAITING", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stRepeat[] = {
    PrsKeyword(L"REPEAT", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(L"stStatList", stStatList, PRS_ELLOG_GROUP_END),
    PrsKeyword(L"UNTIL", &s_bSTKeywordsNoCase),
    PrsTable(L"stExpression", stExpression),
    PrsKeyword(L"END_REPEAT", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stExit[] = {
    PrsKeyword(L"EXIT", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stSubProg[] = {
    PrsTable(L"stFbInvoke", stFbInvoke, PRS_ELLOG_ALT),
    PrsKeyword(L"RETURN", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT_LAST),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stFbInvoke[] = {
    PrsTable(L"stInstance", stInstance),
    PrsToken(L"("),
    PrsTable(L"stFbParams", stFbParams, PRS_ELLOG_OPTIONAL),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stFbParams[] = {
    PrsTable(L"stFbIOAssign", stFbIOAssign),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(L"stFbIOAssign", stFbIOAssign, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stFbIOAssign[] = {
    PrsTable(L"stSimpleAssign", stSimpleAssign, PRS_ELLOG_ALT),
    PrsTable(L"stOutAssign", stOutAssign, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stAssignment[] = {
    PrsTable(L"stSimpleAssign", stSimpleAssign, PRS_ELLOG_ALT),
    PrsTable(L"stInterfaceAssign", stInterfaceAssign, PRS_ELLOG_ALT_LAST),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stSimpleAssign[] = {
    PrsTable(L"stVariable", stVariable),
    PrsToken(L":="),
    PrsTable(L"stExpression", stExpression),
    PrsEnd(),
};

PRS_ELEM stInterfaceAssign[] = {
    PrsTable(L"stVariable", stVariable),
    PrsToken(L"?="),
    PrsTable(L"stExpression", stExpression),
    PrsEnd(),
};

PRS_ELEM stOutAssign[] = {
    PrsTable(L"stExpression", stExpression),
    PrsToken(L"=>"),
    PrsTable(L"stVariable", stVariable),
    PrsEnd(),
};

PRS_ELEM stVoidExpr[] = {
    PrsTable(L"stExpression", stExpression),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stILBlock[] = {
    PrsToken(L"{IL}"),
    PrsSkipTo(L"{IL}", PRS_ELLOG_GROUP_END),
    PrsToken(L"{IL}"),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// Expressions

PRS_ELEM stExpression[] = {
    PrsTable(L"stExpOr", stExpOr),
    PrsEnd(),
};

PRS_ELEM stExpOr[] = {
    PrsTable(L"stExpXor", stExpXor),
    PrsTable(L"stOperOr", stOperOr, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperOr[] = {
    PrsKeyword(L"OR", &s_bSTKeywordsNoCase),
    PrsTable(L"stExpXor", stExpXor),
    PrsEnd(),
};

PRS_ELEM stExpXor[] = {
    PrsTable(L"stExpAnd", stExpAnd),
    PrsTable(L"stOperXor", stOperXor, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperXor[] = {
    PrsKeyword(L"XOR", &s_bSTKeywordsNoCase),
    PrsTable(L"stExpAnd", stExpAnd),
    PrsEnd(),
};

PRS_ELEM stExpAnd[] = {
    PrsTable(L"stExpEqual", stExpEqual),
    PrsTable(L"stOperAnd", stOperAnd, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperAnd[] = {
    PrsKeyword(L"AND", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsToken(L"&", PRS_ELLOG_ALT_LAST),
    PrsTable(L"stExpEqual", stExpEqual),
    PrsEnd(),
};

PRS_ELEM stExpEqual[] = {
    PrsTable(L"stExpCompar", stExpCompar),
    PrsTable(L"stOperEqual", stOperEqual, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperEqual[] = {
    PrsElement(ST_ELEM_EQUAL),
    PrsTable(L"stExpCompar", stExpCompar),
    PrsEnd(),
};

PRS_ELEM stExpCompar[] = {
    PrsTable(L"stExpAddSub", stExpAddSub),
    PrsTable(L"stOperCompar", stOperCompar, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperCompar[] = {
    PrsElement(ST_ELEM_COMPARE),
    PrsTable(L"stExpAddSub", stExpAddSub),
    PrsEnd(),
};

PRS_ELEM stExpAddSub[] = {
    PrsTable(L"stExpMulDiv", stExpMulDiv),
    PrsTable(L"stOperAddSub", stOperAddSub, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperAddSub[] = {
    PrsElement(ST_ELEM_ADDSUB),
    PrsTable(L"stExpMulDiv", stExpMulDiv),
    PrsEnd(),
};

PRS_ELEM stExpMulDiv[] = {
    PrsTable(L"stExpPower", stExpPower),
    PrsTable(L"stOperMulDivMod", stOperMulDivMod, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperMulDivMod[] = {
    PrsTable(L"stOperMulDiv", stOperMulDiv, PRS_ELLOG_ALT),
    PrsTable(L"stOperMod", stOperMod, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stOperMulDiv[] = {
    PrsElement(ST_ELEM_MULDIV),
    PrsTable(L"stExpPower", stExpPower),
    PrsEnd(),
};

PRS_ELEM stOperMod[] = {
    PrsKeyword(L"MOD", &s_bSTKeywordsNoCase),
    PrsTable(L"stExpPower", stExpPower),
    PrsEnd(),
};

PRS_ELEM stExpPower[] = {
    PrsTable(L"stExpUnary", stExpUnary),
    PrsTable(L"stOperPower", stOperPower, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperPower[] = {
    PrsToken(L"**"),
    PrsTable(L"stExpUnary", stExpUnary),
    PrsEnd(),
};

PRS_ELEM stExpUnary[] = {
    PrsTable(L"stOperUnary", stOperUnary, PRS_ELLOG_OPTIONAL),
    PrsTable(L"stExpPrimary", stExpPrimary),
    PrsEnd(),
};

PRS_ELEM stOperUnary[] = {
    PrsKeyword(L"NOT", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsToken(L"-", PRS_ELLOG_ALT),
    PrsToken(L"?", PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stExpPrimary[] = {
    PrsGuardToken(L"(", PRS_ELLOG_ALT),
    PrsTable(L"stExprParen", stExprParen, PRS_ELLOG_ALT),
    PrsGuardKeyword(L"ADR", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsTable(L"stOAdr", stOAdr, PRS_ELLOG_ALT),
    PrsGuardKeyword(L"REF", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsTable(L"stORef", stORef, PRS_ELLOG_ALT),
    PrsGuardKeyword(L"SIZEOF", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsTable(L"stOSizeof", stOSizeof, PRS_ELLOG_ALT),
    PrsTable(L"stFuncOperator", stFuncOperator, PRS_ELLOG_ALT),
    PrsTable(L"stFuncCallNom", stFuncCallNom, PRS_ELLOG_ALT),
    PrsTable(L"stFuncCall", stFuncCall, PRS_ELLOG_ALT),
    PrsTable(L"stVariable", stVariable, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stExprParen[] = {
    PrsToken(L"("),
    PrsTable(L"stExpression", stExpression),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stOAdr[] = {
    PrsKeyword(L"ADR", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsToken(L"("),
    PrsTable(L"stVariable", stVariable),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stORef[] = {
    PrsKeyword(L"REF", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsToken(L"("),
    PrsTable(L"stVariable", stVariable),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stOSizeof[] = {
    PrsKeyword(L"SIZEOF", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsToken(L"("),
    PrsTable(L"stVariable", stVariable),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stFuncOperator[] = {
    PrsElement(ST_ELEM_FUNC_OPERATOR, PRS_ELLOG_COMMIT),
    PrsGuardToken(L"("),
    PrsTable(L"stFuncOperatorParenOpen", stFuncOperatorParenOpen),
    PrsTable(L"stExpression", stExpression),
    PrsGuardToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(L"stFuncOperatorComma", stFuncOperatorComma, PRS_ELLOG_GROUP_START),
    PrsTable(L"stExpression", stExpression, PRS_ELLOG_GROUP_END),
    PrsGuardToken(L")"),
    PrsTable(L"stFuncOperatorParenClose", stFuncOperatorParenClose),
    PrsEnd(),
};

PRS_ELEM stFuncOperatorParenOpen[] = {
    PrsToken(L"(", PRS_ELLOG_COMMIT),
    PrsEnd(),
};

PRS_ELEM stFuncOperatorComma[] = {
    PrsToken(L","),
    PrsEnd(),
};

PRS_ELEM stFuncOperatorParenClose[] = {
    PrsToken(L")", PRS_ELLOG_COMMIT),
    PrsEnd(),
};

PRS_ELEM stFuncCallNom[] = {
    PrsTable(L"stInstance", stInstance),
    PrsToken(L"("),
    PrsTable(L"stFbParams", stFbParams, PRS_ELLOG_OPTIONAL),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stFuncCall[] = {
    PrsTable(L"stInstance", stInstance),
    PrsToken(L"("),
    PrsTable(L"stParAssign", stParAssign),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stParAssign[] = {
    PrsTable(L"stExpression", stExpression),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(L"stExpression", stExpression, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stInstance[] = {
    PrsTable(L"stArrBase", stArrBase, PRS_ELLOG_ALT),
    PrsElement(ST_ELEM_OPERAND, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// Operands and literals

PRS_ELEM stVariable[] = {
    PrsTable(L"stArrBase", stArrBase, PRS_ELLOG_ALT),
    PrsTable(L"stExpConst", stExpConst, PRS_ELLOG_ALT),
    PrsTable(L"stDate", stDate, PRS_ELLOG_ALT),
    PrsTable(L"stSignedInteger", stSignedInteger, PRS_ELLOG_ALT),
    PrsTable(L"stSignedCast", stSignedCast, PRS_ELLOG_ALT),
    PrsTable(L"stDateTime", stDateTime, PRS_ELLOG_ALT),
    PrsTable(L"stTimeOfDay", stTimeOfDay, PRS_ELLOG_ALT),
    PrsElement(ST_ELEM_OPERAND, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stArrBase[] = {
    PrsElement(ST_ELEM_ARRAY_NAME),
    PrsToken(L"["),
    PrsTable(L"stParAssign", stParAssign),
    PrsToken(L"]"),
    PrsTable(L"stArrBaseRef", stArrBaseRef, PRS_ELLOG_OPTIONAL),
    PrsTable(L"stArrNext", stArrNext, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stArrBaseRef[] = {
    PrsElement(ST_ELEM_CARET),
    PrsEnd(),
};

PRS_ELEM stArrNext[] = {
    PrsTable(L"stArrNextDef", stArrNextDef, PRS_ELLOG_ALT),
    PrsElement(ST_ELEM_MEMBER_PATH, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stArrNextDef[] = {
    PrsElement(ST_ELEM_MEMBER_INDEXED),
    PrsToken(L"["),
    PrsTable(L"stParAssign", stParAssign),
    PrsToken(L"]"),
    PrsEnd(),
};

PRS_ELEM stExpConst[] = {
    PrsTable(L"stExpConstNoSign", stExpConstNoSign, PRS_ELLOG_ALT),
    PrsTable(L"stExpConstSign", stExpConstSign, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stExpConstNoSign[] = {
    PrsElement(ST_ELEM_REAL_MANTISSA),
    PrsElement(ST_ELEM_REAL_EXP_SIGN),
    PrsElement(ST_ELEM_REAL_EXPONENT),
    PrsEnd(),
};

PRS_ELEM stExpConstSign[] = {
    PrsElement(ST_ELEM_REAL_PREFIX),
    PrsElement(ST_ELEM_REAL_PREFIX_SIGN),
    PrsElement(ST_ELEM_REAL_MANTISSA),
    PrsElement(ST_ELEM_REAL_EXP_SIGN),
    PrsElement(ST_ELEM_REAL_EXPONENT),
    PrsEnd(),
};

PRS_ELEM stSignedInteger[] = {
    PrsTable(L"stSign", stSign),
    PrsElement(ST_ELEM_SIGNED_INTEGER),
    PrsEnd(),
};

PRS_ELEM stSign[] = {
    PrsToken(L"+", PRS_ELLOG_ALT),
    PrsToken(L"-", PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stSignedCast[] = {
    PrsElement(ST_ELEM_CAST_PREFIX),
    PrsElement(ST_ELEM_CAST_SIGN),
    PrsElement(ST_ELEM_CAST_VALUE),
    PrsEnd(),
};

PRS_ELEM stDate[] = {
    PrsElement(ST_ELEM_DATE_PREFIX),
    PrsToken(L"-"),
    PrsElement(ST_ELEM_DATE_MONTH),
    PrsToken(L"-"),
    PrsElement(ST_ELEM_DATE_DAY),
    PrsEnd(),
};

PRS_ELEM stDateTime[] = {
    PrsElement(ST_ELEM_DT_PREFIX),
    PrsToken(L"-"),
    PrsElement(ST_ELEM_DT_MONTH),
    PrsToken(L"-"),
    PrsElement(ST_ELEM_DT_DAY),
    PrsToken(L"-"),
    PrsElement(ST_ELEM_DT_HOUR),
    PrsToken(L":"),
    PrsElement(ST_ELEM_MINUTES),
    PrsToken(L":"),
    PrsElement(ST_ELEM_SECONDS),
    PrsEnd(),
};

PRS_ELEM stTimeOfDay[] = {
    PrsElement(ST_ELEM_TOD_PREFIX),
    PrsToken(L":"),
    PrsElement(ST_ELEM_MINUTES),
    PrsToken(L":"),
    PrsElement(ST_ELEM_SECONDS),
    PrsEnd(),
};

STTable STTableOf(const wchar_t* name) {
  static const std::unordered_map<std::wstring_view, STTable> kTables = {
      {L"stStatList", STTable::StatList},
      {L"stIf", STTable::If},
      {L"stMainIf", STTable::MainIf},
      {L"stElsIf", STTable::ElsIf},
      {L"stElse", STTable::Else},
      {L"stCase", STTable::Case},
      {L"stCaseElement", STTable::CaseElement},
      {L"stCaseSelect", STTable::CaseSelect},
      {L"stCaseIntval", STTable::CaseIntval},
      {L"stCaseVal", STTable::CaseVal},
      {L"stCaseValCastNeg", STTable::CaseValCastNeg},
      {L"stCaseValNegVal", STTable::CaseValNegVal},
      {L"stCaseValOther", STTable::CaseValOther},
      {L"stFor", STTable::For},
      {L"stForLimit", STTable::ForLimit},
      {L"stByStep", STTable::ByStep},
      {L"stWhile", STTable::While},
      {L"stWait", STTable::Wait},
      {L"stRepeat", STTable::Repeat},
      {L"stExit", STTable::Exit},
      {L"stSubProg", STTable::SubProg},
      {L"stFbInvoke", STTable::FbInvoke},
      {L"stFbParams", STTable::FbParams},
      {L"stFbIOAssign", STTable::FbIOAssign},
      {L"stAssignment", STTable::Assignment},
      {L"stSimpleAssign", STTable::SimpleAssign},
      {L"stInterfaceAssign", STTable::InterfaceAssign},
      {L"stOutAssign", STTable::OutAssign},
      {L"stVoidExpr", STTable::VoidExpr},
      {L"stILBlock", STTable::ILBlock},
      {L"stExpression", STTable::Expression},
      {L"stExpOr", STTable::ExpOr},
      {L"stOperOr", STTable::OperOr},
      {L"stExpXor", STTable::ExpXor},
      {L"stOperXor", STTable::OperXor},
      {L"stExpAnd", STTable::ExpAnd},
      {L"stOperAnd", STTable::OperAnd},
      {L"stExpEqual", STTable::ExpEqual},
      {L"stOperEqual", STTable::OperEqual},
      {L"stExpCompar", STTable::ExpCompar},
      {L"stOperCompar", STTable::OperCompar},
      {L"stExpAddSub", STTable::ExpAddSub},
      {L"stOperAddSub", STTable::OperAddSub},
      {L"stExpMulDiv", STTable::ExpMulDiv},
      {L"stOperMulDivMod", STTable::OperMulDivMod},
      {L"stOperMulDiv", STTable::OperMulDiv},
      {L"stOperMod", STTable::OperMod},
      {L"stExpPower", STTable::ExpPower},
      {L"stOperPower", STTable::OperPower},
      {L"stExpUnary", STTable::ExpUnary},
      {L"stOperUnary", STTable::OperUnary},
      {L"stExpPrimary", STTable::ExpPrimary},
      {L"stExprParen", STTable::ExprParen},
      {L"stOAdr", STTable::OAdr},
      {L"stORef", STTable::ORef},
      {L"stOSizeof", STTable::OSizeof},
      {L"stFuncOperator", STTable::FuncOperator},
      {L"stFuncOperatorParenOpen", STTable::FuncOperatorParenOpen},
      {L"stFuncOperatorComma", STTable::FuncOperatorComma},
      {L"stFuncOperatorParenClose", STTable::FuncOperatorParenClose},
      {L"stFuncCallNom", STTable::FuncCallNom},
      {L"stFuncCall", STTable::FuncCall},
      {L"stParAssign", STTable::ParAssign},
      {L"stInstance", STTable::Instance},
      {L"stVariable", STTable::Variable},
      {L"stArrBase", STTable::ArrBase},
      {L"stArrBaseRef", STTable::ArrBaseRef},
      {L"stArrNext", STTable::ArrNext},
      {L"stArrNextDef", STTable::ArrNextDef},
      {L"stExpConst", STTable::ExpConst},
      {L"stExpConstNoSign", STTable::ExpConstNoSign},
      {L"stExpConstSign", STTable::ExpConstSign},
      {L"stSignedInteger", STTable::SignedInteger},
      {L"stSign", STTable::Sign},
      {L"stSignedCast", STTable::SignedCast},
      {L"stDate", STTable::Date},
      {L"stDateTime", STTable::DateTime},
      {L"stTimeOfDay", STTable::TimeOfDay},
  };
  if (!name) return STTable::Unknown;
  // The engine passes the rule names of the rows: their addresses find the
  // table without hashing the text. Other texts are looked up by name.
  static const std::unordered_map<const wchar_t*, STTable> kRows = [] {
    std::unordered_map<const wchar_t*, STTable> rows;
    std::vector<const PRS_ELEM*> pending = {stCodeRoot};
    std::unordered_set<const PRS_ELEM*> seen;
    while (!pending.empty()) {
      const PRS_ELEM* table = pending.back();
      pending.pop_back();
      if (!seen.insert(table).second) continue;
      for (const PRS_ELEM* row = table; row->type != PRS_END; ++row) {
        if (row->type != PRS_TABLE) continue;
        const auto it = kTables.find(row->name.text);
        if (it != kTables.end()) rows.emplace(row->name.text, it->second);
        pending.push_back(row->data.table);
      }
    }
    return rows;
  }();
  // A small per-thread cache in front: handlers ask for the same few names
  // over and over.
  struct Slot {
    const wchar_t* key = nullptr;
    STTable value = STTable::Unknown;
  };
  thread_local Slot cache[128];
  Slot& slot = cache[(reinterpret_cast<std::uintptr_t>(name) >> 3) & 127];
  if (slot.key == name) return slot.value;
  const auto row = kRows.find(name);
  if (row != kRows.end()) {
    slot.key = name;
    slot.value = row->second;
    return row->second;
  }
  const auto it = kTables.find(name);
  return it == kTables.end() ? STTable::Unknown : it->second;
}
