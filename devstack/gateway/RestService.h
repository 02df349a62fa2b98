#pragma once

#include "devstack/gateway/Catalog.h"
#include "devstack/gateway/Config.h"
#include "devstack/gateway/Database.h"

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>

namespace velmora::standin {

// The REST interface over schema public: reads with embedding, single-row inserts, updates and deletes
// by filter, and function calls, each run as the caller's role with the caller's claims.
class RestService {
public:
    RestService(ConnectionPool& pool, const Config& config);

    void table(const httplib::Request& request, httplib::Response& response, const std::string& name);
    void rpc(const httplib::Request& request, httplib::Response& response, const std::string& name);

private:
    struct Caller {
        bool signedIn = false;
        std::string claims; // JSON text
    };

    Caller authenticate(const httplib::Request& request) const;
    std::shared_ptr<const Catalog> catalog();
    // Reads the catalog again, for names created after the stand-in started.
    std::shared_ptr<const Catalog> reloadCatalog();
    const TableInfo& findTable(std::shared_ptr<const Catalog>& catalog, const std::string& name);

    // Runs `work` in one transaction as the caller; the work returns whether to commit.
    void runAs(const Caller& caller, const std::function<bool(PgConnection&)>& work);
    void handle(const httplib::Request& request, httplib::Response& response,
                const std::function<void(Caller&)>& work);

    ConnectionPool& pool_;
    const Config& config_;
    std::mutex catalogMutex_;
    std::shared_ptr<const Catalog> catalog_;
};

} // namespace velmora::standin
