#pragma once
// Direct address of a variable declared with AT: an input, output or memory
// area with a size letter and indexes (%IW3.5), an unspecified area address
// (%I*), a relative address (%X3.2, %B7) or a data block named by an alias
// (alias.4.1) that the build translates through the module's alias map.

#include <map>

#include "core/PlcAddr.h"
#include "platform/CString.h"
#include "types/PlcType.h"

// Class of a location (bit values).
enum CLSVAR {
  CLSVAR_NONE = 0,  // automatic
  CLSVAR_I = 1,
  CLSVAR_Q = 2,
  CLSVAR_M = 4,
  CLSVAR_ALIAS = 8,
  CLSVAR_RELATIVE = 16,
  CLSVAR_INVALID = 32,
};

// Size letter of a location.
enum BTYVAR {
  BTYVAR_X = 0,
  BTYVAR_B = 1,
  BTYVAR_W = 2,
  BTYVAR_D = 3,
  BTYVAR_L = 4,
  BTYVAR_R = 5,
  BTYVAR_Q = 6,
  BTYVAR_INVALID = 7,
};

// Entry of the module's data-block alias map.
struct DataBlockAliasTranslationData {
  CLSVAR dataBlockClass = CLSVAR_NONE;
  BTYVAR dataType = BTYVAR_X;
  int dataBlockIndex = 0;
  int elementFactor = 1;
};

class CLocVar {
 public:
  CLocVar() = default;
  CLocVar(const CLocVar&) = default;
  CLocVar& operator=(const CLocVar&) = default;

  bool operator==(const CLocVar& other) const;
  bool operator!=(const CLocVar& other) const { return !(*this == other); }

  void Reset();
  void SetAutomatic() { Reset(); }

  bool IsAutomatic() const { return unspecified_ || class_ == CLSVAR_NONE || class_ == CLSVAR_INVALID; }
  bool IsUnspecified() const { return unspecified_; }
  bool IsDataBlock() const {
    return !unspecified_ && (class_ == CLSVAR_I || class_ == CLSVAR_Q || class_ == CLSVAR_M || class_ == CLSVAR_ALIAS);
  }
  bool IsRelative() const { return !unspecified_ && class_ == CLSVAR_RELATIVE; }
  bool IsBitIndexed() const { return bitIndex_ >= 0; }
  bool IsSameDataBlock(const CLocVar& other) const {
    return class_ == other.class_ && dataBlockIndex_ == other.dataBlockIndex_;
  }
  bool HasAlias() const { return !alias_.IsEmpty(); }

  CLSVAR GetDataBlockClass() const { return class_; }
  BTYVAR GetDataBlockDataType() const { return dataType_; }
  int GetDataBlockIndex() const { return dataBlockIndex_; }
  int GetElementIndex() const { return elementIndex_; }
  int GetBitIndex() const { return bitIndex_; }
  const CString& GetDataBlockAlias() const { return alias_; }
  const CPlcAddrOffset& GetDataOffset() const { return dataOffset_; }
  int GetRelativeByteIndex() const { return class_ == CLSVAR_RELATIVE ? elementIndex_ : -1; }
  int GetRelativeBitIndex() const { return class_ == CLSVAR_RELATIVE ? bitIndex_ : -1; }

  wchar_t GetDataBlockClassChar() const;
  wchar_t GetDataBlockDataTypeChar() const;
  // Area code: M 0, I 1, Q 2, any other class 255.
  unsigned char GetDataBlockType() const;
  TYVAR DetermineTypeIEC() const;
  int GetBitDataSize() const;

  CString ToString() const;

  void Set(CLSVAR cls, BTYVAR size, int block, int element, int bit);
  void SetUnspecAddr(CLSVAR cls);
  bool SetUnspecAddr(wchar_t letter);
  bool SetUnspecAddr(const CString& text);
  void SetDataBlockClass(CLSVAR cls) { class_ = cls; }
  bool SetDataBlockClass(wchar_t letter);
  bool SetDataBlockClass(const CString& text);
  void SetDataBlockDataType(BTYVAR size) { dataType_ = size; }
  bool SetDataBlockDataType(wchar_t letter);
  bool SetDataBlockDataType(const CString& text);
  void SetDataBlockIndex(int index) { dataBlockIndex_ = index; }
  void SetElementIndex(int index) { elementIndex_ = index; }
  void SetBitIndex(int index) { bitIndex_ = index; }
  void ResetBitIndex() { bitIndex_ = -1; }
  void SetDataOffset(const CPlcAddrOffset& offset) { dataOffset_ = offset; }
  void SetDataBlockAlias(const CString& alias);
  void SetRelative(BTYVAR size, int byteIndex, int bitIndex);

  static CLSVAR DetermineDataBlockClass(wchar_t letter);
  static CLSVAR DetermineDataBlockClass(const CString& text);
  static BTYVAR DetermineDataBlockDataType(wchar_t letter);
  static BTYVAR DetermineDataBlockDataType(const CString& text);

  bool TranslateFromAlias(const std::map<CString, DataBlockAliasTranslationData>& aliases);

  // Reads the text forms "Auto", "", "%I*", "%X3.2", "%B7", "%QX0.1.7";
  // false (location unchanged) for any other text.
  bool Parse(const CString& text);

 private:
  CPlcAddrOffset dataOffset_;
  bool unspecified_ = false;
  CLSVAR class_ = CLSVAR_NONE;
  BTYVAR dataType_ = BTYVAR_X;
  int dataBlockIndex_ = 0;
  int elementIndex_ = -1;
  int bitIndex_ = -1;
  CString alias_;
};
