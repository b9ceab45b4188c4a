/*
 * Runs a loopback HTTP server for tests on one background thread. The constructor binds a port the
 * system picks and starts serve(), which polls the listener and its clients every 20 ms and
 * gathers each client's bytes until requestComplete() sees a whole request, then passes the client
 * to handleRequest(). handleRequest() copies the current Answer and records the request line under
 * the mutex that setAnswer() and getRequestLines() also take, while the connection and request
 * counts are atomics read without it. The destructor sets the stop flag and joins the thread
 * before closing the listener.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support
{
namespace
{
// Loops because send may write only part of the buffer; MSG_NOSIGNAL makes writing to a closed
// peer return an error instead of raising SIGPIPE, and EINTR is retried.
bool sendAll (int socket, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto sent = ::send (socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false; // the client has gone (or stopped reading for the send time-out)

        data += sent;
        size -= static_cast<size_t> (sent);
    }

    return true;
}

/** The whole request has arrived: the head, and as many body bytes as Content-Length says. */
bool requestComplete (const std::string& received)
{
    // Example: with the blank line starting at index 100 and "Content-Length: 5", completion needs
    // 100 + 4 + 5 = 109 bytes; with no such header the body length is 0, and if the header repeats
    // the last one counts.
    const auto headEnd = received.find ("\r\n\r\n");
    if (headEnd == std::string::npos)
        return false;

    size_t bodyLength = 0;
    const auto head = juce::String (received.substr (0, headEnd));
    for (const auto& line : juce::StringArray::fromLines (head))
        if (line.startsWithIgnoreCase ("Content-Length:"))
            bodyLength = static_cast<size_t> (line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue());

    return received.size() >= headEnd + 4 + bodyLength;
}
} // namespace

LocalHttpServer::LocalHttpServer()
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0; // the system picks a free port
    socklen_t length = sizeof (address);

    // getsockname is what reveals the port the system picked; if bind, listen or getsockname
    // fails, port stays 0.
    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), length) == 0 && ::listen (listener, 64) == 0 &&
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);

    thread = std::thread ([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stopping = true;
    // The loop sees the flag within one 20 ms poll; joining before closing keeps serve() from
    // polling a closed descriptor.
    thread.join();
    ::close (listener);
}

void LocalHttpServer::setAnswer (Answer newAnswer)
{
    const std::lock_guard<std::mutex> guard (lock);
    answer = std::move (newAnswer);
}

juce::String LocalHttpServer::getBaseAddress() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }

std::vector<std::string> LocalHttpServer::getRequestLines() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requestLines;
}

bool LocalHttpServer::waitForRequests (int count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    // The count rises in handleRequest() before the answer is sent, so true means the requests
    // were read and recorded, not that they were answered.
    while (requests.load() < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

void LocalHttpServer::serve()
{
    std::vector<Client> clients;

    while (!stopping.load())
    {
        // Rebuilt on each pass so that watched[i] matches clients[i - 1]; answered clients ask for
        // no events.
        std::vector<pollfd> watched;
        watched.push_back ({listener, POLLIN, 0});
        for (const auto& client : clients)
            watched.push_back ({client.socket, client.answered ? short (0) : short (POLLIN), 0});

        // A time-out or a failed poll just goes round again, so the stop flag is checked about
        // every 20 ms.
        if (::poll (watched.data(), watched.size(), 20) <= 0)
            continue;

        if ((watched[0].revents & POLLIN) != 0)
        {
            const int socket = ::accept (listener, nullptr, nullptr);
            if (socket >= 0)
            {
                // A client that stops reading must not hold the server for long.
                const timeval sendTimeout{2, 0};
                ::setsockopt (socket, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof (sendTimeout));
                // A client accepted here has no entry in watched until the next pass, and the loop
                // below stops at watched.size(), so it is not read yet.
                clients.push_back ({socket, {}, false});
                ++connections;
            }
        }

        for (size_t i = 1; i < watched.size(); ++i)
        {
            auto& client = clients[i - 1];
            if (client.answered || (watched[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;

            char buffer[4096];
            const auto received = ::recv (client.socket, buffer, sizeof (buffer), 0);
            // Zero means the peer closed and below zero an error; either way the socket is closed
            // and marked -1 so the step below drops it.
            if (received <= 0)
            {
                ::close (client.socket);
                client.socket = -1;
                continue;
            }

            client.received.append (buffer, static_cast<size_t> (received));
            // A request larger than one 4096-byte read builds up over several passes before this
            // test succeeds.
            if (requestComplete (client.received))
                handleRequest (client);
        }

        // Closed clients go; silent and stalled ones stay open until the server stops.
        std::vector<Client> open;
        for (auto& client : clients)
            if (client.socket >= 0)
                open.push_back (std::move (client));
        clients.swap (open);
    }

    for (const auto& client : clients)
        ::close (client.socket);
}

void LocalHttpServer::handleRequest (Client& client)
{
    Answer current;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Copying lets the sends below use one Answer even if setAnswer() runs meanwhile, without
        // holding the lock while sending.
        current = answer;
        requestLines.push_back (client.received.substr (0, client.received.find ("\r\n")));
    }
    ++requests;

    // Marked before sending, so the server never reads this client again, whatever happens to the
    // answer.
    client.answered = true;
    if (current.silent)
        return; // keep the connection open and say nothing

    // Content-Length always gives the whole body size, so stalled and cut-short answers leave the
    // client expecting bytes that never come.
    const std::string head = "HTTP/1.1 " + std::to_string (current.status) +
                             " Test\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string (current.body.size()) +
                             "\r\nConnection: close\r\n\r\n";

    if (!sendAll (client.socket, head.data(), head.size()))
    {
        ::close (client.socket);
        client.socket = -1;
        return;
    }

    // Stalling wins when both limits are set; example: a 10-byte body with stallAfterBodyBytes 4
    // sends 4 bytes and leaves the socket open until the server stops.
    if (current.stallAfterBodyBytes >= 0)
    {
        const auto part = std::min (current.body.size(), static_cast<size_t> (current.stallAfterBodyBytes));
        sendAll (client.socket, current.body.data(), part);
        return; // the rest never comes
    }

    // Example: closeAfterBodyBytes 3 on a 10-byte body sends a head announcing 10, then 3 bytes,
    // then closes.
    const auto length = current.closeAfterBodyBytes >= 0
                            ? std::min (current.body.size(), static_cast<size_t> (current.closeAfterBodyBytes))
                            : current.body.size();
    sendAll (client.socket, current.body.data(), length);
    ::close (client.socket);
    client.socket = -1;
}
} // namespace testing_support
