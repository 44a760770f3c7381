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
#include "Kvtr42C/Exception.h"
#include "runtime/Logs.h"

int main(int argc, char** argv) {
    using namespace znp::remote;
    try {
        AppServerSettings settings = ReadAppServerSettings();
        for (int i = 1; i < argc; ++i) {
            const std::string option = argv[i];
            if (i + 1 < argc && option == "--address") settings.Address = argv[++i];
            else if (i + 1 < argc && option == "--port") settings.Port = std::stoi(argv[++i]);
            else if (i + 1 < argc && option == "--threads") settings.Threads = std::stoi(argv[++i]);
            else {
                std::fprintf(stderr, "usage: kvtr42-appserver [--address ADDR] [--port N] [--threads N]\n");
                return 2;
            }
        }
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
