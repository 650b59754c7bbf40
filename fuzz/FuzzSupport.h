#pragma once
// What every fuzz target shares: the input read the way plcc reads a file,
// the objects plcc sets up around a reader, and the catch of plcc's main.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "cli/Messages.h"
#include "cli/StandardLibrary.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/ModuleTextScan.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/ProgramError.h"
#include "platform/TextDecoder.h"
#include "platform/XMLDocument.h"

namespace fuzz {

// The source name every target gives its input.
inline constexpr const wchar_t* kInputName = L"fuzz-input";

// The bytes decoded as plcc decodes a file it reads (byte-order mark, XML
// declaration, UTF-8, else Windows-1252), lone carriage returns made line
// feeds. False for a text with a NUL character: plcc stops there with C0001.
inline bool DecodeInput(const std::uint8_t* data, std::size_t size, CString& text) {
  text = DecodeFileText(data, size);
  moduletext::NormalizeLoneCarriageReturns(text);
  const wchar_t* chars = text.GetString();
  for (int i = 0, n = text.GetLength(); i < n; ++i)
    if (chars[i] == L'\0') return false;
  return true;
}

// Internal errors that bad input may reach: the library's description of
// these readers gives the internal error for a condition the input can
// cause. Each site is its source name and a piece of its text; an empty piece
// stands for every text of that source (a report without text is not
// covered).
struct AllowedProgramError {
  const char* file;
  const wchar_t* text;
  const char* reason;
};

inline constexpr AllowedProgramError kAllowedProgramErrors[] = {
    {"PPlcMacro", L"has no body language",
     "a macro body in a language other than IL or ST cannot be parsed; the module reader adds C16398 naming "
     "the macro"},
    {"PlcLD2Preprocess", L"",
     "the LD2 translator reports a network shape it cannot follow (a branch from a tmpVar no assignment "
     "outputs, an assignment with two input roots, ...) as an internal error; it adds L1171 naming the "
     "unit, the network and the shape"},
    {"PLCopenLD2Object", L"",
     "the checks of the PLCopen ladder reduction report a rung they cannot reduce as an internal error; the "
     "body's conversion stops and L1173 names the network and the reason"},
    {"PlcFBDObject", L"the wire does not name the pin wired to it",
     "an LD pin names a wire whose ends do not name the pin; the pin stays unresolved and the network's "
     "check names the object with F1026"},
    {"PlcFBDObject", L"cross side ",
     "a cross side whose wire does not name it back stays unlinked: the grouping of the wires stops and the "
     "build names the invalid network with F1025"},
    {"PlcSource", L"does not read and is not converted",
     "the writer converts a graphical body held as network text into markup and keeps a text that does not "
     "read; save refuses such a body before it writes, with the build's message (F1041, the chart reader's "
     "code), and exits 1"},
    {"PlcSFCObject", L"SFC pin ",
     "an SFC step or transition pin whose name begins with neither I nor O (or is empty) is dropped; the "
     "chart's check names the step with S1539"},
};

// The layout split and merge of graphical unit documents are a host's tools
// without a message collection: every mismatch of the layout and the unit is
// an internal error and the call returns false. Only their target allows it.
inline constexpr AllowedProgramError kLayoutMergeProgramErrors[] = {
    {"PlcSource", L"",
     "a layout that does not load or does not match the unit's body: the split or merge returns false"},
};

inline bool IsListed(std::span<const AllowedProgramError> sites, const ProgramErrorRecord& record) {
  for (const AllowedProgramError& site : sites)
    if (record.file == site.file && !record.text.empty() && record.text.find(site.text) != std::wstring::npos)
      return true;
  return false;
}

// The sites of the whole run besides the common list (a target's own).
inline std::span<const AllowedProgramError>& TargetProgramErrors() {
  static std::span<const AllowedProgramError> sites;
  return sites;
}

inline bool IsAllowedProgramError(const ProgramErrorRecord& record) {
  return IsListed(kAllowedProgramErrors, record) || IsListed(TargetProgramErrors(), record);
}

// Every internal error is recorded; one at a site that bad input must not
// reach is a fault of the library, and the run stops there so that the
// fuzzer keeps the input.
inline void RecordProgramErrors(std::span<const AllowedProgramError> targetSites = {}) {
  if (!targetSites.empty()) TargetProgramErrors() = targetSites;
  static const bool once = [] {
    SetProgramErrorHandler([](const ProgramErrorRecord& record) {
      if (IsAllowedProgramError(record)) return;
      std::string text;
      for (wchar_t c : record.text) text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
      std::fprintf(stderr, "internal error reached from input: %s(%d): %s\n", record.file.c_str(), record.line,
                   text.c_str());
      std::abort();
    });
    return true;
  }();
  (void)once;
}

// The module, resource, message sink and message collection plcc creates for
// one file, and the module reader connected to them.
struct PlccSession {
  CPlcModule module{kInputName, PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule reader;

  PlccSession() {
    RecordProgramErrors();
    InstallPlccMessages(errors);
    reader.SetModule(&module);
    reader.SetResource(&resource);
    reader.SetMsgParser(&sink);
    reader.SetErrors(&errors);
  }
};

// Runs the reader with the catch of plcc's main: a failing DOM call and any
// standard exception end the run with a message. Anything else escapes and
// is a fault.
template <typename Body>
void AsPlccMain(Body&& body) {
  try {
    body();
  } catch (const CXMLException&) {
  } catch (const std::exception&) {
  }
}

}  // namespace fuzz
