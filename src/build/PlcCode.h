#pragma once
// The intermediate instruction model: the compiled IL of one unit as objects.
// A CPlcCode holds the unit's labels and instructions; each instruction
// points at a standard operator and owns its operands, mostly operand
// references that name a variable, a constant, a label or a called unit. The
// IL line parser fills it; the host's code generator reads it, fills the
// index and variable parts of the operand references and writes the listing.
// CPlcAccumulator describes what the IL accumulator holds for code generators.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "build/PlcOperator.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "platform/CString.h"
#include "types/PlcVar.h"

class CPlcIndexRef;

// The operands of an instruction in text order, read as a vector's const
// side (an array of pointers that the instruction owns).
class CPlcOperandList {
 public:
  using value_type = CPlcObject*;
  using const_iterator = CPlcObject* const*;
  using iterator = const_iterator;
  CPlcOperandList(CPlcObject* const* first, std::size_t count) : m_first(first), m_count(count) {}
  const_iterator begin() const { return m_first; }
  const_iterator end() const { return m_first + m_count; }
  std::size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  CPlcObject* operator[](std::size_t i) const { return m_first[i]; }
  CPlcObject* front() const { return m_first[0]; }
  CPlcObject* back() const { return m_first[m_count - 1]; }

 private:
  CPlcObject* const* m_first;
  std::size_t m_count;
};

// A jump label; its target is the position of the instruction that follows it.
class CPlcLabel : public CPlcObject {
 public:
  CPlcLabel();
  CPlcLabel(const CPlcLabel& other);
  ~CPlcLabel() override;
  // Copies the target and the name; a label in a list is renamed through that
  // list so that its name index follows.
  CPlcLabel& operator=(const CPlcLabel& other);

  // A build makes a label for every jump target: they come from a pool of
  // blocks of their size (platform/FixedPool.h), as instructions do.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;

  std::int32_t GetTarget() const { return m_nTarget; }
  void SetTarget(std::int32_t target) { m_nTarget = target; }
  CString ToString() const { return m_name.Get(); }

 private:
  std::int32_t m_nTarget;
};

// An operand: a variable path, a literal, a label or the name of a called unit
// (the name is the operand text as the IL parser normalised it).
class CPlcOprRef : public CPlcObject {
 public:
  CPlcOprRef();
  // Copies own copies of the index references and of the pointed reference chain.
  CPlcOprRef(const CPlcOprRef& other);
  // Takes over the index list, the variable and the pointed reference; the
  // source is left with none of them.
  CPlcOprRef(CPlcOprRef&& other) noexcept;
  CPlcOprRef& operator=(const CPlcOprRef& other);
  CPlcOprRef& operator=(CPlcOprRef&& other) noexcept;
  ~CPlcOprRef() override;

  // A build makes operand references by the hundred thousand: they come from a pool
  // of blocks of their size (platform/FixedPool.h). Any other size (a derived
  // class) goes to the global allocator, as arrays do.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  // Construction in place stays available.
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;

  // Index references (owned), filled by the host's code generator.
  const std::vector<CPlcIndexRef*>& GetIndexList() const {
    const CMoreParts* more = More();
    return more ? more->indexList : NoMore().indexList;
  }
  // Appends and takes ownership; null is refused (reported).
  void AddIndex(CPlcIndexRef* index);
  // Deletes every index reference.
  void ClearIndexList();

  // The variable the reference resolves to (not owned).
  CPlcVar* GetRefVar() const {
    const CMoreParts* more = More();
    return more ? more->refVar : nullptr;
  }
  void SetRefVar(CPlcVar* var) {
    if (More() || var != nullptr) AccessMore().refVar = var;
  }

  // The next reference of a dereference chain (owned). Setting deletes the
  // previous one; a reference that would make the chain a cycle is refused
  // (reported) and left to the caller.
  CPlcOprRef* GetPointedRef() const {
    const CMoreParts* more = More();
    return more ? more->pointedRef : nullptr;
  }
  bool SetPointedRef(CPlcOprRef* ref);
  // Gives up ownership of the pointed reference and returns it.
  CPlcOprRef* ReleasePointedRef();

  bool HasIndex() const {
    const CMoreParts* more = More();
    return more && !more->indexList.empty();
  }
  // Some index's own reference has a pointed reference.
  bool HasIndexPtr() const;
  // Indexed, with a pointed reference that is indexed too.
  bool HasMultipleIndexWithPointedRef() const;

  // Turns an element path into one identifier-safe word: dots (all of them, or
  // only those not followed by a digit), commas and brackets become $2E, $2C,
  // $5B and $5D.
  static CString GetSingleElementVariableIdentifier(const CString& path, bool allDots);

 private:
  void DeleteOwned();
  void CopyOwnedFrom(const CPlcOprRef& other);

  // The index references, the pointed reference and the variable, which the
  // operands the IL parser makes leave empty (only a host's code generator
  // fills them): made on the first one and kept in the object's side block,
  // owned (with the references they hold) by this reference.
  struct CMoreParts : CDerivedParts {
    std::vector<CPlcIndexRef*> indexList;
    CPlcOprRef* pointedRef = nullptr;
    CPlcVar* refVar = nullptr;
  };
  static const CMoreParts& NoMore();
  CMoreParts* More() const { return static_cast<CMoreParts*>(DerivedParts()); }
  CMoreParts& AccessMore() {
    if (CMoreParts* more = More()) return *more;
    auto made = std::make_unique<CMoreParts>();
    CMoreParts& more = *made;
    SetDerivedParts(std::move(made));
    return more;
  }
  std::vector<CPlcIndexRef*>& IndexList() { return AccessMore().indexList; }
  // Sets the pointed reference without deleting the previous one.
  void SetPointedRaw(CPlcOprRef* ref) {
    if (More() || ref != nullptr) AccessMore().pointedRef = ref;
  }
};

// One index of an operand reference, as the host's code generator describes it.
class CPlcIndexRef : public CPlcObject {
 public:
  CPlcIndexRef();
  CPlcIndexRef(const CPlcIndexRef& other);
  ~CPlcIndexRef() override;
  CPlcIndexRef& operator=(const CPlcIndexRef& other);

  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;

  // The index expression as an operand reference.
  const CPlcOprRef& GetIndex() const { return m_index; }
  CPlcOprRef& GetIndex() { return m_index; }
  CPlcVar* GetRefVar() const { return m_index.GetRefVar(); }

  std::uint32_t GetMinVal() const { return m_nMinVal; }
  void SetMinVal(std::uint32_t value) { m_nMinVal = value; }
  std::uint32_t GetMaxVal() const { return m_nMaxVal; }
  void SetMaxVal(std::uint32_t value) { m_nMaxVal = value; }

  // Values the library keeps for the host's code generator without reading
  // them: the first value (0 when created) and three values (1 when created).
  std::uint32_t GetFirstValue() const { return m_nFirstValue; }
  void SetFirstValue(std::uint32_t value) { m_nFirstValue = value; }
  // i = 0..2; any other index is an internal error (0, or nothing set).
  std::int32_t GetValue(int i) const;
  void SetValue(int i, std::int32_t value);

 private:
  std::uint32_t m_nFirstValue;
  CPlcOprRef m_index;
  std::int32_t m_nValues[3];
  std::uint32_t m_nMaxVal;
  std::uint32_t m_nMinVal;
};

// One IL instruction. Its name is the operator word as written (modifiers
// included, or the name of a called unit), its owner the unit.
class CPlcInstr : public CPlcObject {
 public:
  CPlcInstr();
  // Copies every field and gives the copy its own operand copies.
  CPlcInstr(const CPlcInstr& other);
  // As the copy constructor, except the first flag, which stays.
  CPlcInstr& operator=(const CPlcInstr& other);
  ~CPlcInstr() override;

  // A build makes one instruction per IL line: they come from a pool
  // of blocks of their size (platform/FixedPool.h). Any other size (a derived
  // class) goes to the global allocator, as arrays do.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  // Construction in place stays available.
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;

  // Operands in text order (owned). AddOperand takes ownership; null is refused (reported).
  void AddOperand(CPlcObject* operand);
  CPlcOperandList GetOprList() const {
    if (m_pOperand == nullptr) return CPlcOperandList(nullptr, 0);
    if (!IsOperandBlock()) return CPlcOperandList(&m_pOperand, 1);
    const COperandBlock* block = OperandBlock();
    return CPlcOperandList(block->Items(), block->count);
  }
  // Gives back the room the operand array keeps for more operands.
  void ShrinkOprList();

  void SetOperator(const CPlcOperator* op) { m_pOperator = op; }
  const CPlcOperator* GetOperator() const { return m_pOperator; }
  // The operator's code; PLC_OPT_INVALID (reported) without an operator.
  PLC_OPT GetOpCode() const;

  std::int32_t GetPosition() const { return m_nPosition; }
  void SetPosition(std::int32_t position) { m_nPosition = position; }

  void SetDefer(bool on) { SetFlag(kDefer, on); }
  bool IsDefer() const { return HasFlag(kDefer); }
  void SetNeg(bool on) { SetFlag(kNeg, on); }
  bool IsNeg() const { return HasFlag(kNeg); }
  void SetCond(bool on) { SetFlag(kCond, on); }
  bool IsCond() const { return HasFlag(kCond); }

  // MOVE or IMOVE.
  bool IsMoveType() const;
  // GT, GE, EQ, NE, LE or LT.
  bool IsTestType() const;

  // Flags the library keeps for the host's code generator without reading
  // them: the first is true when created, the second false.
  bool GetFirstFlag() const { return HasFlag(kFirst); }
  void SetFirstFlag(bool on) { SetFlag(kFirst, on); }
  bool GetSecondFlag() const { return HasFlag(kSecond); }
  void SetSecondFlag(bool on) { SetFlag(kSecond, on); }

  // The name under which messages show the instruction: the ST operator it
  // stands for in a unit written in ST, else its name.
  CPlcIdent GetSymbol() const;
  // "NAME", "NAME op1", "NAME op1, op2, ...".
  CString ToString() const;

 private:
  friend class CPlcCodeStore;
  void DeleteOperands();
  void CopyOperandsFrom(const CPlcInstr& other);

  // The five flags live in the bits the object base keeps for its derived
  // classes, and the position right after the base, in its last word.
  enum : unsigned char { kFirst = 1, kSecond = 2, kDefer = 4, kNeg = 8, kCond = 16 };
  bool HasFlag(unsigned char flag) const { return (m_derivedBits & flag) != 0; }
  void SetFlag(unsigned char flag, bool on) {
    m_derivedBits = static_cast<unsigned char>(on ? (m_derivedBits | flag) : (m_derivedBits & ~flag)) & 31u;
  }

  // Most instructions have no operand or one: m_pOperand is that one
  // operand, or (with its lowest bit set, which no object's address has) an
  // operand block made for the second.
  // The block's operand pointers follow its header.
  struct COperandBlock {
    std::uint32_t count;
    std::uint32_t capacity;
    CPlcObject** Items() { return reinterpret_cast<CPlcObject**>(this + 1); }
    CPlcObject* const* Items() const { return reinterpret_cast<CPlcObject* const*>(this + 1); }
  };
  static_assert(sizeof(COperandBlock) % alignof(CPlcObject*) == 0);
  static COperandBlock* NewOperandBlock(std::uint32_t capacity);
  static void DeleteOperandBlock(COperandBlock* block) noexcept;
  bool IsOperandBlock() const { return (reinterpret_cast<std::uintptr_t>(m_pOperand) & 1u) != 0; }
  COperandBlock* OperandBlock() const {
    return reinterpret_cast<COperandBlock*>(reinterpret_cast<std::uintptr_t>(m_pOperand) - 1u);
  }
  void SetOperandBlock(COperandBlock* block) {
    m_pOperand = reinterpret_cast<CPlcObject*>(reinterpret_cast<std::uintptr_t>(block) + 1u);
  }

  std::int32_t m_nPosition;
  const CPlcOperator* m_pOperator;
  CPlcObject* m_pOperand;
};

class CPlcCodeStore;

// The compiled IL of one unit.
//
// A build keeps the code of every unit it compiled to its end, for the
// host's code generator, and compacts it once the unit is compiled: the
// instructions and their operands leave the object model for a stored form
// of a fraction of their size, from which they are made again, equal to what
// they were, the first time a caller reaches the instruction list (the
// labels always stay objects). Only instructions and plain operand
// references with nothing in their side blocks are stored; code with any
// other object stays as it is.
class CPlcCode {
 public:
  CPlcCode();
  // A view: lists that refer to the other code's objects (the copy owns none).
  CPlcCode(const CPlcCode& other);
  // An independent copy: the lists become owning lists of copies of the
  // other code's labels and instructions.
  CPlcCode& operator=(const CPlcCode& other);
  ~CPlcCode();

  // Labels in the order they were defined (ascending target).
  CPlcObjList& GetLabelList() { return m_labels; }
  const CPlcObjList& GetLabelList() const { return m_labels; }
  // Instructions in program order (made again from the stored form first).
  CPlcObjList& GetInstrList() {
    Restore();
    return m_instructions;
  }
  const CPlcObjList& GetInstrList() const {
    Restore();
    return m_instructions;
  }
  bool IsEmpty() const { return m_labels.empty() && m_instructions.empty() && !IsCompacted(); }

  void SetProcessedState(bool processed) { m_bProcessed = processed; }
  bool GetProcessedState() const { return m_bProcessed; }

  // The IL text: each label as "name:" on a line before the instruction at
  // its target, each instruction on a line that begins with a tab; labels
  // that match no instruction (and every label after them) come last.
  CString ToString() const;

  // Puts the instructions into the stored form; false (the objects stay)
  // when there are none, when they are stored already, or when one of them
  // is not of the kinds the form holds. No pointer to an instruction or an
  // operand may be kept across it.
  bool Compact();
  bool IsCompacted() const { return m_pStored.load(std::memory_order_acquire) != nullptr; }
  // Moves every instruction's position and every label's target by offset,
  // in either form.
  void ShiftPositions(std::int32_t offset);

  // Reads the operator and the operand names of each instruction in program
  // order, from the stored form without making objects, or from the objects.
  // The code may not change while a scan reads it.
  class CInstrScan {
   public:
    explicit CInstrScan(const CPlcCode& code);
    // Steps to the next instruction (the first on the first call); false after the last.
    bool Next();
    const CPlcOperator* GetOperator() const { return m_pOperator; }
    std::size_t GetOperandCount() const { return m_nOperands; }
    // i < GetOperandCount().
    const CPlcIdent& GetOperandName(std::size_t i) const;

   private:
    const CPlcCodeStore* m_pStore;
    const CPlcObjList* m_pList;
    CPlcObjList::const_iterator m_it;
    std::size_t m_nIndex = 0;
    std::size_t m_nName = 0;
    bool m_bStarted = false;
    const CPlcOperator* m_pOperator = nullptr;
    std::size_t m_nOperands = 0;
    const CPlcInstr* m_pInstr = nullptr;
  };

 private:
  void Restore() const {
    if (IsCompacted()) [[unlikely]]
      RestoreStored();
  }
  void RestoreStored() const;
  void DropStored();

  CPlcObjList m_labels;
  // Made again from the stored form by readers of a const code.
  mutable CPlcObjList m_instructions;
  bool m_bProcessed;
  // The stored form (owned); null while the instructions are objects.
  mutable std::atomic<CPlcCodeStore*> m_pStored{nullptr};
};

// The IL accumulator as a pseudo-variable "$$Accumulator$$". Its source
// object is what it currently holds (a variable, or null); the complex size
// counts the elements of a complex value it holds.
class CPlcAccumulator : public CPlcVar {
 public:
  CPlcAccumulator();
  CPlcAccumulator(const CPlcAccumulator& other);
  CPlcAccumulator& operator=(const CPlcAccumulator& other);
  ~CPlcAccumulator() override;

  CPlcObject* CreateCopy() const override;
  bool IsComplex() const override { return m_nComplexSize > 0; }

  void Complex_Init() {
    m_nComplexSize = 0;
    SetSourceObject(nullptr);
  }
  void Complex_InitSize() { m_nComplexSize = 0; }
  std::int32_t Complex_GetSize() const { return m_nComplexSize; }
  bool Complex_IsEmpty() const { return m_nComplexSize < 1; }
  void Complex_IncrementSize(int n) { m_nComplexSize += n; }

  // What the accumulator holds, for messages.
  CPlcIdent GetSourceName() const;

 private:
  std::int32_t m_nComplexSize;
};
