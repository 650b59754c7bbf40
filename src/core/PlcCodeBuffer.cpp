/*
 * Holds the bytes of a code area with their target address and used size. Allocate sets the
 * capacity, WriteCode and ReadCode copy within it, and Commit takes over the written part of a
 * working buffer. The object owns its array: copying and committing obtain the new array before
 * they release the old one, so a failed allocation leaves the target unchanged.
 */
#include "core/PlcCodeBuffer.h"

#include <cstring>
#include <new>

#include "platform/ProgramError.h"

namespace {
bool g_failAllocationsForTest = false;
}

CPlcCodeBuffer::CPlcCodeBuffer()
    : m_areaType(PLCCODEAREA_NONE),
      m_targetAddress(CPlcAddrBase::GetZeroAddress()),
      m_currentCodeSize(0),
      m_relocTableOffset(0),
      m_capacity(0),
      m_pBytes(nullptr) {}

// Delegating to the default constructor first gives the assignment a null m_pBytes to delete; if
// the copy fails, the new buffer stays empty.
CPlcCodeBuffer::CPlcCodeBuffer(const CPlcCodeBuffer& other) : CPlcCodeBuffer() { *this = other; }

CPlcCodeBuffer& CPlcCodeBuffer::operator=(const CPlcCodeBuffer& other) {
  if (this == &other) return *this;
  unsigned char* bytes = nullptr;
  std::uint32_t capacity = 0;
  if (other.m_pBytes != nullptr) {
    bytes = NewBytes(other.m_capacity);
    if (bytes == nullptr && other.m_capacity != 0) {
      // Without memory for the bytes the buffer keeps what it had.
      ProgramError("PlcModule", 1539);
      return *this;
    }
    if (other.m_capacity != 0) std::memcpy(bytes, other.m_pBytes, other.m_capacity);
    capacity = other.m_capacity;
  }
  delete[] m_pBytes;
  m_pBytes = bytes;
  m_capacity = capacity;
  m_areaType = other.m_areaType;
  m_targetAddress = other.m_targetAddress;
  m_currentCodeSize = other.m_currentCodeSize;
  m_relocTableOffset = other.m_relocTableOffset;
  return *this;
}

CPlcCodeBuffer::~CPlcCodeBuffer() { delete[] m_pBytes; }

void CPlcCodeBuffer::SetAllocationFailureForTest(bool fail) { g_failAllocationsForTest = fail; }

// Failure comes back as null, not as an exception, so each caller has to test the result.
unsigned char* CPlcCodeBuffer::NewBytes(std::uint32_t count) {
  if (g_failAllocationsForTest) return nullptr;
  // A zero-sized array is still a valid (empty) array.
  return new (std::nothrow) unsigned char[count == 0 ? 1 : count];
}

bool CPlcCodeBuffer::Allocate(CPlcCodeAreaType area, const CPlcAddrBase& base, unsigned long size) {
  // The limit is checked on the full-width request, before it is narrowed
  // to the 32-bit capacity.
  if (size > kMaxCapacity) return false;
  m_areaType = area;
  m_targetAddress = base;
  // The old array is released before the new one is requested, so after a failed allocation the
  // old bytes are gone and the capacity is 0.
  delete[] m_pBytes;
  m_pBytes = nullptr;
  m_capacity = 0;
  const std::uint32_t count = static_cast<std::uint32_t>(size);
  unsigned char* bytes = NewBytes(count);
  if (bytes == nullptr) return false;
  m_pBytes = bytes;
  m_capacity = count;
  std::memset(m_pBytes, 0xFF, count == 0 ? 1 : count);
  m_currentCodeSize = CPlcAddrOffset(0);
  m_relocTableOffset = CPlcAddrOffset(0);
  return true;
}

// The first test keeps the subtraction from going below zero. With capacity 16, offset 12 accepts
// length 4 but not 5, and offset 16 accepts only length 0.
bool CPlcCodeBuffer::InRange(unsigned long offset, unsigned long length) const {
  // offset + length is never formed, so it cannot wrap.
  return offset <= m_capacity && length <= m_capacity - offset;
}

bool CPlcCodeBuffer::WriteCode(unsigned long offset, const unsigned char* data, unsigned long length) {
  if (!InRange(offset, length)) return false;
  if (length != 0) {
    if (data == nullptr || m_pBytes == nullptr) return false;
    std::memcpy(m_pBytes + offset, data, length);
  }
  const std::int32_t end = static_cast<std::int32_t>(offset + length);
  // The code size is the highest end written so far: 8 bytes at offset 0 make it 8, and 2 more at
  // offset 2 leave it at 8.
  if (end > m_currentCodeSize.O32()) m_currentCodeSize = CPlcAddrOffset(end);
  return true;
}

bool CPlcCodeBuffer::ReadCode(unsigned long offset, unsigned char* out, unsigned long length) const {
  if (!InRange(offset, length)) return false;
  if (length != 0) {
    if (out == nullptr || m_pBytes == nullptr) return false;
    std::memcpy(out, m_pBytes + offset, length);
  }
  return true;
}

// The new capacity is the written size, not the working capacity: 100 bytes written into a working
// buffer of 1024 give a capacity of 100, and later writes beyond that are refused.
bool CPlcCodeBuffer::Commit(const CPlcCodeBuffer& working) {
  const std::int32_t written = working.m_currentCodeSize.O32();
  // The code size never exceeds the capacity of a buffer; anything else is
  // an inconsistent working buffer.
  if (written < 0 || static_cast<std::uint32_t>(written) > working.m_capacity) {
    ProgramError("PlcModule", 1539);
    return false;
  }
  const std::uint32_t count = static_cast<std::uint32_t>(written);
  unsigned char* bytes = NewBytes(count);
  if (bytes == nullptr) {
    // Nothing has been changed yet: the buffer stays as it was.
    ProgramError("PlcModule", 1539);
    return false;
  }
  // The copy has to come before either delete, because working may be this very buffer.
  if (count != 0) std::memcpy(bytes, working.m_pBytes, count);
  // Committing a buffer to itself only trims its array; the area, address and sizes are already
  // its own.
  if (this == &working) {
    delete[] m_pBytes;
    m_pBytes = bytes;
    m_capacity = count;
    return true;
  }
  delete[] m_pBytes;
  m_pBytes = bytes;
  m_capacity = count;
  m_areaType = working.m_areaType;
  m_targetAddress = working.m_targetAddress;
  m_relocTableOffset = working.m_relocTableOffset;
  m_currentCodeSize = working.m_currentCodeSize;
  return true;
}
