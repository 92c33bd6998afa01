/*
 * Makes a throwaway certificate authority and signs and verifies PE files by running openssl,
 * osslsigncode and a Python time-stamping server through /bin/sh inside a temporary folder that
 * the kit owns. The constructor writes the openssl configuration, the server script and the serial
 * file, then creates the keys and certificates; Ready reports whether that chain of commands
 * succeeded. Sign and CalculatedDigests only make sense after a successful construction. Every
 * shell step goes through Run, which first changes into the folder so that the relative file names
 * in the configuration resolve. The destructor deletes the folder, keys included.
 */
#include "support/SigningKit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/RunProcess.h"

namespace vantle::test {

namespace {

// `prompt = no` with [dn] lets `openssl req` make the root without asking anything. The v3_*
// sections are chosen by `-extensions`, and [tsa] is read by `openssl ts -reply`, whose relative
// paths work only with the kit folder as working directory.
constexpr char kConfig[] = R"([req]
distinguished_name = dn
prompt = no
[dn]
CN = Vantle Test Root
[v3_ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[v3_signer]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[v3_tsa]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = ./tsaserial
signer_cert = ./tsa.pem
certs = ./ca.pem
signer_key = ./tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
)";

// A time-stamping server on a free local port: each request body is answered by `openssl ts`.
constexpr char kTimeStampServer[] = R"(import http.server, subprocess
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        r = subprocess.run(['openssl', 'ts', '-reply', '-config', 'kit.cnf', '-queryfile', '/dev/stdin',
                            '-out', '/dev/stdout'], input=query, capture_output=True)
        self.send_response(200 if r.returncode == 0 else 500)
        self.send_header('Content-Type', 'application/timestamp-reply')
        self.send_header('Content-Length', str(len(r.stdout)))
        self.end_headers()
        self.wfile.write(r.stdout)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
with open('tsa.port', 'w') as f:
    f.write(str(server.server_port))
server.serve_forever()
)";

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Wraps `s` in single quotes for sh and turns each quote inside into '\'' (close, escaped quote,
// reopen), so "it's" becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

// Throws only if the folder cannot be made. A failing tool leaves the kit not ready, with the
// reason in error_. The steps are joined by &&, so the first failure stops the rest. -nodes leaves
// the keys unencrypted so later steps need no passphrase, and -CAcreateserial makes ca.srl on
// first use and reuses it for the time-stamping certificate.
SigningKit::SigningKit() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantle-signing-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    WriteFile(dir_ + "/kit.cnf", kConfig);
    WriteFile(dir_ + "/tsa.py", kTimeStampServer);
    // The serial file `openssl ts` reads for its next reply's serial number and then advances.
    WriteFile(dir_ + "/tsaserial", "01\n");
    // Keys and certificates: the root, a code signer valid for ten days, a time-stamping authority.
    ready_ = Run(
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -config kit.cnf "
        "-extensions v3_ca && "
        "openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr "
        "-subj '/C=CN/O=Vantle Tests/CN=Vantle Test Signer' && "
        "openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem -days 10 "
        "-extfile kit.cnf -extensions v3_signer && "
        "openssl req -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.csr -subj '/CN=Vantle Test Time Stamping' && "
        "openssl x509 -req -in tsa.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out tsa.pem -days 30 "
        "-extfile kit.cnf -extensions v3_tsa");
}

// Removal errors are ignored, and the folder is removed whether or not the kit became ready.
SigningKit::~SigningKit() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool SigningKit::Run(const std::string& script) {
    // The braces run the script only after a successful cd, and the shell's exit status is that of
    // the script's last command.
    ProcessResult r = RunProcess("/bin/sh", {"-c", "cd " + Quote(dir_) + " && { " + script + "; }"});
    if (r.exitStatus == 0) return true;
    // The tools' complaints only: they never print a key.
    error_ = "exit " + std::to_string(r.exitStatus) + ": " + r.err + r.out;
    return false;
}

bool SigningKit::Sign(const std::string& in, const std::string& out, const std::string& digest, bool nest,
                      Stamp stamp, bool withRoot) {
    const std::string certs = withRoot ? "cat signer.pem ca.pem > chain.pem && osslsigncode sign -certs chain.pem"
                                       : "osslsigncode sign -certs signer.pem";
    std::string command = certs + " -key signer.key -h " + digest +
                          " -n 'Vantle Sample' -i https://example.org/vantle" + (nest ? " -nest" : "");
    // Without a stamp the signer runs directly. Otherwise the script removes any old tsa.port,
    // starts tsa.py in the background and waits up to 100 × 0.05 s = 5 s for it to write its port.
    // It then signs with -ts at that port, keeps osslsigncode's status, kills the server and exits
    // with that status, so Run reports a signing failure and not the kill.
    if (stamp == Stamp::None) return Run(command + " -in " + Quote(in) + " -out " + Quote(out) + " > /dev/null");
    // The server runs for this one signing only.
    return Run("rm -f tsa.port; /usr/bin/python3 tsa.py & server=$!; "
               "for i in $(seq 100); do [ -s tsa.port ] && break; sleep 0.05; done; " +
               command + " -ts http://127.0.0.1:$(cat tsa.port) -in " + Quote(in) + " -out " + Quote(out) +
               " > /dev/null; status=$?; kill $server; exit $status");
}

std::vector<std::string> SigningKit::CalculatedDigests(const std::string& path) {
    // The exit status is not checked: a failed verification still prints the calculated digests,
    // and a missing tool gives an empty list.
    ProcessResult r = RunProcess("/usr/bin/osslsigncode", {"verify", "-in", path});
    std::vector<std::string> digests;
    std::istringstream lines(r.out);
    const std::string lead = "Calculated message digest : ";
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(lead)) continue;
        // The hexadecimal digits; the tool may add a note such as "MISMATCH!!!".
        std::string digest = line.substr(lead.size());
        // find_first_not_of returns npos when the whole rest is hexadecimal, and min clamps that
        // to the size. "ab12    MISMATCH!!!" becomes "ab12".
        digest.resize(std::min(digest.find_first_not_of("0123456789abcdefABCDEF"), digest.size()));
        std::transform(digest.begin(), digest.end(), digest.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        digests.push_back(digest);
    }
    return digests;
}

}  // namespace vantle::test
