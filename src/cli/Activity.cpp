/*
 * Keeps one text for the whole process, which SetActivity replaces and Activity returns.
 */
#include "cli/Activity.h"

namespace {

std::string& ActivityText() {
  static std::string text;
  return text;
}

}  // namespace

void SetActivity(const std::string& text) { ActivityText() = text; }

const std::string& Activity() { return ActivityText(); }
