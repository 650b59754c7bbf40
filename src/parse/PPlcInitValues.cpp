/*
 * Turns the text of an initial value into a filled CPlcInit and recognises the typed prefixes of
 * time literals. ParseInitString runs the parser, sorts its outcome into result codes and hands
 * the tree to FillTarget, which walks it with a visitor. The three prefix tests share MatchPrefix
 * and keep no state.
 */
#include "parse/PPlcInitValues.h"

#include <cwchar>

#include "parse/ParserDeclaration.h"
#include "parse/ParserInitFiller.h"

namespace plc {

namespace {

// The prefixes end in "#", so none can hide a longer one and table order does not matter. "lt#5s"
// gives length 3, no match gives 0.
bool MatchPrefix(const CString& text, const wchar_t* const* prefixes, int& prefixLength) {
  for (const wchar_t* const* prefix = prefixes; *prefix; ++prefix) {
    const int length = static_cast<int>(std::wcslen(*prefix));
    if (text.GetLength() >= length && text.Left(length).CompareNoCase(*prefix) == 0) {
      prefixLength = length;
      return true;
    }
  }
  prefixLength = 0;
  return false;
}

}  // namespace

int CPPlcInitValues::ParseInitString(const wchar_t* text, CString* errorText, CPlcInit* target) {
  if (!text) return INIT_PARSE_FAILED;
  parser::CParserDeclFactory factory;
  parser::CParserInitialization front(factory);
  parser::CParserInitComponent* root = front.ParseString(CString(text));
  // Emptiness is tested before the error, so a text without a value leaves errorText untouched.
  if (front.IsEmpty()) return INIT_PARSE_EMPTY;
  if (front.GetError() || !root) {
    if (errorText) *errorText = front.GetErrorMessage();
    return INIT_PARSE_FAILED;
  }
  // Without a target the call is a pure syntax check.
  if (!target) return 0;
  return FillTarget(*root, *target);
}

int CPPlcInitValues::FillTarget(const parser::CParserInitComponent& root, CPlcInit& target) {
  parser::CParserInitFiller filler(target);
  root.Accept(filler);
  return filler.HasError() ? filler.GetErrorCode() : 0;
}

bool CPPlcInitValues::IsTimeTypeString(const CString& text, int& prefixLength) {
  static const wchar_t* const prefixes[] = {L"T#", L"LT#", L"TIME#", L"LTIME#", nullptr};
  return MatchPrefix(text, prefixes, prefixLength);
}

bool CPPlcInitValues::IsDateAndTimeTypeString(const CString& text, int& prefixLength) {
  static const wchar_t* const prefixes[] = {L"DT#", L"LDT#", L"DATE_AND_TIME#", L"LDATE_AND_TIME#", nullptr};
  return MatchPrefix(text, prefixes, prefixLength);
}

bool CPPlcInitValues::IsTimeOfDayTypeString(const CString& text, int& prefixLength) {
  static const wchar_t* const prefixes[] = {L"TOD#", L"LTOD#", L"TIME_OF_DAY#", L"LTIME_OF_DAY#", nullptr};
  return MatchPrefix(text, prefixes, prefixLength);
}

}  // namespace plc
