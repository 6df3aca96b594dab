// Exchanges without a forward proxy, against servers that answer as a good server does.
#include <gtest/gtest.h>

#include "Client.h"
#include "RawServer.h"
#include "morvenn/net/mvserverproxy/proxy/MvServerProxy.h"

namespace Morvenn::Net::MvServerProxy::Proxy::Test {
namespace {

using Instructions = std::vector<int>;

// Reads requests one after the other and gives each body back.
void echo(Connection& connection) {
    for (std::string head = connection.readHead(); !head.empty(); head = connection.readHead()) {
        if (headerValue(head, "Expect") == "100-continue") {
            connection.send("HTTP/1.1 100 Continue\r\n\r\n");
        }
        connection.answer(connection.readBody(head), "Content-Type: text/plain\r\n");
    }
}

TEST(StreamRequest, GivesTheInstructions16And18AndTheWholeResponse) {
    RawServer server(echo);
    ASSERT_EQ(start(), 0);
    const Reply reply = sendStream(headerText(server.url()), "hello");
    EXPECT_EQ(reply.code, 0) << reply.error;
    EXPECT_EQ(reply.instructions, (Instructions{16, 18}));
    EXPECT_EQ(reply.header,
              "Content-Length=5\n"
              "ResponseHeaderContentType=text/plain\n"
              "ResponseHeaderResponseCode=200\n"
              "ResponseHeaderResponseText=OK\n\n");
    EXPECT_EQ(reply.body, "hello");
    EXPECT_EQ(reply.end, -1);
}

TEST(StreamRequest, BodiesOfEverySizeArriveUnchanged) {
    RawServer server(echo);
    ASSERT_EQ(start(), 0);
    for (const std::size_t size : {0U, 1U, 4095U, 4096U, 4097U, 65535U, 65536U, 65537U, 69632U,
                                   131072U, 1000000U, 3000000U}) {
        SCOPED_TRACE(size);
        const std::string body = pattern(size);
        const Reply reply = sendStream(headerText(server.url()), body);
        EXPECT_EQ(reply.code, 0) << reply.error;
        EXPECT_EQ(reply.instructions, (Instructions{16, 18}));
        EXPECT_TRUE(reply.body == body);
    }
    EXPECT_EQ(server.connections(), 1);
}

TEST(TextRequest, BodiesOfEverySizeArriveUnchanged) {
    RawServer server(echo);
    ASSERT_EQ(start(), 0);
    for (const std::size_t size : {0U, 1U, 65536U, 65537U, 1048577U, 3000000U}) {
        SCOPED_TRACE(size);
        const std::string body = pattern(size);
        const Reply reply = sendText(headerText(server.url()), body);
        EXPECT_EQ(reply.code, 0) << reply.error;
        EXPECT_TRUE(reply.body == body);
    }
}

TEST(StreamRequest, SendsExactlyTheHeadersThatWereSet) {
    RawServer* self = nullptr;
    RawServer server([&](Connection& connection) {
        self->note(connection.readHead());
        connection.answer("");
    });
    self = &server;
    ASSERT_EQ(start(), 0);
    sendText(
        "Content-Type=text/xml\r\nEmpty=\r\nEnv-Name=E=1\r\nServer-Url=" + server.url("/p?q=1") +
            "\r\nSessionID=a%3Db%25c%20\r\nUse-Compression=true\r\n\r\n",
        "abc");
    EXPECT_EQ(server.notes(), std::vector<std::string>{"POST /p?q=1 HTTP/1.1\r\n"
                                                       "Host: " +
                                                       server.authority() +
                                                       "\r\n"
                                                       "Accept: */*\r\n"
                                                       "Content-Type: text/xml\r\n"
                                                       "Empty:\r\n"
                                                       "Env-Name: E=1\r\n"
                                                       "SessionID: a=b%c%20\r\n"
                                                       "Use-Compression: true\r\n"
                                                       "Accept-Encoding: gzip\r\n"
                                                       "Content-Length: 3\r\n\r\n"});
}

TEST(Directory, AsksTheHubAndHandsTheAnswerOverWithoutAHeaderBlock) {
    RawServer* self = nullptr;
    RawServer hub([&](Connection& connection) {
        const std::string head = connection.readHead();
        self->note(head.substr(0, head.find("\r\n")));
        connection.answer("Name\n1\n\n");
    });
    self = &hub;
    ASSERT_EQ(start({{"MV_SERVERPROXY_HUB", "http://" + hub.authority()},
                     {"http_proxy", "http://127.0.0.1:1"}}),
              0);
    const Reply reply = loadDirectory("mapURLtoEnv::http://h:1/a b");
    EXPECT_EQ(reply.code, 0) << reply.error;
    EXPECT_EQ(reply.body, "Name\n1\n\n");
    EXPECT_EQ(reply.end, -1);
    EXPECT_EQ(hub.notes(),
              std::vector<std::string>{
                  "GET /environments?select=mapURLtoEnv%3A%3Ahttp%3A%2F%2Fh%3A1%2Fa%20b"
                  " HTTP/1.1"});
}

TEST(Shutdown, IsAWholeExchangeInsideTheEndMarker) {
    RawServer* self = nullptr;
    RawServer hub([&](Connection& connection) {
        const std::string head = connection.readHead();
        self->note(head.substr(0, head.find("\r\n")) + " " + headerValue(head, "SessionID"));
        connection.answer("");
    });
    self = &hub;
    ASSERT_EQ(start({{"MV_SERVERPROXY_HUB", "http://" + hub.authority()}}), 0);
    EXPECT_GT(MvServerProxy_SendNoAck("ShutdownServer\r\nSessionID=s1\r\n\r\n"), 0);
    EXPECT_EQ(MvServerProxy_SendEOF(), 0);
    EXPECT_EQ(hub.notes(), std::vector<std::string>{"POST /shutdown HTTP/1.1 s1"});
    EXPECT_EQ(MvServerProxy_Complete(), 0);
}

TEST(Signing, WithoutAUrlGoesToTheHub) {
    RawServer* self = nullptr;
    RawServer hub([&](Connection& connection) {
        const std::string head = connection.readHead();
        self->note(head.substr(0, head.find("\r\n")) + " " +
                   headerValue(head, "generatePKCS7Signatures"));
        connection.answer(connection.readBody(head));
    });
    self = &hub;
    ASSERT_EQ(start({{"MV_SERVERPROXY_HUB", "http://" + hub.authority() + "/"}}), 0);
    EXPECT_EQ(
        sendStream("Base-Full-Url=null\r\nServer-Url=\r\ngeneratePKCS7Signatures=true\r\n\r\n",
                   "items")
            .body,
        "items");
    EXPECT_EQ(hub.notes(), std::vector<std::string>{"POST /request HTTP/1.1 true"});
}

TEST(Failures, NameWhatWasTriedWithoutUserPasswordAndQuery) {
    ASSERT_EQ(start(), 0);
    const Reply reply = sendText(headerText("http://u:canary@127.0.0.1:1/p?token=canary"), "x");
    EXPECT_EQ(reply.code, MV_STATUS_CANNOT_CONNECT);
    EXPECT_EQ(reply.error,
              "cannot exchange with http://127.0.0.1:1/p: Failed to connect to 127.0.0.1 port 1 "
              "after 0 ms: Couldn't connect to server (curl 7); check that the server runs there "
              "and that nothing blocks it");
}

}  // namespace
}  // namespace Morvenn::Net::MvServerProxy::Proxy::Test
