#pragma once
// Clean-up steps on an XML tree that is about to be written out as a library:
// the attributes the library generator keeps for its own use (generation
// flags, encryption marks and passwords) are taken off, and folders of the
// library workspace that hold nothing a user would see are pruned. Both work
// in place on the caller's document.

#include "platform/XMLDocument.h"

class CLibGeneratorUtils {
 public:
  CLibGeneratorUtils() = default;
  CLibGeneratorUtils(const CLibGeneratorUtils&) = default;
  CLibGeneratorUtils& operator=(const CLibGeneratorUtils&) = default;
  ~CLibGeneratorUtils() = default;

  // Removes "genHidden", "genCrypted", "genCryptedChildren", "password",
  // "ROPassword", "libGeneration" and "headerGeneration" from the element and
  // from every element below it, so that no password leaves with the
  // library. An empty handle does nothing.
  static void CleanXML(CXMLElement element);

  // Removes, below element, every "folder" that holds nothing but hidden
  // items ("genHidden" true, yes or 1 in any case) and folders that end up
  // empty, innermost first; only element children count. With keep false
  // the element itself goes too when it turns out empty. An empty handle
  // does nothing.
  static void RemoveEmptyFoldersRecursive(CXMLElement& element, bool keep);
};
