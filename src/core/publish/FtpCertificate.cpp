/*
 * Words a certificate for display, compares fingerprints and keeps a text file of the ones trusted
 * per server. FingerprintFor reads the file anew on each call, and Trust rewrites it under a file
 * lock.
 */
#include "publish/FtpCertificate.h"

#include "base/AsciiCase.h"
#include "base/FileIo.h"
#include "base/FileLock.h"
#include "base/UserFolders.h"

#include <cctype>
#include <sstream>

namespace brimfold {
namespace fs = std::filesystem;

namespace {

// Gives the bare upper-case digits, or an empty string when another character than a colon or
// space turns up.
std::string HexDigits(std::string_view fingerprint) {
  if (StartsWithIgnoringCase(fingerprint, "SHA256:"))
    fingerprint.remove_prefix(7);
  std::string digits;
  for (char c : fingerprint)
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else if (c != ':' && c != ' ')
      return {};
  return digits;
}

} // namespace

std::string DescribeCertificate(const FtpCertificate& certificate) {
  return "  Subject: " + certificate.subject + "\n  Issued by: " + certificate.issuer + "\n  Valid from " +
         certificate.validFrom + " to " + certificate.validUntil + "\n  SHA-256 fingerprint: " +
         certificate.fingerprint;
}

bool SameFingerprint(std::string_view a, std::string_view b) {
  const std::string x = HexDigits(a);
  // A SHA-256 value is 32 bytes, so 64 digits. Without the length test two unreadable texts would
  // both become empty and count as equal.
  return x.size() == 64 && x == HexDigits(b);
}

fs::path TrustedCertificates::DefaultFile() { return UserDataFolder() / "TrustedCertificates.txt"; }

std::optional<std::string> TrustedCertificates::FingerprintFor(const std::string& server) const {
  std::optional<std::string> content = ReadWholeFile(m_file);
  if (!content)
    return std::nullopt;
  std::istringstream lines(*content);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, fingerprint;
    if (words >> name >> fingerprint && name == server)
      return fingerprint;
  }
  return std::nullopt;
}

bool TrustedCertificates::Trust(const FtpCertificate& certificate) const {
  std::error_code ec;
  fs::create_directories(m_file.parent_path(), ec);
  std::optional<FileLock> lock = FileLock::Take(m_file);
  // A space or line break in the server name would break the two-word line that FingerprintFor
  // reads back.
  if (!lock || certificate.server.find_first_of(" \t\r\n") != std::string::npos)
    return false;
  std::string content;
  if (std::optional<std::string> old = ReadWholeFile(m_file)) {
    std::istringstream lines(*old);
    // The space after the server name keeps "host:21" from also removing the line of "host:2121".
    for (std::string line; std::getline(lines, line);)
      if (!line.starts_with(certificate.server + " "))
        content += line + "\n";
  }
  content += certificate.server + " " + certificate.fingerprint + "\n";
  return WriteFileAtomically(m_file, content, 0600);
}

} // namespace brimfold
