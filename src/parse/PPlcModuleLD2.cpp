// Compiling LD2 units: the body is translated into IL, which replaces the
// unit's source and is parsed like an IL body.

#include <cstring>

#include "core/PlcProgram.h"
#include "parse/PPlcLD2Translation.h"
#include "parse/PPlcModule.h"
#include "platform/Support.h"

namespace {

// Overwrites a working copy of an encoded body's IL before it is released.
void WipeIL(CString& text, bool encoded) {
  std::wstring& chars = text.str();
  if (encoded && !chars.empty()) std::memset(static_cast<void*>(chars.data()), 0xEE, chars.size() * sizeof(wchar_t));
  chars.clear();
}

}  // namespace

bool CPPlcModule::TranslateLD2(CPlcProgram* unit, CPlcModuleSymbols* symbols) {
  const std::uint64_t start = GetHighResTick();
  CString il;
  const bool translated = TranslateLD2Unit(unit, symbols, m_pErrors, bVarInOutByRef, bLD2Option, il);
  if (translated) {
    // The old text of an encoded unit is wiped as it is released.
    unit->FreeSourceCode();
    unit->SetSourceCode(il);
    unit->SetSourceType(TYSOURCE_IL);
    // An encoded unit's IL never goes into a list file in clear.
    if (m_pLDLst != nullptr && !unit->IsEncoded()) WriteLstFile(unit, m_pLDLst);
    m_ilTokenizer.Parse(unit->GetSourceCode().GetString());
  }
  WipeIL(il, unit->IsEncoded());
  m_compileTicks[COMPILE_TICKS_LD2] += GetHighResTick() - start;
  return translated;
}
