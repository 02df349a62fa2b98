#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmora::standin {

// Test-mode faults: the next `count` requests that match a method, a path prefix and (optionally) a piece
// of their raw query are delayed, answered with a status (and Retry-After), or dropped without an answer.
// The query piece lets a test fault only its own user's reads while other tests share the stand-in.
struct FaultRule {
    std::string method; // empty matches every method
    std::string pathPrefix;
    std::string queryContains; // empty matches every query
    int remaining = 1;
    int status = 0; // 0: no answer of its own (only the delay, or the drop)
    std::optional<std::string> retryAfter;
    int delayMs = 0;
    bool drop = false;
};

// Throws std::invalid_argument with a message for the caller.
FaultRule faultRuleFromJson(const nlohmann::json& json);

class FaultInjector {
public:
    void add(FaultRule rule);
    // Removes every rule, or only those made for this exact path prefix (and query piece, when given).
    void clear(const std::string& pathPrefix = {}, const std::string& queryContains = {});
    // Takes one use of the first rule that matches; `target` is the raw path and query.
    std::optional<FaultRule> take(const std::string& method, const std::string& path,
                                  const std::string& target);

private:
    std::mutex mutex_;
    std::vector<FaultRule> rules_;
};

// Applies a taken rule. Returns true when the request has been answered (or dropped) by the fault.
bool applyFault(const FaultRule& rule, const httplib::Request& request, httplib::Response& response);

} // namespace velmora::standin
