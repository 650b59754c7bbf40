#pragma once
// The form the build's type phase gives enumeration elements, for a compare
// of two modules that must not differ by how each reader left them.

class CPlcModule;

// Gives every element of the module's enumerations its type and number as
// the build's type phase sees them: the enumeration's base type and the
// element's value as a decimal integer (a real truncated, the low 32 bits).
// The readers leave these in forms of their own (module text: no type name
// and a value without text; a document: the type named after the
// enumeration and the value's text as written), which would otherwise make
// a module and its own saved document differ in every element. A value that
// is no number (a symbol) keeps its text.
void GiveEnumerationElementsTheirBuildForm(CPlcModule& module);
