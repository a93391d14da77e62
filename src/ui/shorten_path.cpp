#include "ui/shorten_path.h"

namespace ravex::ui {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::size_t kRootLength = 3;  // "X:\"

}  // namespace

std::optional<std::string> ShortenPath(std::string_view path, int16_t maximum) {
  if (maximum < kShortestPathField || path.size() < kRootLength || path[2] != '\\')
    return std::nullopt;
  const auto max = static_cast<std::size_t>(maximum);
  if (path.size() <= max) return std::string(path);

  const std::size_t firstEnd = path.find('\\', kRootLength);
  if (firstEnd == std::string_view::npos) return std::nullopt;
  const std::string_view first = path.substr(0, firstEnd + 1);
  const std::string_view tail = path.substr(path.rfind('\\'));

  std::string out;
  if (first.size() + tail.size() + 4 < max) {
    // The first directory stays whole; the end of the path fills the rest.
    out.append(first).append(kEllipsis).append("\\");
    out.append(path.substr(path.size() - (max - first.size() - 4)));
    return out;
  }
  // A name that leaves no room for the root and the ellipsis cannot be shown
  // in this width at all.
  if (tail.size() + 6 > max) return std::nullopt;
  out.append(path.substr(0, kRootLength));
  out.append(path.substr(kRootLength, max - tail.size() - 6));
  out.append(kEllipsis).append(tail);
  return out;
}

}  // namespace ravex::ui
