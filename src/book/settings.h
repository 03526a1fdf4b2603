// The engine's own built-in values. Each has a compile-time default and can be
// overridden by a line "Key=value" in "engine.ini" beside the executable, so
// that no secret or address is fixed in the program.
#pragma once

#include <string>

namespace book {

struct EngineSettings {
  // Key ArchivePassword: the password of every book archive operation; it must
  // equal the one the authoring tool encrypts with.
  std::string archivePassword;
  // Key InternetAgent: the agent string of every HTTP and FTP connection.
  std::string internetAgent;
  // Key ExitUpUrl: the update page checked at exit unless the book names its own.
  std::string exitUpUrl;
  // Key PaymentHost: where the payment page sends the reader.
  std::string paymentHost;
};

EngineSettings DefaultEngineSettings();

// Defaults overridden by the keys found in `iniPath`; a missing file or key
// keeps the default.
EngineSettings LoadEngineSettings(const std::string& iniPath);

// The settings of this run; LoadEngineSettings fills them once at start-up.
EngineSettings& Settings();

}  // namespace book
