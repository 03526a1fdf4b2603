// The desktop's secret store for the FTP password: QtKeychain over the
// Secret Service on Linux (the keyring the desktop unlocks at login). Never
// falls back to a file: without a store, Write fails and says why.
#pragma once

#include "zipftp/logic/ftpsettings.h"

namespace zipftp {

class KeychainStore : public SecretStore {
 public:
  // Waits for the store this long at most per call.
  static constexpr int kWaitMs = 15000;

  bool Write(const std::string& key, const std::string& secret, std::string& reason) override;
  std::optional<std::string> Read(const std::string& key) override;
};

}  // namespace zipftp
