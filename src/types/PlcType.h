#pragma once
// Type descriptor of variables, typedefs, subranges, enumerations and the
// build's temporaries: an elementary type by its code, a user type by its
// name (code 18), a pointer or reference with the type it addresses, and the
// length of a STRING or WSTRING. The static type table is the library's
// vocabulary of elementary type names.

#include <list>

#include "core/PlcObject.h"
#include "platform/CString.h"
#include "types/VarDims.h"

class CPLCNumericValue;

// Elementary type codes.
enum TYVAR {
  TYVAR_NONE = 0,
  TYVAR_BOOL = 1,
  TYVAR_SINT = 2,
  TYVAR_USINT = 3,
  TYVAR_BYTE = 4,
  TYVAR_INT = 5,
  TYVAR_UINT = 6,
  TYVAR_WORD = 7,
  TYVAR_TIME = 8,
  TYVAR_DINT = 9,
  TYVAR_UDINT = 10,
  TYVAR_DWORD = 11,
  TYVAR_LINT = 12,
  TYVAR_ULINT = 13,
  TYVAR_LWORD = 14,
  TYVAR_REAL = 15,
  TYVAR_LREAL = 16,
  TYVAR_STRING = 17,
  TYVAR_DERIVED = 18,
  TYVAR_UNDEF = 19,
  TYVAR_POINTER = 20,
  TYVAR_REFERENCE = 21,
  TYVAR_WSTRING = 22,
  TYVAR_LTIME = 23,
  TYVAR_DATE = 24,
  TYVAR_LDATE = 25,
  TYVAR_DATE_AND_TIME = 26,
  TYVAR_LDATE_AND_TIME = 27,
  TYVAR_TIME_OF_DAY = 28,
  TYVAR_LTIME_OF_DAY = 29,
  TYVAR_PVOID = 30,
  TYVAR_ANY = 100,
  TYVAR_ANY_NUM = 101,
  TYVAR_ANY_INT = 102,
  TYVAR_ANY_103 = 103,
  TYVAR_ANY_104 = 104,
  TYVAR_ANY_REAL = 105,
  TYVAR_ANY_BIT = 106,
  TYVAR_ANY_STRING = 107,
  TYVAR_ANY_DURATION = 108,
  TYVAR_ANY_DATE = 109,
  // Short names of the same codes.
  TYVAR_DT = TYVAR_DATE_AND_TIME,
  TYVAR_LDT = TYVAR_LDATE_AND_TIME,
  TYVAR_TOD = TYVAR_TIME_OF_DAY,
  TYVAR_LTOD = TYVAR_LTIME_OF_DAY,
};

// Target address width for sizes and limits; any value but 1 is 32-bit.
enum CPUADDR_SIZE {
  CPUADDR_SIZE_32 = 0,
  CPUADDR_SIZE_64 = 1,
};

class CPlcType : public CPlcObject {
 public:
  // Number of rows of the type table.
  static constexpr int TYPE_TABLE_ROWS = 40;

  CPlcType(TYVAR type = TYVAR_NONE, TYVAR addressedType = TYVAR_NONE);
  explicit CPlcType(const wchar_t* text);
  CPlcType(const CPlcType& other);
  ~CPlcType() override;

  CPlcType& operator=(const CPlcType& other);
  CPlcType& operator=(TYVAR type);
  CPlcType& operator=(const wchar_t* text);

  // Virtual operations of the object base.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcObject::SetName;

  // One field difference keyed by the string-table text keyId when the names differ.
  int DoCompareType(const CPlcType& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                    int keyId) const;

  bool operator==(TYVAR type) const { return m_tyType == type; }
  bool operator!=(TYVAR type) const { return m_tyType != type; }
  // Type code and addressed code; names and lengths are not compared.
  bool operator==(const CPlcType& other) const {
    return m_tyType == other.m_tyType && m_tyAddressed == other.m_tyAddressed;
  }
  bool operator!=(const CPlcType& other) const { return !(*this == other); }
  bool operator<(const CPlcType& other) const { return static_cast<int>(m_tyType) < static_cast<int>(other.m_tyType); }
  bool operator>(const CPlcType& other) const { return static_cast<int>(m_tyType) > static_cast<int>(other.m_tyType); }

  // Setting the type; every form clears both flags.
  TYVAR SetType(const wchar_t* text);
  CString SetType(const CPlcType& other);
  CString SetType(TYVAR type, TYVAR addressedType, int length);
  // The same without the name as the result (no copy of it is made).
  void SetTypeCode(TYVAR type, TYVAR addressedType, int length);
  CString SetType(TYVAR type, TYVAR addressedType, const CString& length);
  void SetBaseType(TYVAR type) { m_tyType = type; }
  void SetBaseTypeName(const wchar_t* name);
  void SetSign(bool sign);

  TYVAR GetType() const { return m_tyType; }
  TYVAR GetAddressedType() const { return m_tyAddressed; }
  bool IsUndeterminedIntegerType() const { return m_bUndeterminedInteger; }
  void SetUndeterminedIntegerType(bool on) { m_bUndeterminedInteger = on; }
  bool IsDereferenced() const { return m_bDereferenced; }
  void SetDereferenced(bool on) { m_bDereferenced = on; }

  CString GetBaseTypeName() const { return GetBaseTypeName(m_name.Get()); }
  static CString GetBaseTypeName(const CString& text);
  CString GetPointedTypeName() const;
  static bool IsRefToSpace(const CString& text);
  static bool IsRefToSpace(const wchar_t* text);
  bool CheckName() const;

  // The type table.
  static const wchar_t* GetTypeName(int row);
  static const wchar_t* GetTypeName(TYVAR code);
  static TYVAR GetTypeFromName(const wchar_t* name);
  static TYVAR GetStandardType(const CString& name);

  // String length.
  bool SetStrLen(int n) { return m_strLen.SetDimension(n); }
  bool SetStrLen(const CString& text) { return m_strLen.SetDimensionString(text); }
  int GetStrLen() const { return m_strLen.GetDimension(); }
  CString GetStrLen_Str() const { return m_strLen.GetDimensionString(); }
  void SetStrLenField(const CStringDim& length) { m_strLen = length; }
  const CStringDim& GetStrLenField() const { return m_strLen; }
  CStringDim& AccessStrLenField() { return m_strLen; }
  int DefaultLen() const { return IsStringType() ? 32 : 1; }

  // Families (on the type code).
  bool IsReal() const;
  bool IsType64() const;
  bool IsNumericUnsigned() const;
  bool IsNumericSigned() const;
  bool IsNumeric() const;
  bool IsStringType() const { return m_tyType == TYVAR_STRING || m_tyType == TYVAR_WSTRING; }
  bool IsTimeType() const { return m_tyType == TYVAR_TIME || m_tyType == TYVAR_LTIME; }
  bool IsDurationGenericType() const;
  bool IsDurationGenericType32Bit() const;
  bool IsDurationGenericType64Bit() const;
  bool IsDateType() const { return m_tyType == TYVAR_DATE || m_tyType == TYVAR_LDATE; }
  bool IsDateAndTimeType() const { return m_tyType == TYVAR_DATE_AND_TIME || m_tyType == TYVAR_LDATE_AND_TIME; }
  bool IsTimeOfDayType() const { return m_tyType == TYVAR_TIME_OF_DAY || m_tyType == TYVAR_LTIME_OF_DAY; }
  bool IsInteger() const { return IsInteger(m_tyType); }
  bool IsInteger64() const { return m_tyType >= TYVAR_LINT && m_tyType <= TYVAR_LWORD; }
  bool IsInteger64Unsigned() const { return m_tyType == TYVAR_ULINT || m_tyType == TYVAR_LWORD; }
  bool IsIntegerBasedType() const;
  bool IsIntegerBasedType32() const;
  bool IsIntegerBasedType64() const;
  bool IsIntegerBasedType64Signed() const;
  bool IsAnyType() const { return m_tyType >= TYVAR_ANY && m_tyType <= TYVAR_ANY_DATE; }
  bool IsBitString_IEC() const;
  bool IsBitString() const;
  bool IsPointer() const { return m_tyType == TYVAR_POINTER; }
  bool IsReference() const { return m_tyType == TYVAR_REFERENCE; }
  bool IsNumericPointer() const {
    return m_tyType == TYVAR_POINTER && m_tyAddressed >= TYVAR_SINT && m_tyAddressed <= TYVAR_LREAL;
  }
  bool HasSign() const;
  static bool IsInteger(TYVAR code) { return (code >= TYVAR_SINT && code <= TYVAR_WORD) || (code >= TYVAR_DINT && code <= TYVAR_LWORD); }

  // Conversions (codes only; nothing changes).
  TYVAR GetChangeSignType() const;
  TYVAR Get32BitType() const;
  TYVAR Get64BitType() const;
  TYVAR GetBitType(CPUADDR_SIZE size) const;
  CPlcType GetEquivalentIntFromBitType() const;

  // Sizes.
  static int NumBits(TYVAR code, CPUADDR_SIZE size);
  int NumBits(CPUADDR_SIZE size) const { return NumBits(m_tyType, size); }
  int NumBytes(CPUADDR_SIZE size) const { return NumBits(size) / 8; }
  int GetPrintLength(int strLen, CPUADDR_SIZE size) const;

  // Limits.
  bool GetLimits(CPLCNumericValue& min, CPLCNumericValue& max, CPUADDR_SIZE size) const;
  bool IsInLimits(const CPLCNumericValue& value, CPUADDR_SIZE size) const;
  void SetToMinMax(CPLCNumericValue& value) const;

 private:
  void SetTypeCore(TYVAR type, TYVAR addressedType);
  bool IsStrLenSet() const { return m_strLen.IsTextual() || m_strLen.GetDimension() != 0; }

  TYVAR m_tyType = TYVAR_NONE;
  TYVAR m_tyAddressed = TYVAR_NONE;
  bool m_bUndeterminedInteger = false;
  bool m_bDereferenced = false;
  CStringDim m_strLen;
};
