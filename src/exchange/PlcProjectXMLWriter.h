#pragma once
// The frame of a native project ("main") or library ("lib") document: the
// sections in the order the project loader reads them, each filled by the
// object writers of CPlcSource. The result is a document the loader reads
// back into an equal module.

#include <vector>

#include "exchange/PlcSource.h"
#include "platform/CString.h"

class CPlcModule;
class CPlcResource;
class CXMLDocument;

class CPlcProjectXMLWriter {
 public:
  CPlcProjectXMLWriter() = default;

  // The units whose graphical bodies are held as legacy network text, in
  // section order. After Write these are the bodies that did not convert to
  // their XML form and were stored as text.
  static std::vector<CString> FindUnconvertedGraphicalBodies(const CPlcModule& module);

  // Fills the empty document with the module: a "main" root (with the
  // resource's target name and tasks when a resource is given) or, for a
  // library, a "lib" root with the library extras. The objects written are
  // normalised as the object writers say.
  void Write(CPlcModule& module, const CPlcResource* resource, bool library, CXMLDocument& document);

  // The document as UTF-8 text with its XML declaration.
  static std::string ToUtf8(const CXMLDocument& document);

 private:
  CPlcSource m_source;
};
