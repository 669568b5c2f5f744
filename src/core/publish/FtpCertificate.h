#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brimfold {

// The certificate an FTPS server offered, as the user is shown it before trusting it.
struct FtpCertificate {
  std::string server;      // "host:port", the key it is trusted under
  std::string subject;     // "CN=shop.example.com, O=..."
  std::string issuer;
  std::string validFrom;   // "2026-01-31"
  std::string validUntil;
  std::string fingerprint; // SHA-256 of the certificate: "SHA256:AB:12:..."
  // Set when the server's certificate is not the one trusted for it before.
  bool changed = false;

  friend bool operator==(const FtpCertificate&, const FtpCertificate&) = default;
};

// The certificate's lines for a question or a message.
std::string DescribeCertificate(const FtpCertificate& certificate);

// Whether two fingerprints are the same, however written: with or without
// "SHA256:", colons, upper or lower case.
bool SameFingerprint(std::string_view a, std::string_view b);

// Certificates the user trusted, one a line: the server ("host:port") and the
// certificate's fingerprint. A server has at most one.
class TrustedCertificates {
public:
  explicit TrustedCertificates(std::filesystem::path file) : m_file(std::move(file)) {}
  // The default file, in the user's data folder.
  static std::filesystem::path DefaultFile();

  std::optional<std::string> FingerprintFor(const std::string& server) const;
  // Trusts `certificate` for its server, in place of any trusted before; false
  // when the file cannot be written.
  bool Trust(const FtpCertificate& certificate) const;
  const std::filesystem::path& File() const { return m_file; }

private:
  std::filesystem::path m_file;
};

} // namespace brimfold
