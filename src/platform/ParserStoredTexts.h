#pragma once
// Questions about every token's text of a CParser asked of its stored texts:
// tokens of the same text share one stored text, so there are far fewer
// stored texts than tokens.

#include <string_view>

class CParser;

// Whether a stored text of the tokenizer passes test (each stored text is
// tested once). False holds for the text of every token; true may come from
// a text that no token has any more (after RemoveToken or CompactTokens).
bool AnyStoredTokenText(const CParser& tokenizer, bool (*test)(std::wstring_view text));
