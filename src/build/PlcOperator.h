#pragma once
// The 30 standard operators that every IL instruction points at. They are
// built once, on first use, from a fixed table and kept in a static owning
// list until the library is unloaded. The IL parser matches operator words
// against that list; the host's code generators and editors read the fields.

#include <cstdint>

#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "platform/CString.h"
#include "types/PlcType.h"

// Operator code of an IL instruction.
enum PLC_OPT : std::int32_t {
  // No operator: what an instruction without an operator reports as its code.
  PLC_OPT_INVALID = -1,
  PLC_OPT_MOVE = 0,
  PLC_OPT_LD = 1,
  PLC_OPT_LDP0 = 2,
  PLC_OPT_ST = 3,
  PLC_OPT_S = 4,
  PLC_OPT_R = 5,
  PLC_OPT_AND = 6,
  PLC_OPT_OR = 7,
  PLC_OPT_XOR = 8,
  PLC_OPT_ADD = 9,
  PLC_OPT_SUB = 10,
  PLC_OPT_MUL = 11,
  PLC_OPT_DIV = 12,
  PLC_OPT_GT = 13,
  PLC_OPT_GE = 14,
  PLC_OPT_EQ = 15,
  PLC_OPT_NE = 16,
  PLC_OPT_LE = 17,
  PLC_OPT_LT = 18,
  PLC_OPT_JMP = 19,
  PLC_OPT_CAL = 20,
  PLC_OPT_RET = 21,
  PLC_OPT_CLOSE = 22,       // ")" closing a deferred operation
  PLC_OPT_PCAL = 23,        // call of a program
  PLC_OPT_FUNCCALL = 24,    // call of a function
  PLC_OPT_METHODCALL = 25,  // call of a method
  PLC_OPT_IMOVE = 26,
  PLC_OPT_ADR = 27,
  PLC_OPT_REF = 28,
  PLC_OPT_SIZEOF = 29,
};

// One row of the operator table.
struct PLC_OPERATORDEF {
  PLC_OPT opCod;
  std::int32_t numOprGraphic;  // operands in the graphical languages; negative: IL only
  std::int32_t numOprIL;       // operands in IL; -1: not fixed
  TYVAR inpType[2];
  TYVAR outType;
  wchar_t name[10];
  std::uint8_t negSupported;    // "N" modifier accepted
  std::uint8_t condSupported;   // "C" modifier accepted
  std::uint8_t deferSupported;  // deferred form "OP(" accepted
  std::uint32_t descriptionId;  // string-table id of the description (0: none)
  std::uint32_t categoryId;     // string-table id of the category (0: none)
  std::uint32_t opMask;         // accepted operand kinds (enuPLCObjType bits) and host flags (bits 29-31)
};

class CPlcOperator : public CPlcObject {
 public:
  // Name, code, modifiers, counts, mask and output type always; the input
  // types, the description and the group only for rows with a graphical form.
  CPlcOperator(const PLC_OPERATORDEF& def, const CString& description, const CString& category);
  CPlcOperator(const CPlcOperator& other);
  ~CPlcOperator() override;
  // The object part, the group text and every operator field.
  virtual CPlcOperator& operator=(const CPlcOperator& other);

  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;

  PLC_OPT GetOpCod() const { return m_opCod; }
  bool IsCondSupported() const { return m_condSupported != 0; }
  bool IsNegSupported() const { return m_negSupported != 0; }
  bool IsDeferSupported() const { return m_deferSupported != 0; }
  int GetNumOprIL() const { return m_numOprIL; }
  int GetNumOprGraphic() const { return m_numOprGraphic; }
  std::uint32_t GetOpMask() const { return m_opMask; }
  std::uint32_t GetOperandTypes() const { return m_opMask; }
  TYVAR GetOutType() const { return m_outType; }
  // The type of input 0 or 1; any other index is an internal error (TYVAR 0).
  TYVAR GetInpType(int i) const;

  // The standard operators in table order (built on first use).
  static const CPlcObjList& GetOperators();
  // The first standard operator with that code; null (reported) when none has it.
  static const CPlcOperator* GetOperator(PLC_OPT code);

 private:
  CPlcOperator();
  static void CreateOperators();

  // The owning list of the standard operators; it lives in function-local
  // storage, so that a first use during another file's static start-up finds it built.
  static CPlcObjList& stdOpList_;
  static CPlcObjList& Storage();

  PLC_OPT m_opCod;
  std::uint8_t m_condSupported;
  std::uint8_t m_negSupported;
  std::uint8_t m_deferSupported;
  std::int32_t m_numOprIL;
  std::int32_t m_numOprGraphic;
  std::uint32_t m_opMask;
  TYVAR m_inpType[2];
  TYVAR m_outType;
};
