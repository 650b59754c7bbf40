// The examples of docs/MODULE-TEXT.md are whole modules that check without
// a message and build.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// The texts of the page's blocks fenced as ```iec.
std::vector<std::string> Examples(const std::string& page) {
  std::vector<std::string> examples;
  const std::string open = "\n```iec\n";
  for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
    const std::size_t start = at + open.size();
    const std::size_t end = page.find("\n```\n", start);
    if (end == std::string::npos) break;
    examples.push_back(page.substr(start, end + 1 - start));
    at = end;
  }
  return examples;
}

TEST(PlccModuleTextDoc, EveryExampleChecksAndBuilds) {
  const std::string page = ReadAll(std::string(RK_SOURCE_DIR) + "/docs/MODULE-TEXT.md");
  ASSERT_FALSE(page.empty());
  const std::vector<std::string> examples = Examples(page);
  // One example at least for each language the page shows.
  for (const char* language : {"IL", "ST", "FBD", "LD", "LD2", "SFC"}) {
    bool shown = false;
    for (const std::string& example : examples)
      shown = shown || example.find(std::string("{ CODE:") + language + " }") != std::string::npos;
    EXPECT_TRUE(shown) << language;
  }
  for (const std::string& example : examples) {
    TempFile file("moduletextdoc", example);
    const PlccRun check = Plcc("check " + Quoted(file.path));
    EXPECT_EQ(check.code, 0) << example << check.out;
    EXPECT_EQ(check.out, "") << example;
    // A task runs the example's program: the build compiles it without --all.
    const PlccRun build = Build(Quoted(file.path));
    EXPECT_EQ(build.code, 0) << example << build.out;
    EXPECT_EQ(build.out.rfind("build succeeded: ", 0), 0u) << example << build.out;
    EXPECT_EQ(build.out.find("build succeeded: 0 units"), std::string::npos) << example << build.out;
  }
}

}  // namespace
