/*
 * Turns an IEC type name into its PLCopen element name: special spellings are mapped first, then
 * the upper-cased name is looked up in a fixed table.
 */
#include "exchange/XMLHelpers.h"

CString PLCopenElementaryTypeElement(const CString& typeName) {
  // The elementary types and generic types of the TC6 2.01 schema.
  static const wchar_t* const kSchemaTypes[] = {
      L"BOOL",    L"BYTE",       L"WORD",        L"DWORD",          L"LWORD",         L"SINT",    L"INT",
      L"DINT",    L"LINT",       L"USINT",       L"UINT",           L"UDINT",         L"ULINT",   L"REAL",
      L"LREAL",   L"TIME",       L"DATE",        L"DT",             L"TOD",           L"ANY",     L"ANY_DERIVED",
      L"ANY_ELEMENTARY", L"ANY_MAGNITUDE", L"ANY_NUM", L"ANY_REAL", L"ANY_INT", L"ANY_BIT", L"ANY_STRING",
      L"ANY_DATE",
  };
  CString name = typeName;
  name.MakeUpper();
  // The strings are settled before the search because their elements are lower case, while the
  // table holds upper-case names only: "String" gives "string", but "Int" gives "INT".
  if (name == L"STRING") return CString(L"string");
  if (name == L"WSTRING") return CString(L"wstring");
  if (name == L"TIME_OF_DAY") return CString(L"TOD");
  if (name == L"DATE_AND_TIME") return CString(L"DT");
  for (const wchar_t* type : kSchemaTypes)
    if (name == type) return name;
  return CString();
}
