// The schema check of the XML layer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/XMLDocument.h"

namespace {

// A small schema in a temporary file, removed at the end of the test.
class SchemaFile {
 public:
  SchemaFile() {
    // The process id keeps test processes running side by side from sharing a file. Within one
    // process the path is the same for each object, so only one should exist at a time.
    std::snprintf(path_, sizeof path_, "/tmp/rkplccmp_schema_test_%d.xsd", static_cast<int>(::getpid()));
    if (FILE* f = std::fopen(path_, "wb")) {
      // Requires a list in urn:t with an integer n, holding one a and then at most one b. The
      // qualified form puts the children in urn:t as well.
      std::fputs(
          "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" "
          "elementFormDefault=\"qualified\"><xsd:element name=\"list\"><xsd:complexType><xsd:sequence>"
          "<xsd:element name=\"a\"/><xsd:element name=\"b\" minOccurs=\"0\"/></xsd:sequence>"
          "<xsd:attribute name=\"n\" type=\"xsd:int\" use=\"required\"/></xsd:complexType></xsd:element>"
          "</xsd:schema>",
          f);
      std::fclose(f);
    }
  }
  ~SchemaFile() { std::remove(path_); }
  CString Path() const { return CString(Utf8ToWide(path_, std::strlen(path_)).c_str()); }

 private:
  char path_[128];
};

TEST(XMLSchema, ChecksADocumentAsItReadsBack) {
  SchemaFile schema;
  // The three invalid cases each break one rule: b before a, an n that is no integer, and a list
  // outside urn:t.
  const struct {
    const wchar_t* text;
    bool valid;
  } cases[] = {
      {L"<list xmlns='urn:t' n='1'><a/><b/></list>", true},
      {L"<list xmlns='urn:t' n='1'><a/></list>", true},
      {L"<list xmlns='urn:t' n='1'><b/><a/></list>", false},
      {L"<list xmlns='urn:t' n='x'><a/></list>", false},
      {L"<list n='1'><a/></list>", false},
  };
  for (const auto& c : cases) {
    CXMLDocument doc;
    ASSERT_TRUE(doc.loadXML(c.text));
    CString errors;
    EXPECT_EQ(doc.ValidateWithSchema(schema.Path().GetString(), &errors), c.valid) << c.text;
    // Messages must appear exactly when the check fails, so a valid document leaves the string
    // empty.
    EXPECT_EQ(errors.IsEmpty(), c.valid) << c.text;
  }

  // A tree built through the node factories is checked as its text reads.
  CXMLDocument built;
  CXMLElement list(built.createNode(XMLNODE_ELEMENT, L"list", L"urn:t"));
  list.setAttribute(L"n", L"2");
  list.appendChild(built.createNode(XMLNODE_ELEMENT, L"a", L"urn:t"));
  built.appendChild(static_cast<const CXMLNode&>(list));
  // The error string is optional: null is passed when only the verdict matters.
  EXPECT_TRUE(built.ValidateWithSchema(schema.Path().GetString(), nullptr));
}

TEST(XMLSchema, AMissingSchemaIsReported) {
  CXMLDocument doc;
  ASSERT_TRUE(doc.loadXML(L"<list/>"));
  CString errors;
  // The document itself loads, so the failure and its message come from the schema path. A null
  // path below must give false as well.
  EXPECT_FALSE(doc.ValidateWithSchema(L"/nonexistent/schema.xsd", &errors));
  EXPECT_FALSE(errors.IsEmpty());
  EXPECT_FALSE(doc.ValidateWithSchema(nullptr, &errors));
}

}  // namespace
