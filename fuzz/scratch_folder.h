// A folder of a fuzz target's own, under TMPDIR (else /tmp) as every temporary file of the
// machine, and removed with what is in it when the target exits.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string& ScratchFolderPath() {
  static std::string path;
  return path;
}

inline void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolderPath(), ignored);
}

// Made once per process; `name` tells the targets' folders apart ("config", "drop").
inline const std::string& ScratchFolder(const char* name) {
  std::string& path = ScratchFolderPath();
  if (!path.empty()) return path;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/triwaves-fuzz-" + name + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path = pattern;
  std::atexit(RemoveScratchFolder);
  return path;
}
