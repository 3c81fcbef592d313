// The https road: the service serves TLS with a certificate of a test CA made by openssl.
#include <gtest/gtest.h>
#include <httplib.h>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "test_ca.h"

namespace melvo::localservice::testing {
namespace {

// Each test talks HTTPS to a service of its own, while one set of certificates serves the whole
// suite. The suite makes the set once with openssl, SetUp gives its server certificate and key to
// a new service and starts it, and the folder is removed after the last test. Clients come from
// one helper whose flag decides whether they trust the test CA, which covers both the accepted and
// the refused handshake. The test of unusable files builds further services beside the fixture's
// running one.
class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certificates = makeTestCertificates(::testing::TempDir()); }
  static void TearDownTestSuite() {
    // The set is empty when openssl failed, and then there is no path to remove.
    if (certificates) std::filesystem::remove_all(certificates->dir);
  }

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the empty optional is not
    // dereferenced below or in the tests.
    ASSERT_TRUE(certificates) << "the openssl command could not make a test CA";
    LocalServiceOptions options;
    options.tls = TlsFiles{certificates->serverCertificate, certificates->serverKey};
    service = std::make_unique<LocalService>(options);
    ASSERT_TRUE(service->start()) << service->lastError();
  }

  std::unique_ptr<httplib::SSLClient> client(bool trustTestCa) {
    // The port is read from the running service, so a client can only be made after the start.
    auto c = std::make_unique<httplib::SSLClient>(kLoopbackHost, service->port());
    c->enable_server_certificate_verification(true);
    // Without the test CA the client has only the system's authorities, which never signed it.
    if (trustTestCa) c->set_ca_cert_path(certificates->caCertificate.c_str());
    c->set_read_timeout(10, 0);
    return c;
  }

  static inline std::optional<TestCertificates> certificates;
  std::unique_ptr<LocalService> service;
};

TEST_F(TlsTest, ServesHttpsToAClientThatTrustsTheTestCa) {
  EXPECT_EQ(service->baseUrl(), "https://127.0.0.1:" + std::to_string(service->port()));
  auto trusting = client(true);
  auto reply = trusting->Get("/api.php?__call=content.getAlbumDetails&albumid=2260001");
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(Value::parse(reply->body).value("id", ""), "2260001");

  auto recorded = service->requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_TRUE(recorded[0].tls);
}

TEST_F(TlsTest, AClientWithoutTheTestCaRefusesTheService) {
  auto doubting = client(false);
  auto reply = doubting->Get("/api.php?__call=content.getAlbumDetails&albumid=2260001");
  ASSERT_FALSE(reply);
  // The client gives up during the handshake, before it sends any HTTP, so the service counts no
  // request.
  EXPECT_EQ(reply.error(), httplib::Error::SSLServerVerification);
  EXPECT_EQ(service->requestCount(), 0u);
}

TEST_F(TlsTest, CatalogueUrlsPointAtTheHttpsService) {
  const Value* song = service->catalogue().find("Qk7Lm2Zx");
  ASSERT_NE(song, nullptr);
  // The record holds its stream URL enciphered; deciphered, it must carry the https scheme and the
  // port of this very service.
  auto clear = decipherStreamUrl((*song)["more_info"].value("encrypted_media_url", ""), kDefaultStreamUrlKey);
  ASSERT_TRUE(clear);
  EXPECT_EQ(*clear, service->baseUrl() + "/media/Qk7Lm2Zx.mp3");

  auto trusting = client(true);
  auto media = trusting->Get("/media/Qk7Lm2Zx.mp3");
  ASSERT_TRUE(media);
  EXPECT_EQ(media->status, 200);
}

TEST_F(TlsTest, DroppedTlsConnectionsFailTheClientAndNotTheService) {
  // The script is used up by one request, so the second client gets the ordinary reply and shows
  // that the service lived on.
  service->script("content.getBrowseModules", ScriptedReply::dropConnection());
  auto trusting = client(true);
  EXPECT_FALSE(trusting->Get("/api.php?__call=content.getBrowseModules"));
  auto again = client(true);
  auto reply = again->Get("/api.php?__call=content.getBrowseModules");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
}

TEST_F(TlsTest, AConnectionKeptAliveServesTheNextRequestsUntilTheStop) {
  auto trusting = client(true);
  // All three requests should share one socket, which is why the socket is checked after each
  // reply.
  trusting->set_keep_alive(true);
  for (const char* target : {"/api.php?__call=content.getAlbumDetails&albumid=2260001", "/media/Qk7Lm2Zx.mp3",
                             "/api.php?__call=content.getBrowseModules"}) {
    SCOPED_TRACE(target);
    auto reply = trusting->Get(target);
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(trusting->is_socket_open()) << "the service ended a connection the client keeps alive";
  }
  EXPECT_EQ(service->requestCount(), 3u);
  service->stop();  // ends the connection's wait for a next request
  // With its connection gone the client may try to connect anew; one second bounds that attempt.
  trusting->set_connection_timeout(1, 0);
  EXPECT_FALSE(trusting->Get("/api.php?__call=content.getBrowseModules"));
}

// Files that cannot serve stop the start with the file and the reason.
TEST_F(TlsTest, UnusableCertificateFilesAreNamedWithTheReason) {
  const std::filesystem::path certificate = certificates->serverCertificate;
  const std::filesystem::path key = certificates->serverKey;
  // The CA's own key is a readable PEM key, but not the partner of the server certificate, so only
  // the check of the pair can refuse it.
  const std::filesystem::path otherKey = certificates->dir / "ca.key";
  const std::string missing = "/nonexistent/server.pem";
  struct Case {
    TlsFiles files;
    std::string said;
  };
  const Case cases[] = {
      {{missing, key}, "the TLS certificate " + missing + " cannot be read: No such file or directory"},
      {{certificate, "/nonexistent/server.key"},
       "the TLS private key /nonexistent/server.key cannot be read: No such file or directory"},
      {{certificates->dir, key}, "the TLS certificate " + certificates->dir.string() + " cannot be read: it is a folder"},
      {{key, key}, "the TLS certificate " + key.string() + " holds no PEM certificate"},
      {{certificate, certificate},
       "the TLS private key " + certificate.string() + " holds no PEM private key (or one locked with a pass phrase)"},
      {{certificate, otherKey},
       "the TLS private key " + otherKey.string() + " does not belong to the TLS certificate " + certificate.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    LocalServiceOptions options;
    options.tls = c.files;
    // Each case has a service of its own, so lastError holds the reason of this start and nothing
    // left from the case before.
    LocalService refused(options);
    EXPECT_FALSE(refused.start());
    EXPECT_EQ(refused.lastError(), c.said);
    EXPECT_FALSE(refused.running());
  }
}

}  // namespace
}  // namespace melvo::localservice::testing
