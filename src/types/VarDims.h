#pragma once
// Array dimensions and string lengths. A bound is a number, a symbol (a
// constant name resolved by the build) or a constant expression; a dimension
// may instead carry a symbolic element count. CStringDim is the same record
// used for the length of a STRING or WSTRING.

#include <list>
#include <memory>

#include "core/CompareDiff.h"
#include "core/StdList.h"
#include "platform/CString.h"

class CVarDim {
 public:
  // Value of a bound that is not set.
  static constexpr int UNSET = 0x7FFFFFFF;
  // Kinds of a bound text.
  enum { DIMTYPE_NONE = 0, DIMTYPE_SYMBOL = 1, DIMTYPE_EXPRESSION = 2, DIMTYPE_NOTEXT = 3 };

  CVarDim() = default;
  CVarDim(const CVarDim&) = default;
  CVarDim& operator=(const CVarDim&) = default;

  // n > 0 gives the bounds 0..n-1, anything else leaves both unset.
  bool SetDimension(int n);
  // Empty: unset; a numeric literal: its count; a name: a symbolic count.
  bool SetDimensionString(CString text);
  bool SetMinIndex(int value, bool validate);
  bool SetMaxIndex(int value, bool validate);
  bool SetMinIndexString(CString text, bool validate) { return SetIndexString(text, true, validate); }
  bool SetMaxIndexString(CString text, bool validate) { return SetIndexString(text, false, validate); }

  int GetMinIndex() const { return iMinIndex_; }
  int GetMaxIndex() const { return iMaxIndex_; }
  // 2 while textual, 0 with an unset bound, else max - min + 1.
  int GetDimension() const;
  CString GetDimensionString() const;
  CString GetMinIndexString() const;
  CString GetMaxIndexString() const;

  bool IsMinSymbolic() const { return texts_.HasMin() && minDimType_ == DIMTYPE_SYMBOL; }
  bool IsMaxSymbolic() const { return texts_.HasMax() && maxDimType_ == DIMTYPE_SYMBOL; }
  bool IsMinExpression() const { return texts_.HasMin() && minDimType_ == DIMTYPE_EXPRESSION; }
  bool IsMaxExpression() const { return texts_.HasMax() && maxDimType_ == DIMTYPE_EXPRESSION; }
  bool IsSymbolic() const { return IsMinSymbolic() || IsMaxSymbolic() || IsSizeSymbolic(); }
  bool IsExpression() const { return IsMinExpression() || IsMaxExpression(); }
  bool IsSizeSymbolic() const { return texts_.HasSize(); }
  // A symbol bound, an expression bound or a symbolic count.
  bool IsTextual() const { return texts_.HasAny() && (IsSymbolic() || IsExpression()); }
  // Textual or at least one element.
  bool IsInUse() const { return IsTextual() || GetDimension() >= 1; }
  bool IsVector() const { return IsTextual() || GetDimension() > 0; }
  virtual bool IsZeroBased() const { return !texts_.HasMin() && iMinIndex_ == 0; }
  bool Validate() const;

  bool operator==(const CVarDim& other) const;
  bool operator!=(const CVarDim& other) const { return !(*this == other); }

  int Compare(const CVarDim& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const;

  // The symbol names the dimension depends on (expressions are not listed).
  void GetSymbols(CStdVector<CString>& out) const;
  void ResolveSymbol(const wchar_t* name, int value);
  void ResolveSymbol(const wchar_t* name, const CString& text);

  // Raw fields, for the readers and writers of the declaration forms.
  const CString& GetMinIndexText() const { return texts_.Min(); }
  const CString& GetMaxIndexText() const { return texts_.Max(); }
  const CString& GetSizeText() const { return texts_.Size(); }
  int GetMinDimType() const { return minDimType_; }
  int GetMaxDimType() const { return maxDimType_; }

 private:
  friend class CVarDims;
  bool SetIndexString(CString& text, bool isMin, bool validate);
  void ClearAll();
  static bool NamesEqual(const CString& a, const CString& b);

  // The bound texts and the symbolic count, which most dimensions and string
  // lengths leave empty: one block, made on the first text, owned and copied
  // with the dimension. Until then the readers see empty texts.
  class CTexts {
   public:
    CTexts() = default;
    CTexts(const CTexts& other) : p_(other.p_ ? std::make_unique<Rep>(*other.p_) : nullptr) {}
    CTexts& operator=(const CTexts& other) {
      if (this == &other) return *this;
      if (!other.p_) p_.reset();
      else if (p_) *p_ = *other.p_;
      else p_ = std::make_unique<Rep>(*other.p_);
      return *this;
    }

    const CString& Min() const { return p_ ? p_->min : Empty(); }
    const CString& Max() const { return p_ ? p_->max : Empty(); }
    const CString& Size() const { return p_ ? p_->size : Empty(); }
    bool HasAny() const { return p_ != nullptr; }
    bool HasMin() const { return p_ && !p_->min.IsEmpty(); }
    bool HasMax() const { return p_ && !p_->max.IsEmpty(); }
    bool HasSize() const { return p_ && !p_->size.IsEmpty(); }
    void SetMin(const CString& text) { Set(&Rep::min, text); }
    void SetMax(const CString& text) { Set(&Rep::max, text); }
    void SetSize(const CString& text) { Set(&Rep::size, text); }
    void EmptyMin() { Set(&Rep::min, Empty()); }
    void EmptyMax() { Set(&Rep::max, Empty()); }
    void EmptySize() { Set(&Rep::size, Empty()); }
    void Clear() { p_.reset(); }

   private:
    struct Rep {
      CString min;
      CString max;
      CString size;
    };
    static const CString& Empty() {
      static const CString empty;
      return empty;
    }
    void Set(CString Rep::*field, const CString& text) {
      if (!p_) {
        if (text.IsEmpty()) return;
        p_ = std::make_unique<Rep>();
      }
      (*p_).*field = text;
    }
    std::unique_ptr<Rep> p_;
  };

  int iMinIndex_ = UNSET;
  int iMaxIndex_ = UNSET;
  CTexts texts_;
  int minDimType_ = DIMTYPE_NOTEXT;
  int maxDimType_ = DIMTYPE_NOTEXT;
};

// A dimension record that is not an array bound but a string length.
class CStringDim : public CVarDim {
 public:
  CStringDim() = default;
  CStringDim(const CStringDim&) = default;
  CStringDim& operator=(const CStringDim&) = default;
  ~CStringDim() = default;

  bool Set(int n) { return SetDimension(n); }
  bool Set(const CString& text) { return SetDimensionString(text); }
  int Get() const { return GetDimension(); }
  CString GetStr() const { return GetDimensionString(); }
  CString GetLenInBrackets() const { return L"[" + GetDimensionString() + L"]"; }

 private:
  bool IsZeroBased() const override { return false; }
};

// The three dimensions every variable carries.
class CVarDims {
 public:
  static constexpr int MAX_DIMS = 3;

  CVarDims() { Clear(); }
  CVarDims(const CVarDims&) = default;
  CVarDims& operator=(const CVarDims&) = default;

  CVarDim& operator[](int i) { return dims_[i]; }
  const CVarDim& operator[](int i) const { return dims_[i]; }

  void Clear();
  int GetNumDims() const;
  bool IsArray() const { return GetNumDims() > 0; }
  int GetNumElems() const;
  void Pack();
  bool Validate() const;
  bool IsSymbolic() const;
  bool IsExpression() const;
  bool IsZeroBased() const;
  CString GetSizeString() const;

  bool operator==(const CVarDims& other) const;
  bool operator!=(const CVarDims& other) const { return !(*this == other); }
  bool operator>(const CVarDims& other) const;
  bool operator<(const CVarDims& other) const;

  int Compare(const CVarDims& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const;

 private:
  CVarDim dims_[MAX_DIMS];
};

// The dimensions of a variable, made on the first change: most variables
// and every literal constant are scalars, and the three dimensions with
// their texts would be the largest part of them. Until then readers see the
// dimensions of a scalar.
class CVarDimsHolder {
 public:
  CVarDimsHolder() = default;
  CVarDimsHolder(const CVarDimsHolder& other) { *this = other; }
  CVarDimsHolder& operator=(const CVarDimsHolder& other) {
    if (this == &other) return *this;
    if (other.dims_) Access() = *other.dims_;
    else dims_.reset();
    return *this;
  }
  CVarDimsHolder& operator=(const CVarDims& dims) {
    Access() = dims;
    return *this;
  }

  const CVarDims& Get() const { return dims_ ? *dims_ : Scalar(); }
  CVarDims& Access() {
    if (!dims_) dims_ = std::make_unique<CVarDims>();
    return *dims_;
  }
  operator const CVarDims&() const { return Get(); }

  CVarDim& operator[](int i) { return Access()[i]; }
  const CVarDim& operator[](int i) const { return Get()[i]; }
  int GetNumDims() const { return Get().GetNumDims(); }
  int GetNumElems() const { return Get().GetNumElems(); }
  void Clear() {
    if (dims_) dims_->Clear();
  }
  void Pack() {
    if (dims_) dims_->Pack();
  }
  bool operator==(const CVarDimsHolder& other) const { return Get() == other.Get(); }
  int Compare(const CVarDims& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const {
    return Get().Compare(other, type, fields, items);
  }

 private:
  static const CVarDims& Scalar() {
    static const CVarDims scalar;
    return scalar;
  }
  std::unique_ptr<CVarDims> dims_;
};
