#pragma once
// Light passes over module text that run before the module grammar sees it.
#include "platform/CString.h"

namespace moduletext {

// Turns every carriage return that is not followed by a line feed into a line
// feed, so that CR, LF and CR LF all end one line for every tokenizer that
// later reads the text or the unit bodies cut from it. Offsets are unchanged
// (one character for one). Returns whether anything changed.
bool NormalizeLoneCarriageReturns(CString& text);

// Turns every CR LF of text into LF: unit and macro bodies keep one form of
// line end from the moment they are read, whatever the file used (lone
// carriage returns are line feeds already). Returns whether anything changed.
bool FoldCarriageReturnLineFeeds(CString& text);

// The number of lines of text: its line feeds, and one more when it does not
// end with one (0 for an empty text).
int CountLines(const CString& text);

// The text the module grammar tokenizes: a copy of text in which the body of
// every unit whose CODE pragma names a graphical language (FBD, LD, LD2, SFC,
// also encoded) is blanked out, so that the IEC tokenizer never reads the
// network text or XML inside it (an apostrophe or a closing "$" there would
// open a string that never ends), and so is every "//" comment of an ST unit
// or macro from its CODE pragma on (the ST scanner reads it to the line end,
// quotes inside included; the module tokenizer knows no such comment). A
// graphical body runs from the end of the unit's declaration part to the
// first line whose first word is the unit's END keyword. Line feeds and
// carriage returns stay, so lines and offsets match text; the bodies
// themselves are cut from text. Returns false (masked untouched) when there
// is nothing to blank.
bool MaskBodiesForGrammar(const CString& text, CString& masked);

}  // namespace moduletext
