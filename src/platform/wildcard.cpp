/*
 * Matches DOS wildcards by splitting pattern and name at their last dot and matching name against
 * name and extension against extension.
 */
#include "platform/wildcard.h"

namespace ravex::platform {

namespace {

struct NameParts {
  std::string_view name;
  std::string_view ext;
};

// "." and ".." are whole names without an extension, as DOS keeps them.
NameParts SplitAtLastDot(std::string_view s) {
  if (s == "." || s == "..") return {s, {}};
  const auto dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

bool MatchPart(std::string_view pattern, std::string_view part) {
  std::size_t j = 0;
  for (const char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (j < part.size()) ++j;
      continue;
    }
    if (j >= part.size() || part[j] != p) return false;
    ++j;
  }
  return j == part.size();
}

}  // namespace

bool MatchDosWildcard(std::string_view pattern, std::string_view name) {
  const NameParts p = SplitAtLastDot(pattern);
  const NameParts n = SplitAtLastDot(name);
  // A pattern without a dot has an empty extension, so "*" matches only names with no extension.
  return MatchPart(p.name, n.name) && MatchPart(p.ext, n.ext);
}

bool HasDosWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace ravex::platform
