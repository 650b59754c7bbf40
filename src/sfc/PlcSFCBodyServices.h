#pragma once
// What the SFC chart writers and readers need of the other graphical
// languages and of the SFC text form: the conversion of an FBD or LD body into
// its XML form, and the reader and writer of the SFC text form.
//
// The services in place until the FBD model takes over keep every body whole:
// an FBD or LD body that already is in the asked form is passed on as it is,
// and whatever they cannot convert is reported as not available, upon which
// the writers keep the body's stored text (read back unchanged). The SFC text
// form is read by the SFC text parser and written by the chart itself.

#include "core/PlcObject.h"
#include "platform/CString.h"

class CPlcProgram;
class CPlcSFCParsingResult;
class CSourceRef;

enum class SFCBodyConversion {
  Done,         // converted
  Failed,       // the body does not convert (an internal error for the writer)
  Unavailable,  // no converter for this form is in place
};

class CPlcSFCBodyServices {
 public:
  virtual ~CPlcSFCBodyServices();

  // The XML text of an FBD or LD body (language TYSOURCE_FBD or TYSOURCE_LD),
  // given in its XML or its legacy text form: a document whose root element is
  // "FBD" or "LD".
  virtual SFCBodyConversion GraphBodyToXML(const CString& text, TYSOURCE language, CString& xml) const;
  // The legacy network text of an FBD or LD body given in its XML or its
  // legacy text form.
  virtual SFCBodyConversion GraphBodyToText(const CString& text, TYSOURCE language, CString& legacy) const;
  // Reads the SFC text form (network text with STEP and TRANSITION blocks).
  // Done with *result set, Failed with the message code, position and text
  // filled where given.
  virtual SFCBodyConversion ReadSFCText(const CString& text, CPlcProgram* owner, int* messageCode,
                                        CSourceRef* position, CString* message,
                                        CPlcSFCParsingResult** result) const;
  // The IEC text form of a chart with its bodies.
  virtual SFCBodyConversion WriteSFCText(CPlcSFCParsingResult* result, CString& text) const;

  // The services in use; Install(nullptr) puts the library's own back.
  static const CPlcSFCBodyServices& Get();
  static void Install(const CPlcSFCBodyServices* services);
};
