// "ftpsettings.ini": the FTP widget's server, user name, password and
// passive flag in the data folder, and the password's protection. No Qt.
//
// The file is Windows text, name=value lines written in this order:
//   Server=<as typed>
//   User=<as typed>
//   Pass=<protected password, Base64>
//   Passive=YES | Passive=NO
// Values are read by name (letter case ignored); a missing name gives "";
// the box is ticked only for the exact value "YES".
//
// Protection: the password itself goes into the desktop's secret store
// (SecretStore), under a random key made for this file. "Pass=" holds
// Base64 of kReferencePrefix + that key, so the file alone never yields the
// password. Reading:
//   - a value that decodes to a reference: the store's secret; when the store
//     has none (no store, another user, a wiped keyring) the password is
//     empty and `passwordLost` says so;
//   - any other value is a file written with the password in plain text: it
//     is the password, and `plainPassword` says the next save protects it.
// Saving without a store (or when the store refuses) writes "Pass=" empty
// and says so in the result's message; the password is never written in
// clear.
//
// The file is written whole or not at all (base::FileSaver); a new one is
// readable by its owner only.
//
// Texts for the reader (SaveResult::message, a store's reason) are UTF-8:
// they carry paths, the system's words and the secret store's.
#pragma once

#include <optional>
#include <string>

namespace zipftp {

constexpr const char* kFtpSettingsName = "ftpsettings.ini";
constexpr const char* kReferencePrefix = "secret-store:";

// The desktop's secret store as the settings need it.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // False with a reason when the secret could not be stored.
  virtual bool Write(const std::string& key, const std::string& secret, std::string& reason) = 0;
  // Nothing when the store has no such key or cannot be reached.
  virtual std::optional<std::string> Read(const std::string& key) = 0;
};

struct FtpSettings {
  std::string server;
  std::string user;
  std::string password;
  bool passive = false;
  bool plainPassword = false;  // read: the file held the password in clear
  bool passwordLost = false;   // read: a protected password the store did not give back
};

// Reads the file at `path`; a missing file gives empty settings. `store` may
// be null (no store).
FtpSettings ReadFtpSettings(const std::string& path, SecretStore* store);

struct SaveResult {
  bool written = false;   // the file was replaced
  bool passwordKept = false;  // the password is in the store (or was empty)
  std::string message;    // for the reader when something was not saved; "" otherwise
};

// Writes the file anew from `settings`. `store` may be null.
SaveResult WriteFtpSettings(const std::string& path, const FtpSettings& settings, SecretStore* store);

// Standard Base64 (RFC 4648, with padding); Decode gives nothing for text
// that is not exactly that.
std::string Base64Encode(const std::string& bytes);
std::optional<std::string> Base64Decode(const std::string& text);

}  // namespace zipftp
