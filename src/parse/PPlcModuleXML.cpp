// The module XML branch of the module text reader. Module XML documents are
// read by the native module loader; until it is part of the library, such a
// document is refused with a message that says so, and any other text is
// handed back to the IEC text reader.

#include "core/PlcErrors.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"

namespace {

// Text of the message for a module XML document.
constexpr UINT kIdsModuleXmlNotRead = 3150;

// An XML document begins with "<" after white space and a byte-order mark;
// IEC module text never does.
bool LooksLikeXML(const wchar_t* text) {
  if (!text) return false;
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n' || *p == 0xFEFF) ++p;
  return *p == L'<';
}

}  // namespace

CPPlcModule::preprocess_result CPPlcModule::PreProcessModuleXMLFile(const wchar_t* text, const wchar_t* name) {
  if (!LooksLikeXML(text)) return NOT_XML;
  if (m_pErrors) {
    CString message;
    message.Format(LoadTranslatedString(kIdsModuleXmlNotRead).GetString(), name ? name : L"");
    CSourceRef position;
    position.SetSourceName(name ? name : L"");
    m_pErrors->AddGenericMsg(message.GetString(), &position);
  }
  return FAILED;
}
