#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support
{
/**
    A small HTTP server on 127.0.0.1 for network tests, on a free port, started
    by the constructor and stopped by the destructor. It answers every request
    with the answer set last, and counts what it receives. It can also stand
    for a server that has stopped working: one that accepts and never answers,
    or one that sends part of its answer and then nothing more.
*/
class LocalHttpServer
{
public:
    struct Answer
    {
        int status = 200;
        std::string body;

        /** Accept and read the request, then send nothing, ever. */
        bool silent = false;

        /** When 0 or more: send the head and this many bytes of the body, then nothing more. */
        int stallAfterBodyBytes = -1;

        /** When 0 or more: send the head and this many bytes of the body, then close the connection. */
        int closeAfterBodyBytes = -1;
    };

    LocalHttpServer();
    ~LocalHttpServer();

    LocalHttpServer (const LocalHttpServer&) = delete;
    LocalHttpServer& operator= (const LocalHttpServer&) = delete;

    /** Used for every request received from now on. */
    void setAnswer (Answer answer);

    /** "http://127.0.0.1:<port>/" */
    juce::String getBaseAddress() const;

    int getPort() const noexcept { return port; }

    int getNumConnections() const noexcept { return connections.load(); }
    int getNumRequests() const noexcept { return requests.load(); }

    /** The request lines received, e.g. "POST /Quorvelin.zbn HTTP/1.1". */
    std::vector<std::string> getRequestLines() const;

    /** Waits until at least `count` whole requests have arrived; false after the time-out. */
    bool waitForRequests (int count, int timeoutMs) const;

private:
    struct Client
    {
        int socket = -1;
        std::string received;
        bool answered = false;
    };

    void serve();
    void handleRequest (Client& client);

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::atomic<int> requests{0};

    mutable std::mutex lock;
    Answer answer;                         // guarded by lock
    std::vector<std::string> requestLines; // guarded by lock

    std::thread thread;
};
} // namespace testing_support
