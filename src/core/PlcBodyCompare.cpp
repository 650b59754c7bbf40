/*
 * Reads network numbers and supplies the keys that the network compare templates attach to
 * differing fields; each call loads its key from the string table again.
 */
#include "core/PlcBodyCompare.h"

#include <cwchar>

#include "core/RKPlcCmpApp.h"

namespace plc {

int NetworkNumber(const CString& text) {
  return static_cast<int>(std::wcstol(text.GetString(), nullptr, 0));
}

CString NetworkLabelKey() { return LoadTranslatedString(1082); }
CString NetworkDisabledKey() { return LoadTranslatedString(1081); }
CString NetworkConditionKey() { return LoadTranslatedString(1083); }
CString SourceCodeKey() { return LoadTranslatedString(1037); }

}  // namespace plc
