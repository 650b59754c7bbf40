#pragma once
// Reader of IEC 61131-3 literal constants: booleans, NULL, typed and untyped
// integers in bases 2, 8, 10 and 16, reals, durations, dates, times of day,
// dates with times and character strings. Every parser and translator reads
// constants through it. Status 1 is success, 4617 means "no literal", the
// other codes from 4609 to 4626 mark malformed literals.

#include <ctime>
#include <string_view>

#include "core/PLCNumericValue.h"
#include "platform/CString.h"
#include "types/PlcType.h"

class CPlcIdent;
class CPlcVar;

class CPPlcConst {
 public:
  // Status codes of the readers.
  enum {
    CONST_OK = 1,
    CONST_ERR_BASE2 = 4609,
    CONST_ERR_BASE8 = 4610,  // also an empty text after a date or time-of-day prefix
    CONST_ERR_BASE16 = 4611,
    CONST_ERR_DECIMAL = 4612,
    CONST_ERR_TIME = 4613,
    CONST_ERR_STRING = 4614,
    CONST_ERR_EMPTY = 4615,
    CONST_ERR_STRING_NOT_NUMERIC = 4616,
    CONST_NO_LITERAL = 4617,
    CONST_ERR_WSTRING = 4618,
    CONST_ERR_TIME_RANGE = 4619,
    CONST_ERR_TIME_OVERFLOW = 4620,
    CONST_ERR_TIME_COMPONENT = 4621,
    CONST_ERR_TIME_FRACTION = 4622,
    CONST_ERR_DATE = 4623,
    CONST_ERR_DATE_AND_TIME = 4624,
    CONST_ERR_DATE_ELEM = 4625,
    CONST_ERR_TIME_OF_DAY = 4626,
  };

  CPPlcConst() = default;
  CPPlcConst(const CPPlcConst&) = default;
  CPPlcConst& operator=(const CPPlcConst&) = default;

  // The full reader.
  static int GetConst(const wchar_t* text, CPLCNumericValue& value, CString& textOut, TYVAR& type, int& length,
                      bool& undetermined);
  // 4617 as it is; 4616 for a string literal with content; else the reader's status.
  static int GetConst(const wchar_t* text, CPLCNumericValue& value, CString& textOut, TYVAR& type);
  static int GetConst(const wchar_t* text, CPLCNumericValue& value, CString& textOut);
  static int GetNumericConst(const wchar_t* text, CPLCNumericValue& value);
  static bool IsNumericConst(const wchar_t* text);
  // The literal's type, or TYVAR_UNDEF when the text is no valid literal.
  static TYVAR GetConstType(const wchar_t* text);
  // True when the text cannot be a literal, decided from its characters
  // alone (no type prefix, no number, no string, not TRUE, FALSE or NULL).
  static bool IsPlainWord(const wchar_t* text);
  static bool IsPlainWord(std::wstring_view text);

  // A new CONSTANT variable for a literal (owned by the caller), or null.
  // The status is kept for GetErrCode (1 also when the text is no literal).
  CPlcVar* GetConst(const wchar_t* text);
  // The constant GetConst(text) makes, from what the static GetConst read
  // of text (its result CONST_OK).
  static CPlcVar* MakeConstVar(const wchar_t* text, const CPLCNumericValue& value, const CString& textOut, TYVAR type,
                               int length, bool undetermined);
  // The same, named with an identifier made already of the text.
  static CPlcVar* MakeConstVar(const CPlcIdent& name, const CPLCNumericValue& value, const CString& textOut,
                               TYVAR type, int length, bool undetermined);
  int GetErrCode() const { return m_errCode; }

  // Durations: nanoseconds accumulate into ns (callers pass 0).
  static int ParseTimeString(const wchar_t* text, long long& ns);
  static int ParseTimeOfDayString(TYVAR type, const wchar_t* text, long long& ns);
  static int GetTimeOfDayElem(const wchar_t* text, int& value);
  // DATE, DT: seconds since 1970; LDATE, LDT: nanoseconds since 1970.
  static int ParseDateTimeString(TYVAR type, const wchar_t* text, long long& value);
  static int GetDateTimeElem(const wchar_t* text, bool fourDigits, int& value);
  static int ProcessLowUnit(const wchar_t* text, long long& total, long long factor);
  static int MulWithOverflowCheck(double value, long long scale, long long& result);
  static int AddWithOverflowCheck(long long a, long long b, long long& sum);

 private:
  static bool ConvertNumericText(const CString& text, TYVAR type, int base, CPLCNumericValue& value);
  static bool MakeGMTime32(std::tm& time, long long& value);
  static bool MakeGMTime64(std::tm& time, long long& value);

  int m_errCode = CONST_OK;
};
