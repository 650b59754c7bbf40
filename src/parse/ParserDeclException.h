#pragma once
// The exception of the IEC declaration parser and of the declaration
// operations built on it. The message is UTF-8; what() says nothing useful.

#include <cstdint>
#include <exception>
#include <string>

namespace parser {

class CParserException : public std::exception {
 public:
  CParserException(const std::string& message, int32_t lineStart, int32_t lineEnd, int32_t colStart,
                   int32_t colEnd, int32_t code)
      : message_(message), lineStart_(lineStart), lineEnd_(lineEnd), colStart_(colStart), colEnd_(colEnd),
        code_(code) {}

  const std::string& GetErrorMessage() const { return message_; }
  int32_t GetLineStart() const { return lineStart_; }
  int32_t GetLineEnd() const { return lineEnd_; }
  int32_t GetColStart() const { return colStart_; }
  int32_t GetColEnd() const { return colEnd_; }
  int32_t GetErrorCode() const { return code_; }

 private:
  std::string message_;
  int32_t lineStart_;
  int32_t lineEnd_;
  int32_t colStart_;
  int32_t colEnd_;
  int32_t code_;
};

// Codes raised by the declaration parser.
enum DeclErrorCode : int32_t {
  DECL_ERR_UNEXPECTED_CHAR = 0x4004,  // 16388
  DECL_ERR_SYNTAX = 0x4005,           // 16389, also every other grammar and initial-value error
  DECL_ERR_HEADER_LINE = 0x4006,      // 16390
  DECL_ERR_INIT_LINE = 0x4007,        // 16391
  DECL_ERR_PRAGMA_SIZE = 0x4008,      // 16392
};

}  // namespace parser
