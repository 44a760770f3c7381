// kvtr42-appserver: serves the report server to remote clients (see AppServer.h).
//
//   kvtr42-appserver [--address ADDR] [--port N] [--threads N]
// Without options the address and port are those of the client settings' server list; the
// credentials and the certificate come from section [AppServer] of the server settings.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "AppServer.h"
#include "CommandLine.h"
#include "Kvtr42C/Exception.h"
#include "runtime/Logs.h"

int main(int argc, char** argv) {
    using namespace znp::remote;
    // The command line first: a mistyped option is reported before the settings are read.
    std::string address;
    int port = -1, threads = 0;
    znp::cmdline::Options options("kvtr42-appserver", "[--address ADDR] [--port N] [--threads N]");
    options.Text("--address", address).Port("--port", port).Integer("--threads", 1, 4096, threads);
    if (!options.Parse(argc, argv)) return options.Refuse();
    try {
        AppServerSettings settings = ReadAppServerSettings();
        if (!address.empty()) settings.Address = address;
        if (port >= 0) settings.Port = port;
        if (threads > 0) settings.Threads = threads;
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        signal(SIGPIPE, SIG_IGN);
        AppServer server(settings, [](const std::string& line) {
            std::fprintf(stderr, "kvtr42-appserver: %s\n", line.c_str());
        });
        const int port = server.Bind();
        std::printf("listening %s:%d\n", settings.Address.c_str(), port);
        std::fflush(stdout);
        std::thread stopper([&server, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.Stop();
        });
        stopper.detach();
        server.Serve();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvtr42-appserver: %s\n", e.what());
        return 1;
    }
}
