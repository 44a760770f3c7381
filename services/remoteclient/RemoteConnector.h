// The client side of the application server: "ZnpRemote.Connector" and the proxy objects it makes.
//
// The platform's socket connection creates the connector through the class configuration and asks
//     Connect(Address, Port, ServerName, ConnectTimeout, CallTimeout) -> proxy object
// The proxy is an automation object whose every call, property read and property write goes to
// the application server as one request (RemoteWire.h) and comes back with its result, the
// by-reference arguments written back, or an EOleError with the server's text.
//
// Credentials and TLS come from the client settings (section "Server Information" of the client
// settings file): "UserName", "Password" in the settings' scrambled form, and "CACertificate", a
// file of the certificates to trust: when set the proxy speaks HTTPS and checks the server's
// certificate against it.
#pragma once

#include <memory>
#include <string>

#include "Kvtr42C/Variant.h"
#include "platform/DispatchObject.h"

namespace znp::remote {

inline constexpr const char* kConnectorClass = "ZnpRemote.Connector";

struct ClientSettings {
    std::string User;
    std::string Secret;
    std::string CaCertificate;  // empty: plain HTTP
};

// The credentials and TLS settings of the client settings file of this machine.
ClientSettings ReadClientSettings();

// Opens a session of class ServerName on the application server at Address:Port; raises EOleError
// with the reason when no session is made.
Variant ConnectRemote(const std::string& address, int port, const std::string& serverName,
                      int connectTimeout, int callTimeout, const ClientSettings& settings);

class RemoteConnector : public DispatchObject {
public:
    RemoteConnector();
};

}  // namespace znp::remote
