#pragma once
// Pieces shared by CPlcSource's writers of the native project XML and of its
// documentation form.

#include "exchange/PlcSource.h"

namespace plc_source_xml {

// The "type" word of a body, by source type 0 to 8.
inline constexpr const wchar_t* kBodyTypes[] = {
    L"IL", L"FBD", L"LD", L"ST", L"SFC", L"LD2", L"EMBEDDED", L"BINARY", L"ABSTRACT",
};

// Clears the writer's idle flag while a unit writer runs.
class IdleScope {
 public:
  explicit IdleScope(CPlcSource& source) : m_source(source) { m_source.SetIdle(false); }
  ~IdleScope() { m_source.SetIdle(true); }
  IdleScope(const IdleScope&) = delete;
  IdleScope& operator=(const IdleScope&) = delete;

 private:
  CPlcSource& m_source;
};

}  // namespace plc_source_xml
