// The system message box: its flags and answers, the button captions of each
// style, the program title it shows without a title of its own, and the
// request a backend answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::platform {

// Message box flags and answers.
inline constexpr std::int32_t vbOKOnly = 0;
inline constexpr std::int32_t vbOKCancel = 1;
inline constexpr std::int32_t vbAbortRetryIgnore = 2;
inline constexpr std::int32_t vbYesNoCancel = 3;
inline constexpr std::int32_t vbYesNo = 4;
inline constexpr std::int32_t vbRetryCancel = 5;
inline constexpr std::int32_t vbCritical = 16;
inline constexpr std::int32_t vbQuestion = 32;
inline constexpr std::int32_t vbExclamation = 48;
inline constexpr std::int32_t vbInformation = 64;
inline constexpr std::int32_t vbDefaultButton1 = 0;
inline constexpr std::int32_t vbDefaultButton2 = 256;
inline constexpr std::int32_t vbDefaultButton3 = 512;
inline constexpr std::int32_t vbDefaultButton4 = 768;
inline constexpr std::int16_t vbOK = 1;
inline constexpr std::int16_t vbCancel = 2;
inline constexpr std::int16_t vbAbort = 3;
inline constexpr std::int16_t vbRetry = 4;
inline constexpr std::int16_t vbIgnore = 5;
inline constexpr std::int16_t vbYes = 6;
inline constexpr std::int16_t vbNo = 7;

// The program title used by message boxes without a title.
void SetAppTitle(std::string_view title);
const std::string& AppTitle();

// The system message box: returns vbOK .. vbNo.
std::int16_t MsgBox(std::string_view prompt, std::int32_t buttons = vbOKOnly,
                    std::string_view title = {});

// The button captions of a message-box style ("OK", "Cancel" ...) and the
// answer codes they return, in display order.
std::vector<std::pair<std::string, std::int16_t>> MsgBoxButtons(std::int32_t buttons);

struct MsgBoxRequest {
  std::string prompt;
  std::string title;
  std::int32_t flags = 0;
  std::vector<std::pair<std::string, std::int16_t>> buttons;
  std::int16_t default_answer = vbOK;
};

}  // namespace velto::platform
