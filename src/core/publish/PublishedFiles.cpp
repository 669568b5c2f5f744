/*
 * Stores what was last sent for a page and a destination in one text file, a line per sent file.
 * StampFile makes the size and hash that are recorded, Get picks the lines of one page and
 * destination, and Set replaces just those. Nothing is kept in memory between calls, so a reader
 * sees what other processes have written.
 */
#include "publish/PublishedFiles.h"

#include "base/FileIo.h"
#include "base/FileLock.h"

#include <nettle/sha2.h>

#include <fstream>
#include <sstream>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// One line: page, destination and file as tab-separated fields, then size, hash
// and the server's date (missing in files of older versions).
// Texts holding a tab or a line break are never stored: such a file is simply sent again.
bool Storable(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

struct Line {
  std::string page, destination, file;
  PublishedFile entry;
};

// The first five fields are required and a line without them gives nothing. The result of reading
// the sixth is ignored, so a line that ends after the hash is accepted with an empty date.
std::optional<Line> ParseLine(const std::string& text) {
  std::istringstream in(text);
  Line line;
  std::string size;
  if (!std::getline(in, line.page, '\t') || !std::getline(in, line.destination, '\t') ||
      !std::getline(in, line.file, '\t') || !std::getline(in, size, '\t') ||
      !std::getline(in, line.entry.stamp.sha256, '\t'))
    return std::nullopt;
  std::getline(in, line.entry.serverDate);
  try {
    // stoll throws for text that is no number and for one too large. Either way the line is
    // skipped, not the whole file.
    line.entry.stamp.size = std::stoll(size);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return line;
}

} // namespace

// Reads in blocks of 64 KiB, so large files need little memory. An empty file is valid and gets
// size 0.
std::optional<FileStamp> StampFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
  sha256_ctx ctx;
  sha256_init(&ctx);
  char buffer[65536];
  std::int64_t size = 0;
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last block usually sets the end-of-file and fail flags yet still delivers bytes, so the
    // count decides: 100000 bytes arrive as 65536 and then 34464.
    std::streamsize n = in.gcount();
    if (n <= 0)
      break;
    sha256_update(&ctx, static_cast<std::size_t>(n), reinterpret_cast<const std::uint8_t*>(buffer));
    size += n;
  }
  // The end of the file does not set the bad flag, so this catches only real read errors, whose
  // hash would cover part of the content.
  if (in.bad())
    return std::nullopt;
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  static const char* hex = "0123456789abcdef";
  FileStamp stamp;
  stamp.size = size;
  for (std::uint8_t byte : digest) {
    stamp.sha256 += hex[byte >> 4];
    stamp.sha256 += hex[byte & 15];
  }
  return stamp;
}

fs::path PublishedFiles::BesideUploadList(const fs::path& uploadList) {
  return uploadList.parent_path() / "PublishedFiles.txt";
}

// A missing or unreadable file gives an empty result, as if nothing had been posted. If a file
// name occurs twice, the later line wins.
PublishedFiles::Files PublishedFiles::Get(const std::string& page, const std::string& destination) const {
  Files files;
  std::optional<std::string> content = ReadWholeFile(m_file);
  if (!content)
    return files;
  std::istringstream lines(*content);
  for (std::string text; std::getline(lines, text);)
    if (std::optional<Line> line = ParseLine(text); line && line->page == page && line->destination == destination)
      files[line->file] = line->entry;
  return files;
}

bool PublishedFiles::Set(const std::string& page, const std::string& destination, const Files& files) {
  std::error_code ec;
  fs::create_directories(m_file.parent_path(), ec);
  // Taken before the old content is read and held until the return. Otherwise two processes could
  // read the same state, and the later write would drop the other's record.
  std::optional<FileLock> lock = FileLock::Take(m_file);
  if (!lock)
    return false;
  std::string content;
  if (std::optional<std::string> old = ReadWholeFile(m_file)) {
    std::istringstream lines(*old);
    // Lines of other records are copied as they stand, while lines that cannot be parsed are
    // dropped. An empty `files` therefore removes the record.
    for (std::string text; std::getline(lines, text);)
      if (std::optional<Line> line = ParseLine(text); line && !(line->page == page && line->destination == destination))
        content += text + "\n";
  }
  if (Storable(page) && Storable(destination))
    for (const auto& [file, entry] : files)
      if (Storable(file) && Storable(entry.serverDate))
        content += page + "\t" + destination + "\t" + file + "\t" + std::to_string(entry.stamp.size) + "\t" +
                   entry.stamp.sha256 + "\t" + entry.serverDate + "\n";
  return WriteFileAtomically(m_file, content);
}

} // namespace brimfold
