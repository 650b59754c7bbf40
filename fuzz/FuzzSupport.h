#pragma once
// What every fuzz target shares: the input read the way plcc reads a file,
// the objects plcc sets up around a reader, and the catch of plcc's main.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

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

// Internal-consistency reports are the library's own diagnostics, not
// faults of the input; they would only flood the fuzzer's output.
inline void SilenceProgramErrors() {
  static const bool once = [] {
    SetProgramErrorHandler([](const ProgramErrorRecord&) {});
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
    SilenceProgramErrors();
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
