#pragma once
// Steps shared by the readers of units, methods, method prototypes and
// interfaces from the native project XML: the flag and date rules, the
// variable paths below "vars", the check of the module argument and the
// messages of the readers.

#include <cstdint>

#include "core/PlcObject.h"
#include "platform/CString.h"
#include "types/PlcVar.h"

class CXMLElement;
class CPlcErrors;
class CPlcModule;
class CPlcObjList;

namespace unitxml {

// Texts of the readers' messages in the string table.
inline constexpr int kTextNoModule = 3140;         // "%s \"%s\" was not read: no module was given"
inline constexpr int kTextPictureDropped = 3141;   // picture without readable data

// The flag rule: "true", "yes" or "1" in any letter case.
bool Flag(const CString& text);

// A date of the project file: a signed decimal count of seconds, read in
// full 64 bits (the writer writes them so). Leading blanks and a sign are
// allowed; the digits that follow are taken, a text without digits gives 0
// and values beyond 64 bits saturate.
std::int64_t DateSeconds(const CString& text);

// A 32-bit count of the project file (picture sizes, address offsets):
// leading blanks, an optional sign and the digits that follow; a text
// without digits gives 0 and values beyond 32 bits saturate.
int DecimalPrefix(const CString& text);

// Each element that path selects below element becomes a new CPlcVar read
// by the variable reader (class cls, attribute attr, owner owner) and is
// appended to list in document order. A variable that the list refuses is
// destroyed.
void ReadVariables(const CXMLElement& element, const wchar_t* path, CLASSVAR cls, ATTVAR attr, CPlcObject* owner,
                   const CPlcModule* module, CPlcObjList& list);

// A reader needs the module that is loaded: without one the element is not
// read, and the refusal goes to errors (or, with no collection either, is
// reported as an internal error of source/line). kind names the element
// read ("program", "method" ...). True when a module was given.
bool CheckModule(const CPlcModule* module, const CXMLElement& element, const wchar_t* kind, CPlcErrors* errors,
                 const char* source, int line);

// Adds a generic message with string-table text id, formatted with up to
// two texts, to errors (nothing when errors is null).
void Report(CPlcErrors* errors, int id, const CPlcObject* object, const wchar_t* p1, const wchar_t* p2 = L"");

}  // namespace unitxml

class CPlcProgram;

namespace unitxml {

// Child "title" and child "descr": their texts, when present.
void ReadTitleAndDescription(const CXMLElement& element, CPlcObject& object);
// Attribute "version", when present.
void ReadVersion(const CXMLElement& element, CPlcObject& object);
// Attribute "hidden", when present.
void ReadHidden(const CXMLElement& element, CPlcObject& object);
// Attributes "creationDate" and "lastModifiedDate", when present.
void ReadDates(const CXMLElement& element, CPlcProgram& unit);
// Attributes "excludeFromBuild" and "excludeFromBuildIfNotDef", when present.
void ReadExcludeFromBuild(const CXMLElement& element, CPlcObject& object);

// Which bodies a unit class takes as the markup of a child of "sourceCode"
// (named by the "type" text) and which as the CDATA text.
enum BodyRule {
  BODY_RULE_PROGRAM,         // ST and IL as text, every other type as markup
  BODY_RULE_FUNCTION_BLOCK,  // FBD, LD, LD2, SFC as markup when the child exists (else unchanged)
  BODY_RULE_FUNCTION,        // FBD, LD, LD2, SFC as markup
  BODY_RULE_METHOD,          // FBD, LD, LD2 as markup; SFC and the others as text
};
// The "sourceCode" element (which may be empty: its queries give empty
// values): language, encoded flag and texts, and the body.
void ReadSourceCode(const CXMLElement& sourceCode, CPlcProgram& unit, BodyRule rule);

}  // namespace unitxml
