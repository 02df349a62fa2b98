/*
 * Keeps the test-mode fault rules and acts them out. faultRuleFromJson checks a rule sent to the
 * control endpoint, add and clear edit the list under one mutex, take consumes one use of the
 * first rule that matches a request, and applyFault delays, answers or drops that request. The
 * lock is held only inside FaultInjector, so a delay sleeps on the request's own thread.
 */
#include "devstack/gateway/FaultInjector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace velmora::standin {
namespace {

// Gives -1 for any family other than IPv4 and IPv6, and -1 matches no request port.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The HTTP library offers no way to drop a connection from a handler, so find its socket among our own
// descriptors by the two ports and shut it down; the client then sees the connection close unanswered.
void dropConnection(const httplib::Request& request)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage peer{};
        sockaddr_storage local{};
        socklen_t peerLength = sizeof peer;
        socklen_t localLength = sizeof local;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
            continue;
        if (portOf(peer) == request.remote_port && portOf(local) == request.local_port) {
            // shutdown ends the connection but leaves the descriptor open, so the server's own
            // later close still owns it and the number cannot be reused in between.
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

} // namespace

FaultRule faultRuleFromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        throw std::invalid_argument("a fault is a JSON object");
    FaultRule rule;
    // json.value throws nlohmann's type_error when a key holds the wrong type, and callers see
    // that as a std::exception too.
    rule.method = json.value("method", "");
    rule.pathPrefix = json.value("path_prefix", "");
    rule.queryContains = json.value("query_contains", "");
    // For example, {"path_prefix":"/rest/v1/items","count":2,"status":503} faults the next two
    // matching requests with 503. A rule with status 0 and neither a delay nor a drop is accepted
    // but changes no answer.
    rule.remaining = json.value("count", 1);
    rule.status = json.value("status", 0);
    rule.delayMs = json.value("delay_ms", 0);
    rule.drop = json.value("drop", false);
    if (json.contains("retry_after") && json["retry_after"].is_string())
        rule.retryAfter = json["retry_after"].get<std::string>();
    if (rule.pathPrefix.empty() || rule.pathPrefix.front() != '/')
        throw std::invalid_argument("path_prefix must begin with /");
    if (rule.remaining < 1)
        throw std::invalid_argument("count must be at least 1");
    if (rule.status != 0 && (rule.status < 100 || rule.status > 599))
        throw std::invalid_argument("status must be an HTTP status");
    if (rule.delayMs < 0 || rule.delayMs > 60000)
        throw std::invalid_argument("delay_ms must be from 0 to 60000");
    return rule;
}

void FaultInjector::add(FaultRule rule)
{
    std::lock_guard lock(mutex_);
    rules_.push_back(std::move(rule));
}

void FaultInjector::clear(const std::string& pathPrefix, const std::string& queryContains)
{
    std::lock_guard lock(mutex_);
    std::erase_if(rules_, [&](const FaultRule& rule) {
        // An empty pathPrefix removes every rule; otherwise a rule's prefix must equal pathPrefix
        // exactly, not merely begin with it.
        return pathPrefix.empty() || (rule.pathPrefix == pathPrefix &&
                                      (queryContains.empty() || rule.queryContains == queryContains));
    });
}

std::optional<FaultRule> FaultInjector::take(const std::string& method, const std::string& path,
                                             const std::string& target)
{
    const auto queryStart = target.find('?');
    // Without a '?' the query is empty, and an empty queryContains still matches because find of
    // an empty string returns 0.
    const std::string query = queryStart == std::string::npos ? std::string() : target.substr(queryStart + 1);
    std::lock_guard lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        // rfind at position 0 tests whether path starts with the rule's prefix; rules are tried in
        // the order they were added.
        if ((!it->method.empty() && it->method != method) || path.rfind(it->pathPrefix, 0) != 0 ||
            query.find(it->queryContains) == std::string::npos)
            continue;
        // Copied before the decrement and before erase, which invalidates the iterator; returning
        // at once keeps the loop from touching the erased element.
        FaultRule taken = *it;
        if (--it->remaining == 0)
            rules_.erase(it);
        return taken;
    }
    return std::nullopt;
}

bool applyFault(const FaultRule& rule, const httplib::Request& request, httplib::Response& response)
{
    if (rule.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
    if (rule.drop) {
        dropConnection(request);
        // The connection is already shut, so this status never reaches the client; returning true
        // keeps any route handler from running.
        response.status = 500;
        return true;
    }
    if (rule.status == 0)
        return false;
    response.status = rule.status;
    if (rule.retryAfter)
        response.set_header("Retry-After", *rule.retryAfter);
    response.set_content(nlohmann::json{{"message", "injected fault"}}.dump(), "application/json");
    return true;
}

} // namespace velmora::standin
