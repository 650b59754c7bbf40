/*
 * Turns a fixed table of operator rows into heap objects and hands them out from one shared list.
 * The first call of GetOperators or GetOperator finds the list empty and runs CreateOperators,
 * which loads the texts, constructs one object per row and appends it in table order; later calls
 * only read. The objects stay in place from then on, so instructions can hold plain pointers to
 * them. The copy operations make independent objects that do not enter the list.
 */
#include "build/PlcOperator.h"

#include "core/PlcVisitor.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"

namespace {

constexpr TYVAR ANY = TYVAR_ANY;
constexpr TYVAR BOOL_ = TYVAR_BOOL;
// Fills the input slots an operator does not have, such as the second input of S or NOT-like
// one-operand rows.
constexpr TYVAR UNDEF = TYVAR_UNDEF;

// The standard operators in creation order (the order of the list).
const PLC_OPERATORDEF kOperatorTable[] = {
    {PLC_OPT_AND, 2, 1, {ANY, ANY}, ANY, L"AND", 1, 0, 1, 1130, 1258, 0x6},
    {PLC_OPT_OR, 2, 1, {ANY, ANY}, ANY, L"OR", 1, 0, 1, 1131, 1258, 0x6},
    {PLC_OPT_XOR, 2, 1, {ANY, ANY}, ANY, L"XOR", 1, 0, 1, 1132, 1258, 0x6},
    {PLC_OPT_ADD, 2, 1, {ANY, ANY}, ANY, L"ADD", 0, 0, 1, 1133, 1254, 0x6},
    {PLC_OPT_SUB, 2, 1, {ANY, ANY}, ANY, L"SUB", 0, 0, 1, 1134, 1254, 0x6},
    {PLC_OPT_MUL, 2, 1, {ANY, ANY}, ANY, L"MUL", 0, 0, 1, 1135, 1254, 0x6},
    {PLC_OPT_DIV, 2, 1, {ANY, ANY}, ANY, L"DIV", 0, 0, 1, 1136, 1254, 0x6},
    {PLC_OPT_S, 1, 1, {ANY, UNDEF}, BOOL_, L"S", 0, 0, 0, 1137, 1257, 0x2},
    {PLC_OPT_R, 1, 1, {ANY, UNDEF}, BOOL_, L"R", 0, 0, 0, 1138, 1257, 0x2},
    {PLC_OPT_GT, 2, 1, {ANY, ANY}, BOOL_, L"GT", 0, 0, 1, 1139, 1256, 0x6},
    {PLC_OPT_GE, 2, 1, {ANY, ANY}, BOOL_, L"GE", 0, 0, 1, 1140, 1256, 0x6},
    {PLC_OPT_EQ, 2, 1, {ANY, ANY}, BOOL_, L"EQ", 0, 0, 1, 1141, 1256, 0x6},
    {PLC_OPT_NE, 2, 1, {ANY, ANY}, BOOL_, L"NE", 0, 0, 1, 1142, 1256, 0x6},
    {PLC_OPT_LE, 2, 1, {ANY, ANY}, BOOL_, L"LE", 0, 0, 1, 1143, 1256, 0x6},
    {PLC_OPT_LT, 2, 1, {ANY, ANY}, BOOL_, L"LT", 0, 0, 1, 1144, 1256, 0x6},
    {PLC_OPT_RET, 1, 0, {BOOL_, UNDEF}, UNDEF, L"RET", 1, 1, 0, 1145, 1259, 0x20},
    {PLC_OPT_JMP, 1, 1, {BOOL_, UNDEF}, UNDEF, L"JMP", 1, 1, 0, 1146, 1259, 0x20},
    {PLC_OPT_MOVE, 1, 2, {ANY, UNDEF}, ANY, L"MOVE", 1, 0, 0, 1147, 1259, 0xE0000006},
    {PLC_OPT_IMOVE, 1, 2, {ANY, UNDEF}, ANY, L"IMOVE", 1, 0, 0, 1263, 1259, 0x2},
    {PLC_OPT_ADR, 1, 1, {ANY, UNDEF}, TYVAR_POINTER, L"ADR", 0, 0, 0, 1148, 1259, 0xE0000006},
    {PLC_OPT_REF, 1, 1, {ANY, UNDEF}, TYVAR_REFERENCE, L"REF", 0, 0, 0, 1264, 1259, 0xE0000006},
    {PLC_OPT_SIZEOF, 1, -1, {ANY, UNDEF}, TYVAR_UDINT, L"SIZEOF", 0, 0, 0, 1149, 1259, 0x2},
    {PLC_OPT_CAL, -1, 1, {UNDEF, UNDEF}, UNDEF, L"CAL", 1, 1, 0, 0, 0, 0x40},
    {PLC_OPT_LD, -1, 1, {UNDEF, UNDEF}, UNDEF, L"LD", 1, 0, 0, 0, 0, 0x6},
    {PLC_OPT_LDP0, -1, 1, {UNDEF, UNDEF}, UNDEF, L"LDP0", 0, 0, 0, 0, 0, 0x80000006},
    {PLC_OPT_ST, -1, 1, {UNDEF, UNDEF}, UNDEF, L"ST", 1, 0, 0, 0, 0, 0xE0000006},
    {PLC_OPT_CLOSE, -1, 0, {UNDEF, UNDEF}, UNDEF, L")", 0, 0, 0, 0, 0, 0},
    {PLC_OPT_FUNCCALL, -1, -1, {UNDEF, UNDEF}, UNDEF, L"", 0, 0, 0, 0, 0, 0xE0000006},
    {PLC_OPT_METHODCALL, -1, -1, {UNDEF, UNDEF}, UNDEF, L"", 0, 0, 0, 0, 0, 0xE0000006},
    {PLC_OPT_PCAL, -1, -1, {UNDEF, UNDEF}, UNDEF, L"PCAL", 0, 0, 0, 0, 0, 0x8},
};

}  // namespace

CPlcObjList& CPlcOperator::Storage() {
  static CPlcObjList list(false, false, L"StdOperators");
  return list;
}

CPlcObjList& CPlcOperator::stdOpList_ = CPlcOperator::Storage();

// The other constructors delegate here, so a field they leave alone still has a defined value, for
// instance the UNDEF inputs of a row without a graphical form.
CPlcOperator::CPlcOperator()
    : m_opCod(PLC_OPT_MOVE),
      m_condSupported(0),
      m_negSupported(0),
      m_deferSupported(0),
      m_numOprIL(0),
      m_numOprGraphic(0),
      m_opMask(0),
      m_inpType{TYVAR_UNDEF, TYVAR_UNDEF},
      m_outType(TYVAR_UNDEF) {
  SetObjectType(PLCOBJ_OPERATOR);
}

CPlcOperator::CPlcOperator(const PLC_OPERATORDEF& def, const CString& description, const CString& category)
    : CPlcOperator() {
  m_name = def.name;
  m_opCod = def.opCod;
  m_condSupported = def.condSupported;
  m_negSupported = def.negSupported;
  m_deferSupported = def.deferSupported;
  m_numOprIL = def.numOprIL;
  m_numOprGraphic = def.numOprGraphic;
  m_opMask = def.opMask;
  m_outType = def.outType;
  // The graphical count decides, not the IL count: SIZEOF has 1 and -1 and gets its input types
  // and texts, while LD has -1 and 1 and keeps UNDEF inputs and no texts.
  if (def.numOprGraphic >= 0) {
    m_inpType[0] = def.inpType[0];
    m_inpType[1] = def.inpType[1];
    SetDescription(description);
    SetGroup(category);
  }
}

// Delegation sets the object type and defaults first; the assignment then copies the rest.
// Although operator= is virtual, a call from a constructor runs this class's version.
CPlcOperator::CPlcOperator(const CPlcOperator& other) : CPlcOperator() { *this = other; }

CPlcOperator::~CPlcOperator() = default;

CPlcOperator& CPlcOperator::operator=(const CPlcOperator& other) {
  if (&other == this) return *this;
  CPlcObject::operator=(other);
  // The group is copied explicitly beside the object part; a new field of this class must likewise
  // be added to this list, or copies will lose it.
  SetGroup(other.GetGroup());
  m_opCod = other.m_opCod;
  m_condSupported = other.m_condSupported;
  m_negSupported = other.m_negSupported;
  m_deferSupported = other.m_deferSupported;
  m_numOprIL = other.m_numOprIL;
  m_numOprGraphic = other.m_numOprGraphic;
  m_opMask = other.m_opMask;
  m_inpType[0] = other.m_inpType[0];
  m_inpType[1] = other.m_inpType[1];
  m_outType = other.m_outType;
  return *this;
}

// The caller owns the returned object. GetOperator never returns it, so compare operators by code,
// not by address.
CPlcObject* CPlcOperator::CreateCopy() const {
  CPlcOperator* copy = new CPlcOperator();
  *copy = *this;
  return copy;
}

void CPlcOperator::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

TYVAR CPlcOperator::GetInpType(int i) const {
  if (i == 0 || i == 1) return m_inpType[i];
  // Reached for a negative index too; the return below gives the caller a defined type if the
  // report comes back.
  ProgramError("PlcCode", __LINE__, L"operator input index out of range");
  return TYVAR_NONE;
}

void CPlcOperator::CreateOperators() {
  if (!Storage().empty()) {
    // Building again would duplicate every operator (and deleting the old
    // ones would leave instructions pointing nowhere): report and keep them.
    ProgramError("PlcCode", __LINE__, L"standard operators already created");
    return;
  }
  for (const PLC_OPERATORDEF& row : kOperatorTable) {
    CString description;
    CString category;
    // Rows without a graphical form carry 0 for both text ids, so no string is looked up for them.
    if (row.numOprGraphic >= 0) {
      description = LoadTranslatedString(row.descriptionId);
      category = LoadTranslatedString(row.categoryId);
    }
    CPlcOperator* op = new CPlcOperator(row, description, category);
    op->AccessSourceRef().SetSourceName(L"STD");
    // The list owns the operator once AddTail succeeds; when it refuses, the object is still ours
    // and must be freed here.
    if (!Storage().AddTail(op)) delete op;
  }
}

const CPlcObjList& CPlcOperator::GetOperators() {
  if (Storage().empty()) CreateOperators();
  return Storage();
}

// Searches by code because a code is not a list position: PLC_OPT_MOVE is 0 but stands in the 18th
// row. PLC_OPT_INVALID matches no row, so it is reported and gives null, which callers must
// expect.
const CPlcOperator* CPlcOperator::GetOperator(PLC_OPT code) {
  if (Storage().empty()) CreateOperators();
  for (const CPlcObject* obj : Storage()) {
    // The cast needs no type check because CreateOperators puts nothing but CPlcOperator objects
    // into the list.
    const CPlcOperator* op = static_cast<const CPlcOperator*>(obj);
    if (op->m_opCod == code) return op;
  }
  ProgramError("PlcCode", __LINE__, L"no standard operator with that code");
  return nullptr;
}
