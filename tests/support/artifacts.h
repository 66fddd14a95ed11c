// Where tests keep what a person should be able to look at after a run
// (screenshots of real windows): <build folder>/artifacts/, made on
// first use. The files stay after the test, whatever its outcome.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velto::testing {

inline std::string ArtifactPath(std::string_view name) {
  const std::filesystem::path dir(VELTO_ARTIFACT_DIR);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return (dir / std::string(name)).string();
}

}  // namespace velto::testing
