/*
 * Gives each visited object a short display text, such as "typedef" or "interface method". An
 * object's Accept leads to the Visit overload for its class, which overwrites m_strType, and
 * GetTypeAsCString then reads it. Most overloads set a fixed text. Those for programs, function
 * blocks, functions and methods fetch a keyword through one table of function pointers shared by
 * all visitors, and SetUnitText joins it to a suffix.
 */
#include "core/PlcVisitor.h"

#include "platform/ProgramError.h"

namespace plc {

namespace {
// Filled by the unit classes on first use (DefaultUnitKeywordServices is defined with them).
CPlcUnitKeywordServices& UnitKeywords() {
  static CPlcUnitKeywordServices services = CPlcTypeVisitor::DefaultUnitKeywordServices();
  return services;
}
}  // namespace

CPlcTypeVisitor::CPlcTypeVisitor() : m_strType(L"n/a") {}

CPlcTypeVisitor::~CPlcTypeVisitor() = default;

void CPlcTypeVisitor::InstallUnitKeywordServices(const CPlcUnitKeywordServices& services) {
  // The whole table is replaced, so an entry left null in services displaces a default one, and
  // units of that kind then get no keyword.
  UnitKeywords() = services;
}

const CPlcUnitKeywordServices& CPlcTypeVisitor::GetUnitKeywordServices() { return UnitKeywords(); }

void CPlcTypeVisitor::SetUnitText(const wchar_t* keyword, const wchar_t* suffix) {
  if (keyword == nullptr) {
    // The unit classes have not installed their keyword service.
    ProgramError("PlcVisitor", __LINE__, L"no source-language keyword for the unit");
    // m_strType stays as it was: "n/a" in a fresh visitor, the previous object's text in a reused
    // one.
    return;
  }
  // The suffix brings its own leading blank: keyword "ST" with suffix " method" gives "ST method".
  m_strType = keyword;
  m_strType += suffix;
}

void CPlcTypeVisitor::Visit(CPlcVarGroup&) { m_strType = L"global variable group"; }
void CPlcTypeVisitor::Visit(CPlcVar&) { m_strType = L"variable"; }
void CPlcTypeVisitor::Visit(CPlcTypeDef&) { m_strType = L"typedef"; }
void CPlcTypeVisitor::Visit(CPlcType&) { m_strType = L"type"; }
void CPlcTypeVisitor::Visit(CPlcTask&) { m_strType = L"task"; }
void CPlcTypeVisitor::Visit(CPlcSubrange&) { m_strType = L"subrange"; }
void CPlcTypeVisitor::Visit(CPlcStruct&) { m_strType = L"struct"; }
void CPlcTypeVisitor::Visit(CPlcMethodPrototype&) { m_strType = L"interface method"; }
void CPlcTypeVisitor::Visit(CPlcOprRef&) { m_strType = L"opr ref"; }
void CPlcTypeVisitor::Visit(CPlcOperator&) { m_strType = L"operator"; }
void CPlcTypeVisitor::Visit(CPlcMacro&) { m_strType = L"macro"; }
void CPlcTypeVisitor::Visit(CPlcLabel&) { m_strType = L"label"; }
void CPlcTypeVisitor::Visit(CPlcInterface&) { m_strType = L"interface"; }
void CPlcTypeVisitor::Visit(CPlcInstr&) { m_strType = L"instruction"; }
void CPlcTypeVisitor::Visit(CPlcIndexRef&) { m_strType = L"index ref"; }
void CPlcTypeVisitor::Visit(CPlcEnum&) { m_strType = L"enum"; }

void CPlcTypeVisitor::Visit(CPlcFunctionBlock& unit) {
  const auto fn = UnitKeywords().pfnFunctionBlock;
  SetUnitText(fn ? fn(unit) : nullptr, L" function block");
}

void CPlcTypeVisitor::Visit(CPlcMethod& unit) {
  const auto fn = UnitKeywords().pfnMethod;
  SetUnitText(fn ? fn(unit) : nullptr, L" method");
}

void CPlcTypeVisitor::Visit(CPlcFunction& unit) {
  const auto fn = UnitKeywords().pfnFunction;
  SetUnitText(fn ? fn(unit) : nullptr, L" function");
}

void CPlcTypeVisitor::Visit(CPlcProgram& unit) {
  const auto fn = UnitKeywords().pfnProgram;
  SetUnitText(fn ? fn(unit) : nullptr, L" program");
}

}  // namespace plc
