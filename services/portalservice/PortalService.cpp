#include "PortalService.h"

#include <httplib.h>

#include <stdexcept>

#include "HttpFront.h"
#include "platform/Markup.h"

namespace znp::portal {

namespace {

// The value of user="..." in the request's Authentication element.
std::string RequestUser(const std::string& body) {
    // Only the first Authentication element counts, and only when user is its first attribute in
    // double quotes: a body holding <Authentication user="P001"> gives "P001", and one with no
    // closing quote gives "".
    const std::string marker = "<Authentication user=\"";
    const size_t at = body.find(marker);
    if (at == std::string::npos) return "";
    const size_t start = at + marker.size();
    const size_t end = body.find('"', start);
    return end == std::string::npos ? "" : body.substr(start, end - start);
}

std::string MethodOf(const httplib::Request& request) {
    // A "method" parameter wins over the SOAPAction header, and the header's surrounding quotes
    // are dropped, so "\"PORTAL.getAllUser\"" matches.
    if (request.has_param("method")) return request.get_param_value("method");
    std::string action = request.get_header_value("SOAPAction");
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"') action = action.substr(1, action.size() - 2);
    return action;
}

}  // namespace

PortalService::PortalService(std::vector<User> users) : users_(std::move(users)) {}

PortalService::~PortalService() { Stop(); }

std::string PortalService::Answer(const std::vector<User>& users, const std::string& code,
                                  const std::string& description) {
    // Every text put into an attribute (code, description, ids, names) is escaped, and lines end
    // with CRLF.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Response><Status code=\"" + EscapeMarkup(code) +
                      "\" Description=\"" + EscapeMarkup(description) + "\"/>\r\n<Records>";
    for (const User& user : users)
        xml += "\r\n<Record><Field name=\"Id\" value=\"" + EscapeMarkup(user.Id) + "\"/><Field name=\"Name\" value=\"" +
               EscapeMarkup(user.Name) + "\"/></Record>";
    return xml + "\r\n</Records></Response>\r\n";
}

int PortalService::Start(int port) {
    // A second Start first ends the server of the one before.
    Stop();
    http::FrontLimits limits;
    // A body over 1 MiB is refused in the event loop and never reaches the handler below.
    limits.MaxBodyBytes = 1u << 20;
    limits.MaxBufferedBytes = 64u << 20;
    limits.Workers = 8;
    server_ = std::make_unique<http::FrontServer>(limits);
    server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::string code, description;
        int delay = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The oldest kept body is dropped once kKeptRequests are held, so the list stays
            // bounded.
            if (requests_.size() >= kKeptRequests) requests_.erase(requests_.begin());
            requests_.push_back(request.body.substr(0, kKeptBodyBytes));
            // The settings are copied so the sleep and the answer run without the lock, and a
            // SetStatus during a request changes only later ones.
            code = code_;
            description = description_;
            delay = delayMs_;
        }
        // The delay comes before the method check, so unknown methods are delayed too.
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (MethodOf(request) != "PORTAL.getAllUser") {
            response.status = 404;
            response.set_content("unknown method", "text/plain");
            return;
        }
        // A request without a user gets an XML status "1" with no records, not an HTTP error.
        if (RequestUser(request.body).empty()) {
            response.set_content(Answer({}, "1", "no user in the request"), "text/xml; charset=UTF-8");
            return;
        }
        // Users are listed only when the status code is "0"; any other code answers empty records
        // with that code.
        response.set_content(Answer(code == "0" ? users_ : std::vector<User>{}, code, description),
                             "text/xml; charset=UTF-8");
    });
    // Port 0 lets the system pick a free port, which port_ then holds; Bind gives -1 on failure.
    port_ = server_->Bind("127.0.0.1", port);
    if (port_ <= 0) {
        // The failed server is released and port_ cleared, so Url shows port 0 rather than a port
        // nobody listens on.
        server_.reset();
        port_ = 0;
        throw std::runtime_error("the portal service cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    server_->Start();
    return port_;
}

void PortalService::Stop() {
    if (server_) server_->Stop();
    server_.reset();
}

std::string PortalService::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/portal"; }

void PortalService::SetStatus(std::string code, std::string description) {
    std::lock_guard<std::mutex> lock(mutex_);
    code_ = std::move(code);
    description_ = std::move(description);
}

void PortalService::SetDelayMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    delayMs_ = ms;
}

std::vector<std::string> PortalService::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

}  // namespace znp::portal
