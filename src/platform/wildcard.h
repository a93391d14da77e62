// DOS wildcard matching of find first/next, generalised from 8.3 names to
// long ones: pattern and name are each split at their last dot into a name
// part and an extension part, matched separately.  In each part `*` matches
// the rest of the part and `?` matches one character, or nothing once the
// name's part has ended (DOS pads both to 8 + 3 with blanks, and `?` matches a
// blank).  A pattern without a dot therefore matches only names without an
// extension; "*.*" matches everything.  Both strings are expected already
// upper-cased; the comparison is byte for byte.
#pragma once

#include <string_view>

namespace ravex::platform {

bool MatchDosWildcard(std::string_view pattern, std::string_view name);

bool HasDosWildcards(std::string_view text);

}  // namespace ravex::platform
