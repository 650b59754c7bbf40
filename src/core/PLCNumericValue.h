#pragma once
// The value of a numeric constant as the compiler computes with it: a signed
// 64-bit integer or a double. Integer or real arithmetic follows the kinds of
// the operands; a declared IEC type only enters the constant-pool key.

#include <type_traits>

#include "platform/CString.h"
#include "platform/Types.h"

class CPLCNumericValue {
 public:
  CPLCNumericValue() = default;
  CPLCNumericValue(const CPLCNumericValue&) = default;

  // Decimal text without type prefix, radix or underscores: a text holding
  // ".", "e" or "E" is a real; other text is an integer over the full 64-bit
  // range; an integer text beyond that range is read as a real.
  CPLCNumericValue(const CString& text);

  CPLCNumericValue(signed char v) : isReal_(false), i_(v) {}
  CPLCNumericValue(short v) : isReal_(false), i_(v) {}
  CPLCNumericValue(int v) : isReal_(false), i_(v) {}
  CPLCNumericValue(unsigned char v) : isReal_(false), i_(v) {}
  CPLCNumericValue(unsigned short v) : isReal_(false), i_(v) {}
  CPLCNumericValue(unsigned int v) : isReal_(false), i_(v) {}
  CPLCNumericValue(__int64 v) : isReal_(false), i_(v) {}
  CPLCNumericValue(float v) : isReal_(true), d_(v) {}
  CPLCNumericValue(double v) : isReal_(true), d_(v) {}
  // `long long` is a type of its own where __int64 is `long`; it reads the
  // same way, so 64-bit literals written with LL keep working.
  template <typename T>
    requires(std::is_same_v<T, long long> && !std::is_same_v<long long, __int64>)
  CPLCNumericValue(T v) : isReal_(false), i_(static_cast<__int64>(v)) {}

  CPLCNumericValue& operator=(const CPLCNumericValue&) = default;
  // Each assignment returns the assigned argument, not the object.
  const CString& operator=(const CString& text);
  signed char operator=(signed char v) { SetInt(v); return v; }
  short operator=(short v) { SetInt(v); return v; }
  int operator=(int v) { SetInt(v); return v; }
  unsigned char operator=(unsigned char v) { SetInt(v); return v; }
  unsigned short operator=(unsigned short v) { SetInt(v); return v; }
  unsigned int operator=(unsigned int v) { SetInt(v); return v; }
  __int64 operator=(__int64 v) { SetInt(v); return v; }
  float operator=(float v) { SetReal(v); return v; }
  double operator=(double v) { SetReal(v); return v; }
  template <typename T>
    requires(std::is_same_v<T, long long> && !std::is_same_v<long long, __int64>)
  T operator=(T v) { SetInt(static_cast<__int64>(v)); return v; }

  // Conversions out. A real at or above 2^63 converts to __int64 as an
  // unsigned value (bit 63 set). NaN gives 0; a real beyond the target's
  // range gives the target's maximum or minimum.
  operator double() const;
  operator float() const;
  operator signed char() const;
  operator unsigned char() const;
  operator short() const;
  operator unsigned short() const;
  operator int() const;
  operator __int64() const;

  bool IsReal() const { return isReal_; }
  bool HasFractional() const;

  // Key of a constant of the given type (a TYVAR code) for constant pools:
  // "R" or "D", the size in bytes, then the 8 value bytes as a signed 64-bit number.
  CString GetUniqueID(int type) const;

  CString ToString() const;

  int GetFloatIntRepresentation() const;
  __int64 GetDoubleIntRepresentation() const;
  static float GetFloatRepresentationFromInt(int bits);
  static double GetDoubleRepresentationFromInt(__int64 bits);

  // Comparisons compare the two values exactly, whichever side is real.
  bool operator==(int n) const;
  bool operator!=(int n) const;
  bool operator>(int n) const;
  bool operator<(int n) const;
  bool operator>=(int n) const;
  bool operator<=(int n) const;

  bool operator==(double d) const;
  bool operator!=(double d) const;
  bool operator>(double d) const;
  bool operator<(double d) const;
  bool operator>=(double d) const;
  bool operator<=(double d) const;

  bool operator==(const CPLCNumericValue& other) const;
  bool operator==(CPLCNumericValue& other) const { return *this == static_cast<const CPLCNumericValue&>(other); }
  bool operator!=(const CPLCNumericValue& other) const;
  bool operator>(const CPLCNumericValue& other) const;
  bool operator<(const CPLCNumericValue& other) const;
  bool operator>=(const CPLCNumericValue& other) const;
  bool operator<=(const CPLCNumericValue& other) const;

  CPLCNumericValue operator+(const CPLCNumericValue& other) const;
  CPLCNumericValue operator-(const CPLCNumericValue& other) const;
  CPLCNumericValue operator*(const CPLCNumericValue& other) const;
  CPLCNumericValue operator/(const CPLCNumericValue& other) const;
  CPLCNumericValue operator&(const CPLCNumericValue& other) const;
  CPLCNumericValue operator|(const CPLCNumericValue& other) const;
  CPLCNumericValue operator^(const CPLCNumericValue& other) const;

 private:
  void SetInt(__int64 v) { isReal_ = false; i_ = v; }
  void SetReal(double v) { isReal_ = true; d_ = v; }
  // -1, 0 or 1 for this against other; 2 when they are unordered (NaN).
  int CompareTo(const CPLCNumericValue& other) const;

  bool isReal_ = false;
  union {
    __int64 i_ = 0;
    double d_;
  };
};
