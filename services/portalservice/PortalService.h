// A portal web service for tests and demonstrations: an HTTP server on the loopback interface
// that answers the portal's "PORTAL.getAllUser" with its list of users.
//
// A request is a POST whose method is named by the query key "method" or the "SOAPAction"
// header, with the portal request XML as its body. The answer is
//
//   <?xml version="1.0" encoding="UTF-8"?><Response><Status code="0" Description=""/>
//   <Records><Record><Field name="Id" value="..."/><Field name="Name" value="..."/></Record>...
//   </Records></Response>
//
// A request without a user in its <Authentication user="..."/> gets the status code "1"; another
// method gets HTTP 404. The service only ever listens on 127.0.0.1, through the bounded front
// (services/httpfront): slow clients cost it no worker, bodies over 1 MiB are refused while read.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace znp::http {
class FrontServer;
}

namespace znp::portal {

struct User {
    std::string Id, Name;
};

class PortalService {
public:
    explicit PortalService(std::vector<User> users);
    ~PortalService();
    PortalService(const PortalService&) = delete;
    PortalService& operator=(const PortalService&) = delete;

    // Starts listening on 127.0.0.1 (port 0: any free port) and answers the port; raises
    // std::runtime_error when the port cannot be had.
    int Start(int port = 0);
    void Stop();
    // "http://127.0.0.1:<port>/portal".
    std::string Url() const;

    // What the next answers report: the status code ("0" success) and its description, and a
    // pause before answering (to show a client's time-out).
    void SetStatus(std::string code, std::string description);
    void SetDelayMs(int ms);
    // The bodies of the latest requests (at most kKeptRequests, each cut at kKeptBodyBytes): a
    // service left running must not grow with every request.
    static constexpr std::size_t kKeptRequests = 32, kKeptBodyBytes = 64 * 1024;
    std::vector<std::string> Requests() const;

    // The answer XML for a list of users.
    static std::string Answer(const std::vector<User>& users, const std::string& code, const std::string& description);

private:
    std::vector<User> users_;
    std::unique_ptr<http::FrontServer> server_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string code_ = "0", description_;
    int delayMs_ = 0;
    std::vector<std::string> requests_;
};

}  // namespace znp::portal
