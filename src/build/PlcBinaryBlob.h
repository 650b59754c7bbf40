#pragma once
// Externally compiled objects linked into a module: machine code produced
// outside the environment, with its section layout, its global variables
// (each with the places in the code that refer to it) and the offsets of its
// functions. The host's code generator places them and clears the addresses
// again before a new build.

#include <cstdint>
#include <map>
#include <vector>

#include "core/PlcAddr.h"
#include "platform/CString.h"

// The section a binary variable lives in.
enum BinarySection : int {
  BINARY_SECTION_CONST = 1,     // constants
  BINARY_SECTION_INITED = 2,    // initialised data
  BINARY_SECTION_NOTINITED = 3, // uninitialised data
  BINARY_SECTION_CODEREF = 4,   // reference into the code
};

// A place in the code that refers to a variable.
class CPlcBinaryReloc {
 public:
  CPlcBinaryReloc() = default;
  explicit CPlcBinaryReloc(std::int32_t offset) : m_offset(offset) {}
  std::int32_t GetOffset() const { return m_offset; }
  bool operator==(const CPlcBinaryReloc& other) const { return m_offset == other.m_offset; }

 private:
  std::int32_t m_offset = 0;
};

class CPlcBinaryVariable {
 public:
  CPlcBinaryVariable(const CString& name, std::int32_t size, BinarySection section, std::int32_t sectionOffset);
  CPlcBinaryVariable(const CPlcBinaryVariable&) = default;
  CPlcBinaryVariable(CPlcBinaryVariable&&) noexcept = default;
  CPlcBinaryVariable& operator=(const CPlcBinaryVariable&) = default;
  CPlcBinaryVariable& operator=(CPlcBinaryVariable&&) noexcept = default;

  const CString& GetName() const { return m_name; }
  std::int32_t GetSize() const { return m_size; }
  BinarySection GetSection() const { return m_section; }
  bool IsConst() const { return m_section == BINARY_SECTION_CONST; }
  bool IsInitedVar() const { return m_section == BINARY_SECTION_INITED; }
  bool IsNotInitedVar() const { return m_section == BINARY_SECTION_NOTINITED; }
  bool IsCodeRef() const { return m_section == BINARY_SECTION_CODEREF; }
  std::int32_t GetSectionOffset() const { return m_sectionOffset; }
  const CPlcAddrBase& GetAddress() const { return m_address; }
  void SetAddress(const CPlcAddrBase& address) { m_address = address; }
  const std::vector<CPlcBinaryReloc>& GetBinaryRelocs() const { return m_relocs; }
  void AddBinaryReloc(int offset) { m_relocs.emplace_back(offset); }

 private:
  CString m_name;
  std::int32_t m_size;
  BinarySection m_section;
  std::int32_t m_sectionOffset;
  CPlcAddrBase m_address;  // invalid until placed
  std::vector<CPlcBinaryReloc> m_relocs;
};

class CPlcBinaryBlob {
 public:
  CPlcBinaryBlob(const CString& name, const CString& identifier, const CString& processor, const unsigned char* code,
                 unsigned long size, const std::vector<CPlcBinaryVariable>& globals,
                 const std::map<CString, int>& functionOffsets, int textOffset, int textSize, int rodataOffset,
                 int rodataSize, int dataOffset, int dataSize, int bssSize);
  CPlcBinaryBlob(const CPlcBinaryBlob&) = default;
  CPlcBinaryBlob(CPlcBinaryBlob&&) noexcept = default;
  CPlcBinaryBlob& operator=(const CPlcBinaryBlob&) = default;
  CPlcBinaryBlob& operator=(CPlcBinaryBlob&&) noexcept = default;

  const CString& GetName() const { return m_name; }
  const CString& GetIdentifier() const { return m_identifier; }
  const CString& GetProcessor() const { return m_processor; }
  const std::vector<unsigned char>& GetCode() const { return m_code; }

  std::int32_t GetSectionTextOffset() const { return m_textOffset; }
  std::int32_t GetSectionTextSize() const { return m_textSize; }
  std::int32_t GetSectionRodataOffset() const { return m_rodataOffset; }
  std::int32_t GetSectionRodataSize() const { return m_rodataSize; }
  std::int32_t GetSectionDataOffset() const { return m_dataOffset; }
  std::int32_t GetSectionDataSize() const { return m_dataSize; }
  std::int32_t GetSectionBssSize() const { return m_bssSize; }

  const CPlcAddr& GetCodeAddress() const { return m_codeAddress; }
  const CPlcAddr& GetConstsAddress() const { return m_constsAddress; }
  const CPlcAddr& GetStartVarsAllocAddress() const { return m_varsStartAddress; }
  const CPlcAddr& GetVarsInitCodeAddress() const { return m_varsInitCodeAddress; }
  // Each sets that address's base and marks it allocated.
  void SetCodeAddress(const CPlcAddrBase& base);
  void SetConstsAddress(const CPlcAddrBase& base);
  void SetVarsInitCodeAddress(const CPlcAddrBase& base);
  // Only the first time: once allocated, later calls change nothing.
  void SetStartVarsAllocAddress(const CPlcAddrBase& base);
  // The four addresses get an invalid base and are no longer allocated (their
  // other fields stay); every global variable's address becomes invalid.
  void ClearAddresses();

  const std::vector<CPlcBinaryVariable>& GetGlobalVars() const { return m_globals; }
  std::vector<CPlcBinaryVariable>& AccessGlobalVars() { return m_globals; }

  const std::map<CString, int>& GetFunctionsOffsets() const { return m_functionOffsets; }
  // Exact, case-sensitive name.
  bool HasFunction(const CString& name) const { return m_functionOffsets.count(name) != 0; }
  // The offset of that function; -1 for a name the blob does not have (ask
  // HasFunction first).
  int GetFunctionOffset(const CString& name) const;

 private:
  CString m_name;
  CString m_identifier;
  CString m_processor;
  std::vector<unsigned char> m_code;
  std::int32_t m_textOffset;
  std::int32_t m_textSize;
  std::int32_t m_rodataOffset;
  std::int32_t m_rodataSize;
  std::int32_t m_dataOffset;
  std::int32_t m_dataSize;
  std::int32_t m_bssSize;
  CPlcAddr m_codeAddress;
  CPlcAddr m_constsAddress;
  CPlcAddr m_varsStartAddress;
  CPlcAddr m_varsInitCodeAddress;
  std::vector<CPlcBinaryVariable> m_globals;
  std::map<CString, int> m_functionOffsets;
};
