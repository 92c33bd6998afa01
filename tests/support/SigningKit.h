#pragma once
// Signed images for tests: a test CA, a code-signing certificate and a time-stamping
// certificate made by `openssl req` / `openssl x509` into a temporary folder at run time (removed
// with the kit; no key is ever printed), and `osslsigncode` to sign, nest, time-stamp (through a
// local time-stamping server that answers with `openssl ts -reply`) and verify.

#include <string>
#include <vector>

namespace vantle::test {

class SigningKit {
public:
    SigningKit();
    ~SigningKit();
    SigningKit(const SigningKit&) = delete;
    SigningKit& operator=(const SigningKit&) = delete;

    // False when the tools are missing or failed; `Error()` says why.
    bool Ready() const { return ready_; }
    const std::string& Error() const { return error_; }
    const std::string& Dir() const { return dir_; }
    // The test CA's certificate (PEM).
    std::string CaFile() const { return dir_ + "/ca.pem"; }

    enum class Stamp { None, Rfc3161 };
    // Signs the file `in` into `out` with `digest` ("sha1", "sha256"); `nest` adds the signature to
    // those `in` has; `withRoot` puts the test CA's certificate into the signature beside the
    // signer's. Returns false (with Error()) when signing failed.
    bool Sign(const std::string& in, const std::string& out, const std::string& digest, bool nest = false,
              Stamp stamp = Stamp::None, bool withRoot = false);

    // The digests osslsigncode computes for each signature of `path` ("Calculated message
    // digest", lower case), in its order.
    std::vector<std::string> CalculatedDigests(const std::string& path);

private:
    bool Run(const std::string& script);
    std::string dir_;
    bool ready_ = false;
    std::string error_;
};

}  // namespace vantle::test
