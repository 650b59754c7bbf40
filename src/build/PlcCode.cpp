#include "build/PlcCode.h"

#include <cstring>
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

CPlcOprRef::CPlcOprRef(CPlcOprRef&& other) noexcept : CPlcObject(other) {
  SetDerivedParts(other.TakeDerivedParts());
}

CPlcOprRef& CPlcOprRef::operator=(const CPlcOprRef& other) {
  if (&other == this) return *this;
  // Copy first: the other reference may sit inside what this one owns.
  CPlcOprRef copy(other);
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
  for (const CPlcOprRef* src = other.GetPointedRef(); src != nullptr; src = src->GetPointedRef()) {
    CPlcOprRef* link = new CPlcOprRef();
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

bool CPlcOprRef::SetPointedRef(CPlcOprRef* ref) {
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

CPlcOprRef* CPlcOprRef::ReleasePointedRef() {
  CPlcOprRef* ref = GetPointedRef();
  SetPointedRaw(nullptr);
  return ref;
}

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
  m_derivedBits = kFirst;
}

CPlcInstr::CPlcInstr(const CPlcInstr& other)
    : CPlcObject(other), m_nPosition(other.m_nPosition), m_pOperator(other.m_pOperator), m_pOperand(nullptr) {
  m_derivedBits = other.m_derivedBits;
  CopyOperandsFrom(other);
}

CPlcInstr& CPlcInstr::operator=(const CPlcInstr& other) {
  if (&other == this) return *this;
  // Copy the operands first: the other instruction may be owned by one of ours.
  CPlcInstr copies;
  copies.CopyOperandsFrom(other);
  CPlcObject::operator=(other);
  // Every flag but the first, which stays.
  m_derivedBits = static_cast<unsigned char>((m_derivedBits & kFirst) | (other.m_derivedBits & ~kFirst)) & 31u;
  m_nPosition = other.m_nPosition;
  m_pOperator = other.m_pOperator;
  DeleteOperands();
  m_pOperand = copies.m_pOperand;
  copies.m_pOperand = nullptr;
  return *this;
}

CPlcInstr::~CPlcInstr() { DeleteOperands(); }

CPlcInstr::COperandBlock* CPlcInstr::NewOperandBlock(std::uint32_t capacity) {
  void* memory = ::operator new(sizeof(COperandBlock) + capacity * sizeof(CPlcObject*));
  COperandBlock* block = static_cast<COperandBlock*>(memory);
  block->count = 0;
  block->capacity = capacity;
  return block;
}

void CPlcInstr::DeleteOperandBlock(COperandBlock* block) noexcept { ::operator delete(block); }

void CPlcInstr::DeleteOperands() {
  for (CPlcObject* operand : GetOprList()) delete operand;
  if (IsOperandBlock()) DeleteOperandBlock(OperandBlock());
  m_pOperand = nullptr;
}

void CPlcInstr::CopyOperandsFrom(const CPlcInstr& other) {
  for (const CPlcObject* operand : other.GetOprList())
    if (CPlcObject* copy = operand->CreateCopy()) AddOperand(copy);
  ShrinkOprList();
}

CPlcObject* CPlcInstr::CreateCopy() const { return new CPlcInstr(*this); }

void CPlcInstr::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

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
  return code >= PLC_OPT_GT && code <= PLC_OPT_LT;
}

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
constexpr wchar_t kInstructionsListName[] = L"Instructions";
}  // namespace

CPlcCode::CPlcCode()
    : m_labels(false, false, SharedListName<kLabelsListName>()),
      m_instructions(false, false, SharedListName<kInstructionsListName>()),
      m_bProcessed(false) {}

CPlcCode::CPlcCode(const CPlcCode& other)
    : m_labels(other.m_labels, L"Labels"),
      m_instructions(other.m_instructions, L"Instructions"),
      m_bProcessed(other.m_bProcessed) {}

CPlcCode& CPlcCode::operator=(const CPlcCode& other) {
  if (&other == this) return *this;
  // Copy first: when this code is a view, the other's objects may be the ones
  // it refers to.
  CPlcObjList labels(false, false, L"Labels");
  CPlcObjList instructions(false, false, L"Instructions");
  labels.CopyIn(other.m_labels, nullptr, false);
  instructions.CopyIn(other.m_instructions, nullptr, false);
  // A view becomes an owning code: the result is always independent.
  m_labels = std::move(labels);
  m_instructions = std::move(instructions);
  m_bProcessed = other.m_bProcessed;
  return *this;
}

CPlcCode::~CPlcCode() = default;

CString CPlcCode::ToString() const {
  CString text;
  auto label = m_labels.begin();
  for (const CPlcObject* obj : m_instructions) {
    const CPlcInstr* instr = static_cast<const CPlcInstr*>(obj);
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

CPlcIdent CPlcAccumulator::GetSourceName() const {
  CString text = m_name.Get();
  const CPlcObject* source = GetSourceObject();
  if (source == nullptr || !source->IsVar()) {
    text = L"the first parameter";
  } else {
    const CPlcVar* var = static_cast<const CPlcVar*>(source);
    const CString name = var->GetName().Get();
    const CPlcObject* owner = var->GetOwner();
    if (name.GetLength() > 0 && name[0] == L'#') {
      if (owner != nullptr)
        text.Format(L"%s result", owner->GetName().Get());
      else
        text = m_name.Get();
    } else if (owner != nullptr &&
               (owner->IsFunction() || owner->IsFunctionBlock() || owner->IsMethod() || owner->IsMethodPrototype()) &&
               var->GetClass() == CLASSVAR_RESULT) {
      text.Format(var->GetType().GetType() == TYVAR_NONE ? L"%s void result" : L"%s result", name);
    } else {
      text = name;
    }
  }
  return CPlcIdent(text);
}
