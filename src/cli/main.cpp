// plcc: the command-line host of the compiler library.

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/Activity.h"
#include "cli/BuildCommand.h"
#include "cli/CheckCommand.h"
#include "cli/CommandLine.h"
#include "cli/CommandSupport.h"
#include "cli/CompareCommand.h"
#include "cli/ExportCommand.h"
#include "cli/ImportCommand.h"
#include "cli/SaveCommand.h"
#include "cli/StandardLibrary.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/RKPlcCmpApp.h"
#include "platform/CString.h"
#include "platform/XMLDocument.h"

namespace {

// Names, comma-separated, wrapped below an indented title.
void PrintNames(const std::string& title, const std::vector<std::string>& names) {
  std::string line = "  " + title + " (" + std::to_string(names.size()) + "):";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string word = " " + names[i] + (i + 1 < names.size() ? "," : "");
    // The word is measured with its leading space and its comma, so a line may fill exactly 78
    // columns and breaks at 79. A name too long for that is still printed whole, on a line of its
    // own.
    if (line.size() + word.size() > 78) {
      PrintLine(line);
      // Three spaces here and the one that starts each word indent continued names by four
      // columns.
      line = "   ";
    }
    line += word;
  }
  // The loop prints a line only when the next word overflows it, so the last one is still pending
  // here. For an empty list this prints just the title with "(0):".
  PrintLine(line);
}

// Splits one list by whether a name contains "_TO_": true keeps those names, false keeps the
// others. Info calls it both ways on the functions, so each named function lands in exactly one of
// its two groups. List order is kept.
std::vector<std::string> Names(const CPlcObjList& list, bool conversions) {
  std::vector<std::string> names;
  for (const CPlcObject* object : list) {
    if (object == nullptr) continue;
    const std::string name = CStringToStdString(object->GetName().Get());
    if ((name.find("_TO_") != std::string::npos) == conversions) names.push_back(name);
  }
  return names;
}

int Info() {
  PrintLine(std::string("RkPlcCmp ") + RK_VERSION_TEXT);
  PrintLine(std::string(""));
  PrintLine(std::string("standard library (bundled; check and build load it, --no-stdlib leaves it out):"));
  // When the library does not load, the pointer is null and only these sections drop out; the
  // format list below is still printed and the result stays 0.
  if (std::unique_ptr<CPlcModule> standard = LoadStandardLibrary()) {
    PrintNames("function blocks", Names(standard->GetFunctionBlocksList(), false));
    PrintNames("functions", Names(standard->GetFunctionsList(), false));
    const std::vector<std::string> conversions = Names(standard->GetFunctionsList(), true);
    // The two names shown are the first and last in list order, not a sorted range. The empty test
    // guards front() and back(), which are undefined on an empty vector.
    PrintLine("  typed conversions (" + std::to_string(conversions.size()) + "): TYPE_TO_TYPE between the elementary types, " +
              (conversions.empty() ? std::string() : "from " + conversions.front() + " to " + conversions.back()));
  }
  PrintLine(std::string(
      "\n"
      "formats read:\n"
      "  module text: declarations, units with { CODE:... } bodies, RESOURCE, TASK\n"
      "    (check, build, save, export, compare; see docs/MODULE-TEXT.md)\n"
      "  native project and library documents, XML roots main and lib\n"
      "    (check, build, save, export, compare)\n"
      "  PLCopen TC6 XML 2.00 and 2.01 (import; check, build, save, export, compare)\n"
      "  CODESYS text export, .EXP (import)\n"
      "\n"
      "formats written:\n"
      "  module text (import)\n"
      "  native project and library documents (save, save --lib, import --xml)\n"
      "  PLCopen TC6 XML 2.01 (export)\n"
      "  list files ST, FBD, LD, SFC, MACRO and Deps (build --lists)"));
  return 0;
}

// Returns 2 for a wrong command line, which keeps it apart from the 1 that main returns after an
// exception.
int Usage(const std::string& message) {
  std::fprintf(stderr, "plcc: %s (see plcc --help)\n", message.c_str());
  return 2;
}

int CommandUsageError(const CommandSpec& command, const std::string& message) {
  std::fprintf(stderr, "plcc %s: %s (usage: %s; see plcc %s --help)\n", command.name, message.c_str(),
               Synopsis(command).c_str(), command.name);
  return 2;
}

// The operands are indexed without a size test, so the caller must pass at least one for check and
// build and two for compare, save, import and export.
int Run(const CommandSpec& command, const ParsedArguments& args) {
  const std::string name = command.name;
  const std::vector<std::string>& files = args.operands;
  if (name == "info") return Info();
  if (name == "check") return RunCheck(files[0], !args.Has("--no-stdlib"));
  if (name == "build") {
    BuildOptions options;
    options.path = files[0];
    options.all = args.Has("--all");
    options.il = args.Has("--il");
    options.order = args.Has("--order");
    options.lists = args.Has("--lists");
    options.listDir = args.Value("--lists");
    options.standardLibrary = !args.Has("--no-stdlib");
    options.stExtensions = args.Has("--st-extensions");
    options.inOutByRef = args.Has("--inout-by-ref");
    options.ld2EdgesPerNetwork = args.Has("--ld2-edges-per-network");
    options.sfcResetHold = args.Has("--sfc-reset-hold");
    // Without -j the default of BuildOptions stands. std::stoi throws on text that does not start
    // with a number or does not fit an int; main would report that and return 1.
    if (args.Has("-j")) options.threads = std::stoi(args.Value("-j"));
    return RunBuild(options);
  }
  if (name == "compare") return RunCompare(files[0], files[1]);
  if (name == "save") return RunSave(files[0], files[1], args.Has("--lib"));
  if (name == "import") return RunImport(files[0], files[1], args.Has("--xml"));
  if (name == "export") {
    ExportOptions options;
    options.path = files[0];
    options.out = files[1];
    // Presence is passed beside the value for the name and the version, so an option given with
    // empty text still differs from one left out.
    options.hasName = args.Has("--name");
    options.name = args.Value("--name");
    options.hasVersion = args.Has("--version");
    options.version = args.Value("--version");
    options.author = args.Value("--author");
    options.comment = args.Value("--comment");
    options.companyURL = args.Value("--company-url");
    return RunExport(options);
  }
  // Reached only by a command that FindCommand knows but that has no branch above; a new command
  // needs an entry in both places.
  return Usage("unknown command '" + name + "'");
}

}  // namespace

int Dispatch(int argc, char** argv);

int main(int argc, char** argv) {
  // No reader or writer of the library catches a failing DOM call: the host does.
  try {
    return Dispatch(argc, argv);
  } catch (const std::bad_alloc&) {
    // What was under way, not the allocator's one word.
    const std::string& activity = Activity();
    // This handler must stay ahead of the one for std::exception, the base class of
    // std::bad_alloc, which would otherwise take the exception first.
    std::fprintf(stderr, "plcc: error: out of memory while %s\n",
                 activity.empty() ? "starting" : activity.c_str());
  } catch (const CXMLException& e) {
    // Standard output is flushed first so that buffered results come out before the error when
    // both streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "plcc: XML error: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "plcc: error: %s\n", e.what());
  }
  // Only the handlers lead here, as the try block returns the code of Dispatch itself.
  return 1;
}

int Dispatch(int argc, char** argv) {
  // Must come before argv[1] is turned into a string, since with no argument that entry is null.
  if (argc < 2) return Usage("missing command");
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    std::fputs(MainUsage().c_str(), stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("plcc %s\n", RK_VERSION_TEXT);
    return 0;
  }
  const CommandSpec* command = FindCommand(first);
  if (command == nullptr) {
    // An empty first argument fails this test and is reported as an unknown command.
    if (!first.empty() && first[0] == '-') return Usage("unknown option '" + first + "'");
    return Usage("unknown command '" + first + "'");
  }
  ParsedArguments args;
  std::string error;
  // Skips the program and command names: for "plcc check a.st" argc is 3, and one argument is
  // passed on.
  if (!ParseArguments(*command, argc - 2, argv + 2, args, error)) return CommandUsageError(*command, error);
  // Tested before Run, so a help request never gets to the code that indexes operands.
  if (args.help) {
    std::fputs(CommandUsage(*command).c_str(), stdout);
    return 0;
  }
  const int code = Run(*command, args);
  std::fflush(stdout);
  return code;
}
