#pragma once
// The body of a unit written in FBD or classic LD: its networks in order
// (CPlcLDNetwork objects for an LD body). Deleting the body deletes its
// networks, which delete their objects.
//
// A body is kept as text in one of two forms: the XML body form (CPlcXMLCode
// reads it) and the older legacy network text (read by the "fbdNetwork"
// grammar of the module text parsers). Reading tries XML first.
//
// Copying a body yields a body that refers to the same networks, which stay
// owned by the body copied from; assigning into a body first deletes the
// networks it owned; moving hands the networks over.

#include <cstdint>

#include "fbd/PlcFBDNetwork.h"

// Which networks the legacy text becomes (32-bit).
enum NetType : std::int32_t {
  NET_FBD = 0,  // CPlcFBDNetwork
  NET_LD = 1,   // CPlcLDNetwork
};

class CPlcFBDCode {
 public:
  CPlcFBDCode() = default;
  CPlcFBDCode(const CPlcFBDCode&) = default;
  CPlcFBDCode(CPlcFBDCode&&) noexcept = default;
  CPlcFBDCode& operator=(const CPlcFBDCode&) = default;
  CPlcFBDCode& operator=(CPlcFBDCode&&) noexcept = default;
  // Virtual because the body has virtual operations; it is deleted as a body.
  virtual ~CPlcFBDCode() = default;

  // A new body (owned by the caller) from either stored form, or null. A
  // legacy text that does not parse gives null and, when message is given,
  // the "Parser error" text with the line (from 1) and the token.
  static CPlcFBDCode* DeserializeFBD(const wchar_t* text, CString* message);
  static CPlcFBDCode* DeserializeLD(const wchar_t* text, CString* message);
  // As above for a net type; a type other than NET_FBD and NET_LD reads the
  // XML form only. The error-file name is not used: no file is written.
  static CPlcFBDCode* Deserialize(const wchar_t* text, CString* message, const wchar_t* errorFile, NetType type);

  // The legacy network text (xml false) or the XML body text with the root
  // "LD" (ld true) or "FBD". Both lose the double quotes of the comments.
  virtual CString Serialize(bool xml, bool ld);
  // Upper-cases every network (the flag changes nothing).
  virtual void MakeUpper(bool ld);

  // The texts of the networks' legacy form, one after another.
  CString InternalOldSerialize();
  // The XML body text: the element rootName ("FBD" or "LD") holding one
  // "network" element per network, as the XML library renders it.
  CString InternalXMLSerialize(const wchar_t* rootName);

  // The debug dump of every network into a file created anew; nothing when
  // the file cannot be opened.
  void Dump(const wchar_t* fileName) const;

  CPlcFBDObjList<CPlcFBDNetwork> networks;
};
