// File logs.
#include "foundation/diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/storage/sandbox.h"
#include "platform/storage/user_defaults.h"
#include "support/test_world.h"

namespace melvo {
namespace {

std::string read(const std::string& name) {
  std::ifstream in(platform::Sandbox::current().documents() / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileLogTest : public test::WorldTest {};

TEST_F(FileLogTest, CrashLogIsCreatedThenAppendedInCallOrder) {
  Util_n::writeCrashSystemToLogFile("first");
  Util_n::writeCrashSystemToLogFile("second");
  EXPECT_EQ(read(Util_n::kCrashLogFile), "");  // queued on the main queue
  world().runUntilIdle();
  // 2026-01-01T00:00:00Z on the virtual clock, UTC, 12-hour clock.
  EXPECT_EQ(read(Util_n::kCrashLogFile), "time = 12:00:00:000, first\ntime = 12:00:00:000, second\n");
  world().advance(3723.25);
  Util_n::writeCrashSystemToLogFile("third");
  world().runUntilIdle();
  EXPECT_NE(read(Util_n::kCrashLogFile).find("time = 01:02:03:250, third\n"), std::string::npos);
}

TEST_F(FileLogTest, AdAndPersistentLogsWriteOnlyWhileSwitchedOn) {
  Util_n::writeAdSystemToLogFile("off");
  Util_n::writePersistentLog("off");
  world().runUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::current().documents() / Util_n::kAdLogFile));
  EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::current().documents() / Util_n::kPersistentLogFile));
  platform::UserDefaults::standard().set(Util_n::kPersistentLoggingKey, Util_n::kPersistentLoggingOn);
  Util_n::writeAdSystemToLogFile("on");
  Util_n::writePersistentLog("on");
  world().runUntilIdle();
  EXPECT_EQ(read(Util_n::kAdLogFile), "time = 12:00:00:000, on\n");
  EXPECT_EQ(read(Util_n::kPersistentLogFile), "time = 12:00:00:000, on\n");
}

TEST(FileLogRedaction, SecretValuesNeverReachTheFile) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"token=abc123&x=1", "token=<redacted>&x=1"},
      {"{\"access_token\":\"abc\",\"id\":\"7\"}", "{\"access_token\":\"<redacted>\",\"id\":\"7\"}"},
      {"Authorization: Bearer xyz.abc", "Authorization: Bearer <redacted>"},
      {"Authorization:\tBasic dXNlcjpwYXNz", "Authorization:\tBasic <redacted>"},
      {"decryptedPhoneNumber: 9876543210", "decryptedPhoneNumber: <redacted>"},
      // Every cookie of a header line, not only the first.
      {"Cookie: s=1; other=2; session=xyz", "Cookie: <redacted>"},
      {"Set-Cookie: sid=9f; Path=/\nnext line", "Set-Cookie: <redacted>\nnext line"},
      {"{\"cookie\":\"a=1; b=2\",\"id\":7}", "{\"cookie\":\"<redacted>\",\"id\":7}"},
      // Keys escaped inside a JSON text.
      {"body={\\\"token\\\":\\\"abc\\\",\\\"id\\\":1}", "body={\\\"token\\\":\\\"<redacted>\\\",\\\"id\\\":1}"},
      // Tabs between the name, the separator and the value.
      {"password\t=\tabc", "password\t=\t<redacted>"},
      {"token:\tabc def", "token:\t<redacted> def"},
      // "=" and "&" URL-encoded.
      {"next=%2Fplay%3Ftoken%3Dabc%26x%3D1", "next=%2Fplay%3Ftoken%3D<redacted>%26x%3D1"},
      // Short names, at the start of a word.
      {"url?sig=AbC123&e=1", "url?sig=<redacted>&e=1"},
      {"signature: AbC", "signature: <redacted>"},
      {"key=k1,other=2", "key=<redacted>,other=2"},
      {"x-api-key: 0123abcd", "x-api-key: <redacted>"},
      {"X-Api-Key:0123abcd", "X-Api-Key:<redacted>"},
      {"otp=123456", "otp=<redacted>"},
      {"{\"pin\": \"1234\"}", "{\"pin\": \"<redacted>\"}"},
      {"user_pin=4321", "user_pin=<redacted>"},
      // A quoted value is redacted whole, blanks and commas included.
      {"\"password\": \"two words, one comma\", \"id\": 3", "\"password\": \"<redacted>\", \"id\": 3"},
      // More names of secrets, as a whole word where a longer word is common ("author", "side").
      {"pwd=S3cr3t&u=1", "pwd=<redacted>&u=1"},
      {"pass: S3cr3t", "pass: <redacted>"},
      {"session=S3cr3t", "session=<redacted>"},
      {"sessionId: S3cr3t", "sessionId: <redacted>"},
      {"sid=S3cr3t; Path=/", "sid=<redacted>; Path=/"},
      {"{\"auth\":\"S3cr3t\"}", "{\"auth\":\"<redacted>\"}"},
      {"credentials=S3cr3t", "credentials=<redacted>"},
      {"refresh=S3cr3t", "refresh=<redacted>"},
      {"X-Auth: S3cr3t", "X-Auth: <redacted>"},
      {"mobile=9876543210", "mobile=<redacted>"},
      {"mobileNumber: 9876543210", "mobileNumber: <redacted>"},
      // A list or an object after a name is redacted whole, not only its bracket.
      {"{\"token\":[\"S1\",\"S2\"],\"id\":7}", "{\"token\":<redacted>,\"id\":7}"},
      {"{\"credentials\":{\"user\":\"u\",\"password\":\"S\"},\"id\":7}", "{\"credentials\":<redacted>,\"id\":7}"},
      {"token=[S1, S2] next", "token=<redacted> next"},
      // JSON inside a URL-encoded text, and "=" or ":" written as JSON escapes.
      {"q=%7B%22token%22%3A%22S3cr3t%22%7D", "q=%7B%22token%22%3A%22<redacted>%22%7D"},
      {"token\\u003dS3cr3t\\u0026x\\u003d1", "token\\u003d<redacted>\\u0026x\\u003d1"},
      {"\\u0022token\\u0022:\\u0022S3cr3t\\u0022,x", "\\u0022token\\u0022:\\u0022<redacted>\\u0022,x"},
      // A password in a URL's user part; a URL without one is left as it is.
      {"GET https://user:S3cr3t@host.example/path", "GET https://user:<redacted>@host.example/path"},
      {"ftp://me:S3cr3t@files/x?y=1", "ftp://me:<redacted>@files/x?y=1"},
      // A web token on its own.
      {"reply eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl end", "reply <redacted> end"},
      // A Cookie header folded over lines.
      {"Cookie: a=1;\r\n b=S3cr3t\r\nnext", "Cookie: <redacted>\r\nnext"},
      {"Cookie: a=1;\n\tb=S3cr3t\nnext", "Cookie: <redacted>\nnext"},
      // An escaped quote inside a quoted value does not end it.
      {"{\"password\":\"ab\\\"S3cr3t\",\"id\":1}", "{\"password\":\"<redacted>\",\"id\":1}"},
      {"body={\\\"token\\\":\\\"ab\\\\\\\"S3cr3t\\\",\\\"id\\\":1}", "body={\\\"token\\\":\\\"<redacted>\\\",\\\"id\\\":1}"},
      {"{\"password\":\"ends with \\\\\",\"id\":1}", "{\"password\":\"<redacted>\",\"id\":1}"},
      // Digest credentials: every parameter after the scheme word (the response among them), to
      // the end of the header or the closing quote; any other scheme with parameters the same.
      {"Authorization: Digest username=\"u\", realm=\"r\", nonce=\"n1\", uri=\"/x\", response=\"6629fae4\"\r\nHost: h",
       "Authorization: Digest <redacted>\r\nHost: h"},
      {"Proxy-Authorization: Digest username=\"u\", response=\"6629fae4\"", "Proxy-Authorization: Digest <redacted>"},
      {"{\"Authorization\":\"Digest username=\\\"u\\\", response=\\\"6629fae4\\\"\",\"id\":1}",
       "{\"Authorization\":\"Digest <redacted>\",\"id\":1}"},
      {"Authorization: Negotiate YIIBhgYGKwYBBQUCoIIB S3cr3t", "Authorization: Negotiate <redacted>"},
      {"Authorization: AWS4-HMAC-SHA256 Credential=AKIA/x, SignedHeaders=host, Signature=fe5f",
       "Authorization: AWS4-HMAC-SHA256 <redacted>"},
      // A credential that goes on past its first token on a folded line, and a scheme word that
      // ends its line: the header's whole value, every line of it.
      {"Authorization: Bearer abc\r\n def\r\nHost: h", "Authorization: Bearer <redacted>\r\nHost: h"},
      {"Authorization: Bearer abc\r\n\tdef\r\nHost: h", "Authorization: Bearer <redacted>\r\nHost: h"},
      {"Authorization: Bearer\r\n abc def\r\nHost: h", "Authorization: Bearer\r\n <redacted>\r\nHost: h"},
      {"Authorization: Basic\r\nSECRET\r\nHost: h", "Authorization: Basic\r\n<redacted>\r\nHost: h"},
      {"Proxy-Authorization: Bearer\nSECRET", "Proxy-Authorization: Bearer\n<redacted>"},
      // A single word is the credential itself, not a scheme: the line after it is left alone.
      {"Authorization: abc123\r\nHost: h", "Authorization: <redacted>\r\nHost: h"},
      // A presigned address's credential, beside its signature and token.
      {"GET /b/k?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3"
       "%2Faws4_request&X-Amz-Signature=fe5f80f7&X-Amz-Security-Token=IQoJ",
       "GET /b/k?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=<redacted>&X-Amz-Signature=<redacted>"
       "&X-Amz-Security-Token=<redacted>"},
      {"x-amz-credential: AKIA/20130524", "x-amz-credential: <redacted>"},
      // XML elements named like secrets: their text, with attributes, a prefix or a CDATA section.
      {"<login><user>u</user><password>S3cr3t</password></login>",
       "<login><user>u</user><password><redacted></password></login>"},
      {"<ns:Password type=\"text\">S3 cr3t</ns:Password>", "<ns:Password type=\"text\"><redacted></ns:Password>"},
      {"<userPassword><![CDATA[S3<cr3t]]></userPassword>", "<userPassword><redacted></userPassword>"},
      {"<token>abc</token><id>7</id>", "<token><redacted></token><id>7</id>"},
      {"<password/><id>7</id>", "<password/><id>7</id>"},
      // Nothing secret: left as it is.
      {"author: Someone, side=left, passenger=3", "author: Someone, side=left, passenger=3"},
      {"GET https://host.example:8080/path?a=b@c", "GET https://host.example:8080/path?a=b@c"},
      {"eyJ is not a token", "eyJ is not a token"},
      {"Response 2 for song 42", "Response 2 for song 42"},
      {"token refresh started", "token refresh started"},
      {"password=", "password="},
      {"monkey=1 spinner=2 keyboard layout", "monkey=1 spinner=2 keyboard layout"},
      {"download of song 42 finished in 3 s", "download of song 42 finished in 3 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(Util_n::redactSecrets(c.in), c.out) << c.in;
}

TEST_F(FileLogTest, FileIsPrivateRedactedAndBounded) {
  const auto path = platform::Sandbox::current().documents() / Util_n::kPersistentLogFile;
  {
    std::ofstream(path) << "older line\n";
    std::filesystem::permissions(path, std::filesystem::perms::all);
  }
  Util_n::appendToLogFile(Util_n::kPersistentLogFile, "cookie=secretvalue");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(read(Util_n::kPersistentLogFile).find("secretvalue"), std::string::npos);

  const std::string chunk(1000, 'x');
  for (int i = 0; i < 2500; ++i) Util_n::appendToLogFile(Util_n::kPersistentLogFile, chunk + std::to_string(i));
  const std::string text = read(Util_n::kPersistentLogFile);
  EXPECT_LE(text.size(), Util_n::kMaxLogFileBytes);
  EXPECT_EQ(text.rfind("time = ", 0), 0u);  // trimmed at a line start
  EXPECT_NE(text.find(chunk + "2499\n"), std::string::npos);
}

TEST_F(FileLogTest, ConcurrentWritersNeverInterleaveLines) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 200; ++i) Util_n::appendToLogFile(Util_n::kCrashLogFile, std::string(300, 'a' + t));
    });
  }
  for (auto& w : writers) w.join();
  std::istringstream lines(read(Util_n::kCrashLogFile));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const auto body = line.substr(line.find(", ") + 2);
    ASSERT_EQ(body.size(), 300u);
    EXPECT_EQ(body.find_first_not_of(body[0]), std::string::npos);
  }
  EXPECT_EQ(count, 800);
}

}  // namespace
}  // namespace melvo
