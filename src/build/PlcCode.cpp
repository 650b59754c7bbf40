/*
 * Implements the instruction code of a program body: instructions with operand references and
 * indexes, labels, and the accumulator variable. The objects own their parts, so copying clones
 * them and assignment copies before it deletes. A CPlcCode can trade its instruction list for one
 * packed CPlcCodeStore through Compact; RestoreStored rebuilds the list when objects are needed,
 * while ShiftPositions and CInstrScan work on either form. Packing and unpacking visit the objects
 * in the same order with a Cursor that both sides must update alike.
 */
#include "build/PlcCode.h"

#include <cstring>
#include <mutex>
#include <typeinfo>
#include <unordered_set>

#include "core/PlcVisitor.h"
#include "platform/FixedPool.h"
#include "platform/ProgramError.h"

// ---------------------------------------------------------------------------
// CPlcLabel

CPlcLabel::CPlcLabel() : m_nTarget(0) { SetObjectType(PLCOBJ_LABEL); }

void* CPlcLabel::operator new(std::size_t size) { return CFixedPool<sizeof(CPlcLabel)>::New(size); }
void CPlcLabel::operator delete(void* block, std::size_t size) noexcept {
  CFixedPool<sizeof(CPlcLabel)>::Delete(block, size);
}

CPlcLabel::CPlcLabel(const CPlcLabel& other) : CPlcObject(other), m_nTarget(other.m_nTarget) {}

CPlcLabel::~CPlcLabel() = default;

// Takes over the target and the name alone. The other base fields keep this label's values, unlike
// in the copy constructor, which hands the whole object to CPlcObject.
CPlcLabel& CPlcLabel::operator=(const CPlcLabel& other) {
  if (&other == this) return *this;
  m_nTarget = other.m_nTarget;
  // SetName goes through the owning list when there is one, so that the
  // list's name index follows the new name.
  SetName(other.m_name);
  return *this;
}

CPlcObject* CPlcLabel::CreateCopy() const { return new CPlcLabel(*this); }

void CPlcLabel::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// ---------------------------------------------------------------------------
// CPlcOprRef

void* CPlcOprRef::operator new(std::size_t size) { return CFixedPool<sizeof(CPlcOprRef)>::New(size); }
void CPlcOprRef::operator delete(void* block, std::size_t size) noexcept {
  CFixedPool<sizeof(CPlcOprRef)>::Delete(block, size);
}

CPlcOprRef::CPlcOprRef() { SetObjectType(PLCOBJ_REFERENCE); }

const CPlcOprRef::CMoreParts& CPlcOprRef::NoMore() {
  static const CMoreParts none;
  return none;
}

CPlcOprRef::CPlcOprRef(const CPlcOprRef& other) : CPlcObject(other) { CopyOwnedFrom(other); }

// The base part is copied, not moved, so the other keeps its name and position; the variable,
// indexes and pointed chain change hands.
CPlcOprRef::CPlcOprRef(CPlcOprRef&& other) noexcept : CPlcObject(other) {
  SetDerivedParts(other.TakeDerivedParts());
}

CPlcOprRef& CPlcOprRef::operator=(const CPlcOprRef& other) {
  if (&other == this) return *this;
  // Copy first: the other reference may sit inside what this one owns.
  CPlcOprRef copy(other);
  // The base fields are read before DeleteOwned, because that call may destroy the other
  // reference. After it nothing may touch other, so the parts come from the copy.
  CPlcObject::operator=(other);
  DeleteOwned();
  SetDerivedParts(copy.TakeDerivedParts());
  return *this;
}

CPlcOprRef& CPlcOprRef::operator=(CPlcOprRef&& other) noexcept {
  if (&other == this) return *this;
  // Take the other's parts before deleting ours: it may be owned by us.
  std::unique_ptr<CDerivedParts> more = other.TakeDerivedParts();
  CPlcObject::operator=(other);
  DeleteOwned();
  SetDerivedParts(std::move(more));
  return *this;
}

CPlcOprRef::~CPlcOprRef() {
  // Most references own no index or pointed chain.
  if (More()) DeleteOwned();
}

// Deletes the indexes and the pointed chain, then drops the parts block and refVar with it; the
// variable itself is not deleted. A chain of 1000 links takes 1000 loop turns, not 1000 nested
// destructors.
void CPlcOprRef::DeleteOwned() {
  CMoreParts* more = More();
  if (!more) return;
  for (CPlcIndexRef* index : more->indexList) delete index;
  more->indexList.clear();
  // Unlink the chain first so that deleting it does not recurse down its length.
  CPlcOprRef* next = more->pointedRef;
  more->pointedRef = nullptr;
  while (next != nullptr) {
    CPlcOprRef* after = next->GetPointedRef();
    next->SetPointedRaw(nullptr);
    delete next;
    next = after;
  }
  SetDerivedParts(nullptr);
}

// Expects this reference to own nothing yet: indexes are appended and a chain is hung on without
// deleting an older one. refVar is taken over as it is, while indexes and links are cloned. The
// caller copies the base fields.
void CPlcOprRef::CopyOwnedFrom(const CPlcOprRef& other) {
  const CMoreParts* theirs = other.More();
  if (!theirs) return;
  SetRefVar(theirs->refVar);
  const std::vector<CPlcIndexRef*>& indexes = theirs->indexList;
  if (!indexes.empty()) {
    std::vector<CPlcIndexRef*>& mine = IndexList();
    mine.reserve(indexes.size());
    for (const CPlcIndexRef* index : indexes) mine.push_back(new CPlcIndexRef(*index));
  }
  // The pointed chain is copied link by link (each link without its own chain).
  CPlcOprRef* tail = this;
  // If the other's chain is B then C, the first turn hangs a new B on this and moves tail to it,
  // and the second hangs a new C on that B.
  for (const CPlcOprRef* src = other.GetPointedRef(); src != nullptr; src = src->GetPointedRef()) {
    CPlcOprRef* link = new CPlcOprRef();
    // Assigning the whole CPlcOprRef would clone the rest of the chain again at each link, so the
    // base part alone is assigned and variable and indexes follow by hand.
    static_cast<CPlcObject&>(*link) = *src;
    link->SetRefVar(src->GetRefVar());
    const std::vector<CPlcIndexRef*>& srcIndexes = src->GetIndexList();
    if (!srcIndexes.empty()) {
      std::vector<CPlcIndexRef*>& linkIndexes = link->IndexList();
      linkIndexes.reserve(srcIndexes.size());
      for (const CPlcIndexRef* index : srcIndexes) linkIndexes.push_back(new CPlcIndexRef(*index));
    }
    tail->SetPointedRaw(link);
    tail = link;
  }
}

CPlcObject* CPlcOprRef::CreateCopy() const { return new CPlcOprRef(*this); }

void CPlcOprRef::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// The reference owns the index from here on. Null is reported and not stored, so loops over the
// list need no null test.
void CPlcOprRef::AddIndex(CPlcIndexRef* index) {
  if (index == nullptr) {
    ProgramError("PlcCode", __LINE__, L"null index reference");
    return;
  }
  IndexList().push_back(index);
}

void CPlcOprRef::ClearIndexList() {
  CMoreParts* more = More();
  if (!more) return;
  for (CPlcIndexRef* index : more->indexList) delete index;
  more->indexList.clear();
}

// On true the reference owns ref and its chain, and the former chain is deleted; a null ref just
// deletes it. On false nothing has changed and the caller still owns ref.
bool CPlcOprRef::SetPointedRef(CPlcOprRef* ref) {
  // Setting the present chain again must end here, or the check below would find its links in both
  // chains and refuse.
  if (ref == GetPointedRef()) return true;
  // The new chain must not hold this reference (a cycle), nor may the new
  // reference already be a link of this chain (it would be deleted below).
  std::unordered_set<const CPlcOprRef*> seen;
  for (const CPlcOprRef* r = ref; r != nullptr; r = r->GetPointedRef()) {
    if (r == this || !seen.insert(r).second) {
      ProgramError("PlcCode", __LINE__, L"pointed reference would form a cycle");
      return false;
    }
  }
  for (const CPlcOprRef* r = GetPointedRef(); r != nullptr; r = r->GetPointedRef()) {
    if (seen.count(r) != 0) {
      ProgramError("PlcCode", __LINE__, L"pointed reference is already part of the chain");
      return false;
    }
  }
  CPlcOprRef* old = GetPointedRef();
  SetPointedRaw(ref);
  while (old != nullptr) {
    CPlcOprRef* after = old->GetPointedRef();
    old->SetPointedRaw(nullptr);
    delete old;
    old = after;
  }
  return true;
}

// Hands the chain to the caller, who must delete it; null when there was none. Variable and
// indexes stay.
CPlcOprRef* CPlcOprRef::ReleasePointedRef() {
  CPlcOprRef* ref = GetPointedRef();
  SetPointedRaw(nullptr);
  return ref;
}

// Looks at the reference inside each index, not at this reference's own chain.
bool CPlcOprRef::HasIndexPtr() const {
  for (const CPlcIndexRef* index : GetIndexList())
    if (index->GetIndex().GetPointedRef() != nullptr) return true;
  return false;
}

bool CPlcOprRef::HasMultipleIndexWithPointedRef() const {
  const CPlcOprRef* pointed = GetPointedRef();
  return HasIndex() && pointed != nullptr && pointed->HasIndex();
}

CString CPlcOprRef::GetSingleElementVariableIdentifier(const CString& path, bool allDots) {
  const std::wstring& text = path.str();
  const std::size_t n = text.size();
  std::wstring out;
  out.reserve(n + n / 2);
  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t c = text[i];
    if (c == L'.') {
      // A dot at the very end has no digit after it and is therefore replaced.
      const bool bitSelection = !allDots && i + 1 < n && text[i + 1] >= L'0' && text[i + 1] <= L'9';
      out += bitSelection ? L"." : L"$2E";
    } else if (c == L'@') {
      // The at sign marks dots while the word is made, so one in the path
      // comes out as a dot too.
      out += L"$2E";
    } else if (c == L',') {
      out += L"$2C";
    } else if (c == L'[') {
      out += L"$5B";
    } else if (c == L']') {
      out += L"$5D";
    } else {
      out += c;
    }
  }
  return CString(out.c_str());
}

// ---------------------------------------------------------------------------
// CPlcIndexRef

CPlcIndexRef::CPlcIndexRef() : m_nFirstValue(0), m_nValues{1, 1, 1}, m_nMaxVal(0), m_nMinVal(0) {
  SetObjectType(PLCOBJ_INDEXREF);
}

CPlcIndexRef::CPlcIndexRef(const CPlcIndexRef& other)
    : CPlcObject(other),
      m_nFirstValue(other.m_nFirstValue),
      m_index(other.m_index),
      m_nValues{other.m_nValues[0], other.m_nValues[1], other.m_nValues[2]},
      m_nMaxVal(other.m_nMaxVal),
      m_nMinVal(other.m_nMinVal) {}

CPlcIndexRef::~CPlcIndexRef() = default;

CPlcIndexRef& CPlcIndexRef::operator=(const CPlcIndexRef& other) {
  if (&other == this) return *this;
  CPlcObject::operator=(other);
  m_nFirstValue = other.m_nFirstValue;
  m_index = other.m_index;
  for (int i = 0; i < 3; ++i) m_nValues[i] = other.m_nValues[i];
  m_nMaxVal = other.m_nMaxVal;
  m_nMinVal = other.m_nMinVal;
  return *this;
}

CPlcObject* CPlcIndexRef::CreateCopy() const { return new CPlcIndexRef(*this); }

void CPlcIndexRef::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

std::int32_t CPlcIndexRef::GetValue(int i) const {
  if (i >= 0 && i < 3) return m_nValues[i];
  ProgramError("PlcCode", __LINE__, L"index value out of range");
  return 0;
}

void CPlcIndexRef::SetValue(int i, std::int32_t value) {
  if (i >= 0 && i < 3) {
    m_nValues[i] = value;
    return;
  }
  ProgramError("PlcCode", __LINE__, L"index value out of range");
}

// ---------------------------------------------------------------------------
// CPlcInstr

void* CPlcInstr::operator new(std::size_t size) { return CFixedPool<sizeof(CPlcInstr)>::New(size); }
void CPlcInstr::operator delete(void* block, std::size_t size) noexcept {
  CFixedPool<sizeof(CPlcInstr)>::Delete(block, size);
}

CPlcInstr::CPlcInstr() : m_nPosition(-1), m_pOperator(nullptr), m_pOperand(nullptr) {
  SetObjectType(PLCOBJ_INSTR);
  // The copy constructor takes this flag from the other instruction, while assignment keeps the
  // target's own.
  m_derivedBits = kFirst;
}

// m_pOperand starts null because AddOperand, reached through CopyOperandsFrom, decides by it where
// the first clone goes. The operator is shared, not cloned.
CPlcInstr::CPlcInstr(const CPlcInstr& other)
    : CPlcObject(other), m_nPosition(other.m_nPosition), m_pOperator(other.m_pOperator), m_pOperand(nullptr) {
  m_derivedBits = other.m_derivedBits;
  CopyOperandsFrom(other);
}

CPlcInstr& CPlcInstr::operator=(const CPlcInstr& other) {
  if (&other == this) return *this;
  // Copy the operands first: the other instruction may be owned by one of ours.
  CPlcInstr copies;
  // The temporary owns the clones until they are handed over, so an exception while cloning leaves
  // this instruction unchanged.
  copies.CopyOperandsFrom(other);
  CPlcObject::operator=(other);
  // Every flag but the first, which stays.
  m_derivedBits = static_cast<unsigned char>((m_derivedBits & kFirst) | (other.m_derivedBits & ~kFirst)) & 31u;
  m_nPosition = other.m_nPosition;
  m_pOperator = other.m_pOperator;
  DeleteOperands();
  m_pOperand = copies.m_pOperand;
  // Without this the destructor of copies would delete the operands just taken over.
  copies.m_pOperand = nullptr;
  return *this;
}

CPlcInstr::~CPlcInstr() { DeleteOperands(); }

// One allocation holds count and capacity and, behind them, room for capacity pointers. The slots
// are not initialised, so count must rise along with the pointers written.
CPlcInstr::COperandBlock* CPlcInstr::NewOperandBlock(std::uint32_t capacity) {
  void* memory = ::operator new(sizeof(COperandBlock) + capacity * sizeof(CPlcObject*));
  COperandBlock* block = static_cast<COperandBlock*>(memory);
  block->count = 0;
  block->capacity = capacity;
  return block;
}

void CPlcInstr::DeleteOperandBlock(COperandBlock* block) noexcept { ::operator delete(block); }

// The operands go first, because the block freed after them holds their pointers. Resetting
// m_pOperand lets a second call find nothing to delete.
void CPlcInstr::DeleteOperands() {
  for (CPlcObject* operand : GetOprList()) delete operand;
  if (IsOperandBlock()) DeleteOperandBlock(OperandBlock());
  m_pOperand = nullptr;
}

// Appends clones in order to what is already here, so callers start without operands. An operand
// whose CreateCopy gives null is left out.
void CPlcInstr::CopyOperandsFrom(const CPlcInstr& other) {
  for (const CPlcObject* operand : other.GetOprList())
    if (CPlcObject* copy = operand->CreateCopy()) AddOperand(copy);
  ShrinkOprList();
}

CPlcObject* CPlcInstr::CreateCopy() const { return new CPlcInstr(*this); }

void CPlcInstr::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

// Takes ownership. With no operand m_pOperand is null, one is stored in it directly, and from two
// on it holds a block. Blocks double when full: the second operand makes one for 2, the third one
// for 4, the fifth one for 8.
void CPlcInstr::AddOperand(CPlcObject* operand) {
  if (operand == nullptr) {
    ProgramError("PlcCode", __LINE__, L"null operand");
    return;
  }
  if (m_pOperand == nullptr) {
    m_pOperand = operand;
    return;
  }
  if (!IsOperandBlock()) {
    COperandBlock* block = NewOperandBlock(2);
    block->Items()[0] = m_pOperand;
    block->Items()[1] = operand;
    block->count = 2;
    SetOperandBlock(block);
    return;
  }
  COperandBlock* block = OperandBlock();
  if (block->count == block->capacity) {
    COperandBlock* grown = NewOperandBlock(block->capacity * 2);
    std::memcpy(grown->Items(), block->Items(), block->count * sizeof(CPlcObject*));
    grown->count = block->count;
    DeleteOperandBlock(block);
    SetOperandBlock(grown);
    block = grown;
  }
  block->Items()[block->count++] = operand;
}

// Trims a block to its count, for example from 8 slots to 5. A single operand has no spare room,
// and a later AddOperand grows the block again.
void CPlcInstr::ShrinkOprList() {
  if (!IsOperandBlock()) return;
  COperandBlock* block = OperandBlock();
  if (block->count == block->capacity) return;
  COperandBlock* exact = NewOperandBlock(block->count);
  std::memcpy(exact->Items(), block->Items(), block->count * sizeof(CPlcObject*));
  exact->count = block->count;
  DeleteOperandBlock(block);
  SetOperandBlock(exact);
}

PLC_OPT CPlcInstr::GetOpCode() const {
  if (m_pOperator == nullptr) {
    ProgramError("PlcCode", __LINE__, L"instruction without operator");
    return PLC_OPT_INVALID;
  }
  return m_pOperator->GetOpCod();
}

bool CPlcInstr::IsMoveType() const {
  if (m_pOperator == nullptr) return false;
  const PLC_OPT code = m_pOperator->GetOpCod();
  return code == PLC_OPT_MOVE || code == PLC_OPT_IMOVE;
}

bool CPlcInstr::IsTestType() const {
  if (m_pOperator == nullptr) return false;
  const PLC_OPT code = m_pOperator->GetOpCod();
  // This relies on the comparison codes standing together from PLC_OPT_GT to PLC_OPT_LT in the
  // enumeration; a code inserted between them would count as a test.
  return code >= PLC_OPT_GT && code <= PLC_OPT_LT;
}

// For an owner written in ST this gives the operator's sign in single quotes, so an ADD gives '+'.
// For other sources, without an owner or operator, and for codes not listed it is the
// instruction's own name.
CPlcIdent CPlcInstr::GetSymbol() const {
  if (m_pOwner == nullptr || SourceTypeOf(*m_pOwner) != TYSOURCE_ST) return m_name;
  const wchar_t* symbol = nullptr;
  switch (m_pOperator != nullptr ? m_pOperator->GetOpCod() : PLC_OPT_INVALID) {
    case PLC_OPT_MOVE:
    case PLC_OPT_ST:
    case PLC_OPT_IMOVE: symbol = L"':='"; break;
    case PLC_OPT_ADD: symbol = L"'+'"; break;
    case PLC_OPT_SUB: symbol = L"'-'"; break;
    case PLC_OPT_MUL: symbol = L"'*'"; break;
    case PLC_OPT_DIV: symbol = L"'/'"; break;
    case PLC_OPT_GT: symbol = L"'>'"; break;
    case PLC_OPT_GE: symbol = L"'>='"; break;
    case PLC_OPT_EQ: symbol = L"'='"; break;
    case PLC_OPT_NE: symbol = L"'<>'"; break;
    case PLC_OPT_LE: symbol = L"'<='"; break;
    case PLC_OPT_LT: symbol = L"'<'"; break;
    default: break;
  }
  // Built from text, so the key is made under the identifier switches in force.
  return CPlcIdent(symbol != nullptr ? CString(symbol) : m_name.Get());
}

// ADD with operands a and b gives "ADD a, b"; without operands the bare name is left.
CString CPlcInstr::ToString() const {
  CString text = m_name.Get();
  bool first = true;
  for (const CPlcObject* operand : GetOprList()) {
    text += first ? L" " : L", ";
    text += operand->GetName().Get();
    first = false;
  }
  return text;
}

// ---------------------------------------------------------------------------
// CPlcCode

namespace {
// The names of the lists every body makes.
constexpr wchar_t kLabelsListName[] = L"Labels";
// These are arrays because they serve as template arguments of SharedListName, and such an
// argument may not point to a string literal.
constexpr wchar_t kInstructionsListName[] = L"Instructions";
}  // namespace

// The stored form of a unit's instructions. Per instruction a head (its
// operator, position and operand count); the names of every instruction and
// its operands in one array, in program order (instruction, then its
// operands); the rest of each object's fields in a byte stream, each number
// of its position as the difference to the same number of the object before
// it (one byte when small), its owner and position object as "none",
// "itself", "as before" or the pointer. The position texts (source name, code
// reference, path and name information, flags) are shared blocks that runs
// of objects hold alike: each run's first object is kept as the run's text
// position, which the objects of the run are made from.
class CPlcCodeStore {
 public:
  // The position stands here rather than in the stream, so ShiftPositions can change it without
  // unpacking. The operator is not owned.
  struct Head {
    const CPlcOperator* op;
    std::int32_t position;
    std::uint32_t operands;
  };

  // Null (nothing taken) when an object is not of the kinds the form holds.
  static std::unique_ptr<CPlcCodeStore> Make(const CPlcObjList& instructions);
  // Appends the instructions, made again, to an empty owning list.
  void Restore(CPlcObjList& into) const;

  std::size_t Count() const { return m_nHeads; }
  const Head& HeadAt(std::size_t i) const { return m_heads[i]; }
  Head& HeadAt(std::size_t i) { return m_heads[i]; }
  const CPlcIdent& NameAt(std::size_t i) const { return m_names[i]; }

 private:
  // The numbers of a position, in stream order, as the object before left them.
  static constexpr int kNumbers = 8;
  // PutObject and GetObject must start from these same values. An object that matches them writes
  // no number bytes; the two -1 belong to m_nSecondary1 and m_nSecondary2.
  struct Cursor {
    std::int32_t numbers[kNumbers] = {0, 0, 0, 0, 0, 0, -1, -1};
    const CPlcObject* object = nullptr;
    const CPlcObject* owner = nullptr;
    std::size_t text = 0;  // the run's text position, plus 1 (0: none yet)
  };
  // The four pointer codes fit in two bits: the position object's code takes bits 0 and 1 of the
  // third flag byte, the owner's bits 2 and 3. The flags from 16 up lie above both.
  enum : unsigned char {
    kPointerNone = 0,
    kPointerSelf = 1,
    kPointerSame = 2,
    kPointerGiven = 3,
    kNewText = 16,
    // The position object, or the owner, of an operand is its instruction.
    kObjectInstr = 32,
    kOwnerInstr = 64,
  };
  static void Numbers(const CSourceRef& ref, std::int32_t (&out)[kNumbers]);
  static void SetNumbers(CSourceRef& ref, const std::int32_t (&in)[kNumbers]);
  static bool Storable(const CPlcObject& object, enuPLCObjType type, const CPlcObjList* parent);
  static unsigned char PointerCode(const CPlcObject* pointer, const CPlcObject* self, const CPlcObject* before);
  // The pointer a code stands for, read from in when it was written there.
  static const CPlcObject* PointerOf(unsigned char code, const CPlcObject* self, const CPlcObject* before,
                                     const unsigned char*& in);
  // The most bytes an object takes: three of flags, five for each number, two pointers.
  static constexpr std::size_t kMostBytes = 3 + kNumbers * 5 + 2 * sizeof(void*);
  // instr: the instruction that the object is or that holds it.
  void PutObject(unsigned char*& out, const CPlcObject& object, const CPlcObject& instr, Cursor& cursor);
  void GetObject(const unsigned char*& in, CPlcObject& object, CPlcObject& instr, Cursor& cursor) const;

  std::unique_ptr<Head[]> m_heads;
  std::size_t m_nHeads = 0;
  std::unique_ptr<CPlcIdent[]> m_names;
  std::unique_ptr<unsigned char[]> m_bytes;
  // These are full source references, though just their texts count: GetObject overwrites the
  // numbers and the object pointer for each object.
  std::vector<CSourceRef> m_texts;
};

namespace {

// A number as its difference to the one before in one byte when it is
// small, else a marker byte and the number itself.
constexpr unsigned char kWholeNumber = 0x80;

// The byte 0x80 would mean -128, so differences stop at -127 and leave it free as the marker.
// After 120, the value 118 is written as 0xFE, and 500 as 0x80 and four bytes. The difference is
// taken in 64 bits, as it may not fit into 32.
void PutNumber(unsigned char*& out, std::int32_t value, std::int32_t before) {
  const std::int64_t delta = static_cast<std::int64_t>(value) - before;
  if (delta >= -127 && delta <= 127) {
    *out++ = static_cast<unsigned char>(static_cast<std::int8_t>(delta));
    return;
  }
  *out++ = kWholeNumber;
  std::memcpy(out, &value, sizeof(value));
  out += sizeof(value);
}

std::int32_t GetNumber(const unsigned char*& in, std::int32_t before) {
  const unsigned char byte = *in++;
  if (byte != kWholeNumber) return static_cast<std::int32_t>(before + static_cast<std::int8_t>(byte));
  std::int32_t value = 0;
  std::memcpy(&value, in, sizeof(value));
  in += sizeof(value);
  return value;
}

// Writes the bare address. The store does not own the object, so the object must outlive the
// packed form if the pointer is followed later.
void PutPointer(unsigned char*& out, const CPlcObject* pointer) {
  std::memcpy(out, &pointer, sizeof(pointer));
  out += sizeof(pointer);
}

CPlcObject* GetPointer(const unsigned char*& in) {
  CPlcObject* pointer = nullptr;
  std::memcpy(&pointer, in, sizeof(pointer));
  in += sizeof(pointer);
  return pointer;
}

}  // namespace

// The index of a field here is also its bit in the change mask and its place in Cursor. SetNumbers
// has to use the same order.
void CPlcCodeStore::Numbers(const CSourceRef& ref, std::int32_t (&out)[kNumbers]) {
  out[0] = ref.m_nLine;
  out[1] = ref.m_nSrcLine;
  out[2] = ref.m_nCol;
  out[3] = ref.m_nEndCol;
  out[4] = ref.m_nStart;
  out[5] = ref.m_nEnd;
  out[6] = ref.m_nSecondary1;
  out[7] = ref.m_nSecondary2;
}

void CPlcCodeStore::SetNumbers(CSourceRef& ref, const std::int32_t (&in)[kNumbers]) {
  ref.m_nLine = in[0];
  ref.m_nSrcLine = in[1];
  ref.m_nCol = in[2];
  ref.m_nEndCol = in[3];
  ref.m_nStart = in[4];
  ref.m_nEnd = in[5];
  ref.m_nSecondary1 = in[6];
  ref.m_nSecondary2 = in[7];
}

// An object with m_pSide set is refused because the stream has no place for it. Instructions must
// belong to the list being packed, and operands to no list.
bool CPlcCodeStore::Storable(const CPlcObject& object, enuPLCObjType type, const CPlcObjList* parent) {
  return object.m_type == type && object.m_pSide == nullptr && object.m_pParentList == parent;
}

unsigned char CPlcCodeStore::PointerCode(const CPlcObject* pointer, const CPlcObject* self, const CPlcObject* before) {
  if (pointer == nullptr) return kPointerNone;
  if (pointer == self) return kPointerSelf;
  if (pointer == before) return kPointerSame;
  return kPointerGiven;
}

// Moves in forward for kPointerGiven alone, so calls must follow the order in which PutObject
// wrote the pointers.
const CPlcObject* CPlcCodeStore::PointerOf(unsigned char code, const CPlcObject* self, const CPlcObject* before,
                                           const unsigned char*& in) {
  switch (code) {
    case kPointerSelf: return self;
    case kPointerSame: return before;
    case kPointerGiven: return GetPointer(in);
    default: return nullptr;
  }
}

// The first pass checks the objects and counts names, the second writes, so a refusal comes before
// the store is allocated. The list is left as it is; emptying it is the caller's part.
std::unique_ptr<CPlcCodeStore> CPlcCodeStore::Make(const CPlcObjList& instructions) {
  std::size_t names = 0;
  for (const CPlcObject* object : instructions) {
    // typeid asks for the exact class, since the extra fields of a derived class would be lost on
    // restoring.
    if (typeid(*object) != typeid(CPlcInstr) || !Storable(*object, PLCOBJ_INSTR, &instructions)) return nullptr;
    const CPlcOperandList operands = static_cast<const CPlcInstr*>(object)->GetOprList();
    for (const CPlcObject* operand : operands)
      if (typeid(*operand) != typeid(CPlcOprRef) || !Storable(*operand, PLCOBJ_REFERENCE, nullptr)) return nullptr;
    names += 1 + operands.size();
  }
  auto store = std::make_unique<CPlcCodeStore>();
  store->m_nHeads = instructions.size();
  store->m_heads = std::make_unique<Head[]>(store->m_nHeads);
  store->m_names = std::make_unique<CPlcIdent[]>(names);
  // The stream is written into a buffer that each thread keeps, and copied
  // at its exact size.
  thread_local std::vector<unsigned char> stream;
  // Room for the worst case lets PutObject write without bounds checks. With 8-byte pointers an
  // object takes at most 3 + 40 + 16 = 59 bytes, so an instruction with two operands reserves 177.
  // The buffer must not be resized while out points into it.
  if (stream.size() < names * kMostBytes) stream.resize(names * kMostBytes);
  unsigned char* out = stream.data();
  Cursor cursor;
  std::size_t head = 0;
  std::size_t name = 0;
  for (const CPlcObject* object : instructions) {
    const CPlcInstr& instr = *static_cast<const CPlcInstr*>(object);
    const CPlcOperandList operands = instr.GetOprList();
    store->m_heads[head++] = Head{instr.m_pOperator, instr.m_nPosition, static_cast<std::uint32_t>(operands.size())};
    store->m_names[name++] = instr.m_name;
    // The instruction is passed twice because it counts as its own holder. It goes before its
    // operands, as Restore needs it first.
    store->PutObject(out, instr, instr, cursor);
    for (const CPlcObject* operand : operands) {
      store->m_names[name++] = operand->m_name;
      store->PutObject(out, *operand, instr, cursor);
    }
  }
  const std::size_t bytes = static_cast<std::size_t>(out - stream.data());
  store->m_bytes = std::make_unique_for_overwrite<unsigned char[]>(bytes);
  if (bytes != 0) std::memcpy(store->m_bytes.get(), stream.data(), bytes);
  // A long unit leaves no large buffer behind.
  if (stream.size() > (std::size_t{1} << 20)) std::vector<unsigned char>().swap(stream);
  store->m_texts.shrink_to_fit();
  return store;
}

void CPlcCodeStore::PutObject(unsigned char*& out, const CPlcObject& object, const CPlcObject& instr,
                              Cursor& cursor) {
  const CSourceRef& ref = object.m_sourceRef;
  // The three flag bytes come first, the numbers that changed after them.
  unsigned char* const flags = out;
  out += 3;
  std::int32_t numbers[kNumbers];
  Numbers(ref, numbers);
  unsigned char mask = 0;
  for (int i = 0; i < kNumbers; ++i) {
    // An unchanged number leaves its mask bit clear, so an object on the same line as the one
    // before spends no byte on the line.
    if (numbers[i] == cursor.numbers[i]) continue;
    mask = static_cast<unsigned char>(mask | (1u << i));
    PutNumber(out, numbers[i], cursor.numbers[i]);
    cursor.numbers[i] = numbers[i];
  }
  const bool objectInstr = &object != &instr && ref.m_pObject == &instr;
  const bool ownerInstr = &object != &instr && object.m_pOwner == &instr;
  const unsigned char objectCode =
      objectInstr ? static_cast<unsigned char>(kPointerNone) : PointerCode(ref.m_pObject, &object, cursor.object);
  const unsigned char ownerCode =
      ownerInstr ? static_cast<unsigned char>(kPointerNone) : PointerCode(object.m_pOwner, &object, cursor.owner);
  // Texts are compared with the latest run alone, so texts that return after a break start a new
  // run.
  const bool newText = cursor.text == 0 || !ref.SharesTextsWith(m_texts[cursor.text - 1]);
  flags[0] = static_cast<unsigned char>(object.m_derivedBits | (object.m_bReadOnly ? 32u : 0u) |
                                       (object.m_bHidden ? 64u : 0u) | (object.m_bExcludeFromBuild ? 128u : 0u));
  flags[1] = mask;
  flags[2] = static_cast<unsigned char>(objectCode | (ownerCode << 2) | (newText ? kNewText : 0) |
                                       (objectInstr ? kObjectInstr : 0) | (ownerInstr ? kOwnerInstr : 0));
  if (objectCode == kPointerGiven) PutPointer(out, ref.m_pObject);
  if (ownerCode == kPointerGiven) PutPointer(out, object.m_pOwner);
  // Pointers into the code itself are not carried on.
  cursor.object = objectInstr || objectCode == kPointerSelf ? nullptr : ref.m_pObject;
  // A restored instruction has another address than the packed one, so "as before" would not mean
  // the same pointer on both sides. Both sides fall back to null here instead.
  cursor.owner = ownerInstr || ownerCode == kPointerSelf ? nullptr : object.m_pOwner;
  if (newText) {
    m_texts.push_back(ref);
    cursor.text = m_texts.size();
  }
}

// Must undo PutObject step by step: flags, changed numbers, position pointer, owner, and the same
// changes to cursor. One byte read too many or too few would shift everything that follows.
void CPlcCodeStore::GetObject(const unsigned char*& in, CPlcObject& object, CPlcObject& instr, Cursor& cursor) const {
  const unsigned char bits = *in++;
  const unsigned char mask = *in++;
  const unsigned char codes = *in++;
  for (int i = 0; i < kNumbers; ++i)
    if ((mask & (1u << i)) != 0) cursor.numbers[i] = GetNumber(in, cursor.numbers[i]);
  const unsigned char objectCode = codes & 3u;
  const unsigned char ownerCode = (codes >> 2) & 3u;
  const CPlcObject* pointed = PointerOf(objectCode, &object, cursor.object, in);
  const CPlcObject* owner = PointerOf(ownerCode, &object, cursor.owner, in);
  // The cursor is set before the instruction flags are applied. With those flags the code is
  // kPointerNone, so the cursor becomes null just as in PutObject.
  cursor.object = objectCode == kPointerSelf ? nullptr : pointed;
  cursor.owner = ownerCode == kPointerSelf ? nullptr : owner;
  if ((codes & kObjectInstr) != 0) pointed = &instr;
  if ((codes & kOwnerInstr) != 0) owner = &instr;
  // The first object always carries this flag, because PutObject then sees text 0, so the index
  // used below never falls under 0.
  if ((codes & kNewText) != 0) ++cursor.text;

  object.m_derivedBits = bits & 31u;
  object.m_bReadOnly = (bits & 32u) != 0;
  object.m_bHidden = (bits & 64u) != 0;
  object.m_bExcludeFromBuild = (bits & 128u) != 0;
  CSourceRef& ref = object.m_sourceRef;
  // This also brings the numbers and pointer of the run's first object, so both must be
  // overwritten afterwards.
  ref = m_texts[cursor.text - 1];
  SetNumbers(ref, cursor.numbers);
  ref.m_pObject = const_cast<CPlcObject*>(pointed);
  object.m_pOwner = const_cast<CPlcObject*>(owner);
}

void CPlcCodeStore::Restore(CPlcObjList& into) const {
  const unsigned char* in = m_bytes.get();
  Cursor cursor;
  std::size_t name = 0;
  for (std::size_t i = 0; i < m_nHeads; ++i) {
    const Head& head = m_heads[i];
    // Held by unique_ptr until the list accepts it, so an exception or a refused AddTail deletes
    // the instruction.
    auto instr = std::make_unique<CPlcInstr>();
    instr->m_name = m_names[name++];
    GetObject(in, *instr, *instr, cursor);
    instr->m_nPosition = head.position;
    instr->m_pOperator = head.op;
    // The result must have the form AddOperand builds: a block from two operands on, here at its
    // exact size, and the bare pointer for one.
    if (head.operands > 1) instr->SetOperandBlock(CPlcInstr::NewOperandBlock(head.operands));
    for (std::uint32_t k = 0; k < head.operands; ++k) {
      auto operand = std::make_unique<CPlcOprRef>();
      operand->m_name = m_names[name++];
      GetObject(in, *operand, *instr, cursor);
      if (head.operands == 1) {
        instr->m_pOperand = operand.release();
      } else {
        CPlcInstr::COperandBlock* block = instr->OperandBlock();
        block->Items()[block->count++] = operand.release();
      }
    }
    if (into.AddTail(instr.get())) instr.release();
  }
}

CPlcCode::CPlcCode()
    : m_labels(false, false, SharedListName<kLabelsListName>()),
      m_instructions(false, false, SharedListName<kInstructionsListName>()),
      m_bProcessed(false) {}

CPlcCode::CPlcCode(const CPlcCode& other)
    : m_labels(other.m_labels, L"Labels"),
      m_instructions(other.GetInstrList(), L"Instructions"),
      m_bProcessed(other.m_bProcessed) {}

CPlcCode& CPlcCode::operator=(const CPlcCode& other) {
  if (&other == this) return *this;
  // Copy first: when this code is a view, the other's objects may be the ones
  // it refers to.
  CPlcObjList labels(false, false, L"Labels");
  CPlcObjList instructions(false, false, L"Instructions");
  labels.CopyIn(other.m_labels, nullptr, false);
  instructions.CopyIn(other.GetInstrList(), nullptr, false);
  // A view becomes an owning code: the result is always independent.
  DropStored();
  // The packed form must be gone by now, or a later RestoreStored would append the old
  // instructions to the new ones.
  m_labels = std::move(labels);
  m_instructions = std::move(instructions);
  m_bProcessed = other.m_bProcessed;
  return *this;
}

CPlcCode::~CPlcCode() { DropStored(); }

// The exchange takes the pointer out and leaves null in one step, so the store is deleted once.
// Its instructions are dropped, not restored.
void CPlcCode::DropStored() { delete m_pStored.exchange(nullptr, std::memory_order_acq_rel); }

// On false the code is unchanged. After true, pointers to the old instructions must not be used,
// since restoring makes new objects. No lock is taken here, so other threads must stay off the
// code meanwhile.
bool CPlcCode::Compact() {
  if (IsCompacted() || m_instructions.empty() || m_instructions.IsTmpList()) return false;
  std::unique_ptr<CPlcCodeStore> store = CPlcCodeStore::Make(m_instructions);
  if (!store) return false;
  // The list is emptied before the store is set, because RestoreStored appends to it.
  m_instructions.Reset();
  m_pStored.store(store.release(), std::memory_order_release);
  return true;
}

namespace {
// Readers of a const code on several threads make its objects once.
std::mutex& RestoreLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

void CPlcCode::RestoreStored() const {
  std::lock_guard<std::mutex> guard(RestoreLock());
  // Read under the lock: a thread that waited for another one restoring this code finds null here
  // and has nothing left to do.
  CPlcCodeStore* store = m_pStored.load(std::memory_order_acquire);
  if (store == nullptr) return;
  store->Restore(m_instructions);
  // Cleared once the list is complete, with release order, so a thread that reads null with
  // acquire sees the finished instructions. Clearing it earlier could show a half-filled list.
  m_pStored.store(nullptr, std::memory_order_release);
  delete store;
}

// The packed form need not be restored for this. With offset 10 an instruction at 3 moves to 13.
void CPlcCode::ShiftPositions(std::int32_t offset) {
  if (CPlcCodeStore* store = m_pStored.load(std::memory_order_acquire)) {
    for (std::size_t i = 0; i < store->Count(); ++i) store->HeadAt(i).position += offset;
  } else {
    for (CPlcObject* object : m_instructions)
      if (CPlcInstr* instr = object->GetAsInstruction()) instr->SetPosition(instr->GetPosition() + offset);
  }
  // Label targets are instruction positions and must move by the same amount, or ToString would no
  // longer match them.
  for (CPlcObject* object : m_labels)
    if (auto* label = dynamic_cast<CPlcLabel*>(object)) label->SetTarget(label->GetTarget() + offset);
}

// The form is chosen once, here. The scan keeps a bare pointer to the store or an iterator of the
// list, so the code must not be compacted, restored or changed while it runs.
CPlcCode::CInstrScan::CInstrScan(const CPlcCode& code)
    : m_pStore(code.m_pStored.load(std::memory_order_acquire)),
      m_pList(&code.m_instructions),
      m_it(code.m_instructions.begin()) {}

// Must be called before the first instruction is read, as the scan starts in front of it. After
// false there is no current instruction.
bool CPlcCode::CInstrScan::Next() {
  if (m_pStore != nullptr) {
    if (m_bStarted) {
      // m_nOperands still belongs to the instruction being left, so this steps over its name and
      // its operands' names: from 0 to 3 with two operands.
      m_nName += 1 + m_nOperands;
      ++m_nIndex;
    }
    m_bStarted = true;
    if (m_nIndex >= m_pStore->Count()) return false;
    const CPlcCodeStore::Head& head = m_pStore->HeadAt(m_nIndex);
    m_pOperator = head.op;
    m_nOperands = head.operands;
    return true;
  }
  if (m_bStarted && m_it != m_pList->end()) ++m_it;
  m_bStarted = true;
  // Objects of other kinds in the list are passed over.
  while (m_it != m_pList->end() && (*m_it)->GetAsInstruction() == nullptr) ++m_it;
  if (m_it == m_pList->end()) return false;
  m_pInstr = (*m_it)->GetAsInstruction();
  m_pOperator = m_pInstr->GetOperator();
  m_nOperands = m_pInstr->GetOprList().size();
  return true;
}

// i must be below the current instruction's operand count and is not checked here. In the packed
// form the 1 skips the instruction's own name.
const CPlcIdent& CPlcCode::CInstrScan::GetOperandName(std::size_t i) const {
  if (m_pStore != nullptr) return m_pStore->NameAt(m_nName + 1 + i);
  return m_pInstr->GetOprList()[i]->GetName();
}

// Labels L1 at 0 and L2 at 2 with instructions at 0 and 1 give L1, both instructions, then L2. The
// instruction list is read directly, so a packed code is restored first.
CString CPlcCode::ToString() const {
  Restore();
  CString text;
  auto label = m_labels.begin();
  for (const CPlcObject* obj : m_instructions) {
    const CPlcInstr* instr = static_cast<const CPlcInstr*>(obj);
    // Just the front label is compared, so labels must stand in order of target; one that matches
    // no instruction holds back those after it until the end.
    while (label != m_labels.end() && static_cast<const CPlcLabel*>(*label)->GetTarget() == instr->GetPosition()) {
      text += (*label)->GetName().Get();
      text += L":\n";
      ++label;
    }
    text += L"\t";
    text += instr->ToString();
    text += L"\n";
  }
  for (; label != m_labels.end(); ++label) {
    text += (*label)->GetName().Get();
    text += L":\n";
  }
  return text;
}

// ---------------------------------------------------------------------------
// CPlcAccumulator

CPlcAccumulator::CPlcAccumulator() : m_nComplexSize(0) { SetAsAccumulator(); }

CPlcAccumulator::CPlcAccumulator(const CPlcAccumulator& other) : CPlcVar(other), m_nComplexSize(other.m_nComplexSize) {}

CPlcAccumulator& CPlcAccumulator::operator=(const CPlcAccumulator& other) {
  if (&other == this) return *this;
  CPlcVar::operator=(other);
  m_nComplexSize = other.m_nComplexSize;
  return *this;
}

CPlcAccumulator::~CPlcAccumulator() = default;

CPlcObject* CPlcAccumulator::CreateCopy() const { return new CPlcAccumulator(*this); }

// Names where the accumulator's value came from. Without a source object, or with one that is no
// variable, this is "the first parameter".
CPlcIdent CPlcAccumulator::GetSourceName() const {
  CString text = m_name.Get();
  const CPlcObject* source = GetSourceObject();
  if (source == nullptr || !source->IsVar()) {
    text = L"the first parameter";
  } else {
    const CPlcVar* var = static_cast<const CPlcVar*>(source);
    const CString name = var->GetName().Get();
    const CPlcObject* owner = var->GetOwner();
    // A name starting with # is replaced by its owner's: #1 owned by FOO gives "FOO result".
    // Without an owner the accumulator's own name is used. The length test keeps an empty name
    // from being indexed.
    if (name.GetLength() > 0 && name[0] == L'#') {
      if (owner != nullptr)
        text.Format(L"%s result", owner->GetName().Get());
      else
        text = m_name.Get();
    } else if (owner != nullptr &&
               (owner->IsFunction() || owner->IsFunctionBlock() || owner->IsMethod() || owner->IsMethodPrototype()) &&
               var->GetClass() == CLASSVAR_RESULT) {
      // Here the variable's own name counts, not the owner's: F gives "F result", or "F void
      // result" when its type is TYVAR_NONE.
      text.Format(var->GetType().GetType() == TYVAR_NONE ? L"%s void result" : L"%s result", name);
    } else {
      text = name;
    }
  }
  return CPlcIdent(text);
}
