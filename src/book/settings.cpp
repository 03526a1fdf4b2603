#include "book/settings.h"

#include "base/streams.h"
#include "base/strings.h"

namespace book {

EngineSettings DefaultEngineSettings() {
  EngineSettings s;
  s.archivePassword = VANTLE_ARCHIVE_PASSWORD;
  s.internetAgent = "Qvd";
  // No maker's update page is built in: a book names its own in
  // "exitupurl.txt", or engine.ini sets one.
  s.exitUpUrl = "";
  s.paymentHost = "https://127.0.0.1/";
  return s;
}

EngineSettings LoadEngineSettings(const std::string& iniPath) {
  EngineSettings s = DefaultEngineSettings();
  std::string text;
  if (!base::ReadWholeFile(iniPath, text)) return s;
  auto lines = base::SplitLines(text);
  auto take = [&](const char* key, std::string& field) {
    if (base::IndexOfName(lines, key) >= 0) field = base::ValueOf(lines, key);
  };
  take("ArchivePassword", s.archivePassword);
  take("InternetAgent", s.internetAgent);
  take("ExitUpUrl", s.exitUpUrl);
  take("PaymentHost", s.paymentHost);
  return s;
}

EngineSettings& Settings() {
  static EngineSettings settings = DefaultEngineSettings();
  return settings;
}

}  // namespace book
