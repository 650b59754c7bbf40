// How the types of two variables relate when one is assigned to the other or
// both meet in one operation: assignment checks with their mismatch codes,
// the NULL constant, the operand type of a binary operation and the type of
// a family at a given width. Only type codes, pointed types, string lengths,
// dimensions, attributes, base objects and initial values are read.

#include "core/PlcFunctionBlock.h"
#include "platform/ProgramError.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"

namespace {

const char kSource[] = "PlcVar";

bool IsStringCode(TYVAR code) { return code == TYVAR_STRING || code == TYVAR_WSTRING; }

bool IsRealCode(TYVAR code) { return code == TYVAR_REAL || code == TYVAR_LREAL; }

// TIME and the seven date and time codes.
bool IsTimeOrDateCode(TYVAR code) {
  return code == TYVAR_TIME || (code >= TYVAR_LTIME && code <= TYVAR_LTIME_OF_DAY);
}

bool IsBitCode(TYVAR code) {
  return code == TYVAR_BOOL || code == TYVAR_BYTE || code == TYVAR_WORD || code == TYVAR_DWORD ||
         code == TYVAR_LWORD;
}

// Width of a numeric code; 0 for any other code.
int NumericWidth(TYVAR code) {
  switch (code) {
    case TYVAR_SINT: case TYVAR_USINT: case TYVAR_BYTE: return 8;
    case TYVAR_INT: case TYVAR_UINT: case TYVAR_WORD: return 16;
    case TYVAR_DINT: case TYVAR_UDINT: case TYVAR_DWORD: case TYVAR_REAL: return 32;
    case TYVAR_LINT: case TYVAR_ULINT: case TYVAR_LWORD: case TYVAR_LREAL: return 64;
    default: return 0;
  }
}

bool DimensionsDiffer(const CVarDims& a, const CVarDims& b) {
  for (int i = 0; i < CVarDims::MAX_DIMS; ++i)
    if (a[i] != b[i]) return true;
  return false;
}

// The constant NULL as the constant reader makes it: CONSTANT, of the
// reference code, named NULL.
bool IsNullLiteral(const CPlcVar& var) {
  static const CPlcIdent kNull(L"NULL");
  return var.GetAttr() == ATTVAR_CONSTANT && var.GetType().GetType() == TYVAR_REFERENCE && var.GetName() == kNull;
}

// The variable the accumulator was loaded from: its source object when that
// is a variable, or the variable an operand-reference source refers to. Null
// for anything else, and for a source that is itself an accumulator (which
// is reported when report is set).
const CPlcVar* LoadedFrom(const CPlcVar& accumulator, bool report) {
  const CPlcObject* source = accumulator.GetSourceObject();
  if (source == nullptr) return nullptr;
  const CPlcVar* var = nullptr;
  if (const CPlcOprRef* ref = source->GetAsSourceReference()) {
    var = ref->GetRefVar();
  } else if (source->IsVar()) {
    var = dynamic_cast<const CPlcVar*>(source);
  }
  if (var == nullptr) return nullptr;
  if (var->IsAccumulator()) {
    if (report) ProgramError(kSource, __LINE__, L"accumulator loaded from an accumulator");
    return nullptr;
  }
  return var;
}

// The source of an assignment check: the variable an accumulator stands for
// when there is one, else the argument itself.
const CPlcVar& EffectiveSource(const CPlcVar& source) {
  if (!source.IsAccumulator()) return source;
  const CPlcVar* loaded = LoadedFrom(source, false);
  return loaded != nullptr ? *loaded : source;
}

// T's structure or function block is S's or one of its EXTENDS ancestors;
// both must have a base object.
bool IsAncestorInstance(const CPlcVar& target, const CPlcVar& source) {
  const CPlcObject* targetBase = target.GetBaseObject();
  const CPlcObject* sourceBase = source.GetBaseObject();
  if (targetBase == nullptr || sourceBase == nullptr) return false;
  if (targetBase->IsStruct() && sourceBase->IsStruct()) {
    const auto* structure = dynamic_cast<const CPlcStruct*>(targetBase);
    if (structure != nullptr && structure->IsAncestor(&source)) return true;
  }
  if (targetBase->IsFunctionBlock() && sourceBase->IsFunctionBlock()) {
    const auto* block = dynamic_cast<const CPlcFunctionBlock*>(targetBase);
    if (block != nullptr && block->IsAncestor(&source)) return true;
  }
  return false;
}

// The type name of a pointer without its at signs.
CPlcIdent WithoutAtSigns(const CPlcIdent& name) {
  CString text = name.Get();
  text.Remove(L'@');
  return CPlcIdent(text);
}

// A pointer may be stored in (and, strictly, read from) an integer of the
// address width.
bool IsAddressWord(TYVAR code, CPUADDR_SIZE size) {
  if (size == CPUADDR_SIZE_32) return code == TYVAR_DWORD;
  if (size == CPUADDR_SIZE_64) return code == TYVAR_LWORD;
  return false;
}

bool IsAddressInteger(TYVAR code, CPUADDR_SIZE size) {
  if (size == CPUADDR_SIZE_32) return code == TYVAR_DWORD || code == TYVAR_UDINT;
  if (size == CPUADDR_SIZE_64) return code == TYVAR_LWORD || code == TYVAR_ULINT;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Assignment checks

CPlcVar::TypeCompare CPlcVar::FitsIn(const CPlcVar& source, bool strict, CPUADDR_SIZE size) const {
  const CPlcType& tt = m_varType;
  const CPlcType& st = source.m_varType;
  const TYVAR t = tt.GetType();
  const TYVAR s = st.GetType();

  // Same type (type names of derived types are not compared).
  if (t == s && tt.GetAddressedType() == st.GetAddressedType() && Dims() == source.Dims()) {
    const bool toString = IsStringCode(st.GetAddressedType());
    if (strict && s == TYVAR_POINTER && toString)
      return st.GetStrLen() < tt.GetStrLen() ? TC_POINTER_SHORT_STRING : TC_OK;
    if (s == TYVAR_REFERENCE && toString)
      return st.GetStrLen() < tt.GetStrLen() ? TC_REFERENCE_SHORT_STRING : TC_OK;
    return TC_OK;
  }
  if (DimensionsDiffer(Dims(), source.Dims())) return TC_DIMENSIONS;

  // Strings.
  if (t == TYVAR_STRING) {
    if (s == TYVAR_STRING) return TC_OK;
    return s == TYVAR_WSTRING ? TC_WSTRING_TO_STRING : TC_OTHER_TO_STRING;
  }
  if (t == TYVAR_WSTRING) {
    if (s == TYVAR_WSTRING) return TC_OK;
    return s == TYVAR_STRING ? TC_STRING_TO_WSTRING : TC_OTHER_TO_WSTRING;
  }
  if (s == TYVAR_STRING) return TC_STRING_TO_OTHER;
  if (s == TYVAR_WSTRING) return TC_WSTRING_TO_OTHER;

  // Numbers.
  if (tt.IsNumeric() && st.IsNumeric()) {
    if (tt.IsUndeterminedIntegerType()) return TC_INCOMPATIBLE;
    const bool targetReal = IsRealCode(t);
    const bool sourceReal = IsRealCode(s);
    if (targetReal && !sourceReal) {
      const TYVAR limit = t == TYVAR_LREAL ? TYVAR_LINT : TYVAR_DINT;
      return s < limit ? TC_OK : TC_REAL_INT;
    }
    if (!targetReal && sourceReal) return TC_REAL_INT;
    const int tw = NumericWidth(t);
    const int sw = NumericWidth(s);
    if (tw < sw) return TC_NARROWING;
    if (tw > sw) return TC_OK;
    const bool targetSigned = tt.HasSign();
    const bool sourceSigned = st.HasSign();
    if (!targetSigned) return sourceSigned && !st.IsUndeterminedIntegerType() ? TC_SIGNED_TO_UNSIGNED : TC_OK;
    if (sourceSigned) return TC_OK;
    return st.IsUndeterminedIntegerType() ? TC_OK : TC_UNSIGNED_TO_SIGNED;
  }
  if (t == TYVAR_BOOL && st.IsNumeric()) return IsRealCode(s) ? TC_REAL_TO_BOOL : TC_INT_TO_BOOL;
  if (tt.IsNumeric() && s == TYVAR_BOOL) return IsRealCode(t) ? TC_BOOL_TO_REAL : TC_BOOL_TO_INT;

  // Pointers and references.
  if (t == TYVAR_POINTER || s == TYVAR_POINTER) return CheckPointerAssignment(source, strict, size);
  if (t == TYVAR_REFERENCE || s == TYVAR_REFERENCE) return CheckRefereceAssignment(source);

  // Durations, dates and times: only within one family, never narrowing.
  if (!IsTimeOrDateCode(t) && !IsTimeOrDateCode(s)) return TC_INCOMPATIBLE;
  if (tt.IsTimeType() && st.IsTimeType()) return t == TYVAR_TIME && s == TYVAR_LTIME ? TC_NARROWING : TC_OK;
  if (tt.IsDateType() && st.IsDateType()) return t == TYVAR_DATE && s == TYVAR_LDATE ? TC_NARROWING : TC_OK;
  if (tt.IsDateAndTimeType() && st.IsDateAndTimeType()) return t == TYVAR_DT && s == TYVAR_LDT ? TC_NARROWING : TC_OK;
  if (tt.IsTimeOfDayType() && st.IsTimeOfDayType()) return t == TYVAR_TOD && s == TYVAR_LTOD ? TC_NARROWING : TC_OK;
  return TC_INCOMPATIBLE;
}

CPlcVar::TypeCompare CPlcVar::CheckPointerAssignment(const CPlcVar& sourceArg, bool strict, CPUADDR_SIZE size) const {
  const CPlcVar& target = *this;
  if (target.m_varType.GetType() != TYVAR_POINTER && sourceArg.m_varType.GetType() != TYVAR_POINTER) {
    ProgramError(kSource, __LINE__, L"pointer check without a pointer");
    return TC_INCOMPATIBLE;
  }
  if (DimensionsDiffer(Dims(), sourceArg.Dims())) return TC_DIMENSIONS;

  const CPlcVar& source = EffectiveSource(sourceArg);
  if (target.IsNullConst() || source.IsNullConst()) return TC_OK;

  const CPlcType& tt = target.m_varType;
  const CPlcType& st = source.m_varType;
  const TYVAR t = tt.GetType();
  const TYVAR s = st.GetType();
  const bool bothPointers = t == TYVAR_POINTER && s == TYVAR_POINTER;

  if (!strict) {
    if (bothPointers) return TC_OK;
    if (IsAddressInteger(t, size) || IsAddressInteger(s, size)) return TC_OK;
    if (tt.IsUndeterminedIntegerType() || st.IsUndeterminedIntegerType()) return TC_OK;
    return TC_INCOMPATIBLE;
  }

  if (bothPointers) {
    if (IsAncestorInstance(target, source)) return TC_OK;
    if (tt == st) {
      if (tt.GetAddressedType() != TYVAR_DERIVED) return TC_OK;
      return tt.GetName() == st.GetName() ? TC_OK : TC_INCOMPATIBLE;
    }
    if (const CPlcObject* typeObject = source.GetSourceTypeObject())
      return typeObject->GetName() == WithoutAtSigns(tt.GetName()) ? TC_OK : TC_INCOMPATIBLE;
  }

  // A pointer into an integer of the address width; only the bit string of
  // that width into a pointer. With 64-bit addresses the target's code alone
  // decides, whatever the accumulator was loaded from.
  if (size == CPUADDR_SIZE_32 && s == TYVAR_POINTER && IsAddressInteger(t, size)) return TC_OK;
  if (size == CPUADDR_SIZE_64 && IsAddressInteger(t, size)) return TC_OK;
  if (t == TYVAR_POINTER && IsAddressWord(s, size)) return TC_OK;
  return TC_INCOMPATIBLE;
}

CPlcVar::TypeCompare CPlcVar::CheckRefereceAssignment(const CPlcVar& sourceArg) const {
  if (DimensionsDiffer(Dims(), sourceArg.Dims())) return TC_DIMENSIONS;
  const CPlcVar& source = EffectiveSource(sourceArg);
  if (IsNullConst() || source.IsNullConst()) return TC_OK;

  const CPlcType& tt = m_varType;
  const CPlcType& st = source.m_varType;
  if (tt.GetType() != TYVAR_REFERENCE || st.GetType() != TYVAR_REFERENCE) return TC_INCOMPATIBLE;
  if (IsAncestorInstance(*this, source)) return TC_OK;
  if (tt.GetAddressedType() != st.GetAddressedType()) return TC_INCOMPATIBLE;
  if (tt.GetAddressedType() == TYVAR_DERIVED) {
    if (GetBaseObject() != source.GetBaseObject()) return TC_INCOMPATIBLE;
  } else if (IsStringCode(tt.GetAddressedType())) {
    if (st.GetStrLen() != 0 && st.GetStrLen() < tt.GetStrLen()) return TC_REFERENCE_SHORT_STRING;
  }
  // The type of the argument itself, not of the variable an accumulator
  // stands for.
  if (tt == sourceArg.m_varType) return TC_OK;
  ProgramError(kSource, __LINE__, L"reference types differ");
  return TC_INCOMPATIBLE;
}

bool CPlcVar::IsNullConst() const {
  if (IsNullLiteral(*this)) return true;
  if (!m_bAccumulator) return false;
  const CPlcVar* loaded = LoadedFrom(*this, true);
  return loaded != nullptr && IsNullLiteral(*loaded);
}

// ---------------------------------------------------------------------------
// Operand types

CPlcVar* CPlcVar::DetermineMaxType(CPlcVar* a, CPlcVar* b, CPUADDR_SIZE size) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  const CPlcType& ta = a->m_varType;
  const CPlcType& tb = b->m_varType;
  const TYVAR ca = ta.GetType();
  const TYVAR cb = tb.GetType();
  if (CPlcType::NumBits(ca, size) == CPlcType::NumBits(cb, size)) {
    if (ca == cb) return a->IsConstant() && !b->IsConstant() ? b : a;
    if (ta.IsNumeric() && tb.IsNumeric()) {
      const bool realA = ta.IsReal();
      const bool realB = tb.IsReal();
      if (realA != realB) return realA ? a : b;
      if (ta.HasSign() != tb.HasSign() && a->IsConstant() != b->IsConstant()) {
        CPlcVar* constant = a->IsConstant() ? a : b;
        CPlcVar* other = constant == a ? b : a;
        const CPlcInitValue& value = constant->m_init[0].GetAt(0);
        // A value that is no number yet (a constant name) decides nothing.
        if (value.Type() == INITK_NUM && other->m_varType.IsInLimits(value.Value(), size)) return other;
      }
    }
  }
  return ca > cb ? a : b;
}

TYVAR CPlcVar::GetExtendedTypeAtBits(int bits) const {
  const TYVAR code = m_varType.GetType();
  if (code == TYVAR_BOOL || code == TYVAR_POINTER || code == TYVAR_REFERENCE) return code;
  const bool isSigned = m_varType.HasSign();
  switch (bits) {
    case 8:
      if (IsRealCode(code) || IsTimeOrDateCode(code)) return code;
      if (IsBitCode(code)) return TYVAR_BYTE;
      return isSigned ? TYVAR_SINT : TYVAR_USINT;
    case 16:
      if (IsRealCode(code) || IsTimeOrDateCode(code)) return code;
      if (IsBitCode(code)) return TYVAR_WORD;
      return isSigned ? TYVAR_INT : TYVAR_UINT;
    case 32:
      if (IsRealCode(code)) return TYVAR_REAL;
      if (m_varType.IsTimeType()) return TYVAR_TIME;
      if (m_varType.IsDateType()) return TYVAR_DATE;
      if (m_varType.IsDateAndTimeType()) return TYVAR_DT;
      if (m_varType.IsTimeOfDayType()) return TYVAR_TOD;
      if (IsBitCode(code)) return TYVAR_DWORD;
      return isSigned ? TYVAR_DINT : TYVAR_UDINT;
    case 64:
      if (IsRealCode(code)) return TYVAR_LREAL;
      if (m_varType.IsTimeType()) return TYVAR_LTIME;
      if (m_varType.IsDateType()) return TYVAR_LDATE;
      if (m_varType.IsDateAndTimeType()) return TYVAR_LDT;
      if (m_varType.IsTimeOfDayType()) return TYVAR_LTOD;
      if (IsBitCode(code)) return TYVAR_LWORD;
      return isSigned ? TYVAR_LINT : TYVAR_ULINT;
    default:
      ProgramError(kSource, __LINE__, L"no type of this width");
      return TYVAR_UNDEF;
  }
}
