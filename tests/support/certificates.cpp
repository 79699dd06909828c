#include "support/certificates.h"

#include <cstdlib>
#include <stdexcept>

#include "support/testing.h"

namespace vesk::testing::certificates {
namespace {

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

Pair authority(const fs::path& folder, const std::string& name) {
    Pair pair{folder / (name + ".pem"), folder / (name + ".key")};
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=" + name + "' -keyout " + quoted(pair.key) +
        " -out " + quoted(pair.certificate));
    return pair;
}

Pair selfSigned(const fs::path& folder, const std::string& name, const std::string& commonName,
                const std::string& subjectAltNames) {
    Pair pair{folder / (name + ".pem"), folder / (name + ".key")};
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=" + commonName + "' -addext 'subjectAltName=" +
        subjectAltNames + "' -keyout " + quoted(pair.key) + " -out " + quoted(pair.certificate));
    return pair;
}

Pair issued(const fs::path& folder, const std::string& name, const Pair& authority, const std::string& commonName,
            const std::string& subjectAltNames, const std::optional<std::string>& startDate,
            const std::optional<std::string>& endDate) {
    fs::path work = folder / (name + ".ca");
    fs::create_directories(work);
    writeFile(work / "index.txt", "");
    writeFile(work / "serial", "1000\n");
    writeFile(work / "ca.cnf",
              "[ca]\ndefault_ca=own\n[own]\ndatabase=" + (work / "index.txt").string() +
                  "\nnew_certs_dir=" + work.string() + "\nserial=" + (work / "serial").string() +
                  "\ndefault_md=sha256\ndefault_days=1\npolicy=any\nunique_subject=no\n"
                  "[any]\ncommonName=supplied\n");
    writeFile(work / "ext.cnf", "subjectAltName=" + subjectAltNames + "\n");
    Pair pair{folder / (name + ".pem"), folder / (name + ".key")};
    fs::path request = work / "leaf.csr";
    run("openssl req -newkey rsa:2048 -nodes -subj '/CN=" + commonName + "' -keyout " + quoted(pair.key) + " -out " +
        quoted(request));
    std::string dates;
    if (startDate) dates += " -startdate " + *startDate;
    if (endDate) dates += " -enddate " + *endDate;
    run("openssl ca -batch -notext -config " + quoted(work / "ca.cnf") + " -cert " + quoted(authority.certificate) +
        " -keyfile " + quoted(authority.key) + " -in " + quoted(request) + " -out " + quoted(pair.certificate) +
        " -extfile " + quoted(work / "ext.cnf") + dates);
    return pair;
}

}  // namespace vesk::testing::certificates
