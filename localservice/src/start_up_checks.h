#pragma once
// What the local service checks before it serves, so that a start that cannot work says which
// file, folder or port is the matter and why (the HTTP library only answers that it failed).
#include <filesystem>
#include <optional>
#include <string>

#include "melvo/localservice/local_service.h"

namespace melvo::localservice::detail {

// Why the sessions' data folder cannot be used (a file, a folder that cannot be made); nothing
// when it can. The folder is made when missing.
std::optional<std::string> dataFolderProblem(const std::filesystem::path& folder);

// Why the TLS certificate chain and private key cannot serve: a file that cannot be read, one
// that holds no PEM certificate or key, a key that does not belong to the certificate; nothing
// when they can.
std::optional<std::string> tlsFilesProblem(const TlsFiles& files);

// Why a loopback port cannot be bound (0: an ephemeral one), as the system says when it is tried
// once more ("Address already in use"); empty when it can be bound now.
std::string loopbackBindProblem(int port);

}  // namespace melvo::localservice::detail
