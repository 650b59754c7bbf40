#pragma once
// One element of an ST expression in postfix order: operands first, each
// operator or call after the elements of its operands (a - b - c becomes
// a, b, SUB, c, SUB). The ST parser produces these lists, the ST translator
// walks them in order.

#include <cstdint>

#include "build/PlcSTObject.h"

// What an element is.
enum STElemType : int {
  stElemNone = 0,
  stElemOperand = 1,       // variable path, constant, literal
  stElemOperator = 2,
  stElemFunction = 3,      // call of a function, method or prototype with a result
  stElemVoidFunction = 4,  // call of such a callable without a result
  stElemProgram = 5,
  stElemArrayBase = 6,     // array access with computed indexes; text is the "%s" pattern
};

class CPlcSTExprElement : public CPlcSTObject {
 public:
  // Operator codes, from the loosest binding level to the unary operators;
  // the last three serve the translator only.
  enum STOpType : int {
    stOpNone = 0,
    stOpOr = 1,
    stOpXor = 2,
    stOpAnd = 3,
    stOpLt = 4,
    stOpGt = 5,
    stOpLe = 6,
    stOpGe = 7,
    stOpEq = 8,
    stOpNe = 9,
    stOpAdd = 10,
    stOpSub = 11,
    stOpMul = 12,
    stOpDiv = 13,
    stOpMod = 14,
    stOpPow = 15,
    stOpNeg = 16,
    stOpNot = 17,
    stOpAdr = 18,
    stOpRef = 19,
    stOpLd = 20,
    stOpLdp0 = 21,
    stOpSt = 22,
  };

  CPlcSTExprElement();
  CPlcSTExprElement(const CPlcSTExprElement&) = default;
  CPlcSTExprElement& operator=(const CPlcSTExprElement&) = default;
  ~CPlcSTExprElement() override;

  // "%s %s %s\n": the dump word of elemType, the mnemonic of opType, text.
  void Dump(CTraceContext* context, bool flag) const override;
  // The base text, then the dump word, the mnemonic and text.
  void ObjectInfo(CString& info) const override;

  // Operand count of opType: -1 for stOpNone, 1 for the unary operators, else 2.
  int GetArity() const;
  // The IL mnemonic of an operator code ("(-)" for the unary minus; empty
  // for stOpNone and unknown codes).
  static const wchar_t* OpTypeToILString(STOpType type);
  // The word dumps print for an element type.
  static const wchar_t* ElemTypeName(int type);

  // The node as an expression element, or null when it is another kind.
  static CPlcSTExprElement* FromObject(CPlcSTObject* object) {
    return object && object->GetObjectType() == stObjExprElement ? static_cast<CPlcSTExprElement*>(object) : nullptr;
  }
  static const CPlcSTExprElement* FromObject(const CPlcSTObject* object) {
    return object && object->GetObjectType() == stObjExprElement ? static_cast<const CPlcSTExprElement*>(object)
                                                                 : nullptr;
  }

  std::int32_t nCount = 0;
  STElemType elemType = stElemNone;
  CString text;
  STOpType opType = stOpNone;
  bool bUseTemp = false;
};
