// The engine's error vocabulary: numeric codes, their texts and the
// exception the engine raises in exception mode.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dbase {

// Codes the engine itself raises (the operating-system and run-time codes
// of the table in tzmsg.cpp pass through unchanged).
namespace err {
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kMemoryBlockInvalid = 9;
constexpr uint16_t kSharingViolation = 32;
constexpr uint16_t kLockViolation = 33;
constexpr uint16_t kDiskRead = 100;
constexpr uint16_t kDiskWrite = 101;
constexpr uint16_t kRangeCheck = 201;  // a numeric value wider than its field
constexpr uint16_t kNotDbase = 210;
constexpr uint16_t kBadFieldType = 211;
constexpr uint16_t kBeyondRange = 212;
constexpr uint16_t kUnexpectedEof = 213;
constexpr uint16_t kNoDatabase = 215;
constexpr uint16_t kInvalidParameter = 220;
constexpr uint16_t kCorruptedIndex = 222;
constexpr uint16_t kInvalidSize = 266;
constexpr uint16_t kVirtualFile = 1101;
constexpr uint16_t kInvalidOperation = 1103;
constexpr uint16_t kRecordNotLocked = 1200;
}  // namespace err

// The message of a code ("Undefined error" for codes without one).
std::string ErrorMessage(uint16_t code);

// "" for 0, else "Error # <code> (<message>)".
std::string ErrorCodeText(uint16_t code);

class EDevivError : public std::runtime_error {
 public:
  explicit EDevivError(const std::string& text) : std::runtime_error(text) {}
};

// The DOS code that stands for an errno value of a file operation.
uint16_t DosCodeOfErrno(int e);

}  // namespace dbase
