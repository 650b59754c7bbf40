#pragma once
// The body of a unit written in FBD or classic LD: its networks in order
// (CPlcLDNetwork objects for an LD body). Deleting the body deletes its
// networks, which delete their objects.
//
// Copying a body yields a body that refers to the same networks, which stay
// owned by the body copied from; assigning into a body first deletes the
// networks it owned; moving hands the networks over.

#include "fbd/PlcFBDNetwork.h"

class CPlcFBDCode {
 public:
  CPlcFBDCode() = default;
  CPlcFBDCode(const CPlcFBDCode&) = default;
  CPlcFBDCode(CPlcFBDCode&&) noexcept = default;
  CPlcFBDCode& operator=(const CPlcFBDCode&) = default;
  CPlcFBDCode& operator=(CPlcFBDCode&&) noexcept = default;
  ~CPlcFBDCode() = default;

  // The XML body text: the element rootName ("FBD" or "LD") holding one
  // "network" element per network, as the XML library renders it. The
  // comments of the body lose their double quotes.
  CString InternalXMLSerialize(const wchar_t* rootName);

  CPlcFBDObjList<CPlcFBDNetwork> networks;
};
