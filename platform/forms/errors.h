// The error numbers of the forms toolkit: what Load, Unload, Show, property
// values and indexes, pictures and a cancelled common dialog raise.
#pragma once

#include <cstdint>

namespace velto::platform {

inline constexpr std::int32_t kErrObjectAlreadyLoaded = 360;
inline constexpr std::int32_t kErrCantUnloadDesignControl = 362;
inline constexpr std::int32_t kErrObjectUnloaded = 364;
inline constexpr std::int32_t kErrInvalidPropertyValue = 380;
inline constexpr std::int32_t kErrInvalidPropertyIndex = 381;
inline constexpr std::int32_t kErrTextReadOnly = 383;
inline constexpr std::int32_t kErrFormAlreadyShown = 400;
inline constexpr std::int32_t kErrModelessWhileModal = 401;
inline constexpr std::int32_t kErrNotAnArray = 343;
inline constexpr std::int32_t kErrWrongArguments = 450;
inline constexpr std::int32_t kErrInvalidPicture = 481;
inline constexpr std::int32_t kErrCommonDialogCancel = 32755;

}  // namespace velto::platform
