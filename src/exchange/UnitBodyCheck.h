#pragma once
// Checks of a module's unit bodies that reading and storing a module need
// beyond the grammar: a body the build could not read is named when the
// module is read, and a body a native document could not hold is named
// before anything is written, so that no body is lost without a word.

class CPlcErrors;
class CPlcModule;

// Message codes of the storing check.
enum : int {
  BODY_ERR_CHARACTER = 16400,  // C16400: the body holds a character XML cannot carry
  BODY_ERR_NO_PLACE = 16401,   // C16401: the document has no place for the body's text
};

// The bodies of the units a module text declared that the build cannot
// read: a unit without language (C16398) and a graphical body held as XML
// text that does not read as XML (the message the build gives for its
// language: F1041, L1171, or the chart reader's). True when there is none.
bool ReportUnreadableBodies(CPlcModule& module, CPlcErrors& errors);

// The bodies a native project or library document cannot hold, checked
// before it is written: a unit, SFC step or transition body without a
// language the document names (C16398), a text holding a character XML
// cannot carry (C16400), and a text the unit's element has no place for
// (C16401). True when every body can be stored.
bool ReportUnstorableBodies(CPlcModule& module, CPlcErrors& errors);
