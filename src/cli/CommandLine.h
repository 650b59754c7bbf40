#pragma once
// The one argument parser and usage text of plcc: a table of the commands,
// their operands and options, read both to parse a command's arguments and
// to print its usage (plcc COMMAND --help) and the overall usage (plcc --help).

#include <map>
#include <set>
#include <string>
#include <vector>

struct OptionSpec {
  const char* name;   // "--all"
  const char* value;  // the value's placeholder ("DIR"), null for a flag
  const char* help;
  // The value is a count: a whole number from 1 on (else a usage error).
  bool count = false;
};

struct CommandSpec {
  const char* name;
  // The operands, one word each ("FILE", "OUT").
  std::vector<const char*> operands;
  std::vector<OptionSpec> options;
  // What the command does, one line, then more lines for its usage text.
  const char* summary;
  std::vector<const char*> details;
};

struct ParsedArguments {
  std::vector<std::string> operands;
  std::set<std::string> flags;
  std::map<std::string, std::string> values;
  bool help = false;

  bool Has(const std::string& option) const { return flags.count(option) != 0 || values.count(option) != 0; }
  // The option's value ("" when not given).
  std::string Value(const std::string& option) const;
};

// The command of that name; null for none.
const CommandSpec* FindCommand(const std::string& name);

// Parses the arguments after the command word. --help (or -h) anywhere asks
// for the command's usage. False with error set when the arguments do not
// fit the command (unknown option, missing value, a count that is no whole
// number from 1 on, too few or too many operands).
bool ParseArguments(const CommandSpec& command, int argc, char** argv, ParsedArguments& parsed, std::string& error);

// The usage text of one command, and of plcc as a whole.
std::string CommandUsage(const CommandSpec& command);
std::string MainUsage();

// The synopsis of one command: "plcc build FILE [--all] ...".
std::string Synopsis(const CommandSpec& command);
