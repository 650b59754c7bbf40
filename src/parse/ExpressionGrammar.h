#pragma once
// Grammar of the constant expressions of initial values: sums and differences
// of products and quotients of factors; a factor is a parenthesised
// expression or an operand (element 1: a number or a name) with at most one
// sign in front. The root is the table idKExpression itself.
//
// The tables are static data, built at load time; the handler that walks them
// is the constant-expression evaluator of the initial values.

#include "platform/CodeParser.h"

class CParser;

extern PRS_ELEM idKExpression[];
extern PRS_ELEM idAddSubExprBase[];
extern PRS_ELEM idAddSubExpr[];
extern PRS_ELEM idMulDivExprBase[];
extern PRS_ELEM idMulDivExpr[];
extern PRS_ELEM idKFactor[];
extern PRS_ELEM idSubKExpr[];
extern PRS_ELEM idElement[];
extern PRS_ELEM idSignedElement[];

// Element id of an operand in idElement and idSignedElement.
constexpr int KEXPR_ELEMENT_OPERAND = 1;

// Sets up a tokenizer for constant expressions: separators line feed,
// carriage return, blank and tab; "(", ")", "+", "-", "*", "/" as tokens;
// comments "(*" to "*)" and "/*" to "*/"; quote ' and escape \.
void CreateKExpressionTokenizer(CParser* parser);
