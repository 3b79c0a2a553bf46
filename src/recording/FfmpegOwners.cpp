#include "recording/FfmpegOwners.h"

#include <array>
#include <cstring>

std::string systemErrorText(int number) {
  // strerror would translate the text by LC_MESSAGES.
  const char* description = strerrordesc_np(number);
  return description ? description : "Unknown error " + std::to_string(number);
}

std::string ffmpegErrorText(int code) {
  // Negative error numbers are system errors, which av_strerror would describe
  // through the translating strerror_r.
  if (code < 0 && code > -4096 && strerrordesc_np(AVUNERROR(code))) return systemErrorText(AVUNERROR(code));
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}
