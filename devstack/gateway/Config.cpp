/*
 * Parses the key=value configuration file into Config, checking ranges as each line is read and
 * required keys after the last line, then loads the JWT secret from its own file. Errors are
 * thrown as std::runtime_error naming the file and line or the key, and no message carries text
 * read from the secret file.
 */
#include "devstack/gateway/Config.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmora::standin {
namespace {

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

int parseInt(const std::string& key, const std::string& value, int minimum, int maximum)
{
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole text must be a number inside the inclusive range; "5x", or "0" for listen_port,
    // throws naming the key and the range.
    if (error != std::errc{} || end != value.data() + value.size() || number < minimum || number > maximum)
        throw std::runtime_error("setting " + key + " must be a whole number from " +
                                 std::to_string(minimum) + " to " + std::to_string(maximum));
    return number;
}

std::string readSecretFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the JWT secret file " + file.string());
    std::stringstream content;
    content << in.rdbuf();
    std::string secret = trimmed(content.str());
    // Length is measured after trimming, so a trailing newline does not count toward the 32.
    if (secret.size() < 32)
        throw std::runtime_error("the JWT secret in " + file.string() + " is shorter than 32 characters");
    return secret;
}

} // namespace

Config loadConfig(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read the configuration " + file.string());
    Config config;
    std::string secretFile;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        // Splitting at the first '=' lets values such as conninfo strings contain '='; a repeated
        // key keeps its last value.
        const auto equals = text.find('=');
        if (equals == std::string::npos)
            throw std::runtime_error(file.string() + ":" + std::to_string(lineNumber) +
                                     ": expected key=value");
        const std::string key = trimmed(std::string_view(text).substr(0, equals));
        const std::string value = trimmed(std::string_view(text).substr(equals + 1));
        if (key == "listen_port")
            config.listenPort = parseInt(key, value, 1, 65535);
        else if (key == "pg_conninfo")
            config.pgConninfo = value;
        else if (key == "jwt_secret_file")
            secretFile = value;
        else if (key == "publishable_key")
            config.publishableKey = value;
        else if (key == "access_token_ttl")
            config.accessTokenTtl = parseInt(key, value, 1, 7 * 24 * 3600);
        else if (key == "refresh_reuse_interval")
            config.refreshReuseInterval = parseInt(key, value, 0, 24 * 3600);
        else if (key == "auto_sign_in")
            config.autoSignIn = value;
        else if (key == "test_mode")
            config.testMode = parseInt(key, value, 0, 1) == 1;
        // Unknown keys are left for newer scripts.
    }
    // Required keys are checked only after all lines are read, so their order in the file does not
    // matter.
    if (config.pgConninfo.empty())
        throw std::runtime_error(file.string() + ": pg_conninfo is missing");
    if (config.publishableKey.empty())
        throw std::runtime_error(file.string() + ": publishable_key is missing");
    if (secretFile.empty())
        throw std::runtime_error(file.string() + ": jwt_secret_file is missing");
    std::filesystem::path secretPath(secretFile);
    // A relative path is resolved from the configuration file's folder: data/standin.conf with
    // jwt.key gives data/jwt.key.
    if (secretPath.is_relative())
        secretPath = file.parent_path() / secretPath;
    config.jwtSecret = readSecretFile(secretPath);
    return config;
}

} // namespace velmora::standin
