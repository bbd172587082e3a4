/*
 * Moves bytes between two open files through a buffer of at most 64 KiB, using the virtual read
 * and write so that a backend needs no copy of its own, and ends console lines with CR LF.
 */
#include "files/files.h"

#include <algorithm>
#include <vector>

namespace kolvard {

IoResult FileSystem::copy(FileId from, FileId to, std::int64_t count) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
  std::int64_t done = 0;
  while (done < count) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, static_cast<std::int64_t>(buffer.size())));
    IoResult r = read(from, std::span(buffer.data(), want));
    if (r.error != 0) return {r.error, done};
    if (r.count == 0) break;
    IoResult w = write(to, std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(r.count)));
    // The chunk was read but is not counted, so `from` may stand ahead of the bytes reported.
    if (w.error != 0) return {w.error, done, true};
    done += r.count;
    if (static_cast<std::size_t>(r.count) < want) break;
  }
  return {0, done};
}

void Console::line(std::string_view text) {
  std::string out(text);
  out += "\r\n";
  write(out);
}

}  // namespace kolvard
