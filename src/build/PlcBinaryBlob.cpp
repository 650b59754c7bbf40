/*
 * Holds one externally built code object and the places given to its parts. The constructor copies
 * code, globals and function offsets, so the object depends on none of its inputs. The setters
 * then record placements, and ClearAddresses undoes them so that the same object can be placed
 * again; section offsets and sizes are never touched by this.
 */
#include "build/PlcBinaryBlob.h"

CPlcBinaryVariable::CPlcBinaryVariable(const CString& name, std::int32_t size, BinarySection section,
                                       std::int32_t sectionOffset)
    : m_name(name), m_size(size), m_section(section), m_sectionOffset(sectionOffset) {}

// A null code pointer gives an empty byte vector whatever size says; otherwise exactly size bytes
// are copied and the caller may free its buffer.
CPlcBinaryBlob::CPlcBinaryBlob(const CString& name, const CString& identifier, const CString& processor,
                               const unsigned char* code, unsigned long size,
                               const std::vector<CPlcBinaryVariable>& globals,
                               const std::map<CString, int>& functionOffsets, int textOffset, int textSize,
                               int rodataOffset, int rodataSize, int dataOffset, int dataSize, int bssSize)
    : m_name(name),
      m_identifier(identifier),
      m_processor(processor),
      m_code(code != nullptr ? std::vector<unsigned char>(code, code + size) : std::vector<unsigned char>()),
      m_textOffset(textOffset),
      m_textSize(textSize),
      m_rodataOffset(rodataOffset),
      m_rodataSize(rodataSize),
      m_dataOffset(dataOffset),
      m_dataSize(dataSize),
      m_bssSize(bssSize),
      m_globals(globals),
      m_functionOffsets(functionOffsets) {}

void CPlcBinaryBlob::SetCodeAddress(const CPlcAddrBase& base) { m_codeAddress.SetAddress(base); }

void CPlcBinaryBlob::SetConstsAddress(const CPlcAddrBase& base) { m_constsAddress.SetAddress(base); }

void CPlcBinaryBlob::SetVarsInitCodeAddress(const CPlcAddrBase& base) { m_varsInitCodeAddress.SetAddress(base); }

void CPlcBinaryBlob::SetStartVarsAllocAddress(const CPlcAddrBase& base) {
  // ClearAddresses drops this flag, which opens the start address for a new value.
  if (m_varsStartAddress.IsAlloc()) return;
  m_varsStartAddress.SetAddress(base);
}

void CPlcBinaryBlob::ClearAddresses() {
  for (CPlcAddr* address : {&m_codeAddress, &m_constsAddress, &m_varsStartAddress, &m_varsInitCodeAddress}) {
    address->SetBase(CPlcAddrBase::GetInvalidAddress());
    address->SetAlloc(false);
  }
  // Variables hold a plain base without an allocated flag, so the invalid address alone marks them
  // as not placed.
  for (CPlcBinaryVariable& var : m_globals) var.SetAddress(CPlcAddrBase::GetInvalidAddress());
}

int CPlcBinaryBlob::GetFunctionOffset(const CString& name) const {
  const auto it = m_functionOffsets.find(name);
  return it != m_functionOffsets.end() ? it->second : -1;
}
