#pragma once
// The constant variable a symbol scope makes for a literal it is asked to
// resolve (CSymbolContext with constant resolution on). The literal reader
// lives in a higher layer (parse/PPlcConst) and defines this function there;
// the call is a plain link-time reference, so it works however the library
// is linked.

class CPlcVar;

// A new CONSTANT variable for the literal text (owned by the caller), or
// null when the text is no literal.
CPlcVar* MakeLiteralConstant(const wchar_t* text);
