#pragma once

#include <filesystem>

namespace brimfold {

// Whether a private key file is protected by a passphrase: an OpenSSH key whose
// cipher is not "none", or an encrypted PEM key. A file that cannot be read is not.
bool KeyNeedsPassphrase(const std::filesystem::path& keyFile);

} // namespace brimfold
