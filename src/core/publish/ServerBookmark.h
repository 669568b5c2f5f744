#pragma once

#include <cstdint>
#include <string>

namespace brimfold {

inline constexpr const char* kAgentKey = "ssh-agent";
// The password word of a bookmark that logs in with a key.
inline constexpr const char* kNoPassword = "-";

// One server bookmark: everything needed to publish to one web space.
struct ServerBookmark {
  std::string name;         // unique key of the bookmark table, compared exactly
  std::string provider;     // the preset it came from, or "USER_DEFINED_BOOKMARK"
  std::string server;       // host or address; "ftps://" or "sftp://" before it chooses the protocol
  std::string login;
  std::string password;     // enciphered, as uppercase hexadecimal digits
  std::string serverFolder; // the folder on the server that the web server publishes
  std::string webFolder;    // the web address of that folder
  std::string supportPage;
  std::string extraInfo;
  std::int32_t needsManualEdit = 0;
  std::int32_t port = 21;
  std::int32_t normalLogin = 1;
  std::int32_t order = 0;
  // SFTP: the private key file that logs in, or kAgentKey for the ssh-agent; the
  // password is then not stored (kNoPassword). Empty: the password logs in.
  std::string keyFile;

  friend bool operator==(const ServerBookmark&, const ServerBookmark&) = default;
};

} // namespace brimfold
