#pragma once
// The image of one code area of the target: a fixed-capacity byte array
// that the host's code generator fills with machine code after a build,
// with bounds-checked writes and reads, the high-water mark of the bytes
// written, the address at which the area is loaded and the offset of the
// area's relocation table.

#include <cstdint>

#include "core/PlcAddr.h"

// The kind of code area; the values are chosen by the host.
enum CPlcCodeAreaType : int {
  PLCCODEAREA_NONE = 0,
};

class CPlcCodeBuffer {
 public:
  // The largest capacity a buffer may have (64 MiB).
  static constexpr std::uint32_t kMaxCapacity = 0x4000000;

  CPlcCodeBuffer();
  // Each buffer has its own copy of the bytes.
  CPlcCodeBuffer(const CPlcCodeBuffer& other);
  CPlcCodeBuffer& operator=(const CPlcCodeBuffer& other);
  ~CPlcCodeBuffer();

  // A new array of size bytes, all 0xFF; the code size and the relocation
  // table offset become 0. A size above kMaxCapacity is refused and leaves the
  // buffer unchanged; when the memory cannot be had the buffer is left empty.
  bool Allocate(CPlcCodeAreaType area, const CPlcAddrBase& base, unsigned long size);
  // Transfers of [offset, offset + length); refused (nothing copied) when the
  // end lies beyond the capacity. A write raises the current code size to its end.
  bool WriteCode(unsigned long offset, const unsigned char* data, unsigned long length);
  bool ReadCode(unsigned long offset, unsigned char* out, unsigned long length) const;
  // Makes this buffer an exact-size copy of what was written into working.
  // When the memory cannot be had this buffer stays as it was.
  bool Commit(const CPlcCodeBuffer& working);

  const unsigned char* GetBuffer() const { return m_pBytes; }
  std::uint32_t GetCapacity() const { return m_capacity; }
  CPlcCodeAreaType GetAreaType() const { return m_areaType; }
  CPlcAddrOffset GetCurrentCodeSize() const { return m_currentCodeSize; }
  CPlcAddrBase GetTargetAddress() const { return m_targetAddress; }
  void SetRelocationTableOffset(const CPlcAddrOffset& offset) { m_relocTableOffset = offset; }
  CPlcAddrOffset GetRelocationTableOffset() const { return m_relocTableOffset; }

  // For tests: while set, every new byte array of a buffer fails as if the
  // memory could not be had.
  static void SetAllocationFailureForTest(bool fail);

 private:
  // A new array of count bytes, or null when the memory cannot be had.
  static unsigned char* NewBytes(std::uint32_t count);
  // Whether [offset, offset + length) lies within the capacity.
  bool InRange(unsigned long offset, unsigned long length) const;

  CPlcCodeAreaType m_areaType;
  CPlcAddrBase m_targetAddress;
  CPlcAddrOffset m_currentCodeSize;
  CPlcAddrOffset m_relocTableOffset;
  std::uint32_t m_capacity;
  unsigned char* m_pBytes;
};
