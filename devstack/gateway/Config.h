#pragma once

#include <filesystem>
#include <string>

namespace velmora::standin {

// Settings of one stand-in, read from the data folder's standin.conf (key=value lines).
struct Config {
    int listenPort = 54321;
    std::string pgConninfo;
    std::string jwtSecret; // the contents of jwt_secret_file, never a built-in value
    std::string publishableKey;
    int accessTokenTtl = 3600;
    int refreshReuseInterval = 10;
    std::string autoSignIn;
    bool testMode = false;
};

// Throws std::runtime_error naming the file and the problem; the message never contains a secret.
Config loadConfig(const std::filesystem::path& file);

} // namespace velmora::standin
