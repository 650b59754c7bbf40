#pragma once
// Operations on the text of an initial value: parsing it into a CPlcInit and
// telling the IEC prefixes of durations, dates with time and times of day.

#include "platform/CString.h"

class CPlcInit;

namespace parser {
class CParserInitComponent;
}

namespace plc {

class CPPlcInitValues {
 public:
  // Result codes of ParseInitString besides 0 (parsed and filled).
  static constexpr int INIT_PARSE_FAILED = 0x4001;  // 16385: null text or no valid initial value
  static constexpr int INIT_PARSE_EMPTY = 0x4002;   // 16386: the text holds no initial value

  // Parses the text with the declaration parser and, with a target, fills it.
  // The parser's message goes to errorText (may be null) when the text does not parse.
  static int ParseInitString(const wchar_t* text, CString* errorText, CPlcInit* target);

  static bool IsTimeTypeString(const CString& text, int& prefixLength);
  static bool IsDateAndTimeTypeString(const CString& text, int& prefixLength);
  static bool IsTimeOfDayTypeString(const CString& text, int& prefixLength);

 private:
  // Fills the target from the parsed tree; 0 or the filler's error code.
  static int FillTarget(const parser::CParserInitComponent& root, CPlcInit& target);
};

}  // namespace plc
