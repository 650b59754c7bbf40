/*
 * Keeps array bounds and string lengths either as numbers or as texts that a later step replaces
 * with numbers. The setters sort an incoming text into literal, expression or name, and store the
 * number, or the text together with its kind. ResolveSymbol feeds values back through the same
 * setters, so a dimension turns numeric one bound at a time. While a text is present it wins over
 * the number beside it in the queries, the size strings and equality. CVarDims applies the
 * single-dimension rules across its fixed slots, where position matters and unused slots may lie
 * between used ones until Pack closes them.
 */
#include "types/VarDims.h"

#include "core/PLCNumericValue.h"
#include "core/PlcIdent.h"
#include "core/PlcObject.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcConst.h"

namespace {

// An operator character anywhere, or one pair of brackets around the whole text, makes an
// expression: "N+1" and "(N)" both qualify, "N" does not. SetIndexString asks this only after
// ReadNumber has refused the text.
bool IsExpressionText(const CString& text) {
  if (text.FindOneOf(L"+-*/") >= 0) return true;
  const int n = text.GetLength();
  return n >= 2 && text[0] == L'(' && text[n - 1] == L')';
}

// A trimmed text read as a numeric literal; reals are truncated.
bool ReadNumber(const CString& text, int& value) {
  // On failure value is left untouched, so callers must look at the result first.
  CPLCNumericValue number;
  if (CPPlcConst::GetNumericConst(text, number) != 1) return false;
  value = static_cast<int>(number);
  return true;
}

void AddIntField(std::list<CCompareDiffField>& fields, UINT keyId, int a, int b) {
  fields.emplace_back(CCompareValue(a), CCompareValue(b), LoadTranslatedString(keyId));
}

void AddTextField(std::list<CCompareDiffField>& fields, UINT keyId, const CString& a, const CString& b) {
  fields.emplace_back(CCompareValue(a), CCompareValue(b), LoadTranslatedString(keyId));
}

}  // namespace

bool CVarDim::NamesEqual(const CString& a, const CString& b) {
  // A name that starts with a quote is compared exactly even when identifiers ignore case; one
  // quoted side is enough.
  if (CPlcIdent::GetCaseSensitivity() || (!a.IsEmpty() && a[0] == L'\'') || (!b.IsEmpty() && b[0] == L'\''))
    return a == b;
  return a.CompareNoCase(b) == 0;
}

void CVarDim::ClearAll() {
  iMinIndex_ = UNSET;
  iMaxIndex_ = UNSET;
  texts_.Clear();
  minDimType_ = DIMTYPE_NONE;
  maxDimType_ = DIMTYPE_NONE;
}

// A count of 10 becomes 0..9. Zero or a negative count leaves both bounds unset, which Validate
// accepts, so the result is true either way.
bool CVarDim::SetDimension(int n) {
  ClearAll();
  if (n > 0) {
    iMinIndex_ = 0;
    iMaxIndex_ = n - 1;
  }
  return Validate();
}

bool CVarDim::SetDimensionString(CString text) {
  // Tested before trimming, so only a truly empty text unsets the dimension; a text of blanks goes
  // on to the number and name checks.
  if (text.IsEmpty()) {
    SetDimension(0);
    return true;
  }
  text.Trim();
  int value = 0;
  if (ReadNumber(text, value)) return SetDimension(value);
  // Nothing has been changed yet, so a refused text leaves the old dimension in place.
  if (!CPlcIdent::CheckName(text)) return false;
  iMinIndex_ = UNSET;
  iMaxIndex_ = UNSET;
  // A symbolic count replaces both bounds. Their texts must go, or IsMinSymbolic and IsMaxSymbolic
  // could still report the old names.
  texts_.EmptyMin();
  texts_.EmptyMax();
  minDimType_ = DIMTYPE_NOTEXT;
  maxDimType_ = DIMTYPE_NOTEXT;
  texts_.SetSize(text);
  return true;
}

bool CVarDim::SetMinIndex(int value, bool validate) {
  // The numbers are set and unset in pairs: unsetting one bound unsets the other, and a first
  // bound gives the missing one 0. Setting min to 5 on an empty dimension therefore gives 5..0,
  // which fails validation, so pass validate as false until max is set too.
  if (value == UNSET) iMaxIndex_ = UNSET;
  else if (iMaxIndex_ == UNSET) iMaxIndex_ = 0;
  iMinIndex_ = value;
  // The kind may stay as it was, because the symbol and expression queries also need a text that
  // is not empty.
  texts_.EmptyMin();
  texts_.EmptySize();
  // Validate answers false for any textual dimension, so a number next to a textual max has to be
  // accepted before reaching it.
  if (IsMaxSymbolic() || IsMaxExpression()) return true;
  // The new value is already stored here; a false result does not restore the old bounds.
  return validate ? Validate() : true;
}

bool CVarDim::SetMaxIndex(int value, bool validate) {
  if (value == UNSET) iMinIndex_ = UNSET;
  else if (iMinIndex_ == UNSET) iMinIndex_ = 0;
  iMaxIndex_ = value;
  texts_.EmptyMax();
  texts_.EmptySize();
  if (IsMinSymbolic() || IsMinExpression()) return true;
  return validate ? Validate() : true;
}

// Trims the caller's string in place. Literals are tried first, then expressions, then names; a
// text that is none of these returns false with the bounds unchanged.
bool CVarDim::SetIndexString(CString& text, bool isMin, bool validate) {
  if (text.IsEmpty()) return isMin ? SetMinIndex(UNSET, validate) : SetMaxIndex(UNSET, validate);
  text.Trim();
  int value = 0;
  if (ReadNumber(text, value)) return isMin ? SetMinIndex(value, validate) : SetMaxIndex(value, validate);
  int kind = DIMTYPE_NONE;
  if (IsExpressionText(text)) kind = DIMTYPE_EXPRESSION;
  else if (CPlcIdent::CheckName(text)) kind = DIMTYPE_SYMBOL;
  else return false;
  if (isMin) {
    iMinIndex_ = UNSET;
    texts_.SetMin(text);
    minDimType_ = kind;
  } else {
    // A textual max without a min counts from 0, so max "N" alone has the size string "N+1".
    if (iMinIndex_ == UNSET) iMinIndex_ = 0;
    iMaxIndex_ = UNSET;
    texts_.SetMax(text);
    maxDimType_ = kind;
  }
  // Bounds and a symbolic count exclude each other, and a count left here would win in
  // GetDimensionString and operator==.
  texts_.EmptySize();
  return true;
}

int CVarDim::GetDimension() const {
  if (IsTextual()) return 2;
  if (iMinIndex_ == UNSET || iMaxIndex_ == UNSET) return 0;
  // Unsigned arithmetic keeps extreme bounds from overflowing a signed int. Bounds -3..4 give 8,
  // while reversed bounds 5..0 give -4, which IsInUse treats as unused.
  return static_cast<int>(static_cast<unsigned>(iMaxIndex_) - static_cast<unsigned>(iMinIndex_) + 1u);
}

CString CVarDim::GetDimensionString() const {
  CString out;
  if (!texts_.Size().IsEmpty()) return texts_.Size();
  const bool minText = IsMinSymbolic() || IsMinExpression();
  const bool maxText = IsMaxSymbolic() || IsMaxExpression();
  // Writes max - min + 1 with the numeric part folded in: min A and max 9 give "10-A", while max N
  // gives "N+1" from 0, "N" from 1 and "N-2" from 3.
  if (!minText && !maxText) out.Format(L"%d", GetDimension());
  else if (minText && maxText) out.Format(L"%s-%s+1", texts_.Max(), texts_.Min());
  else if (minText) out.Format(L"%d-%s", static_cast<int>(static_cast<unsigned>(iMaxIndex_) + 1u), texts_.Min());
  else if (iMinIndex_ == 0) out.Format(L"%s+1", texts_.Max());
  else if (iMinIndex_ == 1) out.Format(L"%s", texts_.Max());
  else out.Format(L"%s-%d", texts_.Max(), static_cast<int>(static_cast<unsigned>(iMinIndex_) - 1u));
  return out;
}

CString CVarDim::GetMinIndexString() const {
  // The text is asked first because the number beside it is unset or only a filled-in 0.
  if (IsMinSymbolic() || IsMinExpression()) return texts_.Min();
  if (iMinIndex_ == UNSET) return CString();
  CString out;
  out.Format(L"%d", iMinIndex_);
  return out;
}

CString CVarDim::GetMaxIndexString() const {
  if (IsMaxSymbolic() || IsMaxExpression()) return texts_.Max();
  if (iMaxIndex_ == UNSET) return CString();
  CString out;
  out.Format(L"%d", iMaxIndex_);
  return out;
}

// True means two numbers in order or no bounds at all. Textual dimensions fail here, so callers
// that allow them must test IsTextual first, as CVarDims::Validate does.
bool CVarDim::Validate() const {
  if (IsTextual()) return false;
  if (iMinIndex_ == UNSET && iMaxIndex_ == UNSET) return true;
  if (iMinIndex_ == UNSET || iMaxIndex_ == UNSET) return false;
  return iMaxIndex_ >= iMinIndex_;
}

bool CVarDim::operator==(const CVarDim& other) const {
  if (IsSizeSymbolic() || other.IsSizeSymbolic())
    return IsSizeSymbolic() && other.IsSizeSymbolic() && NamesEqual(texts_.Size(), other.texts_.Size());
  auto boundEqual = [](bool symA, bool exprA, const CString& textA, int numA, bool symB, bool exprB,
                       const CString& textB, int numB) {
    // Both sides must be of the same kind: a symbol never equals an expression or a number. The
    // numbers count only when neither side has a text.
    if (symA || symB) return symA && symB && CPlcObject::CompareStrings(textA, textB);
    if (exprA || exprB) return exprA && exprB && CPlcObject::CompareStrings(textA, textB);
    return numA == numB;
  };
  return boundEqual(IsMinSymbolic(), IsMinExpression(), texts_.Min(), iMinIndex_, other.IsMinSymbolic(),
                    other.IsMinExpression(), other.texts_.Min(), other.iMinIndex_) &&
         boundEqual(IsMaxSymbolic(), IsMaxExpression(), texts_.Max(), iMaxIndex_, other.IsMaxSymbolic(),
                    other.IsMaxExpression(), other.texts_.Max(), other.iMaxIndex_);
}

// Adds one entry for each differing raw field and returns how many. Texts are compared exactly
// here, so counts "N" and "n" are reported even where operator== ignores case.
int CVarDim::Compare(const CVarDim& other, enuCompareType, std::list<CCompareDiffField>& fields,
                     std::list<CCompareDiffItem>&) const {
  int count = 0;
  if (iMinIndex_ != other.iMinIndex_) { AddIntField(fields, 1057, iMinIndex_, other.iMinIndex_); ++count; }
  if (iMaxIndex_ != other.iMaxIndex_) { AddIntField(fields, 1058, iMaxIndex_, other.iMaxIndex_); ++count; }
  if (texts_.Min() != other.texts_.Min()) { AddTextField(fields, 1059, texts_.Min(), other.texts_.Min()); ++count; }
  if (texts_.Max() != other.texts_.Max()) { AddTextField(fields, 1060, texts_.Max(), other.texts_.Max()); ++count; }
  if (minDimType_ != other.minDimType_) { AddIntField(fields, 1084, minDimType_, other.minDimType_); ++count; }
  if (maxDimType_ != other.maxDimType_) { AddIntField(fields, 1085, maxDimType_, other.maxDimType_); ++count; }
  if (texts_.Size() != other.texts_.Size()) { AddTextField(fields, 1061, texts_.Size(), other.texts_.Size()); ++count; }
  return count;
}

void CVarDim::GetSymbols(CStdVector<CString>& out) const {
  // Earlier contents are dropped. A name used for both bounds is listed twice.
  out.clear();
  if (IsSizeSymbolic()) {
    out.push_back(texts_.Size());
    return;
  }
  if (IsMinSymbolic()) out.push_back(texts_.Min());
  if (IsMaxSymbolic()) out.push_back(texts_.Max());
}

void CVarDim::ResolveSymbol(const wchar_t* name, int value) {
  if (name == nullptr) return;
  const CString symbol(name);
  if (IsSizeSymbolic() && NamesEqual(texts_.Size(), symbol)) {
    // Also clears the texts, so a count N resolved to 10 becomes plain 0..9.
    SetDimension(value);
    return;
  }
  // Min goes first. If max has the same name it is still symbolic at this point, so the range is
  // checked only once max has its number too.
  if (IsMinSymbolic() && CPlcObject::CompareStrings(texts_.Min(), symbol)) SetMinIndex(value, true);
  if (IsMaxSymbolic() && CPlcObject::CompareStrings(texts_.Max(), symbol)) SetMaxIndex(value, true);
}

void CVarDim::ResolveSymbol(const wchar_t* name, const CString& text) {
  if (name == nullptr) return;
  const CString symbol(name);
  if (IsMinSymbolic() && CPlcObject::CompareStrings(texts_.Min(), symbol)) {
    // SetIndexString trims its argument, so each bound gets its own copy. The new text may be
    // another name, which then waits for a later call.
    CString copy = text;
    SetIndexString(copy, true, true);
  }
  if (IsMaxSymbolic() && CPlcObject::CompareStrings(texts_.Max(), symbol)) {
    CString copy = text;
    SetIndexString(copy, false, true);
  }
}

void CVarDims::Clear() {
  for (CVarDim& d : dims_) d.ClearAll();
}

int CVarDims::GetNumDims() const {
  // Searches from the end, so gaps count: with only the first and third slots used the answer is
  // 3, and 2 after Pack.
  for (int i = MAX_DIMS - 1; i >= 0; --i)
    if (dims_[i].IsInUse()) return i + 1;
  return 0;
}

int CVarDims::GetNumElems() const {
  // One textual dimension makes the whole answer 2, whatever the numeric ones hold.
  for (const CVarDim& d : dims_)
    if (d.IsTextual()) return 2;
  int count = 1;
  for (const CVarDim& d : dims_) {
    const int n = d.GetDimension();
    // Unused slots are skipped, so a scalar has 1 element; 0..9 with 1..5 gives 50. The unsigned
    // product wraps instead of overflowing a signed int.
    if (n > 0) count = static_cast<int>(static_cast<unsigned>(count) * static_cast<unsigned>(n));
  }
  return count;
}

void CVarDims::Pack() {
  int target = 0;
  for (int i = 0; i < MAX_DIMS; ++i) {
    if (!dims_[i].IsInUse()) continue;
    // target never passes i, so a copy cannot overwrite a slot that is still to be read. Slots
    // (unused, 4, 5) become (4, 5, cleared), in the same order.
    if (i != target) dims_[target] = dims_[i];
    ++target;
  }
  for (; target < MAX_DIMS; ++target) dims_[target].ClearAll();
}

bool CVarDims::Validate() const {
  for (const CVarDim& d : dims_)
    if (!d.IsTextual() && !d.Validate()) return false;
  return true;
}

bool CVarDims::IsSymbolic() const {
  for (const CVarDim& d : dims_)
    if (d.IsSymbolic()) return true;
  return false;
}

bool CVarDims::IsExpression() const {
  for (const CVarDim& d : dims_)
    if (d.IsExpression()) return true;
  return false;
}

bool CVarDims::IsZeroBased() const {
  for (const CVarDim& d : dims_)
    if (d.IsInUse() && !d.IsZeroBased()) return false;
  return true;
}

CString CVarDims::GetSizeString() const {
  if (GetNumDims() < 1) return CString();
  // The first slot is written even when unset, as "0"; later unused slots are left out.
  CString out = dims_[0].GetDimensionString();
  for (int i = 1; i < MAX_DIMS; ++i)
    if (dims_[i].IsInUse()) out.AppendFormat(L",%s", dims_[i].GetDimensionString());
  return out;
}

bool CVarDims::operator==(const CVarDims& other) const {
  for (int i = 0; i < MAX_DIMS; ++i)
    if (dims_[i] != other.dims_[i]) return false;
  return true;
}

bool CVarDims::operator>(const CVarDims& other) const {
  for (int i = 0; i < MAX_DIMS; ++i) {
    const CVarDim& a = dims_[i];
    const CVarDim& b = other.dims_[i];
    // Slots are compared from the first on, and the first difference decides. Running out of used
    // slots on the left means not greater.
    if (!a.IsInUse()) return false;
    if (a.IsSymbolic()) {
      if (!b.IsSymbolic()) return true;
      const int c = a.GetMaxIndexString().Compare(b.GetMaxIndexString());
      if (c > 0) return true;
      if (c < 0) return false;
      continue;
    }
    const int na = a.GetDimension();
    const int nb = b.GetDimension();
    if (na > nb) return true;
    if (na < nb) return false;
  }
  return false;
}

bool CVarDims::operator<(const CVarDims& other) const { return *this != other && !(*this > other); }

int CVarDims::Compare(const CVarDims& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                      std::list<CCompareDiffItem>& items) const {
  int count = 0;
  for (int i = 0; i < MAX_DIMS; ++i) count += dims_[i].Compare(other.dims_[i], type, fields, items);
  return count;
}
