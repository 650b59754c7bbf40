/*
 * Mutually referring tables describe arithmetic from sums through products down to factors, and a
 * function sets up the tokenizer whose tokens they match. A parenthesised factor leads back to the
 * root table. Tables name others defined further down, so they need the header's extern
 * declarations.
 */
#include "parse/ExpressionGrammar.h"

#include "platform/Parser.h"

PRS_ELEM idKExpression[] = {
    PrsTable(L"idAddSubExprBase", idAddSubExprBase, PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM idAddSubExprBase[] = {
    PrsTable(L"idMulDivExprBase", idMulDivExprBase, PRS_ELLOG_ONCE),
    PrsTable(L"idAddSubExpr", idAddSubExpr, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// In 2+3*4 this takes "+" and then all of 3*4 as one operand, so products bind tighter than sums.
PRS_ELEM idAddSubExpr[] = {
    PrsToken(L"+", PRS_ELLOG_ALT),
    PrsToken(L"-", PRS_ELLOG_ALT_LAST),
    PrsTable(L"idMulDivExprBase", idMulDivExprBase, PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM idMulDivExprBase[] = {
    PrsTable(L"idKFactor", idKFactor, PRS_ELLOG_ONCE),
    PrsTable(L"idMulDivExpr", idMulDivExpr, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM idMulDivExpr[] = {
    PrsToken(L"*", PRS_ELLOG_ALT),
    PrsToken(L"/", PRS_ELLOG_ALT_LAST),
    PrsTable(L"idKFactor", idKFactor, PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM idKFactor[] = {
    PrsTable(L"idSubKExpr", idSubKExpr, PRS_ELLOG_ALT),
    PrsTable(L"idElement", idElement, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM idSubKExpr[] = {
    PrsToken(L"(", PRS_ELLOG_ONCE),
    PrsTable(L"idKExpression", idKExpression, PRS_ELLOG_ONCE),
    PrsToken(L")", PRS_ELLOG_ONCE),
    PrsEnd(),
};

PRS_ELEM idElement[] = {
    PrsElement(KEXPR_ELEMENT_OPERAND, PRS_ELLOG_ALT),
    PrsTable(L"idSignedElement", idSignedElement, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// The sign must be followed by an operand, so neither --5 nor -(5) matches.
PRS_ELEM idSignedElement[] = {
    PrsToken(L"-", PRS_ELLOG_ALT),
    PrsToken(L"+", PRS_ELLOG_ALT_LAST),
    PrsElement(KEXPR_ELEMENT_OPERAND, PRS_ELLOG_ONCE),
    PrsEnd(),
};

void CreateKExpressionTokenizer(CParser* parser) {
  if (!parser) return;
  parser->SetSeps(L"\n\r \t");
  // Operators are tokens of their own, so 2+3 needs no blanks around the sign.
  for (const wchar_t* sep : {L"(", L")", L"+", L"-", L"*", L"/"}) parser->AddTokSep(sep);
  parser->AddComm(L"(*", L"*)");
  parser->AddComm(L"/*", L"*/");
}
