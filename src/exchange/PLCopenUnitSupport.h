#pragma once
// Shared pieces of the PLCopen readers and writers of programs, function
// blocks, functions, methods, method prototypes and interfaces: element and
// vendor-block factories, the section flag rule and its warnings, the
// variable reader step, and the care for messages that name objects a
// failed read does not keep.

#include <functional>
#include <initializer_list>

#include "core/PlcObjList.h"
#include "platform/CString.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

class CPlcErrors;
class CPlcObject;
class CPlcProgram;
class CPlcModule;
class CPlcModuleSymbols;

namespace plcopenunit {

inline constexpr wchar_t kLetter = L'X';
// Numbered messages of the unit readers.
inline constexpr int kErrLanguage = 0;           // a body language that is not imported
inline constexpr int kErrLadderBlock = 4;        // a ladder block without inputs or outputs
inline constexpr int kErrUnreadable = 40;        // an element that cannot be read
inline constexpr int kWarnNotCarriedOver = 42;   // a part of an object that is not imported

// A new element in the TC6 namespace, not attached.
CXMLElement NewElement(CXMLDocument& document, const wchar_t* name);
void SetAttribute(const CXMLElement& element, const wchar_t* name, const wchar_t* value);
void Append(const CXMLElement& parent, const CXMLElement& child);

// The vendor name of a data block: the shared vendor base and the data name.
CString VendorDataName(const wchar_t* dataName);
// A vendor "data" block (name, handleUnknown "implementation"), not attached.
CXMLElement NewVendorBlock(CXMLDocument& document, const wchar_t* dataName);
// The query of the vendor block dataName among the "data" children of the
// "addData" at path ("plcopen:addData" or "plcopen:interface/plcopen:addData"),
// followed by rest (may be empty).
CString VendorBlockQuery(const wchar_t* path, const wchar_t* dataName, const wchar_t* rest);

// A section flag ("constant", "retain") is set when its text is true.
bool IsFlagSet(const CXMLElement& section, const wchar_t* attribute);
// A "localVars" section marked retain: the RETAIN locals of a program or
// function block, as the export writes them (their variables keep RETAIN).
bool IsRetainLocals(const CXMLElement& section);

// The section warning of a function block or function variable: by the
// section's node name and its two flags; 0 for none.
int SectionWarning(const CString& section, bool constant, bool retain);

// A new variable read from a "variable" element with the class, the
// attribute given before reading, the owner and the source name, appended to
// list. Null when the list refuses it: the variable is deleted and its
// messages no longer point at it.
CPlcVar* ReadVariable(const CXMLElement& variable, CLASSVAR cls, ATTVAR attribute, CPlcErrors* errors,
                      const wchar_t* sourceName, CPlcObject* owner, CPlcObjList& list);

// The section warning of SectionWarning for a variable just read from
// section, with the section's node name, when there is one.
void WarnSection(const CXMLElement& section, CPlcErrors* errors, const CSourceRef& ref);

// The parameter sections of a function block or function, in the order
// given: each section's variables with its class into its list, each
// followed by its section warning (with ref).
struct ParameterSection {
  const wchar_t* name;
  CLASSVAR cls;
  CPlcObjList* list;
};
void ReadParameterSections(const CXMLElement& pou, CPlcErrors* errors, const wchar_t* sourceName, CPlcObject* owner,
                           const CSourceRef& ref, std::initializer_list<ParameterSection> sections);

// The number of messages in errors (0 without).
int MessageCount(const CPlcErrors* errors);
// The messages from index from on stop pointing at their objects, which are
// about to be destroyed; their texts already name them.
void DetachMessages(CPlcErrors* errors, int from);

// The text of the first child node of element that is no comment or
// processing instruction; empty when there is none.
CString FirstChildText(const CXMLElement& element);

// Reads the "name" of a unit element; false, with X0040, when it has none
// or an empty one.
bool ReadUnitName(CPlcProgram& unit, const CXMLElement& element, const wchar_t* tag, CPlcErrors* errors,
                  const wchar_t* sourceName);
// The body of a unit element (steps shared by the three unit readers): the
// language of the first child of "body" (ST, IL, LD as LD2) and its text;
// false with X0000 for a missing body or any other language.
bool ReadUnitBody(CPlcProgram& unit, const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                  CPlcModule* module, bool foreignProducer);
// The last steps of the three unit readers: the body (ReadUnitBody), then
// the unit's source name. When the body is refused, the messages from index
// before on stop pointing at the unit, which the caller destroys.
bool ReadUnitBodyAndSource(CPlcProgram& unit, const CXMLElement& pou, CPlcErrors* errors, CPlcModuleSymbols* symbols,
                           CPlcModule* module, bool foreignProducer, const wchar_t* sourceName, int before);

// The "pou" element of a unit: "name", "pouType", an "interface" that
// writeInterface fills and that ends with the documentation, the textual
// body, and the unit-level "addData" holding first what writeBlocks appends,
// then the declaration block (when active) and the exclude-from-build block.
// Empty when the body is neither IL nor ST.
CXMLElement WriteUnit(CPlcProgram& unit, CXMLDocument& document, const wchar_t* pouType,
                      const std::function<void(const CXMLElement& interface)>& writeInterface,
                      const std::function<void(const CXMLElement& addData)>& writeBlocks);
// A variable section of a unit's "interface": its list, element name and
// "constant" flag.
struct VarSection {
  const CPlcObjList& list;
  const wchar_t* name;
  bool constant;
};
// Appends to interface, in the order given, the element of each section
// whose list is not empty.
void AppendVarSections(const CPlcProgram& unit, CXMLDocument& document, const CXMLElement& interface,
                       std::initializer_list<VarSection> sections);

// Appends the local sections of a program or function block: the local
// variables, the RETAIN ones in a section of their own (retain "true"), then
// the local constants; an empty section is not written.
void AppendLocalSections(const CPlcProgram& unit, CXMLDocument& document, const CXMLElement& interface);

// The unit-level "addData" of a unit, method or prototype: the declaration
// block when the declaration is active, then the exclude-from-build block.
void AppendDeclarationAndExclude(const CPlcProgram& unit, CXMLDocument& document, const CXMLElement& addData);

}  // namespace plcopenunit
