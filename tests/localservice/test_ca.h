#pragma once
// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost,
// made with the openssl command in a fresh folder, for tests of the https road.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace melvo::localservice::testing {

struct TestCertificates {
  std::filesystem::path dir;
  std::filesystem::path caCertificate;      // PEM of the test CA: the CA bundle clients trust
  std::filesystem::path serverCertificate;  // PEM of the server, signed by the test CA
  std::filesystem::path serverKey;          // PEM private key of the server
};

// nullopt when the openssl command is missing or fails.
inline std::optional<TestCertificates> makeTestCertificates(const std::filesystem::path& parent) {
  std::random_device random;
  TestCertificates out;
  out.dir = parent / ("melvo-test-ca-" + std::to_string(random()));
  std::error_code ec;
  std::filesystem::create_directories(out.dir, ec);
  if (ec) return std::nullopt;
  out.caCertificate = out.dir / "ca.pem";
  out.serverCertificate = out.dir / "server.pem";
  out.serverKey = out.dir / "server.key";
  const std::string d = out.dir.string();
  const std::string curve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  const std::string script =
      "cd '" + d + "' && ( "
      "openssl req -x509" + curve + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Melvo Test CA' "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
      "openssl req" + curve + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
      "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n"
      "extendedKeyUsage=serverAuth\\n' > server.ext && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
      "-extfile server.ext"
      " ) > openssl.log 2>&1";
  if (std::system(script.c_str()) != 0) return std::nullopt;
  if (!std::filesystem::exists(out.serverCertificate) || !std::filesystem::exists(out.serverKey)) return std::nullopt;
  return out;
}

}  // namespace melvo::localservice::testing
