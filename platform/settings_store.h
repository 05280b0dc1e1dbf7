#pragma once
// The per-user settings store: an INI file with sections and named string and integer
// values, standing in for the registry key BRANTHOLMEN\Lintaro.
//
// No value is cached: every read opens the file, so a write by another thread or process
// is seen at the next read. Every write rewrites the file atomically (temporary file in the
// same folder, fsync, rename), mode 0600, its folder created 0700. Writers of one process
// are serialised by a process-wide lock so that none loses another's value.
// Values may hold any bytes: '\\', newlines, '=', '[' and ';' are escaped in the file.

#include <cstdint>
#include <string>
#include <string_view>

namespace lintaro {

class SettingsStore {
 public:
  explicit SettingsStore(std::string filePath);

  // ConfigHome()/BRANTHOLMEN/Lintaro.conf, the path taken at this call.
  static SettingsStore ForUser();

  std::string ReadString(std::string_view section, std::string_view name,
                         std::string_view defaultValue = {}) const;
  // A value that is not a whole decimal 32-bit number gives the default.
  int32_t ReadInt(std::string_view section, std::string_view name, int32_t defaultValue) const;

  bool WriteString(std::string_view section, std::string_view name, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view name, int32_t value);

  const std::string& FilePath() const { return filePath_; }

 private:
  std::string filePath_;
};

}  // namespace lintaro
