/*
 * Supplies the operand counts and the display words for elements of a postfix expression. Both
 * depend on the stored codes alone, and the dump and info texts are assembled from the same two
 * word lookups plus the element's own text.
 */
#include "build/PlcSTExprElement.h"

// FromObject relies on this tag before it casts, so each element must carry it from construction
// on.
CPlcSTExprElement::CPlcSTExprElement() { objectType = stObjExprElement; }

CPlcSTExprElement::~CPlcSTExprElement() = default;

int CPlcSTExprElement::GetArity() const {
  switch (opType) {
    case stOpNone: return -1;
    case stOpNeg:
    case stOpNot:
    case stOpAdr:
    case stOpRef: return 1;
    // Also covers the load and store codes 20 to 22, so 2 is a real operand count only for the
    // binary operators.
    default: return 2;
  }
}

const wchar_t* CPlcSTExprElement::OpTypeToILString(STOpType type) {
  switch (type) {
    case stOpOr: return L"OR";
    case stOpXor: return L"XOR";
    case stOpAnd: return L"AND";
    case stOpLt: return L"LT";
    case stOpGt: return L"GT";
    case stOpLe: return L"LE";
    case stOpGe: return L"GE";
    case stOpEq: return L"EQ";
    case stOpNe: return L"NE";
    case stOpAdd: return L"ADD";
    case stOpSub: return L"SUB";
    case stOpMul: return L"MUL";
    case stOpDiv: return L"DIV";
    case stOpMod: return L"MOD";
    case stOpPow: return L"POW";
    case stOpNeg: return L"(-)";
    case stOpNot: return L"NOT";
    case stOpAdr: return L"ADR";
    case stOpRef: return L"REF";
    case stOpLd: return L"LD";
    case stOpLdp0: return L"LDP0";
    case stOpSt: return L"ST";
    default: return L"";
  }
}

const wchar_t* CPlcSTExprElement::ElemTypeName(int type) {
  switch (type) {
    case stElemOperand: return L"operand";
    case stElemOperator: return L"operator";
    case stElemFunction:
    // Both kinds of call print the same word, so a dump does not show whether the callee has a
    // result.
    case stElemVoidFunction: return L"function";
    case stElemProgram: return L"program";
    case stElemArrayBase: return L"arraybase";
    default: return L"undefined";
  }
}

void CPlcSTExprElement::Dump(CTraceContext* context, bool) const {
  if (context)
    context->Print(0, L"%s %s %s\n", ElemTypeName(elemType), OpTypeToILString(opType), text.GetString());
}

void CPlcSTExprElement::ObjectInfo(CString& info) const {
  // The base text goes into its own string first, because Format replaces the whole content of
  // info.
  CString base;
  CPlcSTObject::ObjectInfo(base);
  info.Format(L"%s %s %s %s", base.GetString(), ElemTypeName(elemType), OpTypeToILString(opType), text.GetString());
}
