/*
 * Turns a command's arguments into flags, values and operands and composes the help texts, both
 * from one table of commands. FindCommand picks a row by name, ParseArguments checks the arguments
 * against that row, and the usage functions format the same row, so an option added to the table
 * is both accepted and shown. Parsing stops at the first error and hands its text back through a
 * parameter; nothing is printed here.
 */
#include "cli/CommandLine.h"

namespace {

// Built on first use and kept until the program ends, so pointers into it from FindCommand and
// FindOption stay valid. A row gives name, operands, options, summary and details. An option whose
// second field is nullptr is a plain flag; otherwise that field names its value in messages and
// usage. The last true on -j makes ParseArguments demand a whole number.
const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"info",
       {},
       {},
       "print the version, the bundled standard library's units and the formats read and written",
       {}},
      {"check",
       {"FILE"},
       {{"--no-stdlib", nullptr, "leave the bundled standard library out"}},
       "read a module file and print its messages",
       {"FILE is module text, a native project or library document or a PLCopen XML file.",
        "The read checks the declarations, the types, the structure and the XML of",
        "graphical bodies; bodies are compiled by build. Exit 0 without an error."}},
      {"build",
       {"FILE"},
       {{"--all", nullptr, "also compile every program, function block and function no task reaches"},
        {"--il", nullptr, "print each compiled unit's IL with its pragmas"},
        {"--order", nullptr, "print the build order and the allocation order"},
        {"--lists", "DIR", "write the list files (ST, FBD, LD, SFC, MACRO, Deps) into DIR"},
        {"--no-stdlib", nullptr, "leave the bundled standard library out"},
        {"--st-extensions", nullptr, "accept the WAITING statement in ST bodies"},
        {"--inout-by-ref", nullptr, "require every VAR_IN_OUT in ST block calls"},
        {"--ld2-edges-per-network", nullptr, "write the edge blocks of LD2 contacts per network"},
        {"--sfc-reset-hold", nullptr, "give every SFC chart its RESET and HOLD variables"},
        {"-j", "N", "compile on N threads (default: one per core); the results are those of -j 1", true}},
       "build a module file",
       {"Compiles the units reachable from tasks and forced allocations, every body",
        "into IL, and orders units and data. Ends with a summary on standard error:",
        "\"build succeeded: N units, M warnings\" (exit 0) or \"build failed: N errors,",
        "M warnings; units with errors: ...\" (exit 1).",
        "The units a pass of the build reaches are compiled on N threads at a time",
        "(-j N or -jN, N from 1 on); output, list files and messages are the same for every N."}},
      {"compare",
       {"FILE1", "FILE2"},
       {},
       "compare two module files and print each difference of the first against the second",
       {"Exit 0 when they are equal, 1 when they differ or one does not load."}},
      {"save",
       {"FILE", "OUT"},
       {{"--lib", nullptr,
         "write a library document: without passwords, generator marks and workspace folders that are "
         "empty or hold only hidden items"}},
       "read a module file and write its own objects to OUT as a native project document (UTF-8)",
       {}},
      {"import",
       {"FILE", "OUT"},
       {{"--xml", nullptr, "write a native project document instead of module text"}},
       "import a CODESYS text export (.EXP) or a PLCopen XML file (TC6 2.00 or 2.01) into OUT as module text",
       {"A PLCopen file is told by its root element. Exit 1 when a block or object was left out."}},
      {"export",
       {"FILE", "OUT"},
       {{"--name", "N", "the project's name (default: FILE's name without extension)"},
        {"--version", "V", "the project's version (default: the module's)"},
        {"--author", "A", "the author"},
        {"--comment", "C", "the comment"},
        {"--company-url", "U", "the company's URL"}},
       "read a module file and write its own objects to OUT as a PLCopen TC6 2.01 file",
       {"What the format cannot carry is reported (X0042)."}},
  };
  return commands;
}

const OptionSpec* FindOption(const CommandSpec& command, const std::string& name) {
  for (const OptionSpec& option : command.options)
    if (name == option.name) return &option;
  return nullptr;
}

// Digits only, at least 1, and not beyond what an int holds.
bool IsCount(const std::string& text) {
  // At most nine digits, so the largest value is 999999999, which a 32-bit int holds, and stoi
  // cannot go out of range. "007" passes as 7; "0" and "-3" do not pass.
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return std::stoi(text) >= 1;
}

}  // namespace

// An option that was not given and one given an empty value both yield the empty string.
std::string ParsedArguments::Value(const std::string& option) const {
  const auto found = values.find(option);
  return found == values.end() ? std::string() : found->second;
}

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& command : Commands())
    if (name == command.name) return &command;
  return nullptr;
}

// On false, error holds the text and parsed may be partly filled. On true with help set, the
// operands were not checked, so a caller has to look at help first.
bool ParseArguments(const CommandSpec& command, int argc, char** argv, ParsedArguments& parsed, std::string& error) {
  parsed = ParsedArguments();
  // Help has a pass of its own so that it wins over any mistake elsewhere in the arguments, even
  // where it stands in the place of an option's value.
  for (int i = 0; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      parsed.help = true;
      return true;
    }
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is too short to be an option and counts as an operand.
    if (arg.size() > 1 && arg[0] == '-') {
      const OptionSpec* option = FindOption(command, arg);
      // A short option takes its value joined on as well (-j8, as make reads it).
      std::string joined;
      bool hasJoined = false;
      // Tried only when the whole argument matched no option, and not for names with two dashes.
      // "-j8" is looked up as "-j", leaves "8" in joined, and arg is cut to "-j" so that the value
      // is stored under the option's own name.
      if (option == nullptr && arg.size() > 2 && arg[1] != '-') {
        const OptionSpec* shortOption = FindOption(command, arg.substr(0, 2));
        if (shortOption != nullptr && shortOption->value != nullptr) {
          option = shortOption;
          joined = arg.substr(2);
          hasJoined = true;
          arg.resize(2);
        }
      }
      if (option == nullptr) {
        error = "unknown option '" + arg + "'";
        return false;
      }
      if (option->value == nullptr) {
        parsed.flags.insert(arg);
        continue;
      }
      if (!hasJoined && i + 1 >= argc) {
        error = arg + " needs a value (" + option->value + ")";
        return false;
      }
      // Stepping i here keeps the value from being read again as an operand or option. The next
      // argument is taken even if it begins with a dash.
      const std::string value = hasJoined ? joined : std::string(argv[++i]);
      if (option->count && !IsCount(value)) {
        error = arg + " needs a whole number from 1 on (" + option->value + "), not '" + value + "'";
        return false;
      }
      // A repeated option keeps its last value: "-j 2 -j 4" leaves 4.
      parsed.values[arg] = value;
      continue;
    }
    if (parsed.operands.size() == command.operands.size()) {
      error = "unexpected argument '" + arg + "'";
      return false;
    }
    parsed.operands.push_back(arg);
  }
  if (parsed.operands.size() < command.operands.size()) {
    // The number of operands found is the index of the first one lacking: save with one operand
    // reports "missing OUT".
    error = "missing " + std::string(command.operands[parsed.operands.size()]);
    return false;
  }
  return true;
}

std::string Synopsis(const CommandSpec& command) {
  std::string text = std::string("plcc ") + command.name;
  for (const char* operand : command.operands) text += std::string(" ") + operand;
  for (const OptionSpec& option : command.options) {
    text += std::string(" [") + option.name;
    if (option.value != nullptr) text += std::string(" ") + option.value;
    text += "]";
  }
  return text;
}

std::string CommandUsage(const CommandSpec& command) {
  std::string text = "usage: " + Synopsis(command) + "\n\n" + command.summary + "\n";
  for (const char* line : command.details) text += std::string(line) + "\n";
  text += "\noptions:\n";
  // Pads the left part to 26 characters so that the help texts line up. "--ld2-edges-per-network"
  // takes 25 with its indent and keeps one space; a left part of 26 or more puts its help on the
  // next line.
  const auto row = [&text](std::string left, const char* help) {
    left = "  " + left;
    if (left.size() < 26) left.resize(26, ' ');
    else left += "\n" + std::string(26, ' ');
    text += left + help + "\n";
  };
  for (const OptionSpec& option : command.options)
    row(option.value != nullptr ? std::string(option.name) + " " + option.value : std::string(option.name),
        option.help);
  // Added by hand since the table does not list it; ParseArguments handles it before any option
  // lookup.
  row("--help", "show this text");
  return text;
}

std::string MainUsage() {
  std::string text =
      "usage: plcc [--help] [--version] <command> [arguments]\n"
      "       plcc <command> --help    the usage of one command\n"
      "\n"
      "commands:\n";
  for (const CommandSpec& command : Commands()) {
    std::string left = std::string("  ") + command.name;
    // Ten columns leave a space after a name of up to seven letters, such as compare; a name
    // longer than eight would be cut. The synopsis below is indented by the same ten.
    left.resize(10, ' ');
    text += left + command.summary + "\n";
    text += "          " + Synopsis(command) + "\n";
  }
  text +=
      "\n"
      "Messages go to standard error, one a line, as FILE:LINE:COLUMN: error: CODE: text [UNIT];\n"
      "results (IL, orders, compare records) to standard output.\n"
      "\n"
      "The IEC standard functions and function blocks (ABS, LIMIT, SEL, CONCAT,\n"
      "INT_TO_REAL, TON, CTU, ...) are bundled; check and build load them first, --no-stdlib\n"
      "leaves them out; compare, save, export and import read the files alone.\n"
      "\n"
      "options:\n"
      "  --help      show this text\n"
      "  --version   show the library's version\n";
  return text;
}
