// "ftpsettings.ini" and its protected password; the rules are in ftpsettings.h.
#include "zipftp/logic/ftpsettings.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "base/savefile.h"
#include "base/streams.h"
#include "base/strings.h"

namespace zipftp {
namespace {

// A character's place in this string is its 6-bit value: Base64Encode indexes into it and
// Base64Decode subtracts to get the place back, so the order must not change.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Sixteen random bytes become 32 hex digits after the 12-character prefix, so a key is 44
// characters long and needs no escaping.
std::string NewKey() {
  std::random_device random;
  std::string key = "ftpsettings-";
  for (int i = 0; i < 16; ++i) {
    static constexpr char kHex[] = "0123456789abcdef";
    unsigned byte = random() & 0xFF;
    key += kHex[byte >> 4];
    key += kHex[byte & 15];
  }
  return key;
}

// The store key a "Pass=" value refers to, if it is a reference.
std::optional<std::string> ReferencedKey(const std::string& value) {
  // A value counts as a reference only when it decodes, starts with the prefix and has something
  // after it. A plain password such as "abcd" is decodable too, but its three bytes lack the
  // prefix, so ReadFtpSettings takes it as the password itself.
  auto decoded = Base64Decode(value);
  if (!decoded || !base::StartsWith(*decoded, kReferencePrefix) || decoded->size() == strlen(kReferencePrefix))
    return std::nullopt;
  return decoded->substr(strlen(kReferencePrefix));
}

// A value must stay on its line.
std::string OneLine(std::string value) {
  // A line break in a typed value would start a line of its own that could pass for another
  // setting: "host\nPass=x" becomes "host Pass=x".
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  return value;
}

// Replaces `path` with `bytes` whole; "" or the system's reason.
std::string ReplaceWhole(const std::string& path, const std::string& bytes) {
  // Only the reader's own account reads a new file; one that is there keeps
  // the rights the reader gave it.
  base::FileSaver saver(path, 0600);
  if (saver.Write(bytes) && saver.Commit()) return {};
  // The caller takes "" for success, so a failure without an error number is reported as EIO
  // rather than as nothing.
  return std::strerror(saver.Error() ? saver.Error() : EIO);
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  // The test adds to i instead of subtracting from the size, which would wrap round for inputs
  // under two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from turning negative where char is signed, which would
    // set the high bits of v.
    unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  // One left-over byte gives two characters and "==", two give three and "=": "M" becomes "TQ==",
  // "Ma" becomes "TWE=".
  if (i + 1 == bytes.size()) {
    unsigned v = uint8_t(bytes[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

std::optional<std::string> Base64Decode(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    unsigned v = 0;
    int pad = 0;
    for (size_t j = 0; j < 4; ++j) {
      char c = text[i + j];
      // strchr also finds the terminating zero, so a zero byte in the text has to be ruled out
      // first.
      const char* at = c ? strchr(kAlphabet, c) : nullptr;
      // Padding may stand only in the last group, as its fourth character or as its third and
      // fourth; "ab=c" is refused.
      if (c == '=' && i + 4 == text.size() && j >= 2 && (j == 3 || text[i + 3] == '=')) {
        ++pad;
        // Padding still shifts by six bits, so v holds 24 bits and the bytes below come from the
        // same places in every group.
        v <<= 6;
      } else if (at && pad == 0) {
        v = (v << 6) | unsigned(at - kAlphabet);
      } else {
        return std::nullopt;
      }
    }
    out += char(v >> 16);
    if (pad < 2) out += char((v >> 8) & 0xFF);
    if (pad < 1) out += char(v & 0xFF);
  }
  return out;
}

FtpSettings ReadFtpSettings(const std::string& path, SecretStore* store) {
  FtpSettings s;
  std::string bytes;
  if (!base::ReadWholeFile(path, bytes)) return s;
  base::StringList lines = base::SplitLines(bytes);
  s.server = base::ValueOf(lines, "Server");
  s.user = base::ValueOf(lines, "User");
  s.passive = base::ValueOf(lines, "Passive") == "YES";
  std::string pass = base::ValueOf(lines, "Pass");
  if (pass.empty()) return s;
  if (auto key = ReferencedKey(pass)) {
    auto secret = store ? store->Read(*key) : std::nullopt;
    if (secret) s.password = *secret;
    else s.passwordLost = true;
  } else {
    s.password = pass;
    s.plainPassword = true;
  }
  return s;
}

SaveResult WriteFtpSettings(const std::string& path, const FtpSettings& settings, SecretStore* store) {
  SaveResult result;
  std::string pass;
  if (settings.password.empty()) {
    result.passwordKept = true;
  } else {
    // The key of the reference already in the file is kept, so saving again
    // does not leave old secrets behind in the store.
    std::string bytes;
    std::optional<std::string> key;
    // A missing file, an empty value or a plain password gives no key here, and a new one is made.
    if (base::ReadWholeFile(path, bytes)) key = ReferencedKey(base::ValueOf(base::SplitLines(bytes), "Pass"));
    if (!key) key = NewKey();
    std::string reason = "there is no secret store on this computer";
    // The secret is stored before the file is replaced, so a newly written reference stands only
    // for a secret the store has accepted.
    if (store && store->Write(*key, settings.password, reason)) {
      pass = Base64Encode(kReferencePrefix + *key);
      result.passwordKept = true;
    } else {
      result.message = "The password was not saved: " + reason +
                       ", and it is never written to the settings file in plain text. "
                       "Enter it again the next time.";
    }
  }
  base::StringList lines = {"Server=" + OneLine(settings.server), "User=" + OneLine(settings.user), "Pass=" + pass,
                            settings.passive ? "Passive=YES" : "Passive=NO"};
  std::string error = ReplaceWhole(path, base::JoinLines(lines));
  if (!error.empty()) {
    // This replaces a message about the password; passwordKept keeps its value, so it can be true
    // while written is false.
    result.message = "The settings could not be saved to " + path + ": " + error + ".";
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace zipftp
