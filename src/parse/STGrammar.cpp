/*
 * Holds the ST grammar as data: arrays of rows that the engine of platform/CodeParser.h walks,
 * starting at stCodeRoot and moving from table to table through the addresses in the PrsTable
 * rows. Statements lead into stExpression, which descends one table per precedence level to
 * stExpPrimary and stVariable, and brackets lead back up to stExpression. Rows of alternatives are
 * ordered, with longer or more specific forms ahead of those that would accept just their first
 * token. Each PrsTable row is named by a slot of kSTRuleNames, so STTableOf can turn the name back
 * into an STTable value from its address; STTableByText serves names held elsewhere.
 */
#include "parse/STGrammar.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The guard row in stStatList takes this flag's address, not its value, so a change applies to
// later parses without rebuilding the tables.
bool s_isExtendedST = false;
// Shared by address with the keyword rows here. Rows made with PrsToken, PrsLiteral or PrsElement
// do not receive it.
bool s_bSTKeywordsNoCase = true;

// The tables may name each other in any order, and in cycles, because the header declares them all
// and a row needs only an address. In the statement list this root repeats, order matters: f(a,
// b); fails as stSubProg, whose parameters need := or =>, then as stAssignment, and is finally
// taken by stVoidExpr as a function call. The error slot stays last, so it is reached only when no
// statement row has matched.
PRS_ELEM stCodeRoot[] = {
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// Statements

PRS_ELEM stStatList[] = {
    PrsTable(STRuleName(STTable::If), stIf, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::Case), stCase, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::For), stFor, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::While), stWhile, PRS_ELLOG_ALT),
    PrsGuardFlag(&s_isExtendedST, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::Wait), stWait, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::Repeat), stRepeat, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::Exit), stExit, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::SubProg), stSubProg, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::Assignment), stAssignment, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::VoidExpr), stVoidExpr, PRS_ELLOG_ALT),
    PrsToken(L";", PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::ILBlock), stILBlock, PRS_ELLOG_ALT),
    PrsElement(ST_ELEM_ERROR, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// The first branch, the ELSIF branches and the ELSE branch are separate tables, so each condition
// with its statements carries its own rule name. END_IF and its semicolon belong to this table and
// close the whole chain once, however many ELSIF branches there are.
PRS_ELEM stIf[] = {
    PrsKeyword(L"IF", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(STRuleName(STTable::MainIf), stMainIf),
    PrsTable(STRuleName(STTable::ElsIf), stElsIf, PRS_ELLOG_GROUP_END),
    PrsTable(STRuleName(STTable::Else), stElse, PRS_ELLOG_OPTIONAL),
    PrsKeyword(L"END_IF", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

// Starts after IF, which stIf has already taken. The statement list may be empty, so IF a THEN
// END_IF; fits.
PRS_ELEM stMainIf[] = {
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsKeyword(L"THEN", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// Carries its own keyword, unlike stMainIf, because stIf repeats this table and the keyword is
// what tells whether another branch follows.
PRS_ELEM stElsIf[] = {
    PrsKeyword(L"ELSIF", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsKeyword(L"THEN", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// Shared by stIf and stCase, so a change here alters both statements. It leaves the closing
// keyword to them.
PRS_ELEM stElse[] = {
    PrsKeyword(L"ELSE", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// ELSE can come only after the last labelled element, since its row follows the repeated group.
PRS_ELEM stCase[] = {
    PrsKeyword(L"CASE", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsKeyword(L"OF", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::CaseElement), stCaseElement, PRS_ELLOG_GROUP_END),
    PrsTable(STRuleName(STTable::Else), stElse, PRS_ELLOG_OPTIONAL),
    PrsKeyword(L"END_CASE", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

// One or more labels, then the statements they share: 1, 3..5: x := 0; has the selections 1 and
// 3..5. A label accepts any token, so the ELSE or END_CASE after the last element is also tried as
// one; the commit flag therefore sits on the colon, the first token that shows a label was really
// read. The statement list stops before a next label such as 7: because 7 followed by a colon is
// neither an assignment nor an expression closed by a semicolon.
PRS_ELEM stCaseElement[] = {
    PrsTable(STRuleName(STTable::CaseSelect), stCaseSelect),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(STRuleName(STTable::CaseSelect), stCaseSelect, PRS_ELLOG_GROUP_END),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// A single value, or a range when stCaseIntval follows: 3..5 gives the value 3 here and the upper
// bound 5 in stCaseIntval.
PRS_ELEM stCaseSelect[] = {
    PrsTable(STRuleName(STTable::CaseVal), stCaseVal),
    PrsTable(STRuleName(STTable::CaseIntval), stCaseIntval, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// Holds only the dots and the upper bound; the lower bound was already read by stCaseSelect. Both
// bounds use stCaseVal, so -5..-1 is accepted.
PRS_ELEM stCaseIntval[] = {
    PrsToken(L".."),
    PrsTable(STRuleName(STTable::CaseVal), stCaseVal),
    PrsEnd(),
};

// The plain form must stay last. Its label slot accepts any token, so placed first it would take
// the minus of -5, or the prefix of INT#-5, as the whole label and leave the rest unread.
PRS_ELEM stCaseVal[] = {
    PrsTable(STRuleName(STTable::CaseValCastNeg), stCaseValCastNeg, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::CaseValNegVal), stCaseValNegVal, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::CaseValOther), stCaseValOther, PRS_ELLOG_ALT),
    PrsEnd(),
};

// A typed negative label comes as three parts: INT#-5 is the prefix, the minus and the value 5.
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

// FOR i := 1 TO 10 BY 2 DO splits into the start assignment, the limit and the step. The start
// uses stSimpleAssign directly, so ?= is not accepted there, and no semicolon follows it. Without
// BY the step table is simply absent from the match.
PRS_ELEM stFor[] = {
    PrsKeyword(L"FOR", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(STRuleName(STTable::SimpleAssign), stSimpleAssign),
    PrsTable(STRuleName(STTable::ForLimit), stForLimit),
    PrsTable(STRuleName(STTable::ByStep), stByStep, PRS_ELLOG_OPTIONAL),
    PrsKeyword(L"DO", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsKeyword(L"END_FOR", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

// The limit has a table of its own, which gives its expression a rule name distinct from that of
// the start value and the step.
PRS_ELEM stForLimit[] = {
    PrsKeyword(L"TO", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsEnd(),
};

PRS_ELEM stByStep[] = {
    PrsKeyword(L"BY", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsEnd(),
};

PRS_ELEM stWhile[] = {
    PrsKeyword(L"WHILE", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsKeyword(L"DO", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsKeyword(L"END_WHILE", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

// Has the same shape as stWhile but its own rule name. It is reached only through stStatList,
// where the guard row on s_isExtendedST must stay directly before it, since the guard governs the
// alternative that follows.
PRS_ELEM stWait[] = {
    PrsKeyword(L"WAITING", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsKeyword(L"DO", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsKeyword(L"END_WAITING", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

// The condition comes after the statements and is ended by END_REPEAT, not by a semicolon: REPEAT
// x := x + 1; UNTIL x > 9 END_REPEAT;
PRS_ELEM stRepeat[] = {
    PrsKeyword(L"REPEAT", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsTable(STRuleName(STTable::StatList), stStatList, PRS_ELLOG_GROUP_END),
    PrsKeyword(L"UNTIL", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsKeyword(L"END_REPEAT", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stExit[] = {
    PrsKeyword(L"EXIT", &s_bSTKeywordsNoCase),
    PrsToken(L";"),
    PrsEnd(),
};

// The closing semicolon stands after the alternatives and so serves both of them; stFbInvoke
// itself ends at its bracket.
PRS_ELEM stSubProg[] = {
    PrsTable(STRuleName(STTable::FbInvoke), stFbInvoke, PRS_ELLOG_ALT),
    PrsKeyword(L"RETURN", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT_LAST),
    PrsToken(L";"),
    PrsEnd(),
};

// Matches a call with named parameters or none, such as fb(); or fb(a := 1, q => b);. Positional
// arguments do not fit and are left to the expression rules.
PRS_ELEM stFbInvoke[] = {
    PrsTable(STRuleName(STTable::Instance), stInstance),
    PrsToken(L"("),
    PrsTable(STRuleName(STTable::FbParams), stFbParams, PRS_ELLOG_OPTIONAL),
    PrsToken(L")"),
    PrsEnd(),
};

// Each comma is grouped with the assignment after it, so a trailing comma as in (a := 1,) does not
// match.
PRS_ELEM stFbParams[] = {
    PrsTable(STRuleName(STTable::FbIOAssign), stFbIOAssign),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(STRuleName(STTable::FbIOAssign), stFbIOAssign, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// Inputs and outputs may be mixed in any order; the operator after the left side decides which
// alternative fits.
PRS_ELEM stFbIOAssign[] = {
    PrsTable(STRuleName(STTable::SimpleAssign), stSimpleAssign, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::OutAssign), stOutAssign, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stAssignment[] = {
    PrsTable(STRuleName(STTable::SimpleAssign), stSimpleAssign, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::InterfaceAssign), stInterfaceAssign, PRS_ELLOG_ALT_LAST),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM stSimpleAssign[] = {
    PrsTable(STRuleName(STTable::Variable), stVariable),
    PrsToken(L":="),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsEnd(),
};

PRS_ELEM stInterfaceAssign[] = {
    PrsTable(STRuleName(STTable::Variable), stVariable),
    PrsToken(L"?="),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsEnd(),
};

// The sides are reversed against stSimpleAssign: in q => b the receiving variable b is on the
// right, so only the right side is limited to stVariable.
PRS_ELEM stOutAssign[] = {
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsToken(L"=>"),
    PrsTable(STRuleName(STTable::Variable), stVariable),
    PrsEnd(),
};

// Comes after stAssignment in the statement list and accepts any expression as a statement, which
// is how calls with positional arguments are matched.
PRS_ELEM stVoidExpr[] = {
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsToken(L";"),
    PrsEnd(),
};

// The opening and closing markers are the same text, so such blocks cannot nest: the next {IL}
// always ends the block. What lies between is skipped over rather than matched against the ST
// tables.
PRS_ELEM stILBlock[] = {
    PrsToken(L"{IL}"),
    PrsSkipTo(L"{IL}", PRS_ELLOG_GROUP_END),
    PrsToken(L"{IL}"),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// Expressions

PRS_ELEM stExpression[] = {
    PrsTable(STRuleName(STTable::ExpOr), stExpOr),
    PrsEnd(),
};

// The loosest level. Every binary level has this shape: one operand of the next tighter level,
// then any number of operator and operand pairs. This avoids a table that begins with itself, and
// a OR b OR c is matched as a flat run from left to right. To add a level, change both the operand
// table and the operator table beside it.
PRS_ELEM stExpOr[] = {
    PrsTable(STRuleName(STTable::ExpXor), stExpXor),
    PrsTable(STRuleName(STTable::OperOr), stOperOr, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperOr[] = {
    PrsKeyword(L"OR", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::ExpXor), stExpXor),
    PrsEnd(),
};

PRS_ELEM stExpXor[] = {
    PrsTable(STRuleName(STTable::ExpAnd), stExpAnd),
    PrsTable(STRuleName(STTable::OperXor), stOperXor, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperXor[] = {
    PrsKeyword(L"XOR", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::ExpAnd), stExpAnd),
    PrsEnd(),
};

// Binds tighter than XOR and OR, so a OR b AND c has b AND c as the right operand of OR.
PRS_ELEM stExpAnd[] = {
    PrsTable(STRuleName(STTable::ExpEqual), stExpEqual),
    PrsTable(STRuleName(STTable::OperAnd), stOperAnd, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The two spellings are alternatives for the operator only; the operand row after them is common
// to both.
PRS_ELEM stOperAnd[] = {
    PrsKeyword(L"AND", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsToken(L"&", PRS_ELLOG_ALT_LAST),
    PrsTable(STRuleName(STTable::ExpEqual), stExpEqual),
    PrsEnd(),
};

// Equality is looser than the ordering comparisons, so a < b = c < d compares the results of a < b
// and c < d.
PRS_ELEM stExpEqual[] = {
    PrsTable(STRuleName(STTable::ExpCompar), stExpCompar),
    PrsTable(STRuleName(STTable::OperEqual), stOperEqual, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperEqual[] = {
    PrsElement(ST_ELEM_EQUAL),
    PrsTable(STRuleName(STTable::ExpCompar), stExpCompar),
    PrsEnd(),
};

PRS_ELEM stExpCompar[] = {
    PrsTable(STRuleName(STTable::ExpAddSub), stExpAddSub),
    PrsTable(STRuleName(STTable::OperCompar), stOperCompar, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperCompar[] = {
    PrsElement(ST_ELEM_COMPARE),
    PrsTable(STRuleName(STTable::ExpAddSub), stExpAddSub),
    PrsEnd(),
};

// In 1 + 2 * 3 the first operand is 1, and stOperAddSub then takes the plus with 2 * 3 as one
// stExpMulDiv operand.
PRS_ELEM stExpAddSub[] = {
    PrsTable(STRuleName(STTable::ExpMulDiv), stExpMulDiv),
    PrsTable(STRuleName(STTable::OperAddSub), stOperAddSub, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperAddSub[] = {
    PrsElement(ST_ELEM_ADDSUB),
    PrsTable(STRuleName(STTable::ExpMulDiv), stExpMulDiv),
    PrsEnd(),
};

PRS_ELEM stExpMulDiv[] = {
    PrsTable(STRuleName(STTable::ExpPower), stExpPower),
    PrsTable(STRuleName(STTable::OperMulDivMod), stOperMulDivMod, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// MOD shares the level of * and / but is a keyword, so it has a separate table that follows the
// case setting. In a * b MOD c the two pairs are matched in the order written.
PRS_ELEM stOperMulDivMod[] = {
    PrsTable(STRuleName(STTable::OperMulDiv), stOperMulDiv, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::OperMod), stOperMod, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stOperMulDiv[] = {
    PrsElement(ST_ELEM_MULDIV),
    PrsTable(STRuleName(STTable::ExpPower), stExpPower),
    PrsEnd(),
};

PRS_ELEM stOperMod[] = {
    PrsKeyword(L"MOD", &s_bSTKeywordsNoCase),
    PrsTable(STRuleName(STTable::ExpPower), stExpPower),
    PrsEnd(),
};

// The operands are unary expressions, so a sign binds tighter than the power: -a ** 2 has -a as
// its base, and 2 ** -1 is accepted. A chain such as 2 ** 3 ** 2 is a flat run of pairs, like the
// other levels.
PRS_ELEM stExpPower[] = {
    PrsTable(STRuleName(STTable::ExpUnary), stExpUnary),
    PrsTable(STRuleName(STTable::OperPower), stOperPower, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stOperPower[] = {
    PrsToken(L"**"),
    PrsTable(STRuleName(STTable::ExpUnary), stExpUnary),
    PrsEnd(),
};

// At most one operator is taken, and it applies to the primary alone: NOT a = b negates a before
// the comparison.
PRS_ELEM stExpUnary[] = {
    PrsTable(STRuleName(STTable::OperUnary), stOperUnary, PRS_ELLOG_OPTIONAL),
    PrsTable(STRuleName(STTable::ExpPrimary), stExpPrimary),
    PrsEnd(),
};

// Plus is not listed, so a leading plus on an integer, as in +5, is left to stSignedInteger. The
// minus of -5 is taken here first.
PRS_ELEM stOperUnary[] = {
    PrsKeyword(L"NOT", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsToken(L"-", PRS_ELLOG_ALT),
    PrsToken(L"?", PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// Each guard tests the next token without taking it and governs the alternative right below, so
// the pairs must stay together. The operator and call forms precede stVariable because a bare
// operand would match the f of f(1) and leave the bracket behind. stFuncCallNom comes before
// stFuncCall and also covers the empty call f(), which stFuncCall cannot match since it needs at
// least one argument.
PRS_ELEM stExpPrimary[] = {
    PrsGuardToken(L"(", PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::ExprParen), stExprParen, PRS_ELLOG_ALT),
    PrsGuardKeyword(L"ADR", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::OAdr), stOAdr, PRS_ELLOG_ALT),
    PrsGuardKeyword(L"REF", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::ORef), stORef, PRS_ELLOG_ALT),
    PrsGuardKeyword(L"SIZEOF", &s_bSTKeywordsNoCase, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::OSizeof), stOSizeof, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::FuncOperator), stFuncOperator, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::FuncCallNom), stFuncCallNom, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::FuncCall), stFuncCall, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::Variable), stVariable, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stExprParen[] = {
    PrsToken(L"("),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsToken(L")"),
    PrsEnd(),
};

// The argument is a stVariable, not an expression: in ADR(a + b) the plus stands where the closing
// bracket is required. stORef and stOSizeof are built the same way.
PRS_ELEM stOAdr[] = {
    PrsKeyword(L"ADR", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsToken(L"("),
    PrsTable(STRuleName(STTable::Variable), stVariable),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stORef[] = {
    PrsKeyword(L"REF", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsToken(L"("),
    PrsTable(STRuleName(STTable::Variable), stVariable),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stOSizeof[] = {
    PrsKeyword(L"SIZEOF", &s_bSTKeywordsNoCase, PRS_ELLOG_COMMIT),
    PrsToken(L"("),
    PrsTable(STRuleName(STTable::Variable), stVariable),
    PrsToken(L")"),
    PrsEnd(),
};

// Takes one expression and then any number of further ones, as in ADD(a, b, c). The brackets and
// commas are tables of their own, so each carries a rule name that tells it from the brackets and
// commas of ordinary calls.
PRS_ELEM stFuncOperator[] = {
    PrsElement(ST_ELEM_FUNC_OPERATOR, PRS_ELLOG_COMMIT),
    PrsGuardToken(L"("),
    PrsTable(STRuleName(STTable::FuncOperatorParenOpen), stFuncOperatorParenOpen),
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsGuardToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(STRuleName(STTable::FuncOperatorComma), stFuncOperatorComma, PRS_ELLOG_GROUP_START),
    PrsTable(STRuleName(STTable::Expression), stExpression, PRS_ELLOG_GROUP_END),
    PrsGuardToken(L")"),
    PrsTable(STRuleName(STTable::FuncOperatorParenClose), stFuncOperatorParenClose),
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

// Has the same rows as stFbInvoke, but is reached from within an expression and has its own rule
// name, so a call used as a value can be told from a call statement.
PRS_ELEM stFuncCallNom[] = {
    PrsTable(STRuleName(STTable::Instance), stInstance),
    PrsToken(L"("),
    PrsTable(STRuleName(STTable::FbParams), stFbParams, PRS_ELLOG_OPTIONAL),
    PrsToken(L")"),
    PrsEnd(),
};

PRS_ELEM stFuncCall[] = {
    PrsTable(STRuleName(STTable::Instance), stInstance),
    PrsToken(L"("),
    PrsTable(STRuleName(STTable::ParAssign), stParAssign),
    PrsToken(L")"),
    PrsEnd(),
};

// Serves both as the positional arguments of stFuncCall and as the index list inside square
// brackets. At least one expression is required, so a[] does not match.
PRS_ELEM stParAssign[] = {
    PrsTable(STRuleName(STTable::Expression), stExpression),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(STRuleName(STTable::Expression), stExpression, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The indexed form goes first; otherwise fb[2](x := 1) would match only the name and stop at the
// square bracket.
PRS_ELEM stInstance[] = {
    PrsTable(STRuleName(STTable::ArrBase), stArrBase, PRS_ELLOG_ALT),
    PrsElement(ST_ELEM_OPERAND, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// ---------------------------------------------------------------------------
// Operands and literals

PRS_ELEM stVariable[] = {
    PrsTable(STRuleName(STTable::ArrBase), stArrBase, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::ExpConst), stExpConst, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::Date), stDate, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::SignedInteger), stSignedInteger, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::SignedCast), stSignedCast, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::DateTime), stDateTime, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::TimeOfDay), stTimeOfDay, PRS_ELLOG_ALT),
    PrsElement(ST_ELEM_OPERAND, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// In a[1, 2]^.m[i].n the name and first index list are matched here, the caret by stArrBaseRef,
// .m[i] by stArrNextDef and .n as a member path. Further dimensions go in the same brackets, since
// each later index needs a member part before it.
PRS_ELEM stArrBase[] = {
    PrsElement(ST_ELEM_ARRAY_NAME),
    PrsToken(L"["),
    PrsTable(STRuleName(STTable::ParAssign), stParAssign),
    PrsToken(L"]"),
    PrsTable(STRuleName(STTable::ArrBaseRef), stArrBaseRef, PRS_ELLOG_OPTIONAL),
    PrsTable(STRuleName(STTable::ArrNext), stArrNext, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM stArrBaseRef[] = {
    PrsElement(ST_ELEM_CARET),
    PrsEnd(),
};

// The indexed member is tried first, because a plain member path would accept the .m of .m[i] and
// leave the index unread.
PRS_ELEM stArrNext[] = {
    PrsTable(STRuleName(STTable::ArrNextDef), stArrNextDef, PRS_ELLOG_ALT),
    PrsElement(ST_ELEM_MEMBER_PATH, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM stArrNextDef[] = {
    PrsElement(ST_ELEM_MEMBER_INDEXED),
    PrsToken(L"["),
    PrsTable(STRuleName(STTable::ParAssign), stParAssign),
    PrsToken(L"]"),
    PrsEnd(),
};

// Covers reals whose exponent has a sign, which arrive in several parts because the sign is a
// token of its own. The exponent sign is required in both alternatives, so 1.5E3 does not match
// here.
PRS_ELEM stExpConst[] = {
    PrsTable(STRuleName(STTable::ExpConstNoSign), stExpConstNoSign, PRS_ELLOG_ALT),
    PrsTable(STRuleName(STTable::ExpConstSign), stExpConstSign, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// For 1.5E+3 the parts are 1.5E, the plus and 3.
PRS_ELEM stExpConstNoSign[] = {
    PrsElement(ST_ELEM_REAL_MANTISSA),
    PrsElement(ST_ELEM_REAL_EXP_SIGN),
    PrsElement(ST_ELEM_REAL_EXPONENT),
    PrsEnd(),
};

// For REAL#-1.5E-3 the parts are the typed prefix, the minus, 1.5E, the second minus and 3. The
// first sign is accepted only together with a prefix.
PRS_ELEM stExpConstSign[] = {
    PrsElement(ST_ELEM_REAL_PREFIX),
    PrsElement(ST_ELEM_REAL_PREFIX_SIGN),
    PrsElement(ST_ELEM_REAL_MANTISSA),
    PrsElement(ST_ELEM_REAL_EXP_SIGN),
    PrsElement(ST_ELEM_REAL_EXPONENT),
    PrsEnd(),
};

PRS_ELEM stSignedInteger[] = {
    PrsTable(STRuleName(STTable::Sign), stSign),
    PrsElement(ST_ELEM_SIGNED_INTEGER),
    PrsEnd(),
};

PRS_ELEM stSign[] = {
    PrsToken(L"+", PRS_ELLOG_ALT),
    PrsToken(L"-", PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// A typed value with a sign, such as INT#-5, is joined from three parts; without this rule the
// minus would look like a subtraction.
PRS_ELEM stSignedCast[] = {
    PrsElement(ST_ELEM_CAST_PREFIX),
    PrsElement(ST_ELEM_CAST_SIGN),
    PrsElement(ST_ELEM_CAST_VALUE),
    PrsEnd(),
};

// D#2020-01-31 arrives as D#2020, 01 and 31 with minus tokens between them. stVariable tries this
// before the plain operand so that the minus signs are not left to stOperAddSub.
PRS_ELEM stDate[] = {
    PrsElement(ST_ELEM_DATE_PREFIX),
    PrsToken(L"-"),
    PrsElement(ST_ELEM_DATE_MONTH),
    PrsToken(L"-"),
    PrsElement(ST_ELEM_DATE_DAY),
    PrsEnd(),
};

// A minus, not a space, joins the day to the hour: DT#2020-01-31-12:30:00. Minutes and seconds are
// both required.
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

// The hour is part of the prefix, so TOD#12:30:00 has only two colons to match. It shares the
// minute and second slots with stDateTime, so a change to those slots affects both.
PRS_ELEM stTimeOfDay[] = {
    PrsElement(ST_ELEM_TOD_PREFIX),
    PrsToken(L":"),
    PrsElement(ST_ELEM_MINUTES),
    PrsToken(L":"),
    PrsElement(ST_ELEM_SECONDS),
    PrsEnd(),
};

// Returns Unknown for null before the lookup, because a string view must not be built from a null
// pointer. The comparison is exact, so a name in different case is also Unknown.
STTable STTableByText(const wchar_t* name) {
  if (!name) return STTable::Unknown;
  static const std::unordered_map<std::wstring_view, STTable> kTables = [] {
    std::unordered_map<std::wstring_view, STTable> tables;
    // Starts at 1 because slot 0 stands for no table. The keys are views into kSTRuleNames, which
    // lives as long as the program, and each ends at the terminator rather than at the full slot
    // width.
    for (std::size_t i = 1; i < kSTTableCount; ++i) tables.emplace(kSTRuleNames[i], static_cast<STTable>(i));
    return tables;
  }();
  // The map is filled once, on the first call that gets past the null test, and only read
  // afterwards.
  const auto it = kTables.find(name);
  return it == kTables.end() ? STTable::Unknown : it->second;
}
