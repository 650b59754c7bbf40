// plcc: the command-line host of the compiler library.

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cli/CheckCommand.h"
#include "cli/Activity.h"
#include "cli/BuildCommand.h"
#include "cli/CompareCommand.h"
#include "cli/ExportCommand.h"
#include "cli/SaveCommand.h"
#include "cli/ImportCommand.h"
#include "core/RKPlcCmpApp.h"
#include "platform/XMLDocument.h"
#include "platform/CString.h"

namespace {

const char* kUsage =
    "usage: plcc [--help] [--version] <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  info    print the library's version and a few of its texts\n"
    "  build   build a module file: plcc build FILE [--all] [--il] [--order] [--lists DIR] [--no-stdlib]\n"
    "                  [--st-extensions] [--inout-by-ref] [--ld2-edges-per-network] [--sfc-reset-hold]\n"
    "          compiles the units reachable from tasks and forced allocations;\n"
    "          --all also compiles every other program, function block and function;\n"
    "          --st-extensions accepts the WAITING statement in ST bodies;\n"
    "          --inout-by-ref requires every VAR_IN_OUT in ST block calls;\n"
    "          --ld2-edges-per-network writes the edge blocks of LD2 contacts per network;\n"
    "          --sfc-reset-hold gives every SFC chart its RESET and HOLD variables\n"
    "  check   FILE [--no-stdlib]: read a module file and print its messages\n"
    "  compare FILE1 FILE2: compare two module files and print each difference of\n"
    "          the first against the second (exit 0 when equal, 1 when they differ)\n"
    "  save    FILE OUT [--lib]: read a module file and write its objects to OUT as a native\n"
    "          project document (--lib: a library document, without passwords, generator\n"
    "          marks and workspace folders that are empty or hold only hidden items), UTF-8\n"
    "  import  FILE OUT [--xml]: import a CODESYS text export (.EXP) or a PLCopen XML file\n"
    "          (TC6 2.00 or 2.01, told by its root element) and write the imported module to\n"
    "          OUT as module text (--xml: a native project document), UTF-8\n"
    "  export  FILE OUT [--name N] [--version V] [--author A] [--comment C] [--company-url U]:\n"
    "          read a module file and write its own objects to OUT as a PLCopen TC6 2.01 file;\n"
    "          the name defaults to FILE's name without extension, the version to the module's;\n"
    "          what the format cannot carry is reported (X0042)\n"
    "\n"
    "The IEC standard functions and function blocks (ABS, LIMIT, SEL, CONCAT,\n"
    "INT_TO_REAL, TON, CTU, ...) are bundled; check and build load them first, --no-stdlib\n"
    "leaves them out; compare reads the two files alone.\n"
    "\n"
    "options:\n"
    "  --help      show this text\n"
    "  --version   show the library's version\n";

void PrintWide(const CString& text) {
  std::string narrow = CStringToStdString(text);
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

int Info() {
  std::printf("RkPlcCmp %s\n", RK_VERSION_TEXT);
  // A few of the library's own texts, as the host would load them.
  const UINT ids[] = {1005};
  for (UINT id : ids) {
    std::printf("text %u: ", id);
    PrintWide(LoadTranslatedString(id));
    std::printf("\n");
  }
  return 0;
}

int Usage(const char* message) {
  std::fprintf(stderr, "plcc: %s (see plcc --help)\n", message);
  return 2;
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
    std::fprintf(stderr, "plcc: error: out of memory while %s\n",
                 activity.empty() ? "starting" : activity.c_str());
  } catch (const CXMLException& e) {
    std::fprintf(stderr, "plcc: XML error: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plcc: error: %s\n", e.what());
  }
  return 1;
}

int Dispatch(int argc, char** argv) {
  if (argc < 2) return Usage("missing command");
  std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("plcc %s\n", RK_VERSION_TEXT);
    return 0;
  }
  if (first == "info") {
    if (argc > 2) return Usage(("unexpected argument '" + std::string(argv[2]) + "'").c_str());
    return Info();
  }
  if (first == "check") {
    std::string path;
    bool standardLibrary = true;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--no-stdlib") {
        standardLibrary = false;
      } else if (!arg.empty() && arg[0] == '-') {
        return Usage(("unknown option '" + arg + "'").c_str());
      } else if (!path.empty()) {
        return Usage("check takes one file");
      } else {
        path = arg;
      }
    }
    if (path.empty()) return Usage("check takes one file");
    return RunCheck(path, standardLibrary);
  }
  if (first == "build") return RunBuild(argc - 2, argv + 2);
  if (first == "compare") return RunCompare(argc - 2, argv + 2);
  if (first == "save") {
    std::vector<std::string> files;
    bool library = false;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--lib") {
        library = true;
      } else if (!arg.empty() && arg[0] == '-') {
        return Usage(("unknown option '" + arg + "'").c_str());
      } else {
        files.push_back(arg);
      }
    }
    if (files.size() != 2) return Usage("save takes a module file and an output file");
    return RunSave(files[0], files[1], library);
  }
  if (first == "import") {
    std::vector<std::string> files;
    bool xml = false;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--xml") {
        xml = true;
      } else if (!arg.empty() && arg[0] == '-') {
        return Usage(("unknown option '" + arg + "'").c_str());
      } else {
        files.push_back(arg);
      }
    }
    if (files.size() != 2) return Usage("import takes an export file and an output file");
    return RunImport(files[0], files[1], xml);
  }
  if (first == "export") {
    ExportOptions options;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      std::string* value = nullptr;
      bool* given = nullptr;
      if (arg == "--name") {
        value = &options.name;
        given = &options.hasName;
      } else if (arg == "--version") {
        value = &options.version;
        given = &options.hasVersion;
      } else if (arg == "--author") {
        value = &options.author;
      } else if (arg == "--comment") {
        value = &options.comment;
      } else if (arg == "--company-url") {
        value = &options.companyURL;
      } else if (!arg.empty() && arg[0] == '-') {
        return Usage(("unknown option '" + arg + "'").c_str());
      } else {
        files.push_back(arg);
        continue;
      }
      if (i + 1 >= argc) return Usage((arg + " needs a value").c_str());
      *value = argv[++i];
      if (given != nullptr) *given = true;
    }
    if (files.size() != 2) return Usage("export takes a module file and an output file");
    options.path = files[0];
    options.out = files[1];
    return RunExport(options);
  }
  if (!first.empty() && first[0] == '-') return Usage(("unknown option '" + first + "'").c_str());
  return Usage(("unknown command '" + first + "'").c_str());
}
